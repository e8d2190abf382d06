// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick, which updates when the clock says so, drains the events and refreshes the windows.
#include "control/main_loop.h"

#include "control/events.h"
#include "control/settings.h"
#include "control/tick_wait.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "display/tooltip.h"
#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/history.h"

// Set-up ends with an event of its own in the queue.
bool drain_needed = true;
bool requests_unsent = false;

TooltipFigures tooltip_figures()
{
	TooltipFigures figures;
	bar_percentages(figures.percentages);
	figures.busiest_cpu = settings.cores ? cores_view.busiest_cpu : -1;
	figures.busy_percentage = settings.cores ? cores_view.busiest_percentage : 0.0f;
	figures.cpu_count = settings.cores ? static_cast<int>(cpu_table.cpu_count) : 0;
	return figures;
}

void run_update()
{
	read_cpu_counters();
	// With -cores the history well shows each CPU's last interval instead.
	if (settings.cores)
		update_cores();
	else
		update_history();
	update_bar();
	if (settings.tooltip)
		update_tooltip(tooltip_figures());
}

void tick()
{
	const unsigned long requests_before = NextRequest(dock.display);
	if (take_due_update())
		run_update();
	// With nothing arrived and nothing sent since the last drain, the drain
	// would only find the connection empty, at the cost of a system call.
	if (drain_needed || XQLength(dock.display) != 0) {
		process_events();
		drain_needed = false;
	}
	if (dock.redraw_pending != 0)
		refresh_windows();
	// Whatever this tick drew waits in Xlib's buffer for the wait between
	// ticks to send it.
	if (NextRequest(dock.display) != requests_before)
		requests_unsent = true;
}
