// SPDX-License-Identifier: BSD-2-Clause
// Where a popup goes beside the tile it belongs to: on the screen, and never over the tile.
#include "display/popup_place.h"

// start, moved as little as needed to put length pixels between low and
// high; low when they do not fit at all (the callers check that first).
static int keep_between(int start, int length, int low, int high)
{
	if (start + length > high)
		start = high - length;
	return start < low ? low : start;
}

// Where a popup of length pixels goes on one axis: just after the tile, else
// just before it, whichever first lies wholly between low and high.
static bool place_on_axis(int tile_start, int tile_length, int length, int gap, int low, int high, int *start)
{
	const int after = tile_start + tile_length + gap;
	const int before = tile_start - gap - length;
	const int candidates[] = {after, before};
	for (const int candidate : candidates) {
		if (candidate >= low && candidate + length <= high) {
			*start = candidate;
			return true;
		}
	}
	return false;
}

// Right of the tile, else left of it; it may slide up or down, which cannot
// take it over the tile.
static PopupPlace place_beside(const ScreenArea &screen, const ScreenArea &tile, int width, int height, int gap)
{
	int x = 0;
	if (height > screen.height || !place_on_axis(tile.x, tile.width, width, gap, screen.x, screen.x + screen.width, &x))
		return PopupPlace{0, 0, 0};
	return PopupPlace{1, x, keep_between(tile.y, height, screen.y, screen.y + screen.height)};
}

// Below the tile, else above it; it may slide left or right.
static PopupPlace place_above_or_below(const ScreenArea &screen, const ScreenArea &tile, int width, int height,
                                       int gap)
{
	int y = 0;
	if (width > screen.width ||
	    !place_on_axis(tile.y, tile.height, height, gap, screen.y, screen.y + screen.height, &y))
		return PopupPlace{0, 0, 0};
	return PopupPlace{1, keep_between(tile.x, width, screen.x, screen.x + screen.width), y};
}

PopupPlace place_popup(const ScreenArea &screen, const ScreenArea &tile, int width, int height, int gap,
                       PopupSides sides)
{
	const PopupPlace first = sides == BESIDE_FIRST ? place_beside(screen, tile, width, height, gap)
	                                               : place_above_or_below(screen, tile, width, height, gap);
	if (first.shown)
		return first;
	return sides == BESIDE_FIRST ? place_above_or_below(screen, tile, width, height, gap)
	                             : place_beside(screen, tile, width, height, gap);
}
