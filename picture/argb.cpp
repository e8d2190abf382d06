// SPDX-License-Identifier: BSD-2-Clause
// The picture of a tile drawn into a caller's buffer of 32-bit ARGB pixels, each tile pixel a block of scale x scale.
//
// Each tile pixel's colour is worked out on its own, from the frame's rule
// and the stack of its column, and then written as a block; a tile is at
// most 256 x 256, so this costs a front that draws a few icons a second
// little, and it leaves one definition of where everything lies.
#include "picture/argb.h"

#include "states/cpu_states.h"

namespace {

// The pixels of every colour the tile can show, worked out once a drawing.
struct ArgbColours {
	uint32_t top_left;
	uint32_t bottom_right;
	uint32_t well;        // a well's empty face
	uint32_t no_reading;
	uint32_t states[STATE_COUNT];
};

ArgbColours argb_colours(const TileColours &colours, const TileGeometry &geometry, ArgbOrder order)
{
	ArgbColours pixels = {};
	pixels.top_left = argb_pixel(colours.top_left.rgb, order);
	pixels.bottom_right = argb_pixel(colours.bottom_right.rgb, order);
	// Without a bevel the wells are the whole tile, and their face is idle's colour.
	pixels.well = argb_pixel(geometry.framed ? colours.face.rgb : colours.states[STATE_IDLE].rgb, order);
	pixels.no_reading = argb_pixel(colours.no_reading.rgb, order);
	for (int state = 0; state < STATE_COUNT; state++)
		pixels.states[state] = argb_pixel(colours.states[state].rgb, order);
	return pixels;
}

// The column of the picture that covers tile column x, or null outside both wells.
const ColumnPicture *column_at(const TilePicture &picture, int x)
{
	const TileGeometry &geometry = picture.geometry;
	if (x >= geometry.bar_x && x < geometry.bar_x + geometry.bar_width)
		return &picture.bar;
	if (x >= geometry.history_x && x < geometry.history_x + geometry.history_columns)
		return &picture.columns[x - geometry.history_x];
	return nullptr;
}

uint32_t tile_pixel(const TilePicture &picture, const ArgbColours &pixels, int x, int y)
{
	const TileGeometry &geometry = picture.geometry;
	switch (frame_part(geometry, x, y)) {
	case PART_TOP_LEFT:
		return pixels.top_left;
	case PART_BOTTOM_RIGHT:
		return pixels.bottom_right;
	case PART_WELL:
		break;
	}
	const ColumnPicture *column = column_at(picture, x);
	if (column == nullptr)
		return pixels.well;
	if (column->look == LOOK_NO_READING)
		return pixels.no_reading;
	const int state = stack_state_at(*column, y - geometry.well_top);
	return state < 0 ? pixels.well : pixels.states[state];
}

}  // namespace

uint32_t argb_pixel(Rgb colour, ArgbOrder order)
{
	const uint32_t value = 0xff000000u | static_cast<uint32_t>(colour.red) << 16 |
	                       static_cast<uint32_t>(colour.green) << 8 | colour.blue;
	if (order == ARGB_HOST)
		return value;
	// Bytes A, R, G, B in memory, whatever the machine's order.
	uint32_t network;
	unsigned char *bytes = reinterpret_cast<unsigned char *>(&network);
	bytes[0] = static_cast<unsigned char>(value >> 24);
	bytes[1] = static_cast<unsigned char>(value >> 16);
	bytes[2] = static_cast<unsigned char>(value >> 8);
	bytes[3] = static_cast<unsigned char>(value);
	return network;
}

void draw_argb(const TilePicture &picture, const TileColours &colours, int scale, ArgbOrder order, uint32_t *pixels,
               int stride)
{
	const TileGeometry &geometry = picture.geometry;
	const ArgbColours tile_pixels = argb_colours(colours, geometry, order);
	for (int y = 0; y < geometry.height; y++) {
		uint32_t *first_row = pixels + static_cast<long>(y) * scale * stride;
		for (int x = 0; x < geometry.width; x++) {
			const uint32_t pixel = tile_pixel(picture, tile_pixels, x, y);
			for (int k = 0; k < scale; k++)
				first_row[x * scale + k] = pixel;
		}
		// The block's other rows are copies of its first.
		for (int k = 1; k < scale; k++) {
			uint32_t *row = first_row + static_cast<long>(k) * stride;
			for (int column = 0; column < geometry.width * scale; column++)
				row[column] = first_row[column];
		}
	}
}
