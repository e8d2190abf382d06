// SPDX-License-Identifier: BSD-2-Clause
// How the -cores view shares the history's columns among the CPUs.
#include "stats/cores_layout.h"

CoresLayout cores_layout(uint32_t cpu_count, uint32_t columns)
{
	CoresLayout layout = {0, 0, 0};
	if (cpu_count == 0 || columns == 0)
		return layout;
	layout.group_size = (cpu_count + columns - 1) / columns;
	layout.groups = (cpu_count + layout.group_size - 1) / layout.group_size;
	layout.column_width = columns / layout.groups;
	return layout;
}
