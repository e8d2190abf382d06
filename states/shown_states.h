// SPDX-License-Identifier: BSD-2-Clause
// Which CPU states the tile shows: user, nice, system and idle always, irq, steal and iowait when their colour is given.
#pragma once
#include <cstdint>

#include "states/cpu_states.h"

struct ShownStates {
	int count;                     // the states shown, 4 to STATE_COUNT
	CpuState states[STATE_COUNT];  // the shown ones, in the order of CpuState
	bool shown[STATE_COUNT];       // true for each shown state
};

// Until choose_shown_states runs, the four states every tile shows.
extern ShownStates shown_states;

// Chooses the shown states once at start-up, after the command line and the
// resources: irq, steal and iowait join when colour_given (one flag for each
// state, in the order of CpuState) says their colour was given. Where
// the kernel keeps no steal or iowait time (counts_steal_and_iowait false, as
// on FreeBSD) those two stay out, and one line on standard output says so.
void choose_shown_states(const int32_t colour_given[STATE_COUNT], bool counts_steal_and_iowait);

// The shown state painted at place (0 at the top, count - 1 at the bottom) of
// a bar or a history column: idle from the top, user time at the bottom.
inline CpuState shown_state_at(int place)
{
	return shown_states.states[shown_states.count - 1 - place];
}
