// SPDX-License-Identifier: BSD-2-Clause
// The history graph: one column of CPU time per `history` updates, the latest columns kept as amounts.
#pragma once
#include <cstdint>
#include "display/tile_geometry.h"
#include "sampling/cpu_counters.h"
#include "stats/deltas.h"
#include "stats/split.h"

extern int64_t updates_per_column;        // -history: a column every this many updates; set at start-up
extern uint64_t history_ticks;            // updates since the last column
extern CpuCounters history_reference;     // counters at the last column, zero before the first
extern SegmentHeights history_heights;    // heights of the newest column

// The CPU time of the latest columns, as many as the widest well shows, so
// that the whole well can be drawn again at any height from what each
// column counted rather than from heights split for one size.
struct HistoryColumns {
	CpuDeltas amounts[MAX_HISTORY_COLUMNS];  // a ring: the oldest is overwritten first
	uint32_t newest;                         // the slot of the newest column
	uint32_t count;                          // columns kept so far, at most MAX_HISTORY_COLUMNS
};

extern HistoryColumns history_columns;

// Counts the update; every history-th update splits the growth since the last
// column, keeps it and draws it at the right end of the graph.
void update_history();

// Splits every kept column for the tile's current height and draws the whole
// well from them: what the scrolled well shows, at any size.
void redraw_history();
