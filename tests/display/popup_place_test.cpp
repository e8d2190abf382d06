// SPDX-License-Identifier: BSD-2-Clause
// Where the tooltip goes: beside, below or above the tile, on the screen, never over the tile; worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "display/popup_place.h"

namespace {

struct PlaceCase {
	const char *label;
	ScreenArea screen;
	ScreenArea tile;
	int width, height, gap;
	PopupSides sides;
	PopupPlace expected;
};

TEST(PopupPlace, BesideBelowAboveOrNowhere)
{
	const ScreenArea wide = {0, 0, 1280, 1024};
	const ScreenArea small = {0, 0, 320, 240};
	const PlaceCase cases[] = {
	    // 0 + 54 + 4.
	    {"right", wide, {0, 0, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 58, 0}},
	    // Right would end at 1226 + 54 + 4 + 100 = 1384: left, at 1226 - 4 - 100.
	    {"left", wide, {1226, 0, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 1122, 0}},
	    // Right ends at 1122 + 54 + 4 + 100 = 1280, the screen's edge itself.
	    {"right to the edge", wide, {1122, 0, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 1180, 0}},
	    // 970 + 70 passes 1024: up to 1024 - 70.
	    {"right, moved up", wide, {0, 970, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 58, 954}},
	    // Neither side has 200 pixels: below, at 10 + 54 + 4, moved in to 320 - 200.
	    {"below", small, {150, 10, 54, 54}, 200, 60, 4, BESIDE_FIRST, {1, 120, 68}},
	    // Below would end at 224 + 4 + 60 = 288: above, at 170 - 4 - 60.
	    {"above", small, {150, 170, 54, 54}, 200, 60, 4, BESIDE_FIRST, {1, 120, 106}},
	    // A 216-pixel tile at +50+10: 282 + 130 passes 320 and 50 - 16 - 130 is
	    // off the screen; 242 passes 240 and 10 - 16 - 80 is off it too.
	    {"nowhere", small, {50, 10, 216, 216}, 130, 80, 16, BESIDE_FIRST, {0, 0, 0}},
	    // Taller than the screen: no side will do, nor will below or above.
	    {"too tall", small, {0, 0, 54, 54}, 100, 300, 4, BESIDE_FIRST, {0, 0, 0}},
	    // A second screen's area starts at x 1280: 1280 + 54 + 4.
	    {"area not at 0", {1280, 0, 1024, 768}, {1280, 0, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 1338, 0}},
	    // 2250 + 58 + 100 passes 2304: left, at 2250 - 104.
	    {"area not at 0, left", {1280, 0, 1024, 768}, {2250, 0, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 2146, 0}},
	    // A tile partly off the screen still has its right side.
	    {"tile half off", wide, {-20, 10, 54, 54}, 100, 70, 4, BESIDE_FIRST, {1, 38, 10}},
	    // An icon in a panel along the top: below it, at 0 + 24 + 4.
	    {"top panel", wide, {600, 0, 24, 24}, 100, 70, 4, ABOVE_OR_BELOW_FIRST, {1, 600, 28}},
	    // Along the bottom: 1028 + 70 passes 1024, so above, at 1000 - 4 - 70.
	    {"bottom panel", wide, {600, 1000, 24, 24}, 100, 70, 4, ABOVE_OR_BELOW_FIRST, {1, 600, 926}},
	    // 200 high fits neither below (128 + 200) nor above (100 - 4 - 200):
	    // right of it, at 0 + 24 + 4, moved up to 240 - 200.
	    {"panel, no room up or down", small, {0, 100, 24, 24}, 100, 200, 4, ABOVE_OR_BELOW_FIRST, {1, 28, 40}},
	};
	for (const PlaceCase &c : cases) {
		SCOPED_TRACE(c.label);
		const PopupPlace place = place_popup(c.screen, c.tile, c.width, c.height, c.gap, c.sides);
		EXPECT_EQ(place.shown, c.expected.shown);
		if (c.expected.shown) {
			EXPECT_EQ(place.x, c.expected.x);
			EXPECT_EQ(place.y, c.expected.y);
		}
	}
}

bool overlaps(const ScreenArea &a, const ScreenArea &b)
{
	return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every tile place on a 320 x 240 screen, 7 pixels apart and past its
// edges: a popup that is shown lies on the screen, gap pixels or more off
// the tile, and never over it.
void check_every_tile_place(PopupSides sides, int width, int height)
{
	const ScreenArea screen = {0, 0, 320, 240};
	for (int tile_y = -60; tile_y <= 240; tile_y += 7)
		for (int tile_x = -60; tile_x <= 320; tile_x += 7) {
			SCOPED_TRACE("tile at " + std::to_string(tile_x) + "," + std::to_string(tile_y));
			const ScreenArea tile = {tile_x, tile_y, 54, 54};
			const PopupPlace place = place_popup(screen, tile, width, height, 4, sides);
			if (!place.shown)
				continue;
			const ScreenArea popup = {place.x, place.y, width, height};
			const ScreenArea tile_with_gap = {tile_x - 3, tile_y - 3, 54 + 6, 54 + 6};
			ASSERT_FALSE(overlaps(popup, tile_with_gap));
			ASSERT_TRUE(popup.x >= 0 && popup.y >= 0 && popup.x + popup.width <= 320 &&
			            popup.y + popup.height <= 240);
		}
}

TEST(PopupPlace, NeverOverTheTileAndAlwaysOnTheScreen)
{
	const int sizes[][2] = {{40, 30}, {130, 80}, {200, 60}, {300, 200}};
	for (PopupSides sides : {BESIDE_FIRST, ABOVE_OR_BELOW_FIRST})
		for (const auto &size : sizes) {
			SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
			check_every_tile_place(sides, size[0], size[1]);
		}
}

}  // namespace
