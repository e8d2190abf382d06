// SPDX-License-Identifier: BSD-2-Clause
// The rows of a column that a refresh paints: only those whose pixel changes, in runs of the colour they change to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/column_changes.h"

namespace {

// The four states every tile shows, from the top of the well down.
const CpuState ORDER[] = {STATE_IDLE, STATE_SYSTEM, STATE_NICE, STATE_USER};

// A stack written top down, the states left out having no rows.
struct Part {
	CpuState state;
	int rows;
};

SegmentHeights stack(std::initializer_list<Part> parts)
{
	SegmentHeights heights = {};
	for (const Part &part : parts)
		heights.rows[part.state] = static_cast<uint16_t>(part.rows);
	return heights;
}

// The default look: idle has the well's face pixel. The second look gives
// nice and user one pixel, and idle a pixel of its own.
StackColours colours(bool second_look)
{
	StackColours c = {};
	c.count = 4;
	for (int place = 0; place < 4; ++place)
		c.order[place] = ORDER[place];
	c.pixels[STATE_IDLE] = second_look ? 0x50 : 0x30;
	c.pixels[STATE_SYSTEM] = 0xa0;
	c.pixels[STATE_NICE] = second_look ? 0xc0 : 0xb0;
	c.pixels[STATE_USER] = 0xc0;
	c.pixels[FACE_COLOUR] = 0x30;
	c.pixels[NO_READING_COLOUR] = 0x78;
	return c;
}

std::string text(const RowRun *runs, int count)
{
	std::string out;
	for (int k = 0; k < count; ++k) {
		const int colour = runs[k].colour;
		out += "{" + std::to_string(runs[k].top) + "," + std::to_string(runs[k].rows) + "," +
		       (colour == FACE_COLOUR ? "face" : colour == NO_READING_COLOUR ? "no reading" : STATE_NAMES[colour]) +
		       "}";
	}
	return out;
}

ColumnPicture column(ColumnLook look, const SegmentHeights &heights)
{
	ColumnPicture picture = {};
	picture.look = look;
	picture.heights = heights;
	return picture;
}

TEST(ColumnChanges, OnlyRowsWhosePixelChangesArePainted)
{
	// Worked out by hand on a well of 10 rows: which rows show another pixel
	// after the change, and the colour they show then.
	struct Case {
		const char *label;
		bool second_look;
		bool shown_empty;
		SegmentHeights shown;
		bool wanted_empty;
		SegmentHeights wanted;
		const char *runs;
	};
	const Case cases[] = {
	    {"unchanged", false, false, stack({{STATE_IDLE, 6}, {STATE_SYSTEM, 2}, {STATE_USER, 2}}), false,
	     stack({{STATE_IDLE, 6}, {STATE_SYSTEM, 2}, {STATE_USER, 2}}), ""},
	    {"boundary up", false, false, stack({{STATE_IDLE, 6}, {STATE_USER, 4}}), false,
	     stack({{STATE_IDLE, 4}, {STATE_USER, 6}}), "{4,2,user}"},
	    {"boundary down", false, false, stack({{STATE_IDLE, 4}, {STATE_USER, 6}}), false,
	     stack({{STATE_IDLE, 6}, {STATE_USER, 4}}), "{4,2,idle}"},
	    {"state appears", false, false, stack({{STATE_IDLE, 6}, {STATE_USER, 4}}), false,
	     stack({{STATE_IDLE, 6}, {STATE_NICE, 1}, {STATE_USER, 3}}), "{6,1,nice}"},
	    {"state vanishes", false, false, stack({{STATE_IDLE, 5}, {STATE_SYSTEM, 2}, {STATE_USER, 3}}), false,
	     stack({{STATE_IDLE, 5}, {STATE_USER, 5}}), "{5,2,user}"},
	    // Rows 3 (idle to system), 4 (idle to user) and 5 (system to user):
	    // the last two are one run though they showed two states.
	    {"two places", false, false, stack({{STATE_IDLE, 5}, {STATE_SYSTEM, 1}, {STATE_USER, 4}}), false,
	     stack({{STATE_IDLE, 3}, {STATE_SYSTEM, 1}, {STATE_USER, 6}}), "{3,1,system}{4,2,user}"},
	    // Idle and the face share a pixel: the top two rows stay.
	    {"column empties", false, false,
	     stack({{STATE_IDLE, 2}, {STATE_SYSTEM, 3}, {STATE_NICE, 1}, {STATE_USER, 4}}), true, {}, "{2,8,face}"},
	    {"empty column fills", false, true, {}, false,
	     stack({{STATE_IDLE, 3}, {STATE_SYSTEM, 3}, {STATE_USER, 4}}), "{3,3,system}{6,4,user}"},
	    {"idle column on the empty well", false, true, {}, false, stack({{STATE_IDLE, 10}}), ""},
	    {"empty stays empty", false, true, {}, true, {}, ""},
	    // Nice and user share a pixel in the second look.
	    {"same pixel, other state", true, false, stack({{STATE_IDLE, 4}, {STATE_NICE, 3}, {STATE_USER, 3}}), false,
	     stack({{STATE_IDLE, 4}, {STATE_NICE, 1}, {STATE_USER, 5}}), ""},
	    {"same pixel, one run", true, true, {}, false, stack({{STATE_IDLE, 4}, {STATE_NICE, 2}, {STATE_USER, 4}}),
	     "{0,4,idle}{4,6,nice}"},
	    {"idle apart from the face empties", true, false, stack({{STATE_IDLE, 7}, {STATE_USER, 3}}), true, {},
	     "{0,10,face}"},
	    // Heights that don't add up to the well: the face below a short
	    // stack, the rows past the bottom cut off.
	    {"short stack", false, true, {}, false, stack({{STATE_USER, 3}}), "{0,3,user}"},
	    {"tall stack", false, true, {}, false, stack({{STATE_IDLE, 8}, {STATE_USER, 8}}), "{8,2,user}"},
	};
	for (const Case &c : cases) {
		RowRun runs[MAX_ROW_RUNS];
		const int count = column_changes(column(c.shown_empty ? LOOK_EMPTY : LOOK_STACK, c.shown),
		                                 column(c.wanted_empty ? LOOK_EMPTY : LOOK_STACK, c.wanted), 10,
		                                 colours(c.second_look), runs);
		EXPECT_EQ(text(runs, count), c.runs) << c.label;
	}
}

TEST(ColumnChanges, ANoReadingColumnIsPaintedWholeInItsOwnColour)
{
	const SegmentHeights busy = stack({{STATE_IDLE, 6}, {STATE_USER, 4}});
	const ColumnPicture gap = column(LOOK_NO_READING, {});
	struct Case {
		const char *label;
		ColumnPicture shown;
		ColumnPicture wanted;
		const char *runs;
	};
	const Case cases[] = {
	    {"a stack becomes a gap", column(LOOK_STACK, busy), gap, "{0,10,no reading}"},
	    {"the empty well becomes a gap", column(LOOK_EMPTY, {}), gap, "{0,10,no reading}"},
	    {"a gap stays", gap, gap, ""},
	    {"a gap becomes a stack", gap, column(LOOK_STACK, busy), "{0,6,idle}{6,4,user}"},
	    {"a gap scrolls out of the well", gap, column(LOOK_EMPTY, {}), "{0,10,face}"},
	};
	for (const Case &c : cases) {
		RowRun runs[MAX_ROW_RUNS];
		const int count = column_changes(c.shown, c.wanted, 10, colours(true), runs);
		EXPECT_EQ(text(runs, count), c.runs) << c.label;
	}
}

}  // namespace
