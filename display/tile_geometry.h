// SPDX-License-Identifier: BSD-2-Clause
// The tile's layout in tile pixels: the frame, its two wells, and the height every split fills.
#pragma once
#include <cstdint>

// The frame is square; a one-pixel edge runs round it and between the wells.
constexpr int TILE_SIZE = 54;
// The first row inside the frame's top edge; both wells start there.
constexpr int WELL_TOP = 1;
// The bar's well at the left.
constexpr int BAR_X = 1;
constexpr int BAR_WIDTH = 3;
// The history's well, the newest column at its right end.
constexpr int HISTORY_X = BAR_X + BAR_WIDTH + 2;
constexpr int HISTORY_COLUMNS = TILE_SIZE - 1 - HISTORY_X;
constexpr int NEWEST_HISTORY_X = HISTORY_X + HISTORY_COLUMNS - 1;
// The rows between the top and bottom edges: what the four heights of a bar
// or a history column always add up to.
constexpr uint32_t USABLE_HEIGHT = TILE_SIZE - 2;

static_assert(HISTORY_X == 6 && HISTORY_COLUMNS == 47 && USABLE_HEIGHT == 52,
              "the frame's wells are 3 and 47 pixels wide, 52 high");
