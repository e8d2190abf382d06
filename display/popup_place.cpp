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

// Right of the tile, else left of it; it may slide up or down, which cannot
// take it over the tile.
static PopupPlace place_beside(const ScreenArea &screen, const ScreenArea &tile, int width, int height, int gap)
{
	if (height > screen.height)
		return PopupPlace{0, 0, 0};
	const int y = keep_between(tile.y, height, screen.y, screen.y + screen.height);
	const int right = tile.x + tile.width + gap;
	if (right >= screen.x && right + width <= screen.x + screen.width)
		return PopupPlace{1, right, y};
	const int left = tile.x - gap - width;
	if (left >= screen.x && left + width <= screen.x + screen.width)
		return PopupPlace{1, left, y};
	return PopupPlace{0, 0, 0};
}

// Below the tile, else above it; it may slide left or right.
static PopupPlace place_above_or_below(const ScreenArea &screen, const ScreenArea &tile, int width, int height,
                                       int gap)
{
	if (width > screen.width)
		return PopupPlace{0, 0, 0};
	const int x = keep_between(tile.x, width, screen.x, screen.x + screen.width);
	const int below = tile.y + tile.height + gap;
	if (below >= screen.y && below + height <= screen.y + screen.height)
		return PopupPlace{1, x, below};
	const int above = tile.y - gap - height;
	if (above >= screen.y && above + height <= screen.y + screen.height)
		return PopupPlace{1, x, above};
	return PopupPlace{0, 0, 0};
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
