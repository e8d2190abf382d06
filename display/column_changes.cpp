// SPDX-License-Identifier: BSD-2-Clause
// Which rows of one bar or history column change their pixel between what a window shows and what it should show.
#include "display/column_changes.h"

namespace {

// One segment of a stack: the rows up to end (exclusive), in colour.
struct Segment {
	int end;
	int colour;
};

// Walks the segments of a stack from the top: the states of one row or more
// in the order of the colours, then the face down to the bottom; a column
// without a reading is one segment from top to bottom.
struct StackWalk {
	const SegmentHeights *heights;  // null: a column without a stack
	int rest_colour;                // what shows below the stack: the face, or the whole no-reading column
	int place;                      // the next state to look at
	Segment segment;                // the segment the walk is in
};

void step(StackWalk &walk, const StackColours &colours, int bottom)
{
	const int top = walk.segment.end;
	if (walk.heights != nullptr)
		while (walk.place < colours.count) {
			const CpuState state = colours.order[walk.place++];
			const int rows = walk.heights->rows[state];
			if (rows > 0) {
				walk.segment = {top + rows < bottom ? top + rows : bottom, state};
				return;
			}
		}
	walk.segment = {bottom, walk.rest_colour};
}

StackWalk walk_of(const ColumnPicture &column)
{
	const bool stack = column.look == LOOK_STACK;
	return StackWalk{stack ? &column.heights : nullptr, column.look == LOOK_NO_READING ? NO_READING_COLOUR : FACE_COLOUR,
	                 0, {0, FACE_COLOUR}};
}

unsigned long pixel_of(int colour, const StackColours &colours)
{
	return colours.pixels[colour];
}

}  // namespace

int column_changes(const ColumnPicture &shown, const ColumnPicture &wanted, uint32_t usable_height,
                   const StackColours &colours, RowRun runs[MAX_ROW_RUNS])
{
	const int bottom = static_cast<int>(usable_height);
	StackWalk before = walk_of(shown);
	StackWalk after = walk_of(wanted);
	step(before, colours, bottom);
	step(after, colours, bottom);
	int count = 0;
	int row = 0;
	while (row < bottom) {
		const int end = before.segment.end < after.segment.end ? before.segment.end : after.segment.end;
		const unsigned long pixel = pixel_of(after.segment.colour, colours);
		if (pixel_of(before.segment.colour, colours) != pixel) {
			RowRun *last = count > 0 ? &runs[count - 1] : nullptr;
			if (last != nullptr && last->top + last->rows == row && pixel_of(last->colour, colours) == pixel)
				last->rows += end - row;
			else if (count < MAX_ROW_RUNS)
				runs[count++] = {row, end - row, after.segment.colour};
		}
		row = end;
		if (before.segment.end == row)
			step(before, colours, bottom);
		if (after.segment.end == row)
			step(after, colours, bottom);
	}
	return count;
}
