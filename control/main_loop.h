// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick, which updates when the clock says so and lets the fronts handle their input and show the picture.
#pragma once

struct TooltipFigures;

// The tooltip's figures of the last update: the bar's split and, with -cores, the busiest CPU.
TooltipFigures tooltip_figures();

// One update: reads the counters, adds them to the history (or, with -cores,
// to the per-CPU view) and the bar, and hands the tooltip its figures.
void run_update();

// Runs an update when update_interval seconds have passed, then lets the
// fronts handle what arrived for them and brings them to the tile's picture
// if anything changed.
void tick();

// The wait between two ticks: 10 ms, or with -wait until an entry of the
// wait list has something or the next update is due.
void wait_between_ticks();

// Puts the loop's records back to their start: the fronts (which must have
// ended) with their pictures, the statistics, the colours, the clock, the
// waits and the wait list; for a second start-up in one process.
void reset_loop();

// Notes that start-up already told of a failed reading, so that the updates
// do not tell it again until a reading has worked.
void note_failure_told();
