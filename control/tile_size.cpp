// SPDX-License-Identifier: BSD-2-Clause
// The tile's size: chosen at start-up, changed while running, and the tile drawn whole again from the kept data.
#include "control/tile_size.h"

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/tile_layout.h"
#include "display/render.h"
#include "stats/figures.h"

// The -scale asked for. A tray icon is drawn at a smaller scale where its
// tray gives too little room for it, and at this one again once it has room.
static int asked_scale = 1;

void plan_tile()
{
	tile = tile_geometry(settings.tile_width, settings.tile_height);
	const int scale = settings.scale;
	asked_scale = scale;
	const int room_width = settings.tray ? MAX_TILE_SIDE : tile.width;
	const int room_height = settings.tray ? MAX_TILE_SIDE : tile.height;
	dock.room_width = static_cast<unsigned int>(room_width * scale);
	dock.room_height = static_cast<unsigned int>(room_height * scale);
}

// A side of at most the room's, in tile pixels.
static int fitted_side(int side, unsigned int room)
{
	const int most = static_cast<int>(room) / settings.scale;
	return side > most ? most : side;
}

void resize_tile(int width, int height)
{
	tile = tile_geometry(fitted_side(width, dock.room_width), fitted_side(height, dock.room_height));
	dock.surface_width = static_cast<unsigned int>(tile.width * settings.scale);
	dock.surface_height = static_cast<unsigned int>(tile.height * settings.scale);
	redraw_tile();
}

void redraw_tile()
{
	draw_frame();
	show_figures(kept_figures());
}

// An icon that its tray draws off the screen and shows shrunk to the
// panel's icon size (lxqt-panel holds 128 pixels and shows 22) is drawn in
// the look of a tile about this many pixels high, enlarged to fill it, so
// that the shrunken copy keeps a bar and steps a pixel apart instead of the
// thin lines of a 128-pixel tile, which shrink to a blur.
constexpr int SHRUNK_ICON_LOOK = 24;

// The largest scale, up to the one asked for, at which a tile of at least
// the smallest side fills width x height: the tile must never be cut off,
// so -scale enlarges it only where that leaves a whole tile. A shrunken
// icon is enlarged further, to the look of SHRUNK_ICON_LOOK.
static int fitting_scale(unsigned int width, unsigned int height, bool shown_shrunk)
{
	int scale = asked_scale;
	const int smaller = static_cast<int>(width < height ? width : height);
	if (shown_shrunk && smaller / SHRUNK_ICON_LOOK > scale)
		scale = smaller / SHRUNK_ICON_LOOK;
	while (scale > 1 && (static_cast<int>(width) / scale < MIN_TILE_SIDE ||
	                     static_cast<int>(height) / scale < MIN_TILE_SIDE))
		--scale;
	return scale;
}

void fit_tile_to_icon(unsigned int width, unsigned int height, bool shown_shrunk)
{
	const int scale = fitting_scale(width, height, shown_shrunk);
	const int tile_width = static_cast<int>(width) / scale;
	const int tile_height = static_cast<int>(height) / scale;
	if (scale == settings.scale && tile_width == tile.width && tile_height == tile.height)
		return;
	settings.scale = scale;
	resize_tile(tile_width, tile_height);
}
