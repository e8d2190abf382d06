// SPDX-License-Identifier: BSD-2-Clause
// The bevelled frame pixmap and the palette of the tile.
#include "display/frame.h"

#include <X11/xpm.h>
#include <cstdio>
#include <cstring>

#include "control/settings.h"
#include "display/colour.h"
#include "display/dock_surface.h"
#include "display/palettes.h"
#include "display/tile_geometry.h"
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
	const int last = DEFAULT_TILE_SIDE - 1;
	if (y == last || x == last || x == classic.bar_x + classic.bar_width)
		return 'q';
	if (y == 0 || x == 0 || x == classic.history_x - 1)
		return '.';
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

bool create_frame_pixmap(Display *display, Window root_window)
{
	const char *background = settings.bg_color;
	// Each shade is copied out before the next, since they share one buffer.
	if (settings.pushed_in) {
		snprintf(frame_colour_lines[0], COLOUR_LINE_WIDTH, ". c %s",
		         darker_color_spec(background, display, root_window, 1.6f));
		snprintf(frame_colour_lines[1], COLOUR_LINE_WIDTH, "c c %s", background);
		snprintf(frame_colour_lines[2], COLOUR_LINE_WIDTH, "q c %s",
		         brighter_color_spec(background, display, root_window, 2.8f));
	} else {
		snprintf(frame_colour_lines[2], COLOUR_LINE_WIDTH, "q c %s",
		         darker_color_spec(background, display, root_window, 1.2f));
		snprintf(frame_colour_lines[1], COLOUR_LINE_WIDTH, "c c %s", background);
		snprintf(frame_colour_lines[0], COLOUR_LINE_WIDTH, ". c %s",
		         brighter_color_spec(background, display, root_window, 2.5f));
	}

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

// The colour a state gets when neither the command line nor the palette
// gives it one: the background or the foreground colour, as it is (darker_by
// 0) or darkened by darker_by.
struct DefaultColour {
	bool from_background;
	float darker_by;
};

// In the order of CpuState.
static constexpr DefaultColour DEFAULT_COLOURS[] = {
	{false, 1.4f},  // user: a darker shade of the foreground
	{false, 1.2f},  // nice: a shade less dark than user's
	{false, 0.0f},  // system: the foreground itself
	{false, 0.0f},  // irq, steal and iowait: every palette has colours for them,
	{false, 0.0f},  // so these stand only for a palette that would lack one
	{false, 0.0f},
	{true, 0.0f},   // idle: the background, so idle time shows as empty well
};
static_assert(sizeof DEFAULT_COLOURS / sizeof DEFAULT_COLOURS[0] == STATE_COUNT, "a default colour for each state");

// The palette -palette names; a name that none has is reported, and the
// default look stands.
static const NamedPalette &chosen_palette()
{
	const NamedPalette *named = find_palette(settings.palette_name);
	if (named == nullptr) {
		printf("dovik: there is no palette called %s; the default colours stand\n", settings.palette_name);
		named = &NAMED_PALETTES[0];
	}
	return *named;
}

// True when the colour given for state asks for the palette's: the word
// "palette" given to -irq, -steal or -iowait, which show a state only when
// given a colour. The four other states take the palette's when none is given.
static bool asks_for_palette_colour(CpuState state)
{
	const bool optional = state == STATE_IRQ || state == STATE_STEAL || state == STATE_IOWAIT;
	return optional && strcmp(settings.state_colors[state], "palette") == 0;
}

// A colour given for the state wins over the palette's; where the palette
// has none either, the default look derives it.
static unsigned long state_pixel(CpuState state, const NamedPalette &named, Display *display, Window root_window)
{
	if (settings.state_color_given[state] && !asks_for_palette_colour(state))
		return alloc_named_color(settings.state_colors[state], display, root_window);
	const char *from_palette = named.colours[state];
	if (from_palette != nullptr)
		return alloc_named_color(from_palette, display, root_window);
	const DefaultColour &colour = DEFAULT_COLOURS[state];
	const char *base = colour.from_background ? settings.bg_color : settings.fg_color;
	if (colour.darker_by == 0.0f)
		return alloc_named_color(base, display, root_window);
	return darker_color_pixel(base, display, root_window, colour.darker_by);
}

void alloc_segment_pixels(Display *display, Window root_window)
{
	const NamedPalette &named = chosen_palette();
	for (int place = 0; place < shown_states.count; place++) {
		const CpuState state = shown_state_at(place);
		palette.state_pixels[state] = state_pixel(state, named, display, root_window);
	}
}
