// SPDX-License-Identifier: BSD-2-Clause
// Counts of the calls that cost a user something: allocations, round trips, requests sent.
#pragma once
#include <cstdint>

// The counters, in the order they are published to a count file (see call_counts.cpp).
struct CallCounts {
	uint64_t ticks;           // sleeps between two ticks: one per loop period of the program
	uint64_t opens;           // open, open64 and openat calls
	uint64_t allocations;     // malloc, calloc, realloc and the aligned variants
	uint64_t round_trips;     // waits for a reply from the X server
	uint64_t blocking_waits;  // waits for an event with none queued
	uint64_t flushes;         // writes of the request buffer to the X connection
	uint64_t requests;        // X requests those writes carried
	uint64_t reserved;
};

// Zero until counting is switched on; only then do the wrappers count.
extern CallCounts call_counts;

// 1 while calls are counted. The preload build switches it on at the first
// sleep between two ticks, that is once the program's set-up is over.
extern int call_counting;
