// SPDX-License-Identifier: BSD-2-Clause
// The split of CPU time among the shown states into whole pixel heights.
#include "picture/split.h"

#include <cmath>

// Largest height a field can hold.
static constexpr float MAX_HEIGHT = 65535.0f;

// Rounds one share to whole pixels. A share below zero (the running averages
// can drift a little negative) counts as 0, and one beyond the field is
// capped: converting either to an unsigned height would be undefined.
static uint16_t share_pixels(float product)
{
	float rounded = rintf(product);
	if (!(rounded > 0.0f))  // also NaN
		return 0;
	if (rounded >= MAX_HEIGHT)
		return UINT16_MAX;
	return static_cast<uint16_t>(rounded);
}

// Narrows a height computed in 32 bits, capped rather than wrapped.
static uint16_t capped_height(uint32_t height)
{
	return height > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(height);
}

SegmentHeights split_heights(const float amounts[STATE_COUNT], uint64_t total, uint32_t usable_height)
{
	SegmentHeights heights = {};
	if (total == 0) {
		heights.rows[STATE_IDLE] = capped_height(usable_height);
		return heights;
	}

	float scale = static_cast<float>(usable_height) / static_cast<float>(total);
	uint32_t sum = 0;
	for (int state = 0; state < STATE_COUNT; state++) {
		heights.rows[state] = share_pixels(amounts[state] * scale);
		sum += heights.rows[state];
	}

	if (sum > usable_height) {
		// Take the surplus from the first state first, then from each next one.
		uint32_t surplus = sum - usable_height;
		for (uint16_t &height : heights.rows) {
			uint32_t taken = height < surplus ? height : surplus;
			height = static_cast<uint16_t>(height - taken);
			surplus -= taken;
		}
	} else if (sum < usable_height) {
		// Only idle ever grows.
		uint32_t others = sum - heights.rows[STATE_IDLE];
		heights.rows[STATE_IDLE] = capped_height(usable_height - others);
	}
	return heights;
}

void deltas_as_amounts(const CpuDeltas &deltas, float amounts[STATE_COUNT], uint64_t *total)
{
	*total = 0;
	for (int state = 0; state < STATE_COUNT; state++) {
		amounts[state] = static_cast<float>(deltas.ticks[state]);
		*total += deltas.ticks[state];
	}
}

SegmentHeights split_deltas(const CpuDeltas &deltas, uint32_t usable_height)
{
	float amounts[STATE_COUNT];
	uint64_t total;
	deltas_as_amounts(deltas, amounts, &total);
	return split_heights(amounts, total, usable_height);
}
