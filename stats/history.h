// SPDX-License-Identifier: BSD-2-Clause
// The history graph: one column of CPU time per `history` updates, the latest columns kept as amounts.
#pragma once
#include <cstdint>
#include "picture/picture.h"
#include "sampling/cpu_counters.h"
#include "stats/deltas.h"

extern int64_t updates_per_column;        // -history: a column every this many updates; set at start-up
extern uint64_t history_ticks;            // updates since the last column
extern CpuCounters history_reference;     // counters at the last column, zero before the first
extern HistoryColumns history_columns;    // the latest columns, as many as the widest well shows

// Counts the update; every history-th update keeps the growth since the last
// column as the newest column.
void update_history();

// Counts an update that has no interval to show: one without a reading, or
// the first reading after such a gap, which is only the new reference. The
// column it falls in is a no-reading column, so that no column lumps the
// gap's time into one, nor goes back with a counter that was reset.
void history_without_reading(bool reading_is_reference);

// Puts the history back to its start: no columns, one update a column.
void reset_history();
