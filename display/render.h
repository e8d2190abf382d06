// SPDX-License-Identifier: BSD-2-Clause
// Drawing the frame, the bar and the history into the pixmap, and copying it to the windows.
#pragma once
#include <cstdint>

#include "states/cpu_states.h"

// The heights of one bar or history column, as the statistics split them and
// the drawing paints them: pixel heights that always add up to the usable
// height of the tile.
struct SegmentHeights {
	uint16_t rows[STATE_COUNT];  // the rows of each state's segment, in the order of CpuState
};

// Paints the frame of the tile's layout over the whole tile: the bevel and
// the empty wells, or the empty wells alone for a tile without a bevel.
void draw_frame();

// Paints the bar's segments into the bar's well (tiles without a bar have
// none to paint), together with the newest history column an update drew
// before it; raises redraw_pending.
void draw_bar(const SegmentHeights &heights);

// Scrolls the history one column left and puts the newest at its right end,
// painted with the bar that follows or before anything else is drawn or
// copied, whichever comes first; raises redraw_pending.
void draw_history_column(const SegmentHeights &heights);

// Paints the whole history well anew from the heights of count columns,
// oldest first: the newest at the right end, the oldest that fit to its left,
// the well's face left of them; raises redraw_pending.
void draw_history_well(const SegmentHeights *heights, uint32_t count);

// The -cores view: paints the history well anew, count columns from its left
// end, each the stack of its heights (heights[0] at the left), and the rest of
// the well in its empty face; raises redraw_pending.
void draw_cores(const SegmentHeights *heights, uint32_t count);

// Copies the whole pixmap into the main window, then the icon window, each
// only while it can be seen (mapped and not fully covered); with -tray, into
// the tray icon while the tray shows it.
void refresh_windows();
