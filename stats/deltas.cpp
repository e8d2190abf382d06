// SPDX-License-Identifier: BSD-2-Clause
// The growth of the counters between two readings, clamped at zero, and its split into heights.
#include "stats/deltas.h"

uint64_t clamped_delta(uint64_t later, uint64_t earlier)
{
	// Wrap-around difference; read as signed it must be above 0 to count.
	uint64_t difference = later - earlier;
	return difference != 0 && difference <= static_cast<uint64_t>(INT64_MAX) ? difference : 0;
}

CpuDeltas counter_deltas(const CpuCounters &later, const CpuCounters &earlier)
{
	CpuDeltas deltas;
	for (int state = 0; state < STATE_COUNT; state++)
		deltas.ticks[state] = clamped_delta(later.ticks[state], earlier.ticks[state]);
	return deltas;
}

SegmentHeights split_deltas(const CpuDeltas &deltas, uint32_t usable_height)
{
	float amounts[STATE_COUNT];
	uint64_t total = 0;
	for (int state = 0; state < STATE_COUNT; state++) {
		amounts[state] = static_cast<float>(deltas.ticks[state]);
		total += deltas.ticks[state];
	}
	return split_heights(amounts, total, usable_height);
}
