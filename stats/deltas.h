// SPDX-License-Identifier: BSD-2-Clause
// The growth of the counters between two readings, clamped at zero, and its split into heights.
#pragma once
#include <cstdint>

#include "sampling/cpu_counters.h"
#include "stats/split.h"

// Growth of each counter between two readings, clamped at zero.
struct CpuDeltas {
	uint64_t ticks[STATE_COUNT];  // one delta for each shown state, in the order of CpuState
};

// later - earlier, or 0 when the counter stood still or went backwards.
// Defined here so that the loops over states and CPUs pay no call for it.
inline uint64_t clamped_delta(uint64_t later, uint64_t earlier)
{
	// Wrap-around difference; read as signed it must be above 0 to count.
	uint64_t difference = later - earlier;
	return difference != 0 && difference <= static_cast<uint64_t>(INT64_MAX) ? difference : 0;
}

// The clamped deltas of two readings, one for each state.
CpuDeltas counter_deltas(const CpuCounters &later, const CpuCounters &earlier);

// Splits deltas in the counts form: each as a float, their integer sum as total.
SegmentHeights split_deltas(const CpuDeltas &deltas, uint32_t usable_height);
