// SPDX-License-Identifier: BSD-2-Clause
// The bevelled frame pixmap and the palette of the tile.
#include "display/frame.h"

#include <X11/xpm.h>
#include <cstdio>
#include <cstring>

#include "control/settings.h"
#include "display/colour.h"
#include "display/dock_surface.h"
#include "display/tile_layout.h"
#include "picture/picture.h"
#include "picture/tile_colours.h"
#include "states/shown_states.h"

Palette palette;

// Room for "c c " and a whole 49-character colour text, and the NUL.
constexpr int COLOUR_LINE_WIDTH = 56;
static char frame_colour_lines[3][COLOUR_LINE_WIDTH];  // keys ".", "c", "q"

// The frame's key at tile pixel x, y of the classic tile: "." every top and
// left edge, "q" every bottom and right edge, "c" the faces of the bar well
// and the history well.
static char frame_key(const TileGeometry &classic, int x, int y)
{
	switch (frame_part(classic, x, y)) {
	case PART_TOP_LEFT:
		return '.';
	case PART_BOTTOM_RIGHT:
		return 'q';
	case PART_WELL:
		break;
	}
	return 'c';
}

// The XPM image: the values line, the three colour lines, then the pixel
// rows. Each tile pixel is written scale times across, and each row of them
// scale times down.
static char frame_values_line[40];
static char frame_rows[MAX_SCALE * DEFAULT_TILE_SIDE][MAX_SCALE * DEFAULT_TILE_SIDE + 1];
static const char *frame_template[4 + MAX_SCALE * DEFAULT_TILE_SIDE];

static void build_frame_template(int scale)
{
	const TileGeometry classic = tile_geometry(DEFAULT_TILE_SIDE, DEFAULT_TILE_SIDE);
	const int size = DEFAULT_TILE_SIDE * scale;
	snprintf(frame_values_line, sizeof frame_values_line, "%6d%6d%8d%13d", size, size, 3, 1);
	frame_template[0] = frame_values_line;
	for (int key = 0; key < 3; ++key)
		frame_template[1 + key] = frame_colour_lines[key];
	for (int row = 0; row < size; ++row) {
		for (int column = 0; column < size; ++column)
			frame_rows[row][column] = frame_key(classic, column / scale, row / scale);
		frame_rows[row][size] = '\0';
		frame_template[4 + row] = frame_rows[row];
	}
}

// Lives as long as the program: the library may keep pointers into it.
static XpmAttributes frame_attributes;

FramePixels frame_pixels;

// Whether the pixmap is the frame image itself rather than a larger one.
static bool frame_image_shown = true;

// The pixels the library allocated for the three keys, in the order of the
// colour lines; the background for each when it returned fewer.
static void take_frame_pixels()
{
	unsigned long keys[3] = {palette.bg_pixel, palette.bg_pixel, palette.bg_pixel};
	if (frame_attributes.npixels == 3)
		for (int key = 0; key < 3; ++key)
			keys[key] = frame_attributes.pixels[key];
	frame_pixels.top_left = keys[0];
	frame_pixels.face = keys[1];
	frame_pixels.bottom_right = keys[2];
}

// The XPM colour line of key for colour: its "#rrggbb". A face whose text
// was no colour keeps that text, so that the image library refuses it as it
// always did and start-up ends with the library's status.
static void write_colour_line(int line, char key, const TileColour &colour)
{
	if (colour.parsed)
		snprintf(frame_colour_lines[line], COLOUR_LINE_WIDTH, "%c c #%.2x%.2x%.2x", key, colour.rgb.red,
		         colour.rgb.green, colour.rgb.blue);
	else
		snprintf(frame_colour_lines[line], COLOUR_LINE_WIDTH, "%c c %s", key, colour.text);
}

bool create_frame_pixmap(Display *display, Window root_window)
{
	write_colour_line(0, '.', tile_colours.top_left);
	write_colour_line(1, 'c', tile_colours.face);
	write_colour_line(2, 'q', tile_colours.bottom_right);

	build_frame_template(settings.scale);
	frame_attributes.valuemask |= XpmReturnPixels | XpmReturnExtensions;
	int status = XpmCreatePixmapFromData(display, root_window, const_cast<char **>(frame_template),
	                                     &dock.pixmap, &dock.shape_mask, &frame_attributes);
	if (status != XpmSuccess) {
		printf("dovik : (%d) not enough free color cells for background.\n", status);
		return false;
	}
	take_frame_pixels();
	// The image is the whole surface only for the classic tile that keeps its
	// size; any other gets a pixmap as large as it may grow, and its frame is
	// drawn in the image's colours once the graphics context is there.
	const unsigned int image_side = static_cast<unsigned int>(DEFAULT_TILE_SIDE * settings.scale);
	frame_image_shown = dock.room_width == image_side && dock.room_height == image_side;
	if (!frame_image_shown) {
		XFreePixmap(display, dock.pixmap);
		dock.pixmap = XCreatePixmap(display, root_window, dock.room_width, dock.room_height,
		                            static_cast<unsigned int>(DefaultDepth(display, dock.screen)));
	}
	dock.surface_width = static_cast<unsigned int>(tile.width * settings.scale);
	dock.surface_height = static_cast<unsigned int>(tile.height * settings.scale);
	return true;
}

bool frame_needs_drawing()
{
	return !frame_image_shown;
}

void alloc_segment_pixels(Display *display, Window root_window)
{
	for (int place = 0; place < shown_states.count; place++) {
		const CpuState state = shown_state_at(place);
		palette.state_pixels[state] = colour_pixel(tile_colours.states[state], display, root_window);
	}
	palette.no_reading_pixel = colour_pixel(tile_colours.no_reading, display, root_window);
}

void release_frame_image()
{
	XpmFreeAttributes(&frame_attributes);
	frame_attributes = XpmAttributes{};
}
