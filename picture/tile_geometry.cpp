// SPDX-License-Identifier: BSD-2-Clause
// The tile's layout in tile pixels for any size: the frame, the bar's well, the gap and the history's well.
#include "picture/tile_geometry.h"

static int clamped_side(int side)
{
	if (side < MIN_TILE_SIDE)
		return MIN_TILE_SIDE;
	return side > MAX_TILE_SIDE ? MAX_TILE_SIDE : side;
}

// A look of the tile: whether a bevel runs round it, and how wide the bar and the gap are.
struct TileLook {
	int smallest_side;
	bool framed;
	int bar_width;
	int gap;
};

// From the largest tiles down; the first look whose smallest side fits is taken.
static const TileLook LOOKS[] = {
	{40, true, 3, 2},
	{28, true, 2, 1},
	{20, false, 2, 1},
	{0, false, 0, 0},
};

TileGeometry tile_geometry(int width, int height)
{
	TileGeometry geometry = {};
	geometry.width = clamped_side(width);
	geometry.height = clamped_side(height);
	const int smaller = geometry.width < geometry.height ? geometry.width : geometry.height;
	const TileLook *look = LOOKS;
	while (smaller < look->smallest_side)
		++look;
	const int edge = look->framed ? 1 : 0;
	geometry.framed = look->framed;
	geometry.well_top = edge;
	geometry.usable_height = static_cast<uint32_t>(geometry.height - 2 * edge);
	geometry.bar_x = edge;
	geometry.bar_width = look->bar_width;
	geometry.history_x = edge + look->bar_width + look->gap;
	geometry.history_columns = geometry.width - geometry.history_x - edge;
	return geometry;
}
