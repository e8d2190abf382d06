// SPDX-License-Identifier: BSD-2-Clause
// How the -cores view shares the history's columns among the CPUs.
#pragma once
#include <cstdint>

// How the CPUs share the columns, so that every column shows some CPU. Each
// group of neighbouring CPUs gets neighbouring whole columns, group 0 (from
// CPU 0) at the left. With no more CPUs than columns each CPU is a group, and
// the columns are spread over them as evenly as whole columns allow (some
// one column wider than others); with more CPUs than columns each column is
// a group, and the CPUs are spread over them likewise (some columns one CPU
// more than others).
struct CoresLayout {
	uint32_t cpus;
	uint32_t columns;
	uint32_t groups;  // the smaller of the two; 0 without CPUs or columns
};

// The layout of cpu_count CPUs over columns columns.
CoresLayout cores_layout(uint32_t cpu_count, uint32_t columns);

// The first CPU of group (0 to groups); of group groups, the CPU count.
uint32_t group_first_cpu(const CoresLayout &layout, uint32_t group);

// The first column of group (0 to groups); of group groups, the column count.
uint32_t group_first_column(const CoresLayout &layout, uint32_t group);
