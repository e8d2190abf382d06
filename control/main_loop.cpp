// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick, which updates when the clock says so and lets the fronts handle their input and show the picture.
#include "control/main_loop.h"

#include "control/fronts.h"
#include "control/remote_reading.h"
#include "control/end_request.h"
#include "control/settings.h"
#include "control/shutdown.h"
#include "control/tick_wait.h"
#include "display/tooltip_text.h"
#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/figures.h"
#include "picture/tile_colours.h"

#include <cstdio>

TooltipFigures tooltip_figures()
{
	TooltipFigures figures;
	bar_percentages(figures.percentages);
	figures.busiest_cpu = settings.cores ? cores_view.busiest_cpu : -1;
	figures.busy_percentage = settings.cores ? cores_view.busiest_percentage : 0.0f;
	figures.cpu_count = settings.cores ? static_cast<int>(cpu_table.cpu_count) : 0;
	const bool remote = counter_choice.source == SOURCE_REMOTE;
	figures.source_line = remote ? remote_tooltip_line() : nullptr;
	figures.without_reading = remote && !remote_answering();
	return figures;
}

// Set once a failed reading has been reported, until a reading works again:
// a source that fails for a while says so once, not at every update.
static bool failure_reported = false;

void note_failure_told()
{
	failure_reported = true;
}

// The update's reading, from the source the counters come from.
static CounterReading read_update_counters()
{
	switch (counter_choice.source) {
	case SOURCE_REMOTE:
		return read_remote_update();
	case SOURCE_KERNEL:
		break;
	}
	return read_cpu_counters();
}

// After start-up a reading that fails or has not come is an update without
// a reading: the interval shows the no-reading look, and the readings resume
// by themselves when the source answers again. A failure is told once, with
// what the source waits for: a file to be read again, a machine to answer.
static void go_without_reading(const CounterReading &reading)
{
	if (reading.outcome == READING_FAILED && !failure_reported) {
		const bool remote = counter_choice.source == SOURCE_REMOTE;
		printf("%s; no readings until it %s again\n", reading.fault, remote ? "answers" : "reads");
		fflush(stdout);
		failure_reported = true;
	}
	update_without_reading();
}

void run_update()
{
	const CounterReading reading = read_update_counters();
	if (reading.outcome == READING_TAKEN) {
		failure_reported = false;
		update_stats();
	} else {
		go_without_reading(reading);
	}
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
	// The window manager's delete request is heard in the middle of the
	// event drain, which leaves the end to the loop.
	if (end_request.asked)
		shutdown(end_request.exit_status);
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
	reset_end_request();
	failure_reported = false;
}
