// SPDX-License-Identifier: BSD-2-Clause
// The history graph: one column of CPU time per `history` updates, the latest columns kept as amounts.
#include "stats/history.h"

#include "display/render.h"

int64_t updates_per_column = 1;
uint64_t history_ticks = 0;
// Zero until the first column, so that column shows everything since the counters began.
CpuCounters history_reference = {};
SegmentHeights history_heights = {};
HistoryColumns history_columns = {};

// Made once for the widest well, so that a redraw allocates nothing.
static SegmentHeights well_heights[MAX_HISTORY_COLUMNS];

static void keep_column(const CpuDeltas &amounts)
{
	HistoryColumns &kept = history_columns;
	kept.newest = kept.count == 0 ? 0 : (kept.newest + 1) % MAX_HISTORY_COLUMNS;
	kept.amounts[kept.newest] = amounts;
	if (kept.count < MAX_HISTORY_COLUMNS)
		kept.count += 1;
}

void update_history()
{
	history_ticks = history_ticks + 1;
	// updates_per_column is at least 1; a value below that would make a column every update.
	if (updates_per_column > 0 && history_ticks < static_cast<uint64_t>(updates_per_column))
		return;

	CpuDeltas history_deltas = counter_deltas(current_counters, history_reference);
	history_heights = split_deltas(history_deltas, tile.usable_height);
	history_ticks = 0;
	history_reference = current_counters;
	keep_column(history_deltas);
	draw_history_column(history_heights);
}

void redraw_history()
{
	const HistoryColumns &kept = history_columns;
	const uint32_t columns = static_cast<uint32_t>(tile.history_columns);
	const uint32_t shown = kept.count < columns ? kept.count : columns;
	if (shown == 0) {
		draw_history_well(well_heights, 0);
		return;
	}
	// The oldest shown column is shown - 1 slots before the newest.
	uint32_t slot = (kept.newest + MAX_HISTORY_COLUMNS - (shown - 1)) % MAX_HISTORY_COLUMNS;
	for (uint32_t column = 0; column < shown; column++) {
		well_heights[column] = split_deltas(kept.amounts[slot], tile.usable_height);
		slot = (slot + 1) % MAX_HISTORY_COLUMNS;
	}
	draw_history_well(well_heights, shown);
}
