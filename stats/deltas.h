// SPDX-License-Identifier: BSD-2-Clause
// The growth of the counters between two readings, clamped at zero.
#pragma once
#include <cstdint>

#include "sampling/cpu_counters.h"
#include "picture/split.h"

// later - earlier for counters that wrap at bits bits (1 to 64), or 0 when
// the counter stood still or went backwards: the difference modulo 2^bits
// counts when, read as a signed number of that width, it is above 0. So a
// counter that wrapped still grew by the ticks it counted.
inline uint64_t wrapped_delta(uint64_t later, uint64_t earlier, int bits)
{
	const uint64_t mask = bits >= 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
	const uint64_t difference = (later - earlier) & mask;
	return difference != 0 && difference <= (mask >> 1) ? difference : 0;
}

// wrapped_delta at the width of the kernel's counters. Defined here so that
// the loops over states and CPUs pay no call for it.
inline uint64_t clamped_delta(uint64_t later, uint64_t earlier)
{
	return wrapped_delta(later, earlier, COUNTER_BITS);
}

// The clamped deltas of two readings, one for each state.
CpuDeltas counter_deltas(const CpuCounters &later, const CpuCounters &earlier);
