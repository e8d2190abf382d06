// SPDX-License-Identifier: BSD-2-Clause
// The history graph: one column of CPU time per `history` updates.
#pragma once
#include <cstdint>
#include "sampling/cpu_counters.h"
#include "stats/split.h"

extern uint64_t history_ticks;            // updates since the last column
extern CpuCounters history_reference;     // counters at the last column, zero before the first
extern SegmentHeights history_heights;    // heights of the newest column

// Counts the update; every history-th update splits the growth since the last
// column and draws it at the right end of the graph.
void update_history();
