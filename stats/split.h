// SPDX-License-Identifier: BSD-2-Clause
// The four-way split of CPU time into whole pixel heights.
#pragma once
#include <cstdint>

// Pixel heights that always add up to the usable height of the tile.
struct SegmentHeights {
	uint16_t user;
	uint16_t nice;
	uint16_t system;
	uint16_t idle;
};

// Splits four amounts (user, nice, system, idle) in proportion into heights
// that add up to usable_height; a surplus comes out of user first, a
// shortfall goes to idle. total 0 gives an all-idle split.
SegmentHeights split_heights(const float amounts[4], uint64_t total, uint32_t usable_height);
