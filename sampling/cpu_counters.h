// SPDX-License-Identifier: BSD-2-Clause
// The kernel's cumulative CPU-state counters, folded into user, nice, system and idle.
#pragma once
#include <climits>
#include <cstdint>

#include "states/cpu_states.h"

// CPUs the -cpu option can choose.
constexpr int MAX_CPUS = 16;

// The kernel's counters are longs, so they wrap at this many bits: 64 on the
// 64-bit systems, 32 on 32-bit FreeBSD, where a busy counter passes 2^32 in
// a year or so.
constexpr int COUNTER_BITS = static_cast<int>(sizeof(long) * CHAR_BIT);

// Statistics-clock ticks since boot, summed over the CPUs the source covers.
struct CpuCounters {
	uint64_t ticks[STATE_COUNT];  // one counter for each shown state, in the order of CpuState
};

// What the counters are read for, as the command line chose it: control
// fills it in at start-up, before bind_counter_sources, and nothing changes
// it afterwards.
struct CounterChoice {
	int cpu;     // the CPU read: -1 for all of them together, else its number
	bool cores;  // the whole per-CPU table is read at each update too (-cores)
};

extern CounterChoice counter_choice;

extern CpuCounters current_counters;
extern CpuCounters previous_counters;

// True on a system whose counters have steal and iowait time of their own.
bool kernel_counts_steal_and_iowait();

// Resolves the counter sources once at start-up; never fails by itself.
void bind_counter_sources();

// Moves current_counters into previous_counters and takes a fresh reading
// from the first available source; prints a message and exits 1 on failure.
void read_cpu_counters();
