// SPDX-License-Identifier: BSD-2-Clause
// The kernel's cumulative CPU-state counters, folded into user, nice, system and idle.
//
// A counter source is bound once at start-up, then asked for a reading at
// each update. What it answers is a value, never an end of the program: the
// counters were taken, or the reading failed with a reason fit for a message
// and a tooltip, or the answer is still to come. What a failure means is for
// control to decide: at start-up it ends the program, later it is an update
// without a reading.
//
// The kinds of source, each a case of the switch in control's reading of an
// update (read_update_counters in control/main_loop.cpp):
// - SOURCE_KERNEL answers at once, from the kernel's calls (on Linux from
//   the counter file that stands in for them): read_cpu_counters() below.
// - SOURCE_REMOTE answers later: another machine or a fleet asked over
//   HTTP, sampling/remote_source.h, which control reads through
//   control/remote_reading.h. Its contract:
//   an ask starts a request and puts what it waits on (its sockets, its
//   deadline) on the wait list (waiting/wait_list.h, kind WAIT_FETCH); the
//   loop hands what arrives there to the source; a reading takes the newest
//   complete answer that came since the reading before, moving the counters
//   as a kernel reading does, and asks again. No answer yet is
//   READING_PENDING; an answer that failed is READING_FAILED with its reason.
//   Nothing of it blocks the loop, and nothing is allocated per reading.
//   The fetch and the parsers stay out of this file, so that a local
//   applet's reading needs none of them.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "states/cpu_states.h"

// CPUs the -cpu option can choose, as many as -cores shows in full; the
// reads of the per-CPU table have a buffer of this many records, and a
// machine with more CPUs gets a larger one at binding.
constexpr int MAX_CPUS = 1024;

// The kernel's counters are longs, so they wrap at this many bits: 64 on the
// 64-bit systems, 32 on 32-bit FreeBSD, where a busy counter passes 2^32 in
// a year or so.
constexpr int COUNTER_BITS = static_cast<int>(sizeof(long) * CHAR_BIT);

// Statistics-clock ticks since boot, summed over the CPUs the source covers.
struct CpuCounters {
	uint64_t ticks[STATE_COUNT];  // one counter for each shown state, in the order of CpuState
};

// Where the counters come from.
enum CounterSourceKind : uint8_t {
	SOURCE_KERNEL,  // the kernel's calls, or on Linux the counter file: answers at once
	SOURCE_REMOTE,  // another machine: answers later (see the top of this file)
};

// What the counters are read for, as the command line chose it: control
// fills it in at start-up, before bind_counter_sources, and nothing changes
// it afterwards.
struct CounterChoice {
	int cpu;     // the CPU read: -1 for all of them together, else its number
	bool cores;  // the whole per-CPU table is read at each update too (-cores)
	CounterSourceKind source = SOURCE_KERNEL;
};

extern CounterChoice counter_choice;

extern CpuCounters current_counters;
extern CpuCounters previous_counters;

// How a reading ended.
enum ReadingOutcome : uint8_t {
	READING_TAKEN,    // previous_counters holds the reading before, current_counters the new one
	READING_PENDING,  // asked, no answer yet; the counters are as they were
	READING_FAILED,   // the counters are as they were, and fault says why
};

// Room for a fault's text: a path or URL of 255 bytes and the words around
// it, a remote source's reason of up to 160 bytes among them.
constexpr size_t COUNTER_FAULT_ROOM = 512;

struct CounterReading {
	ReadingOutcome outcome;
	// When failed: the message, beginning with the program's name as each
	// message has it ("dovik: cannot sysctl cp_time", or on Linux "dovik:
	// cannot read /proc/stat: No such file or directory"); empty otherwise.
	char fault[COUNTER_FAULT_ROOM];
};

// The fault's text without the program's name in front, for a tooltip.
const char *fault_reason(const CounterReading &reading);

// True on a system whose counters have steal and iowait time of their own.
bool kernel_counts_steal_and_iowait();

// Resolves the counter sources once; never fails by itself.
void bind_counter_sources();

// The kernel source's reading: moves current_counters into
// previous_counters and takes a fresh reading from the first available of
// the kernel's calls, when it can.
CounterReading read_cpu_counters();

// The start-up: binds the sources and takes the first reading, with the
// counter file (on Linux) opened and read once for both.
CounterReading start_counter_sources();
