// SPDX-License-Identifier: BSD-2-Clause
// The named colour sets that -palette chooses from, and their look-up by name.
#include "picture/palettes.h"

#include <cstring>

const NamedPalette NAMED_PALETTES[PALETTE_COUNT] = {
	// The look dovik always had: three shades of the foreground's teal for
	// user, nice and system, idle as the empty well. The shades sit close
	// together, which suits a quiet tile but not an eye that must tell them
	// apart. The states shown only on request get colours of their own that
	// stand clear of the teal.
	{"default",
	 {
	     nullptr,    // user: the foreground darkened by 1.4
	     nullptr,    // nice: the foreground darkened by 1.2
	     nullptr,    // system: the foreground
	     "#d55e00",  // irq: vermillion
	     "#f0e442",  // steal: yellow
	     "#e69f00",  // iowait: orange
	     nullptr,    // idle: the background
	 }},
	// For colour-blind eyes, and for anyone who wants each state at a glance:
	// six of the eight Okabe-Ito colours, chosen to stay apart on the default
	// background #303030 for normal vision and for protanopia, deuteranopia
	// and tritanopia alike. Black is left out because it barely stands off
	// the dark background, and orange because it comes closest to yellow and
	// to vermillion under deuteranopia and to reddish purple under
	// tritanopia. Idle stays the empty well: it is no work, the busy
	// segments read best against nothing, and a seventh colour would only
	// bring two colours closer. Busy time in user mode is blue (lighter for
	// user, darker for niced user time), time in the kernel warm
	// (vermillion for system, reddish purple for interrupts), the hypervisor's
	// steal the yellow that catches the eye, and the wait for I/O a green
	// apart from both.
	{"safe",
	 {
	     "#56b4e9",  // user: sky blue
	     "#0072b2",  // nice: blue
	     "#d55e00",  // system: vermillion
	     "#cc79a7",  // irq: reddish purple
	     "#f0e442",  // steal: yellow
	     "#009e73",  // iowait: bluish green
	     nullptr,    // idle: the background
	 }},
};

const NamedPalette *find_palette(const char *name)
{
	for (const NamedPalette &named : NAMED_PALETTES)
		if (strcmp(named.name, name) == 0)
			return &named;
	return nullptr;
}
