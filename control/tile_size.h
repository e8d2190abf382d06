// SPDX-License-Identifier: BSD-2-Clause
// The tile drawn whole again from the kept data: after a change of size, or to check the drawing.
#pragma once

// Paints the whole tile anew: the frame of the current layout, the bar and
// the history well (or the -cores view) from the amounts kept for them.
// Raises redraw_pending; allocates nothing.
void redraw_tile();
