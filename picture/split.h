// SPDX-License-Identifier: BSD-2-Clause
// The split of CPU time among the shown states into whole pixel heights.
#pragma once
#include <cstdint>

#include "states/cpu_states.h"

// The heights of one bar or history column: whole pixel heights that always
// add up to the usable height of the tile they are split for.
struct SegmentHeights {
	uint16_t rows[STATE_COUNT];  // the rows of each state's segment, in the order of CpuState
};

// CPU time of one interval or column, one count for each shown state: the
// growth of the counters, clamped at zero.
struct CpuDeltas {
	uint64_t ticks[STATE_COUNT];  // in the order of CpuState
};

// Splits one amount for each state (in the order of CpuState) in proportion
// into the heights the drawing paints, which add up to usable_height; a surplus comes out of the first
// state first, a shortfall goes to idle. total 0 gives an all-idle split.
SegmentHeights split_heights(const float amounts[STATE_COUNT], uint64_t total, uint32_t usable_height);

// The counts form of deltas: each as a float, their integer sum as total.
void deltas_as_amounts(const CpuDeltas &deltas, float amounts[STATE_COUNT], uint64_t *total);

// Splits deltas in the counts form.
SegmentHeights split_deltas(const CpuDeltas &deltas, uint32_t usable_height);
