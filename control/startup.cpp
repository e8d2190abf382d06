// SPDX-License-Identifier: BSD-2-Clause
// Start-up after the command line: the fronts, the statistics and the counters, made ready in a fixed order.
#include "control/startup.h"

#include <cstdio>
#include <cstdlib>

#include "control/fronts.h"
#include "control/main_loop.h"
#include "control/remote_reading.h"
#include "control/settings.h"
#include "control/shutdown.h"
#include "display/tooltip_text.h"
#include "sampling/cpu_counters.h"
#include "sampling/kernel_record.h"
#include "sampling/remote_source.h"
#include "states/shown_states.h"
#include "sampling/cpu_table.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/figures.h"
#include "stats/history.h"
#if !defined(__FreeBSD__)
#include "sampling/linux_counter_file.h"
#endif

// Sampling and the statistics read no settings of their own accord: what they
// need of them they are handed here, once the command line and the
// resources have both had their say. The bar's samples go with its ring.
void hand_out_settings()
{
	counter_choice.cpu = settings.cpu;
	counter_choice.cores = settings.cores != 0;
	nice_as_idle = settings.nonice != 0;
#if !defined(__FreeBSD__)
	counter_file_path = settings.stat_device;
#endif
	// Only a value that begins with http:// or https:// is a URL; any other
	// names a counter file, as it always has.
	counter_choice.source = is_remote_url(settings.stat_device) ? SOURCE_REMOTE : SOURCE_KERNEL;
	tooltip_has_source_line = counter_choice.source == SOURCE_REMOTE;
	updates_per_column = settings.history;
	well_shows_cores = settings.cores != 0;
	// Every step from here on sizes its work by the states the tile shows.
	choose_shown_states(settings.state_color_given, kernel_counts_steal_and_iowait());
}

void take_first_reading()
{
	const CounterReading first = start_counter_sources();
	if (first.outcome != READING_FAILED)
		return;
	// FreeBSD's messages name the call that failed, as its users know them;
	// the counter file's name the file and the reason, and say that the
	// program stops.
#if defined(__FreeBSD__)
	puts(first.fault);
#else
	printf("%s; dovik stops\n", first.fault);
#endif
	exit(1);
}

void start_up(int argc, char **argv)
{
	open_front_connections();
	hand_out_settings();
	choose_fronts();
	if (!start_fronts(argc, argv))
		shutdown(1);

	if (!allocate_average_ring(settings.samples))
		shutdown(1);
	if (counter_choice.source == SOURCE_REMOTE) {
		if (start_remote_counters())
			note_failure_told();
		if (settings.cores)
			allocate_cpu_amounts(REMOTE_CPU_ROOM);
	} else {
		take_first_reading();
		if (settings.cores)
			allocate_cpu_amounts(cpu_table.room);
	}
	show_fronts();
}
