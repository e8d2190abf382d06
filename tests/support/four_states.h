// SPDX-License-Identifier: BSD-2-Clause
// The four states every tile shows, as the tests write them by hand (user, nice, system, idle), in the records of all states.
#pragma once
#include <cstdint>

#include "sampling/cpu_counters.h"
#include "stats/bar.h"
#include "picture/split.h"

// Where the four values of (user, nice, system, idle) go in a record of all
// states; irq, steal and iowait, shown only on request, stay 0.
constexpr CpuState FOUR_STATES[4] = {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IDLE};

template <typename T>
void spread_four(const T (&four)[4], T (&all)[STATE_COUNT])
{
	for (T &value : all)
		value = T{};
	for (int k = 0; k < 4; k++)
		all[FOUR_STATES[k]] = four[k];
}

inline CpuDeltas deltas_of(const uint64_t (&four)[4])
{
	CpuDeltas deltas;
	spread_four(four, deltas.ticks);
	return deltas;
}

inline CpuCounters counters_of(const uint64_t (&four)[4])
{
	CpuCounters counters;
	spread_four(four, counters.ticks);
	return counters;
}

inline SegmentHeights heights_of(const uint16_t (&four)[4])
{
	SegmentHeights heights;
	spread_four(four, heights.rows);
	return heights;
}
