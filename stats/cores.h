// SPDX-License-Identifier: BSD-2-Clause
// The -cores view: the split of the last interval for each CPU, side by side across the history's columns.
#pragma once
#include <cstdint>

#include <cstddef>

#include "picture/picture.h"

// The latest update's interval of each CPU, and its busiest CPU.
struct CoresView {
	ColumnLook look;             // empty before the first update, no reading while the latest had none
	CpuDeltas *cpu_amounts;      // one per CPU of the table's room, allocated once at start-up
	size_t room;                 // CPUs cpu_amounts holds
	size_t cpu_count;            // CPUs of the latest interval
	int busiest_cpu;             // the CPU with the largest busy share; -1 without CPUs
	float busiest_percentage;    // its user, nice and system time in per cent of its interval
};

extern CoresView cores_view;

// Allocates the intervals of room CPUs, the per-CPU table's room; without
// memory (printed) the view shows no CPU.
void allocate_cpu_amounts(size_t room);

// Takes each CPU's deltas between the two latest per-CPU readings (a CPU
// missing from either counts no time) and finds the busiest.
void update_cores();

// An update that has no interval to show: the whole well shows the no-reading look.
void cores_without_reading();

// Puts the view back to its start, freeing the intervals.
void reset_cores();
