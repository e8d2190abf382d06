// SPDX-License-Identifier: BSD-2-Clause
// The history graph: one column of CPU time per `history` updates.
#include "stats/history.h"

#include "control/settings.h"
#include "display/render.h"
#include "display/tile_geometry.h"
#include "stats/deltas.h"

uint64_t history_ticks = 0;
// Zero until the first column, so that column shows everything since the counters began.
CpuCounters history_reference = {};
SegmentHeights history_heights = {};

void update_history()
{
	history_ticks = history_ticks + 1;
	// history is at least 1; a value below that would make a column every update.
	if (settings.history > 0 && history_ticks < static_cast<uint64_t>(settings.history))
		return;

	CpuDeltas history_deltas = counter_deltas(current_counters, history_reference);
	history_heights = split_deltas(history_deltas, USABLE_HEIGHT);
	history_ticks = 0;
	history_reference = current_counters;
	draw_history_column(history_heights);
}
