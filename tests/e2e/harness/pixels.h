// SPDX-License-Identifier: BSD-2-Clause
// What windows show: images read from the server, single pixels, colours as text, columns as runs of one colour.
#pragma once
// gtest first: X11's None and Bool macros would break its templates.
#include "tests/e2e/harness/outcome.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// The content of a window as 0xRRGGBB values, row by row.
struct Pixels {
	int width = 0;
	int height = 0;
	std::vector<uint32_t> rgb;
};

// Reads the whole (mapped) window with XGetImage; a TrueColor screen is required.
::testing::AssertionResult read_pixels(Display *display, Window window, Pixels *pixels, std::string *error = nullptr);

// What the screen shows in a rectangle: the root window with whatever is
// mapped over it. For a window whose owner may end at any moment, since a
// request on a window that is gone is an X error, and Xlib's default handler
// ends the test runner; a window that goes shows as the root behind it.
::testing::AssertionResult read_screen_area(Display *display, int x, int y, int width, int height, Pixels *pixels,
                                            std::string *error = nullptr);

// The colour at x, y; 0xffffffff outside the image.
uint32_t pixel_at(const Pixels &pixels, int x, int y);

// Colour as "#rrggbb".
std::string colour_text(uint32_t rgb);

// "" when the pictures are equal, else their sizes or the first differing
// pixels; skip_width columns from skip_x on are not compared.
std::string picture_differences(const Pixels &got, const Pixels &expected, int skip_x = 0, int skip_width = 0);

// Column x from row first to row last as runs of one colour:
// "1-29 #303030, 30-37 #20b2aa", so two columns compare as text.
std::string column_runs(const Pixels &pixels, int x, int first_row, int last_row);
