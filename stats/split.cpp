// SPDX-License-Identifier: BSD-2-Clause
// The four-way split of CPU time into whole pixel heights.
#include "stats/split.h"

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

SegmentHeights split_heights(const float amounts[4], uint64_t total, uint32_t usable_height)
{
	SegmentHeights heights = {0, 0, 0, 0};
	if (total == 0) {
		heights.idle = capped_height(usable_height);
		return heights;
	}

	float scale = static_cast<float>(usable_height) / static_cast<float>(total);
	heights.user = share_pixels(amounts[0] * scale);
	heights.nice = share_pixels(amounts[1] * scale);
	heights.system = share_pixels(amounts[2] * scale);
	heights.idle = share_pixels(amounts[3] * scale);

	uint32_t sum = static_cast<uint32_t>(heights.user) + heights.nice + heights.system + heights.idle;
	if (sum > usable_height) {
		// Take the surplus from user first, then nice, system and idle.
		uint32_t surplus = sum - usable_height;
		uint16_t *order[4] = {&heights.user, &heights.nice, &heights.system, &heights.idle};
		for (uint16_t *height : order) {
			uint32_t taken = *height < surplus ? *height : surplus;
			*height = static_cast<uint16_t>(*height - taken);
			surplus -= taken;
		}
	} else if (sum < usable_height) {
		// Only idle ever grows.
		uint32_t others = static_cast<uint32_t>(heights.user) + heights.nice + heights.system;
		heights.idle = capped_height(usable_height - others);
	}
	return heights;
}
