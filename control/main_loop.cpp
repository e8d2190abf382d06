// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick, which updates when the clock says so and lets the fronts handle their input and show the picture.
#include "control/main_loop.h"

#include "control/fronts.h"
#include "control/remote_reading.h"
#include "control/settings.h"
#include "control/tick_wait.h"
#include "display/tooltip_text.h"
#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/figures.h"
#include "picture/tile_colours.h"

TooltipFigures tooltip_figures()
{
	TooltipFigures figures;
	bar_percentages(figures.percentages);
	figures.busiest_cpu = settings.cores ? cores_view.busiest_cpu : -1;
	figures.busy_percentage = settings.cores ? cores_view.busiest_percentage : 0.0f;
	figures.cpu_count = settings.cores ? static_cast<int>(cpu_table.cpu_count) : 0;
	figures.source_line = remote_counters ? remote_tooltip_line() : nullptr;
	return figures;
}

void run_update()
{
	if (remote_counters) {
		// An update without a reading leaves the picture as it is for now.
		if (!read_remote_update()) {
			if (settings.tooltip)
				present_tooltip_figures(tooltip_figures());
			return;
		}
	} else {
		read_cpu_counters();
	}
	update_stats();
	give_fronts_figures(kept_figures());
	if (settings.tooltip)
		present_tooltip_figures(tooltip_figures());
}

void tick()
{
	begin_front_tick();
	if (take_due_update())
		run_update();
	handle_front_input();
	present_fronts();
}

void wait_between_ticks()
{
	if (settings.wait_for_events != 0)
		wait_for_next_tick();
	else
		sleep_one_tick();
}

void reset_loop()
{
	reset_fronts();
	// What the statistics kept and the colours chosen came from the old settings.
	reset_stats();
	reset_tile_colours();
	reset_waiting();
	reset_wait_list();
}
