// SPDX-License-Identifier: BSD-2-Clause
// The growth of the counters between two readings, clamped at zero, and its split into heights.
#include "stats/deltas.h"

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
