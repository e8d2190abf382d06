// SPDX-License-Identifier: BSD-2-Clause
// The tile as the tests see it, written out by hand: the product's own constants are what they check.
#pragma once

// 54x54; the bar at columns 1-3, the history at 6-52 (newest at 52), rows 1-52 inside the frame.
constexpr int TILE = 54;
constexpr int FIRST_ROW = 1;
constexpr int LAST_ROW = 52;
constexpr int BAR_FIRST_COLUMN = 1;
constexpr int BAR_LAST_COLUMN = 3;
constexpr int FIRST_HISTORY_COLUMN = 6;
constexpr int NEWEST_COLUMN = 52;
constexpr int HISTORY_WIDTH = 47;
constexpr int USABLE_ROWS = 52;
