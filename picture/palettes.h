// SPDX-License-Identifier: BSD-2-Clause
// The named colour sets that -palette chooses from: a colour for each CPU state, or none where the default look derives it.
#pragma once
#include "states/cpu_states.h"

struct NamedPalette {
	const char *name;
	// A "#rrggbb" text for each state, in the order of CpuState. nullptr
	// keeps the default look's colour: the idle segment in the background
	// colour (the empty well), the system segment in the foreground colour,
	// nice and user in its shades. Irq, steal and iowait have one in every
	// palette.
	const char *colours[STATE_COUNT];
};

constexpr int PALETTE_COUNT = 2;

// Every palette; the first is the default look.
extern const NamedPalette NAMED_PALETTES[PALETTE_COUNT];

// The palette whose name is name exactly, or nullptr.
const NamedPalette *find_palette(const char *name);
