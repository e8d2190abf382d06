// SPDX-License-Identifier: BSD-2-Clause
// How the -cores view shares the 47 history columns among the CPUs, worked out by hand.
#include <gtest/gtest.h>

#include "stats/cores_layout.h"

namespace {

TEST(CoresLayout, GroupsAndWidthsAtTheBoundaries)
{
	const struct {
		uint32_t cpus, group_size, groups, column_width;
	} cases[] = {
	    {0, 0, 0, 0},        // nothing to show
	    {1, 1, 1, 47},       // the whole well
	    {2, 1, 2, 23},       // 46 columns, one left over
	    {23, 1, 23, 2},      // the last count with two columns each
	    {24, 1, 24, 1},      // 24 columns, 23 left over
	    {47, 1, 47, 1},      // one column each, none left over
	    {48, 2, 24, 1},      // pairs: 24 columns, the last pair full
	    {94, 2, 47, 1},      // pairs fill the well
	    {95, 3, 32, 1},      // threes: 31 full and one of two
	    {256, 6, 43, 1},     // sixes: 42 full and one of four
	    {1024, 22, 47, 1},   // 46 full and one of twelve
	    {65536, 1395, 47, 1} // 46 full and one of 1366
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.cpus) + " CPUs");
		const CoresLayout layout = cores_layout(c.cpus, 47);
		EXPECT_EQ(layout.group_size, c.group_size);
		EXPECT_EQ(layout.groups, c.groups);
		EXPECT_EQ(layout.column_width, c.column_width);
	}
}

}  // namespace
