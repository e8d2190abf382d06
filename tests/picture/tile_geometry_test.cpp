// SPDX-License-Identifier: BSD-2-Clause
// The tile's layout at every size: which look the smaller side picks, and where the frame, the bar and the history sit.
#include <gtest/gtest.h>

#include "picture/tile_geometry.h"

namespace {

TEST(TileGeometry, TheSmallerSidePicksTheLookAndTheRestIsHistory)
{
	// Worked out by hand from the looks: with a bevel, one edge pixel on
	// every side; from 40 a bar of 3 and a gap of 2 (the two edges between
	// the wells), from 28 a bar of 2 and a gap of 1; without a bevel from 20
	// a bar of 2 and a gap of 1, below 20 the history alone.
	struct Case {
		int width, height;
		int shown_width, shown_height;
		bool framed;
		int well_top;
		uint32_t rows;
		int bar_x, bar_width, history_x, history_columns, newest_x;
	};
	const Case cases[] = {
		{54, 54, 54, 54, true, 1, 52, 1, 3, 6, 47, 52},      // the classic tile
		{40, 40, 40, 40, true, 1, 38, 1, 3, 6, 33, 38},      // the smallest with the classic look
		{39, 39, 39, 39, true, 1, 37, 1, 2, 4, 34, 37},
		{28, 28, 28, 28, true, 1, 26, 1, 2, 4, 23, 26},
		{27, 27, 27, 27, false, 0, 27, 0, 2, 3, 24, 26},
		{20, 20, 20, 20, false, 0, 20, 0, 2, 3, 17, 19},
		{19, 19, 19, 19, false, 0, 19, 0, 0, 0, 19, 18},
		{8, 8, 8, 8, false, 0, 8, 0, 0, 0, 8, 7},
		{256, 256, 256, 256, true, 1, 254, 1, 3, 6, 249, 254},
		// Clamped to 8..256 on each side.
		{4, 0, 8, 8, false, 0, 8, 0, 0, 0, 8, 7},
		{300, -5, 256, 8, false, 0, 8, 0, 0, 0, 256, 255},
		// Wide and tall tiles take the look of their smaller side.
		{128, 32, 128, 32, true, 1, 30, 1, 2, 4, 123, 126},
		{54, 22, 54, 22, false, 0, 22, 0, 2, 3, 51, 53},
		{48, 24, 48, 24, false, 0, 24, 0, 2, 3, 45, 47},
		{32, 128, 32, 128, true, 1, 126, 1, 2, 4, 27, 30},
		{64, 64, 64, 64, true, 1, 62, 1, 3, 6, 57, 62},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		const TileGeometry g = tile_geometry(c.width, c.height);
		EXPECT_EQ(g.width, c.shown_width);
		EXPECT_EQ(g.height, c.shown_height);
		EXPECT_EQ(g.framed, c.framed);
		EXPECT_EQ(g.well_top, c.well_top);
		EXPECT_EQ(g.usable_height, c.rows);
		EXPECT_EQ(g.bar_x, c.bar_x);
		EXPECT_EQ(g.bar_width, c.bar_width);
		EXPECT_EQ(g.history_x, c.history_x);
		EXPECT_EQ(g.history_columns, c.history_columns);
		EXPECT_EQ(newest_history_x(g), c.newest_x);
		EXPECT_LE(static_cast<uint32_t>(g.history_columns), MAX_HISTORY_COLUMNS);
	}
}

}  // namespace
