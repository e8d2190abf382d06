// SPDX-License-Identifier: BSD-2-Clause
// The tile's size: chosen at start-up, changed while running, and the tile drawn whole again from the kept data.
#pragma once

// Sets the tile's layout from the size the settings ask for and the room its
// pixmap is to have: that size, or the largest tile for a tray icon, whose
// tray may resize it at any time. Runs before the pixmap is made.
void plan_tile();

// Gives the tile a new size in tile pixels, each side clamped to 8..256 and
// to the room of its pixmap, and draws it whole at that size from the kept
// data (see redraw_tile). Changes dock.surface_width and surface_height, and
// nothing about the windows: whoever resized them, or wants them resized,
// sees to that. Allocates nothing.
void resize_tile(int width, int height);

// Draws the whole tile anew: the frame of the current layout into the pixmap,
// the bar and the history well (or the -cores view) into the picture the
// windows should show, from the amounts kept for them; every window is drawn
// whole at the next refresh. Raises redraw_pending; allocates nothing.
void redraw_tile();

// Draws the tile to fill a tray icon of width x height window pixels, from
// the kept data, unless it fills it already. The tile is drawn at the -scale
// asked for where the icon has room for a whole tile at that scale, and at
// the largest smaller one that leaves a whole tile otherwise: settings.scale
// is the scale the tile is drawn at from then on. shown_shrunk: the tray
// shows a shrunken copy of the icon, which is then drawn in the look of a
// small tile, enlarged. Allocates nothing.
void fit_tile_to_icon(unsigned int width, unsigned int height, bool shown_shrunk);
