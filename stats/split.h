// SPDX-License-Identifier: BSD-2-Clause
// The split of CPU time among the shown states into whole pixel heights.
#pragma once
#include <cstdint>

#include "states/cpu_states.h"

// Pixel heights that always add up to the usable height of the tile.
struct SegmentHeights {
	uint16_t rows[STATE_COUNT];  // the rows of each state's segment, in the order of CpuState
};

// Splits one amount for each state (in the order of CpuState) in proportion
// into heights that add up to usable_height; a surplus comes out of the first
// state first, a shortfall goes to idle. total 0 gives an all-idle split.
SegmentHeights split_heights(const float amounts[STATE_COUNT], uint64_t total, uint32_t usable_height);
