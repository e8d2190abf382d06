// SPDX-License-Identifier: BSD-2-Clause
// The CPU states the tile shows: their order, their names, and the order in which a well stacks them.
#pragma once

// The shown states. Every record of one figure per state (the counters, the
// deltas, the heights, the averages, the colours and the pixels) keeps them
// in this order. The surplus of a split comes out of the first state first,
// and a shortfall always goes to idle.
enum CpuState : int {
	STATE_USER,
	STATE_NICE,
	STATE_SYSTEM,
	STATE_IDLE,
	STATE_COUNT,  // the number of shown states
};

// The name of each state as people read it, in the order of CpuState.
inline constexpr const char *STATE_NAMES[STATE_COUNT] = {"user", "nice", "system", "idle"};

// Idle stays the last state, so that a new state goes before it and takes its
// place in a well between idle and the states before it.
static_assert(STATE_IDLE == STATE_COUNT - 1, "idle is the last of the shown states");

// The state painted at place (0 at the top) of a bar or a history column: the
// states from the last to the first, so idle fills the well from the top and
// user time sits at the bottom.
constexpr CpuState stacked_state(int place)
{
	return static_cast<CpuState>(STATE_COUNT - 1 - place);
}
