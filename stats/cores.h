// The -cores view: the split of the last interval for each CPU, side by side across the history's 47 columns.
#pragma once
#include <cstdint>

#include "stats/split.h"

// How the CPUs share the columns: each group of group_size neighbouring CPUs
// (the last may have fewer) gets column_width whole columns, CPU 0's group
// at the left; the columns right of the groups stay empty.
struct CoresLayout {
	uint32_t group_size;
	uint32_t groups;
	uint32_t column_width;
};

// The heights of the latest update's groups, and its busiest CPU.
struct CoresView {
	CoresLayout layout;
	SegmentHeights heights[47];  // one per group, group 0 first
	int busiest_cpu;             // the CPU with the largest busy share; -1 without CPUs
	float busiest_percentage;    // its user, nice and system time in per cent of its interval
};

extern CoresView cores_view;

// The layout for cpu_count CPUs over columns columns: one CPU a group while
// they fit, each cpu_count / columns whole columns; beyond that each column
// sums ceil(cpu_count / columns) CPUs. No groups for no CPUs.
CoresLayout cores_layout(uint32_t cpu_count, uint32_t columns);

// Splits each group's deltas between the two latest per-CPU readings (a
// CPU missing from either counts no time) and draws the view.
void update_cores();
