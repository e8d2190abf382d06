// The update cycle: one tick every 10 ms, and the program's one orderly end.
#include "control/main_loop.h"

#include <cstdint>
#include <cstdlib>

#include "control/events.h"
#include "control/settings.h"
#include "control/shutdown.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "display/tooltip.h"
#include "sampling/cpu_counters.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/history.h"

time_t last_update_time = 0;

// Set by the first update. last_update_time at 0 alone would hold the first
// update back while the low 32 bits of the clock are within update_interval
// of 0: the first seconds of 1970 (a machine without a clock chip) or of 2106.
static bool updated_once = false;

// Seconds between two clock readings, as a magnitude: a clock set back counts too.
static uint32_t clock_distance(time_t now, time_t then)
{
	int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
	return difference < 0 ? 0u - static_cast<uint32_t>(difference) : static_cast<uint32_t>(difference);
}

void tick()
{
	time_t now = time(nullptr);
	if (!updated_once || static_cast<int64_t>(clock_distance(now, last_update_time)) >= settings.update_interval) {
		updated_once = true;
		last_update_time = now;
		read_cpu_counters();
		// With -cores the history well shows each CPU's last interval instead.
		if (settings.cores)
			update_cores();
		else
			update_history();
		update_bar();
		update_tooltip();
	}
	process_events();
	if (dock.redraw_pending != 0)
		refresh_windows();
}

void shutdown(int exit_status)
{
	if (dock.display != nullptr)
		XCloseDisplay(dock.display);
	if (average_ring.entries != nullptr)
		free(average_ring.entries);
	exit(exit_status);
}
