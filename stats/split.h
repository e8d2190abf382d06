// SPDX-License-Identifier: BSD-2-Clause
// The split of CPU time among the shown states into whole pixel heights.
#pragma once
#include <cstdint>

#include "display/render.h"
#include "states/cpu_states.h"

// Splits one amount for each state (in the order of CpuState) in proportion
// into the heights the drawing paints, which add up to usable_height; a surplus comes out of the first
// state first, a shortfall goes to idle. total 0 gives an all-idle split.
SegmentHeights split_heights(const float amounts[STATE_COUNT], uint64_t total, uint32_t usable_height);
