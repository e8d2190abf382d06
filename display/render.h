// SPDX-License-Identifier: BSD-2-Clause
// Drawing the bar and the history into the pixmap, and copying it to the windows.
#pragma once
#include "stats/split.h"

// Paints the bar's segments at column 1, 3 wide; raises redraw_pending.
void draw_bar(const SegmentHeights &heights);

// Scrolls the history one column left and paints the newest at its right
// end; raises redraw_pending.
void draw_history_column(const SegmentHeights &heights);

// The -cores view: paints the history well anew, groups columns of
// column_width side by side from its left end, each the stack of its heights,
// and the rest of the well in the background colour; raises redraw_pending.
void draw_cores(const SegmentHeights *heights, uint32_t groups, uint32_t column_width);

// Copies the whole pixmap into the main window, then the icon window, each
// only while it can be seen (mapped and not fully covered); with -tray, into
// the tray icon while the tray shows it.
void refresh_windows();
