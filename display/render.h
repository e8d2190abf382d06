// SPDX-License-Identifier: BSD-2-Clause
// The picture the tile should show, kept as heights, and each window brought to it by painting only what changed.
#pragma once
#include <X11/Xlib.h>

#include "picture/picture.h"

// Paints the frame of the tile's layout into the pixmap: the bevel and the
// empty wells, or the empty wells alone for a tile without a bevel. The
// wanted picture becomes the empty tile of the current layout, and every
// window is drawn whole at the next refresh; raises redraw_pending.
void draw_frame();

// Brings the wanted picture to what the figures show at the tile's size;
// raises redraw_pending. No X request: the refresh paints what changed.
void show_figures(const TileFigures &figures);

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

// Forgets the wanted picture and what every window shows, as at start-up.
void reset_render();
