// SPDX-License-Identifier: BSD-2-Clause
// How the -cores view shares the history's columns among the CPUs.
#pragma once
#include <cstdint>

// How the CPUs share the columns: each group of group_size neighbouring CPUs
// (the last may have fewer) gets column_width whole columns, CPU 0's group
// at the left; the columns right of the groups stay empty.
struct CoresLayout {
	uint32_t group_size;
	uint32_t groups;
	uint32_t column_width;
};

// The layout for cpu_count CPUs over columns columns. While the CPUs fit, each
// group is one CPU and gets columns / cpu_count whole columns; beyond that each
// column sums ceil(cpu_count / columns) CPUs. No CPUs give no groups.
CoresLayout cores_layout(uint32_t cpu_count, uint32_t columns);
