// SPDX-License-Identifier: BSD-2-Clause
// The descriptors the main loop waits on, as a list of entries: each with its kind, what it waits for and a deadline.
//
// Whatever needs the loop to wake for it (the X connection, the clock timer,
// the signals, a bus connection, a fetch's socket) keeps an entry here for
// as long as it needs one. The loop's waits run over the list as it stands,
// and afterwards each entry says what arrived; the loop then hands each
// entry to its owner by kind, with a switch. Entries are made at start-up or
// when a library says it wants a descriptor watched, so the list is a fixed
// array: nothing is allocated while the loop runs.
#pragma once
#include <cstdint>

// Who owns an entry: the loop hands what arrived on it to that owner.
enum WaitKind : uint8_t {
	WAIT_X_CONNECTION,  // the X front's display connection
	WAIT_CLOCK_TIMER,   // the -wait timer that fires at the next update and when the wall clock is set
	WAIT_SIGNALS,       // a signalfd, where one stands in for a signal
	WAIT_BUS,           // the D-Bus front's connection
	WAIT_FETCH,         // a socket of a counter source that answers later (HTTP)
	WAIT_KIND_COUNT,
};

// What an entry waits for, and what arrived; the poll() bits of the same meaning.
enum : uint16_t {
	WAIT_READABLE = 1u << 0,
	WAIT_WRITABLE = 1u << 1,
	WAIT_HANGUP = 1u << 2,   // arrived only: the other end is gone, or the descriptor failed
	// Wanted only: its owner made input on the descriptor raise SIGIO (the
	// descriptor set O_ASYNC, SIGIO blocked), so a sleep that waits for that
	// signal hears of the input. While every entry is so, the 10 ms tick
	// sleeps in sigtimedwait alone, the cheapest wake-up there is; an entry
	// without it has the tick poll the list instead.
	WAIT_SIGNALLED = 1u << 3,
};

// No deadline.
constexpr int64_t NO_DEADLINE = -1;

struct WaitEntry {
	WaitKind kind;
	int fd;              // -1: an entry with a deadline alone
	uint16_t wanted;     // WAIT_READABLE and/or WAIT_WRITABLE; 0 keeps the entry but waits for nothing
	uint16_t arrived;    // set by the last wait, cleared by the next
	int64_t deadline_ms; // CLOCK_MONOTONIC milliseconds at which its owner wants to run, or NO_DEADLINE
};

// Enough for the X connection, the timer, the signals, a bus connection and
// a fetch with its name lookup, with room to spare.
constexpr int MAX_WAIT_ENTRIES = 16;

struct WaitList {
	WaitEntry entries[MAX_WAIT_ENTRIES];
	int count;
};

extern WaitList wait_list;

// Adds the entry of (kind, fd), or changes what it waits for when it is
// there already. Returns it, or null when the list is full.
WaitEntry *watch_descriptor(WaitKind kind, int fd, uint16_t wanted);

// Removes the entry of (kind, fd), if any; the order of the others is kept.
// An owner removes its entry before it closes the descriptor: the loop may
// keep the descriptor in a set of its own until the next wait.
void unwatch_descriptor(WaitKind kind, int fd);

// The entry of (kind, fd), or null.
WaitEntry *find_wait_entry(WaitKind kind, int fd);

// The soonest deadline of any entry, or NO_DEADLINE.
int64_t soonest_wait_deadline();

// Empties the list: for a second start-up in one process (tests).
void reset_wait_list();
