// SPDX-License-Identifier: BSD-2-Clause
// The -cores view: the split of the last interval for each CPU, side by side across the history's columns.
#pragma once
#include <cstdint>

#include "display/tile_geometry.h"
#include "stats/cores_layout.h"
#include "stats/split.h"

// The heights of the latest update's groups, and its busiest CPU.
struct CoresView {
	CoresLayout layout;
	SegmentHeights heights[MAX_HISTORY_COLUMNS];  // one per group, group 0 first
	int busiest_cpu;             // the CPU with the largest busy share; -1 without CPUs
	float busiest_percentage;    // its user, nice and system time in per cent of its interval
};

extern CoresView cores_view;

// Splits each group's deltas between the two latest per-CPU readings (a
// CPU missing from either counts no time) and draws the view.
void update_cores();

// Draws the view again at the tile's current size: the latest update's, or
// the empty well before the first.
void redraw_cores();
