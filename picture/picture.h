// SPDX-License-Identifier: BSD-2-Clause
// The picture of a tile of any size, made from the figures the statistics keep: the bar, the well's columns and how each looks.
//
// The statistics keep amounts of CPU time, never heights: the bar's amounts,
// the amounts of the latest history columns and, with -cores, the latest
// interval of each CPU. A front that shows the tile asks for its picture at
// the size it shows, and draws it: the X windows fill the rows that change,
// the ARGB renderer (picture/argb.h) fills a buffer of pixels. The picture
// knows nothing of pixels or colours beyond which look each column has, so
// that any number of fronts at any sizes can share one set of figures.
#pragma once
#include <cstdint>

#include "picture/split.h"
#include "picture/tile_geometry.h"

// What a column of the well, or the bar, shows.
enum ColumnLook : uint8_t {
	LOOK_EMPTY,       // nothing yet: the well's empty face
	LOOK_STACK,       // the stack of the shown states, by its heights
	LOOK_NO_READING,  // an update in it found no counters to read: the whole column in the no-reading colour
};

struct ColumnPicture {
	ColumnLook look;
	SegmentHeights heights;  // only for LOOK_STACK; zero otherwise, so that equal looks compare equal
};

// The CPU time of the latest history columns, as many as the widest well
// shows, kept as amounts so that a well of any height can be split from them.
struct HistoryColumns {
	CpuDeltas amounts[MAX_HISTORY_COLUMNS];  // a ring: the oldest is overwritten first
	bool no_reading[MAX_HISTORY_COLUMNS];    // the column holds an update without a reading; its amounts are 0
	uint32_t newest;                         // the slot of the newest column
	uint32_t count;                          // columns kept so far, at most MAX_HISTORY_COLUMNS
	uint64_t made;                           // columns made since start-up, kept or since overwritten
};

// Everything the picture is made from, as the statistics hand it over.
struct TileFigures {
	ColumnLook bar_look;             // empty before the first update, no reading while the latest had none
	float bar_amounts[STATE_COUNT];  // what the bar shows: the last interval, or the moving average
	uint64_t bar_total;              // the total the amounts are split against
	bool cores;                      // the well shows each CPU's last interval rather than the history
	const HistoryColumns *history;   // the history's columns; never null
	ColumnLook cores_look;           // like bar_look, for the whole -cores well
	const CpuDeltas *cpu_amounts;    // with cores: the last interval of each CPU, CPU 0 first
	uint32_t cpu_count;
};

// A tile's picture at one size: the bar and each column of the well from its
// left end. What the well was made from is kept beside it, so that the next
// update splits only the columns that are new.
struct TilePicture {
	TileGeometry geometry;
	ColumnPicture bar;
	ColumnPicture columns[MAX_HISTORY_COLUMNS];
	bool well_from_history;  // the columns show the history, made from history_made columns
	uint64_t history_made;
};

// The picture of an empty tile of this size: no bar, an empty well.
void start_picture(TilePicture &picture, const TileGeometry &geometry);

// Brings the picture to what the figures show at the picture's size. The
// result is the same as a fresh picture made from the same figures; only the
// history columns that are new since the last call are split again.
void update_picture(TilePicture &picture, const TileFigures &figures);

// What each pixel of the empty tile is: the one definition of the bevel.
enum FramePart : uint8_t {
	PART_TOP_LEFT,      // the top and left edges of the tile and of the history's well; without a bevel, the gap
	PART_BOTTOM_RIGHT,  // the bottom and right edges of the tile and of the bar's well
	PART_WELL,          // a well's empty face
};

// The part at tile pixel x, y of a tile of this layout. With a bevel, the
// right edges run up through the top one where they cross it, and the bottom
// edge runs through the left ones; the gap between the wells is the bar's
// right edge and the history's left edge. Without one, the gap (if any) is
// a thin line in the top edge's shade.
FramePart frame_part(const TileGeometry &geometry, int x, int y);

// The stack's state at row (0 is the well's first row) of a column of this
// look, from the top down in the order states are shown, idle first; -1
// where the column shows the well's empty face.
int stack_state_at(const ColumnPicture &column, int row);
