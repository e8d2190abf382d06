// SPDX-License-Identifier: BSD-2-Clause
// The tile drawn whole again from the kept data: after a change of size, or to check the drawing.
#include "control/tile_size.h"

#include "control/settings.h"
#include "display/render.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/history.h"

void redraw_tile()
{
	draw_frame();
	redraw_bar();
	if (settings.cores)
		redraw_cores();
	else
		redraw_history();
}
