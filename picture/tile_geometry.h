// SPDX-License-Identifier: BSD-2-Clause
// The tile's layout in tile pixels for any size: the frame, the bar's well, the gap and the history's well.
#pragma once
#include <cstdint>


// The largest -scale: each tile pixel drawn as a block this many pixels wide and high.
constexpr int32_t MAX_SCALE = 4;

// The sides a tile may have (-size), in tile pixels, and the one it has unless asked otherwise.
constexpr int32_t MIN_TILE_SIDE = 8;
constexpr int32_t MAX_TILE_SIDE = 256;
constexpr int32_t DEFAULT_TILE_SIDE = 54;

// No history well is wider than the widest tile, so this many columns of
// history are enough for every size.
constexpr uint32_t MAX_HISTORY_COLUMNS = MAX_TILE_SIDE;

// Where everything sits in a tile of width x height tile pixels (each drawn
// as a scale x scale block on top of this). Both wells span the same rows.
struct TileGeometry {
	int width;
	int height;
	bool framed;              // a one-pixel bevel round the tile and between the wells
	int well_top;             // the first row of both wells
	uint32_t usable_height;   // the rows of a well: what the heights of every split add up to
	int bar_x;
	int bar_width;            // 0: no bar; the newest history column shows the latest reading
	int history_x;            // the oldest column of the history's well
	int history_columns;      // its width; the newest column is the rightmost
};

// The layout of a tile of width x height, each side clamped to
// MIN_TILE_SIDE..MAX_TILE_SIDE.
// The smaller side picks the look: from 40 a bevel, a 3-pixel bar and a
// 2-pixel gap (54 x 54 is the classic tile); from 28 a bevel, a 2-pixel bar
// and a 1-pixel gap; from 20 no bevel, a 2-pixel bar and a 1-pixel gap;
// below that the history alone. Extra width becomes more history columns.
TileGeometry tile_geometry(int width, int height);

// The rightmost history column, where the newest one is painted.
inline int newest_history_x(const TileGeometry &geometry)
{
	return geometry.history_x + geometry.history_columns - 1;
}
