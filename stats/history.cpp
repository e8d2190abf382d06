// SPDX-License-Identifier: BSD-2-Clause
// The history graph: one column of CPU time per `history` updates, the latest columns kept as amounts.
#include "stats/history.h"

int64_t updates_per_column = 1;
uint64_t history_ticks = 0;
// Zero until the first column, so that column shows everything since the counters began.
CpuCounters history_reference = {};
HistoryColumns history_columns = {};

// Some update of the column being counted had no interval to show.
static bool column_lacks_reading = false;

static void keep_column(const CpuDeltas &amounts, bool no_reading)
{
	HistoryColumns &kept = history_columns;
	kept.newest = kept.count == 0 ? 0 : (kept.newest + 1) % MAX_HISTORY_COLUMNS;
	kept.amounts[kept.newest] = amounts;
	kept.no_reading[kept.newest] = no_reading;
	if (kept.count < MAX_HISTORY_COLUMNS)
		kept.count += 1;
	kept.made += 1;
}

// Counts one update into the column; true when that made the column.
static bool count_update()
{
	history_ticks = history_ticks + 1;
	// updates_per_column is at least 1; a value below that would make a column every update.
	if (updates_per_column > 0 && history_ticks < static_cast<uint64_t>(updates_per_column))
		return false;
	const bool no_reading = column_lacks_reading;
	keep_column(no_reading ? CpuDeltas{} : counter_deltas(current_counters, history_reference), no_reading);
	history_ticks = 0;
	column_lacks_reading = false;
	return true;
}

void update_history()
{
	if (count_update())
		history_reference = current_counters;
}

void history_without_reading(bool reading_is_reference)
{
	column_lacks_reading = true;
	if (reading_is_reference)
		history_reference = current_counters;
	count_update();
}

void reset_history()
{
	updates_per_column = 1;
	history_ticks = 0;
	history_reference = CpuCounters{};
	history_columns = HistoryColumns{};
	column_lacks_reading = false;
}
