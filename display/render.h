// SPDX-License-Identifier: BSD-2-Clause
// The picture the tile should show, kept as heights, and each window brought to it by painting only what changed.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "states/cpu_states.h"

// The heights of one bar or history column, as the statistics split them and
// the drawing paints them: pixel heights that always add up to the usable
// height of the tile.
struct SegmentHeights {
	uint16_t rows[STATE_COUNT];  // the rows of each state's segment, in the order of CpuState
};

// Paints the frame of the tile's layout into the pixmap: the bevel and the
// empty wells, or the empty wells alone for a tile without a bevel. The
// wanted picture becomes the empty tile, and every window is drawn whole at
// the next refresh; raises redraw_pending.
void draw_frame();

// Sets the bar of the wanted picture (tiles without a bar have none); raises
// redraw_pending. No X request: the refresh paints what changed.
void draw_bar(const SegmentHeights &heights);

// Moves the history columns of the wanted picture one column left and puts
// the newest at the right end; raises redraw_pending. No X request.
void draw_history_column(const SegmentHeights &heights);

// Sets the whole history well of the wanted picture from the heights of
// count columns, oldest first: the newest at the right end, the oldest that
// fit to its left, empty columns left of them; raises redraw_pending.
void draw_history_well(const SegmentHeights *heights, uint32_t count);

// The -cores view: sets the whole history well of the wanted picture, count
// columns from its left end, each the stack of its heights (heights[0] at the
// left), and the rest of the well empty; raises redraw_pending.
void draw_cores(const SegmentHeights *heights, uint32_t count);

// The main window, the icon window or the tray icon lost what it showed or
// never showed anything (exposed, come into sight, new): the next refresh
// copies the frame into it and paints the whole picture; raises
// redraw_pending. Any other window only raises redraw_pending.
void redraw_window_whole(Window window);

// Brings each window that can be seen to the wanted picture: the main
// window, then the icon window, each only while it is mapped and not fully
// covered; with -tray, the tray icon while the tray shows it. Only the rows
// whose pixel changes are painted, with one fill request for each colour
// that has any; a window to be drawn whole gets the frame first. When no
// pixel changes, no request is made.
void refresh_windows();
