// SPDX-License-Identifier: BSD-2-Clause
// How the -cores view shares the history's columns among the CPUs.
#include "picture/cores_layout.h"

CoresLayout cores_layout(uint32_t cpu_count, uint32_t columns)
{
	if (cpu_count == 0 || columns == 0)
		return CoresLayout{cpu_count, columns, 0};
	return CoresLayout{cpu_count, columns, cpu_count < columns ? cpu_count : columns};
}

// Group group's start among count things shared by the groups: the whole
// part of group * count / groups, so that the shares differ by one at most
// and the wider ones are spread out.
static uint32_t share_start(uint32_t count, uint32_t group, uint32_t groups)
{
	if (groups == 0)
		return 0;
	return static_cast<uint32_t>(static_cast<uint64_t>(group) * count / groups);
}

uint32_t group_first_cpu(const CoresLayout &layout, uint32_t group)
{
	return share_start(layout.cpus, group, layout.groups);
}

uint32_t group_first_column(const CoresLayout &layout, uint32_t group)
{
	return share_start(layout.columns, group, layout.groups);
}
