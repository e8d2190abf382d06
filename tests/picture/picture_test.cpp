// SPDX-License-Identifier: BSD-2-Clause
// The picture made from the figures: the frame's parts, the history scrolled in, the -cores groups at any size, and the ARGB drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture/argb.h"
#include "picture/picture.h"
#include "states/shown_states.h"

namespace {

class PictureTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const int32_t no_colour_given[STATE_COUNT] = {};
		choose_shown_states(no_colour_given, true);  // user, nice, system and idle
	}
};

// A row of the frame as letters: T top-left edge, B bottom-right edge, W well.
std::string frame_row(const TileGeometry &geometry, int y)
{
	std::string row;
	for (int x = 0; x < geometry.width; x++) {
		const FramePart part = frame_part(geometry, x, y);
		row += part == PART_TOP_LEFT ? 'T' : part == PART_BOTTOM_RIGHT ? 'B' : 'W';
	}
	return row;
}

TEST_F(PictureTest, TheFramesPartsLieWhereEachLookHasThem)
{
	const std::string w47(47, 'W'), t47(47, 'T'), w23(23, 'W'), t23(23, 'T');
	const struct {
		int side;
		int y;
		std::string row;
	} cases[] = {
	    // 54: bar at 1-3, its right edge at 4, the history's left edge at 5,
	    // the history at 6-52; the right edges run up through the top one.
	    {54, 0, "TTTTBT" + t47 + "B"},
	    {54, 1, "TWWWBT" + w47 + "B"},
	    {54, 52, "TWWWBT" + w47 + "B"},
	    {54, 53, std::string(54, 'B')},
	    // 28: bar at 1-2 and a gap of one, which is the bar's right edge.
	    {28, 0, "TTTB" + t23 + "B"},
	    {28, 14, "TWWB" + w23 + "B"},
	    {28, 27, std::string(28, 'B')},
	    // 24: no bevel; bar at 0-1, the gap at 2 in the top edge's shade.
	    {24, 0, "WWT" + std::string(21, 'W')},
	    {24, 23, "WWT" + std::string(21, 'W')},
	    // 16: the history alone.
	    {16, 7, std::string(16, 'W')},
	};
	for (const auto &c : cases)
		EXPECT_EQ(frame_row(tile_geometry(c.side, c.side), c.y), c.row) << c.side << " row " << c.y;
}

// The amounts of user, system and idle time.
CpuDeltas amounts(uint64_t user, uint64_t system, uint64_t idle)
{
	CpuDeltas deltas = {};
	deltas.ticks[STATE_USER] = user;
	deltas.ticks[STATE_SYSTEM] = system;
	deltas.ticks[STATE_IDLE] = idle;
	return deltas;
}

// Kept columns as the statistics make them: each one's amounts, or a gap.
void keep(HistoryColumns &history, const CpuDeltas &amounts, bool no_reading)
{
	history.newest = history.count == 0 ? 0 : (history.newest + 1) % MAX_HISTORY_COLUMNS;
	history.amounts[history.newest] = amounts;
	history.no_reading[history.newest] = no_reading;
	if (history.count < MAX_HISTORY_COLUMNS)
		history.count++;
	history.made++;
}

bool same_columns(const TilePicture &a, const TilePicture &b)
{
	for (int column = 0; column < a.geometry.history_columns; column++) {
		const ColumnPicture &x = a.columns[column];
		const ColumnPicture &y = b.columns[column];
		if (x.look != y.look || memcmp(&x.heights, &y.heights, sizeof x.heights) != 0)
			return false;
	}
	return true;
}

// A picture kept from update to update, as a front keeps it, shows what a
// fresh one shows, however many columns came between two updates.
TEST_F(PictureTest, AKeptPictureScrollsToWhatAFreshOneShows)
{
	static HistoryColumns history;
	history = HistoryColumns{};
	TileFigures figures = {};
	figures.history = &history;
	const int sides[] = {8, 16, 54, 256};
	static TilePicture kept[4];
	for (int k = 0; k < 4; k++)
		start_picture(kept[k], tile_geometry(sides[k], sides[k]));
	// New columns between updates: none, one, a few, more than a small well shows, more than any.
	const int steps[] = {1, 0, 1, 3, 1, 9, 1, 20, 300, 1, 2};
	uint64_t made = 0;
	for (int step : steps) {
		for (int k = 0; k < step; k++, made++)
			keep(history, amounts(made % 5, made % 3, 7 - made % 7), made % 4 == 1);
		for (int k = 0; k < 4; k++) {
			SCOPED_TRACE(testing::Message() << "side " << sides[k] << " after " << made << " columns");
			update_picture(kept[k], figures);
			static TilePicture fresh;
			start_picture(fresh, kept[k].geometry);
			update_picture(fresh, figures);
			ASSERT_TRUE(same_columns(kept[k], fresh));
		}
	}
	// 339 columns were made. The newest, number 338, is (338 % 5, 0,
	// 338 % 3, 7 - 338 % 7) = (3, 0, 2, 5): of 16 rows 4.8, 3.2 and 8 round
	// to 5, 3 and 8.
	ASSERT_EQ(made, 339u);
	const ColumnPicture &newest = kept[1].columns[15];
	ASSERT_EQ(newest.look, LOOK_STACK);
	EXPECT_EQ(newest.heights.rows[STATE_USER], 5);
	EXPECT_EQ(newest.heights.rows[STATE_SYSTEM], 3);
	EXPECT_EQ(newest.heights.rows[STATE_IDLE], 8);
	// Number 337: 337 % 4 == 1, a gap.
	EXPECT_EQ(kept[1].columns[14].look, LOOK_NO_READING);
}

