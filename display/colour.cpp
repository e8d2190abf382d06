// SPDX-License-Identifier: BSD-2-Clause
// The tile's RGB colours turned into pixels of the X server.
#include "display/colour.h"

#include <cstdio>

unsigned long colour_pixel(const TileColour &colour, Display *display, Window window)
{
	if (!colour.parsed)
		return 0;
	XWindowAttributes attributes;
	XGetWindowAttributes(display, window, &attributes);
	// X's components are 16 bits; v * 257 is the 16-bit value whose top 8 bits are v.
	XColor exact = {};
	exact.red = static_cast<unsigned short>(colour.rgb.red * 257);
	exact.green = static_cast<unsigned short>(colour.rgb.green * 257);
	exact.blue = static_cast<unsigned short>(colour.rgb.blue * 257);
	exact.flags = DoRed | DoGreen | DoBlue;
	if (!XAllocColor(display, attributes.colormap, &exact)) {
		printf("dovik: can't allocate %s\n", colour.text);
		return 0;
	}
	return exact.pixel;
}
