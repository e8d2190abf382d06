// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick with its clock rule.
#include "control/main_loop.h"

#include <cstdint>

#include "control/events.h"
#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "display/tooltip.h"
#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/history.h"

time_t last_update_time = 0;
// Set-up ends with an event of its own in the queue.
bool drain_needed = true;

// Set by the first update. last_update_time at 0 alone would hold the first
// update back while the low 32 bits of the clock are within update_interval
// of 0: the first seconds of 1970 (a machine without a clock chip) or of 2106.
static bool updated_once = false;

// Seconds from then to now as the low 32 bits of the clock count them,
// wrapping: a clock set back gives a negative distance.
static int32_t clock_distance(time_t now, time_t then)
{
	return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

int64_t seconds_to_due(time_t now, time_t last, int64_t interval)
{
	const int32_t distance = clock_distance(now, last);
	// As a magnitude, so that -2^31 is 2^31 and a clock set back counts too.
	const uint32_t magnitude = distance < 0 ? 0u - static_cast<uint32_t>(distance) : static_cast<uint32_t>(distance);
	if (static_cast<int64_t>(magnitude) >= interval)
		return 0;
	// The clock runs forward, so the distance grows until it reaches the
	// interval; from a clock set back it has that much further to go.
	return interval - distance;
}

// The tooltip's figures of this update: the bar's split and, with -cores, the busiest CPU.
static TooltipFigures tooltip_figures()
{
	TooltipFigures figures;
	bar_percentages(figures.percentages);
	figures.busiest_cpu = settings.cores ? cores_view.busiest_cpu : -1;
	figures.busy_percentage = settings.cores ? cores_view.busiest_percentage : 0.0f;
	figures.cpu_count = settings.cores ? static_cast<int>(cpu_table.cpu_count) : 0;
	return figures;
}

int64_t seconds_until_due(time_t now)
{
	return updated_once ? seconds_to_due(now, last_update_time, settings.update_interval) : 0;
}

void tick()
{
	const unsigned long requests_before = NextRequest(dock.display);
	time_t now = time(nullptr);
	if (seconds_until_due(now) == 0) {
		updated_once = true;
		last_update_time = now;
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
	// With nothing arrived and nothing sent since the last drain, the drain
	// would only find the connection empty, at the cost of a system call.
	if (drain_needed || XQLength(dock.display) != 0) {
		process_events();
		drain_needed = false;
	}
	if (dock.redraw_pending != 0)
		refresh_windows();
	// Whatever this tick drew waits in Xlib's buffer for the wait between
	// ticks to send it; sending may read events into xcb's buffer, where only
	// a drain finds them.
	if (NextRequest(dock.display) != requests_before)
		drain_needed = true;
}
