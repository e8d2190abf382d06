// SPDX-License-Identifier: BSD-2-Clause
// The picture of a tile of any size, made from the figures the statistics keep: the bar, the well's columns and how each looks.
#include "picture/picture.h"

#include <algorithm>
#include <cstring>

#include "picture/cores_layout.h"
#include "states/shown_states.h"

void start_picture(TilePicture &picture, const TileGeometry &geometry)
{
	memset(&picture, 0, sizeof picture);
	picture.geometry = geometry;
}

// A column of the given look; a stack gets its heights split from amounts.
static ColumnPicture column_of(ColumnLook look, const CpuDeltas &amounts, uint32_t usable_height)
{
	ColumnPicture column = {};
	column.look = look;
	if (look == LOOK_STACK)
		column.heights = split_deltas(amounts, usable_height);
	return column;
}

// The column of the history's kept slot.
static ColumnPicture history_column(const HistoryColumns &history, uint32_t slot, uint32_t usable_height)
{
	return column_of(history.no_reading[slot] ? LOOK_NO_READING : LOOK_STACK, history.amounts[slot], usable_height);
}

// The well's columns from first on show the history's newest columns, the
// newest at the right end; those left of first stay as they are.
static void fill_history(TilePicture &picture, const HistoryColumns &history, uint32_t first)
{
	const uint32_t columns = static_cast<uint32_t>(picture.geometry.history_columns);
	const uint32_t usable = picture.geometry.usable_height;
	for (uint32_t column = first; column < columns; column++) {
		// The column's age in columns: 0 for the newest, at the right end.
		const uint32_t age = columns - 1 - column;
		if (age >= history.count) {
			picture.columns[column] = ColumnPicture{};
			continue;
		}
		const uint32_t slot = (history.newest + MAX_HISTORY_COLUMNS - age) % MAX_HISTORY_COLUMNS;
		picture.columns[column] = history_column(history, slot, usable);
	}
}

// The well as the history shows it. When the well showed the history before,
// the columns made since then come in at the right end and the rest move
// left, as a scrolling graph does, so that an update splits one column.
static void picture_history(TilePicture &picture, const HistoryColumns &history)
{
	const uint32_t columns = static_cast<uint32_t>(picture.geometry.history_columns);
	const uint64_t new_columns = history.made - picture.history_made;
	if (picture.well_from_history && history.made >= picture.history_made && new_columns < columns) {
		const uint32_t moved = static_cast<uint32_t>(new_columns);
		if (moved > 0) {
			// std::copy moves the overlapping range forward as memmove would.
			// The fortified memmove that -D_FORTIFY_SOURCE makes of a plain
			// call is taken by valgrind for an overlapping memcpy once libdbus
			// is loaded, and the memory check would report an error that is none.
			std::copy(picture.columns + moved, picture.columns + columns, picture.columns);
			fill_history(picture, history, columns - moved);
		}
	} else {
		fill_history(picture, history, 0);
	}
	picture.well_from_history = true;
	picture.history_made = history.made;
}

// The -cores well: each group of CPUs over its columns from the left end, as
// cores_layout shares them out; the whole well in the no-reading look while
// the latest update had no reading.
static void picture_cores(TilePicture &picture, const TileFigures &figures)
{
	const uint32_t columns = static_cast<uint32_t>(picture.geometry.history_columns);
	const uint32_t usable = picture.geometry.usable_height;
	picture.well_from_history = false;
	if (figures.cores_look != LOOK_STACK) {
		const ColumnPicture column = column_of(figures.cores_look, CpuDeltas{}, usable);
		for (uint32_t k = 0; k < columns; k++)
			picture.columns[k] = column;
		return;
	}
	const CoresLayout layout = cores_layout(figures.cpu_count, columns);
	for (uint32_t group = 0; group < layout.groups; group++) {
		CpuDeltas sum = {};
		const uint32_t end = group_first_cpu(layout, group + 1);
		for (uint32_t cpu = group_first_cpu(layout, group); cpu < end; cpu++)
			for (int state = 0; state < STATE_COUNT; state++) {
				// Held at the largest value rather than wrapped, so that a
				// group whose time passes 64 bits shows full, not empty.
				const uint64_t added = figures.cpu_amounts[cpu].ticks[state];
				const uint64_t total = sum.ticks[state] + added;
				sum.ticks[state] = total < added ? UINT64_MAX : total;
			}
		const ColumnPicture column = column_of(LOOK_STACK, sum, usable);
		for (uint32_t k = group_first_column(layout, group); k < group_first_column(layout, group + 1); k++)
			picture.columns[k] = column;
	}
	for (uint32_t k = layout.groups > 0 ? columns : 0; k < columns; k++)
		picture.columns[k] = ColumnPicture{};
}

void update_picture(TilePicture &picture, const TileFigures &figures)
{
	const TileGeometry &geometry = picture.geometry;
	// The smallest tiles have no bar; their newest column is the latest reading.
	if (geometry.bar_width > 0) {
		picture.bar = ColumnPicture{};
		picture.bar.look = figures.bar_look;
		if (figures.bar_look == LOOK_STACK)
			picture.bar.heights = split_heights(figures.bar_amounts, figures.bar_total, geometry.usable_height);
	}
	if (figures.cores)
		picture_cores(picture, figures);
	else
		picture_history(picture, *figures.history);
}

FramePart frame_part(const TileGeometry &geometry, int x, int y)
{
	const int bar_right = geometry.bar_x + geometry.bar_width;
	if (!geometry.framed)
		return geometry.bar_width > 0 && x >= bar_right && x < geometry.history_x ? PART_TOP_LEFT : PART_WELL;
	if (y == geometry.height - 1 || x == geometry.width - 1 || x == bar_right)
		return PART_BOTTOM_RIGHT;
	if (y == 0 || x == 0 || x == geometry.history_x - 1)
		return PART_TOP_LEFT;
	return PART_WELL;
}

int stack_state_at(const ColumnPicture &column, int row)
{
	if (column.look != LOOK_STACK)
		return -1;
	int bottom = 0;
	for (int place = 0; place < shown_states.count; place++) {
		const CpuState state = shown_state_at(place);
		bottom += column.heights.rows[state];
		if (row < bottom)
			return state;
	}
	return -1;
}
