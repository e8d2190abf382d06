// SPDX-License-Identifier: BSD-2-Clause
// Colour texts to pixels, and the darker and brighter shades of the frame.
#include "display/colour.h"

#include <cstdint>
#include <cstdio>

// The last derived shade, "#rrggbb"; shared by both shade operations.
static char shade_buffer[16];

// Parses and allocates text into colour; prints what failed. Returns the
// parsed or allocated colour, components 0 when the text can't be parsed.
static XColor lookup_color(const char *text, Display *display, Window window)
{
	XWindowAttributes attributes;
	XGetWindowAttributes(display, window, &attributes);
	XColor colour = {};
	colour.pixel = 0;
	if (!XParseColor(display, attributes.colormap, text, &colour)) {
		printf("dovik: can't parse %s\n", text);
		colour = XColor{};
		return colour;
	}
	if (!XAllocColor(display, attributes.colormap, &colour))
		printf("dovik: can't allocate %s\n", text);
	return colour;
}

unsigned long alloc_named_color(const char *text, Display *display, Window window)
{
	return lookup_color(text, display, window).pixel;
}

// The 8-bit component of a 16-bit one, with the remainder discarded (0x3000 becomes 47).
static float component_8bit(unsigned short value)
{
	return static_cast<float>(value / 257);
}

const char *darker_color_spec(const char *text, Display *display, Window window, float factor)
{
	XColor colour = lookup_color(text, display, window);
	uint16_t red = static_cast<uint16_t>(static_cast<int>(component_8bit(colour.red) / factor));
	uint16_t green = static_cast<uint16_t>(static_cast<int>(component_8bit(colour.green) / factor));
	uint16_t blue = static_cast<uint16_t>(static_cast<int>(component_8bit(colour.blue) / factor));
	snprintf(shade_buffer, sizeof shade_buffer, "#%.2x%.2x%.2x", red, green, blue);
	return shade_buffer;
}

// A component multiplied by factor, truncated toward zero and held at 255 at most.
static uint16_t brighter_component(unsigned short value, float factor)
{
	uint16_t result = static_cast<uint16_t>(static_cast<int>(component_8bit(value) * factor));
	return result > 255 ? 255 : result;
}

const char *brighter_color_spec(const char *text, Display *display, Window window, float factor)
{
	XColor colour = lookup_color(text, display, window);
	snprintf(shade_buffer, sizeof shade_buffer, "#%.2x%.2x%.2x", brighter_component(colour.red, factor),
	         brighter_component(colour.green, factor), brighter_component(colour.blue, factor));
	return shade_buffer;
}

unsigned long darker_color_pixel(const char *text, Display *display, Window window, float factor)
{
	return alloc_named_color(darker_color_spec(text, display, window, factor), display, window);
}
