// SPDX-License-Identifier: BSD-2-Clause
// Images from the server as 0xRRGGBB values, and the texts the tests compare them by.
#include "tests/e2e/harness/pixels.h"

#include <X11/Xutil.h>

#include <cstdio>

// Reads images from the X server into rows of 0xRRGGBB values and turns them into text that a test
// can compare or print. Both readers first check the visual's masks, since only with these are the
// values from XGetPixel colours as they stand, and then leave the copying to read_image. The text
// functions fetch colours through pixel_at, whose answer outside the picture differs from any
// stored pixel, because stored ones have a zero top byte.
static bool is_24_bit_true_colour(const Visual *visual)
{
	return visual->c_class == TrueColor && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
	       visual->blue_mask == 0xff;
}

// Reads a width x height image of drawable at x, y into *pixels; false when the server gave none.
static bool read_image(Display *display, Drawable drawable, int x, int y, int width, int height, Pixels *pixels)
{
	XImage *image = XGetImage(display, drawable, x, y, static_cast<unsigned int>(width),
	                          static_cast<unsigned int>(height), AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	pixels->width = width;
	pixels->height = height;
	pixels->rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
	for (int row = 0; row < height; ++row)
		for (int column = 0; column < width; ++column)
			pixels->rgb[static_cast<size_t>(row * width + column)] =
			    static_cast<uint32_t>(XGetPixel(image, column, row) & 0xffffff);
	XDestroyImage(image);
	return true;
}

::testing::AssertionResult read_pixels(Display *display, Window window, Pixels *pixels, std::string *error)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return failed("the window is gone", error);
	// XGetImage on a window that isn't viewable is an X error, which Xlib's default handler ends
	// the program over; this check makes it an ordinary failure.
	if (attributes.map_state != IsViewable)
		return failed("the window is not viewable", error);
	if (!is_24_bit_true_colour(attributes.visual))
		return failed("the window's visual is not 24-bit TrueColor", error);
	if (!read_image(display, window, 0, 0, attributes.width, attributes.height, pixels))
		return failed("XGetImage failed", error);
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult read_screen_area(Display *display, int x, int y, int width, int height, Pixels *pixels,
                                            std::string *error)
{
	if (!is_24_bit_true_colour(DefaultVisual(display, DefaultScreen(display))))
		return failed("the screen's visual is not 24-bit TrueColor", error);
	// The root window never goes, and its image holds the windows mapped over it.
	if (!read_image(display, DefaultRootWindow(display), x, y, width, height, pixels))
		return failed("XGetImage of the root window failed", error);
	return ::testing::AssertionSuccess();
}

uint32_t pixel_at(const Pixels &pixels, int x, int y)
{
	if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
		return 0xffffffffu;
	return pixels.rgb[static_cast<size_t>(y * pixels.width + x)];
}

std::string colour_text(uint32_t rgb)
{
	char text[16];
	// The mask keeps the text at six digits, so the outside value 0xffffffff prints as #ffffff.
	snprintf(text, sizeof text, "#%06x", rgb & 0xffffffu);
	return text;
}

std::string column_runs(const Pixels &pixels, int x, int first_row, int last_row)
{
	std::string runs;
	int start = first_row;
	for (int y = first_row; y <= last_row; ++y) {
		// A run goes on while the next pixel has the colour of the run's first one, and ends at
		// last_row at the latest. For rows 1 to 3 coloured A, A, B: y = 1 continues, y = 2 writes
		// "1-2 A" and moves start to 3, y = 3 writes "3-3 B".
		if (y < last_row && pixel_at(pixels, x, y + 1) == pixel_at(pixels, x, start))
			continue;
		if (!runs.empty())
			runs += ", ";
		runs += std::to_string(start) + "-" + std::to_string(y) + " " + colour_text(pixel_at(pixels, x, start));
		start = y + 1;
	}
	return runs;
}

std::string picture_differences(const Pixels &got, const Pixels &expected, int skip_x, int skip_width)
{
	// Pictures of different sizes are not compared further, so the loops below can use one set of
	// bounds for both.
	if (got.width != expected.width || got.height != expected.height)
		return std::to_string(got.width) + "x" + std::to_string(got.height) + " instead of " +
		       std::to_string(expected.width) + "x" + std::to_string(expected.height);
	std::string wrong;
	int count = 0;
	// count++ comes last in the condition, so it counts just the differing pixels outside the
	// skipped columns. Six are written out and the rest only counted: 8 differences give six
	// entries and " ... 8 in all".
	for (int y = 0; y < got.height; ++y)
		for (int x = 0; x < got.width; ++x)
			if ((x < skip_x || x >= skip_x + skip_width) && pixel_at(got, x, y) != pixel_at(expected, x, y) &&
			    count++ < 6)
				wrong += " " + std::to_string(x) + "," + std::to_string(y) + " " + colour_text(pixel_at(got, x, y)) +
				         " (expected " + colour_text(pixel_at(expected, x, y)) + ")";
	return count > 6 ? wrong + " ... " + std::to_string(count) + " in all" : wrong;
}
