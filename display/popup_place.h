// SPDX-License-Identifier: BSD-2-Clause
// Where a popup goes beside the tile it belongs to: on the screen, and never over the tile.
#pragma once

// A rectangle in screen pixels, its corner at the top left.
struct ScreenArea {
	int x;
	int y;
	int width;
	int height;
};

// A popup's top left corner, when it has a place at all.
struct PopupPlace {
	int shown;  // 0: no place on the screen keeps it off the tile
	int x;
	int y;
};

// The sides of the tile a popup tries, in order.
enum PopupSides {
	BESIDE_FIRST,  // right, left, below, above: a tile on the desktop or in a dock
	ABOVE_OR_BELOW_FIRST,  // below, above, right, left: an icon in a panel along the top or bottom
};

// Finds the place of a popup of width x height pixels (its border included)
// gap pixels off the tile, on the first side in the order of sides that has
// room, kept on the screen by a move along that side. The popup never covers
// any of the tile, so it is never under a pointer that is on the tile; where
// no side has room, it gets no place.
PopupPlace place_popup(const ScreenArea &screen, const ScreenArea &tile, int width, int height, int gap,
                       PopupSides sides);
