// SPDX-License-Identifier: BSD-2-Clause
// Which CPU states the tile shows: user, nice, system and idle always, irq, steal and iowait when their colour is given.
#include "states/shown_states.h"

#include <cstdio>

// The flags in shown go by position, so the three false ones are irq, steal and iowait; all three
// fields must agree.
ShownStates shown_states = {
	4,
	{STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IDLE},
	{true, true, true, false, false, false, true},
};

// A state added to CpuState would shift the positional flags above without any error.
static_assert(STATE_COUNT == 7, "the initial shown states name every state");

void choose_shown_states(const int32_t colour_given[STATE_COUNT], bool counts_steal_and_iowait)
{
	const bool given_steal = colour_given[STATE_STEAL] != 0;
	const bool given_iowait = colour_given[STATE_IOWAIT] != 0;
	if (!counts_steal_and_iowait && (given_steal || given_iowait)) {
		const char *options = given_steal && given_iowait ? "-iowait and -steal show" : given_steal ? "-steal shows"
		                                                                                           : "-iowait shows";
		printf("dovik: this system counts no iowait or steal time, so %s nothing\n", options);
	}
	// Zeroed, so count starts at 0 and doubles as the next free place in states.
	ShownStates chosen = {};
	for (int index = 0; index < STATE_COUNT; index++) {
		const CpuState state = static_cast<CpuState>(index);
		bool shown = true;
		if (state == STATE_IRQ)
			shown = colour_given[STATE_IRQ] != 0;
		else if (state == STATE_STEAL)
			shown = given_steal && counts_steal_and_iowait;
		else if (state == STATE_IOWAIT)
			shown = given_iowait && counts_steal_and_iowait;
		chosen.shown[state] = shown;
		// Walking in CpuState order keeps idle last, where shown_state_at(0) looks for it. With
		// only irq given, count ends at 5 and idle is states[4].
		if (shown)
			chosen.states[chosen.count++] = state;
	}
	shown_states = chosen;
}
