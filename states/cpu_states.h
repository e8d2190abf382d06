// SPDX-License-Identifier: BSD-2-Clause
// The CPU states the tile can show: their order and their names.
#pragma once

// The states. Every record of one figure per state (the counters, the
// deltas, the heights, the averages, the colours and the pixels) keeps them
// in this order; a state that is not shown (see shown_states.h) has no time
// in any of them. The surplus of a split comes out of the first state first,
// and a shortfall always goes to idle.
enum CpuState : int {
	STATE_USER,
	STATE_NICE,
	STATE_SYSTEM,
	STATE_IRQ,     // shown only with -irq; otherwise system time
	STATE_STEAL,   // shown only with -steal; otherwise system time
	STATE_IOWAIT,  // shown only with -iowait; otherwise idle time
	STATE_IDLE,
	STATE_COUNT,  // the number of states
};

// The name of each state as people read it, in the order of CpuState.
inline constexpr const char *STATE_NAMES[STATE_COUNT] = {"user", "nice", "system", "irq", "steal", "iowait", "idle"};

// Idle stays the last state, so that a new state goes before it and takes its
// place in a well between idle and the states before it; a well stacks the
// shown states from the last (idle, at the top) to the first (user).
static_assert(STATE_IDLE == STATE_COUNT - 1, "idle is the last of the states");
