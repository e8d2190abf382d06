// SPDX-License-Identifier: BSD-2-Clause
// The idle icon as the panels' tests look for it: its colours, its picture at each size, and where a colour is on a screen.
#pragma once
#include <chrono>
#include <cstdint>

#include "tests/e2e/harness/pixels.h"

// The idle colours of the panels' tests (-idle): colours no panel uses.
constexpr uint32_t IDLE_COLOUR = 0x3a5f8c;
constexpr uint32_t OTHER_IDLE_COLOUR = 0x8c3a5f;
// The dark edge of the default background #303030, pushed in: 48 / 1.6 = 30.
constexpr uint32_t DARK_EDGE = 0x1e1e1e;

// What an idle icon of side pixels shows, by the tile's looks for its size:
// from 20 pixels a 2-pixel bar, a dark line and the history, with no bevel,
// the wells' face and every column in the idle colour; below 20 the history
// alone. The panels draw 16, 22 or 24.
Pixels expected_idle_icon(int side, uint32_t idle_colour);

// The box of the pixels of one colour on a screen, and how many there are.
struct Found {
	int x = 0, y = 0, width = 0, height = 0;
	int pixels = 0;
};

Found find_colour(const Pixels &screen, uint32_t colour);

// The part of a screen inside a box.
Pixels cut_out(const Pixels &screen, const Found &box);

// Prints how long an icon took to show since started, as a figure of the run:
// "[ figures  ] waybar, started before the bar: shown after 312 ms".
void print_shown_after(const char *host, const char *when, std::chrono::steady_clock::time_point started);
