// SPDX-License-Identifier: BSD-2-Clause
// How the -cores view shares the history columns among the CPUs, worked out by hand and checked for every count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/cores_layout.h"

namespace {

// Each group's first CPU and first column, with the ends as the last entries.
struct LayoutCase {
	uint32_t cpus, columns;
	std::vector<uint32_t> first_cpus, first_columns;
};

TEST(CoresLayout, GroupsAtTheBoundaries)
{
	const LayoutCase cases[] = {
	    {0, 47, {0}, {0}},                      // nothing to show
	    {1, 47, {0, 1}, {0, 47}},               // the whole well
	    {2, 47, {0, 1, 2}, {0, 23, 47}},        // 23 and 24 columns: 47/2 is 23.5
	    {4, 47, {0, 1, 2, 3, 4}, {0, 11, 23, 35, 47}},  // 11, then 12, 12, 12: 47/4 is 11.75
	    // 48 over 47: each column one CPU, but the last two CPUs share the
	    // last column (47 * 48 / 47 = 48, 46 * 48 / 47 = 46.98).
	    {48, 47, {0, 1, 2}, {0, 1, 2}},
	    // A well of 10 columns (another tile size), 25 CPUs: 2 or 3 a column.
	    {25, 10, {0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
	};
	for (const LayoutCase &c : cases) {
		SCOPED_TRACE(std::to_string(c.cpus) + " CPUs over " + std::to_string(c.columns) + " columns");
		const CoresLayout layout = cores_layout(c.cpus, c.columns);
		for (size_t group = 0; group < c.first_cpus.size(); group++) {
			EXPECT_EQ(group_first_cpu(layout, static_cast<uint32_t>(group)), c.first_cpus[group]) << group;
			EXPECT_EQ(group_first_column(layout, static_cast<uint32_t>(group)), c.first_columns[group]) << group;
		}
	}
	const CoresLayout last_two = cores_layout(48, 47);
	EXPECT_EQ(group_first_cpu(last_two, 46), 46u);
	EXPECT_EQ(group_first_cpu(last_two, 47), 48u);
	// 46 over 47: one CPU gets two columns, the others one.
	const CoresLayout one_wide = cores_layout(46, 47);
	uint32_t wide = 0;
	for (uint32_t group = 0; group < one_wide.groups; group++)
		wide += group_first_column(one_wide, group + 1) - group_first_column(one_wide, group) == 2;
	EXPECT_EQ(wide, 1u);
}

// For every CPU count up to 300 and well widths from 1 to 64 columns: the
// groups cover every CPU and every column once, in order, none empty, and
// their shares differ by one at most.
TEST(CoresLayout, EveryColumnShowsSomeCpuAndTheSharesAreEven)
{
	for (uint32_t columns = 1; columns <= 64; columns++)
		for (uint32_t cpus = 1; cpus <= 300; cpus++) {
			SCOPED_TRACE(std::to_string(cpus) + " CPUs over " + std::to_string(columns) + " columns");
			const CoresLayout layout = cores_layout(cpus, columns);
			ASSERT_EQ(layout.groups, cpus < columns ? cpus : columns);
			ASSERT_EQ(group_first_cpu(layout, 0), 0u);
			ASSERT_EQ(group_first_column(layout, 0), 0u);
			ASSERT_EQ(group_first_cpu(layout, layout.groups), cpus);
			ASSERT_EQ(group_first_column(layout, layout.groups), columns);
			uint32_t fewest_cpus = UINT32_MAX, most_cpus = 0, fewest_columns = UINT32_MAX, most_columns = 0;
			for (uint32_t group = 0; group < layout.groups; group++) {
				const uint32_t group_cpus = group_first_cpu(layout, group + 1) - group_first_cpu(layout, group);
				const uint32_t group_columns =
				    group_first_column(layout, group + 1) - group_first_column(layout, group);
				ASSERT_GE(group_cpus, 1u);
				ASSERT_GE(group_columns, 1u);
				ASSERT_TRUE(group_cpus == 1 || group_columns == 1);
				fewest_cpus = std::min(fewest_cpus, group_cpus);
				most_cpus = std::max(most_cpus, group_cpus);
				fewest_columns = std::min(fewest_columns, group_columns);
				most_columns = std::max(most_columns, group_columns);
			}
			ASSERT_LE(most_cpus - fewest_cpus, 1u);
			ASSERT_LE(most_columns - fewest_columns, 1u);
		}
}

}  // namespace