TEST_F(PictureTest, CpusAreGroupedOverTheColumnsOfEachSize)
{
	// CPU k is busy k of 4 quarters, all user.
	const CpuDeltas cpus[4] = {amounts(0, 0, 4), amounts(1, 0, 3), amounts(2, 0, 2), amounts(3, 0, 1)};
	static HistoryColumns history;
	TileFigures figures = {};
	figures.history = &history;
	figures.cores = true;
	figures.cores_look = LOOK_STACK;
	figures.cpu_amounts = cpus;
	figures.cpu_count = 4;
	const struct {
		int side;
		std::vector<int> user_rows;  // of each column, left to right
	} cases[] = {
	    // 8 columns of 8 rows: each CPU two columns, 0, 2, 4 and 6 rows of user.
	    {8, {0, 0, 2, 2, 4, 4, 6, 6}},
	    // 16 columns of 8 rows: four each.
	    {16, {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6}},
	};
	for (const auto &c : cases) {
		static TilePicture picture;
		start_picture(picture, tile_geometry(c.side, 8));
		update_picture(picture, figures);
		ASSERT_EQ(static_cast<size_t>(picture.geometry.history_columns), c.user_rows.size());
		for (size_t column = 0; column < c.user_rows.size(); column++)
			EXPECT_EQ(picture.columns[column].heights.rows[STATE_USER], c.user_rows[column])
			    << c.side << " column " << column;
	}
	// More CPUs than columns: 8 columns over 16 CPUs, two a column, summed.
	CpuDeltas many[16];
	for (int cpu = 0; cpu < 16; cpu++)
		many[cpu] = cpus[cpu % 4];
	figures.cpu_amounts = many;
	figures.cpu_count = 16;
	static TilePicture picture;
	start_picture(picture, tile_geometry(8, 8));
	update_picture(picture, figures);
	// Column 0: CPUs 0 and 1, 1 user and 7 idle of 8; column 1: CPUs 2 and 3, 5 user and 3 idle.
	EXPECT_EQ(picture.columns[0].heights.rows[STATE_USER], 1);
	EXPECT_EQ(picture.columns[1].heights.rows[STATE_USER], 5);
}

TEST_F(PictureTest, TheArgbDrawingPaintsEachTilePixelAsABlockInEitherByteOrder)
{
	TileColours colours = {};
	colours.top_left.rgb = {0x10, 0x20, 0x30};
	colours.no_reading.rgb = {0x78, 0x78, 0x78};
	colours.states[STATE_USER].rgb = {0x20, 0xb2, 0xaa};
	colours.states[STATE_IDLE].rgb = {0x30, 0x30, 0x30};
	static HistoryColumns history;
	history = HistoryColumns{};
	keep(history, CpuDeltas{}, true);  // the newest column: a gap
	TileFigures figures = {};
	figures.history = &history;
	figures.bar_look = LOOK_STACK;
	figures.bar_amounts[STATE_USER] = 1.0f;
	figures.bar_amounts[STATE_IDLE] = 1.0f;
	figures.bar_total = 2;
	// 24 x 24 at scale 2: no bevel, the bar at 0-1 (idle rows 0-11 over user
	// rows 12-23), the gap at 2, the history at 3-23 with the gap's column at 23.
	static TilePicture picture;
	start_picture(picture, tile_geometry(24, 24));
	update_picture(picture, figures);
	const int side = 48, stride = 50;
	std::vector<uint32_t> pixels(static_cast<size_t>(side * stride), 0);
	draw_argb(picture, colours, 2, ARGB_HOST, pixels.data(), stride);
	const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * stride + x)]; };
	const struct {
		int x, y;
		uint32_t pixel;
	} expected[] = {
	    {0, 0, 0xff303030},   {3, 23, 0xff303030},  // idle at the top of the bar
	    {0, 24, 0xff20b2aa},  {3, 47, 0xff20b2aa},  // user below it
	    {4, 0, 0xff102030},   {5, 47, 0xff102030},  // the gap
	    {6, 10, 0xff303030},  {45, 47, 0xff303030}, // the empty well: idle's colour without a bevel
	    {46, 0, 0xff787878},  {47, 47, 0xff787878}, // the no-reading column
	    {48, 0, 0},           {49, 47, 0},          // beyond the picture the buffer stays
	};
	for (const auto &e : expected)
		EXPECT_EQ(at(e.x, e.y), e.pixel) << e.x << ", " << e.y;
	draw_argb(picture, colours, 2, ARGB_NETWORK, pixels.data(), stride);
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&pixels[static_cast<size_t>(30 * stride)]);
	EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{0xff, 0x20, 0xb2, 0xaa}));
}

}  // namespace
