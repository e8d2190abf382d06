// SPDX-License-Identifier: BSD-2-Clause
// Colour texts to 8-bit RGB without an X server, as a 24-bit TrueColor server gives them, and the shades made from them.
#pragma once
#include <cstdint>

struct Rgb {
	uint8_t red;
	uint8_t green;
	uint8_t blue;
};

inline bool operator==(Rgb a, Rgb b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The colour of text in the forms X takes: "#rgb", "#rrggbb", "#rrrgggbbb"
// and "#rrrrggggbbbb"; "rgb:r/g/b" with one to four hex digits a component;
// or one of X's colour names, in any case, with its spaces as X has them.
// Each component comes out as the top 8 bits of the 16-bit value X makes of
// it, which is what a 24-bit TrueColor server keeps. False, and the colour
// untouched, when text is none of them. Xlib's other forms (rgbi: and the
// CIE spaces) go through the screen's colour tables and are not taken.
bool parse_colour(const char *text, Rgb *colour);

// Each component divided by factor, truncated toward zero.
Rgb darker_shade(Rgb colour, float factor);

// Each component multiplied by factor, truncated toward zero and held at 255.
Rgb brighter_shade(Rgb colour, float factor);
