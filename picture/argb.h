// SPDX-License-Identifier: BSD-2-Clause
// The picture of a tile drawn into a caller's buffer of 32-bit ARGB pixels, each tile pixel a block of scale x scale.
#pragma once
#include <cstdint>

#include "picture/picture.h"
#include "picture/tile_colours.h"

// How each pixel's four bytes lie in memory.
enum ArgbOrder : uint8_t {
	ARGB_HOST,     // a uint32_t 0xAARRGGBB in the machine's own byte order, as X and Cairo take it
	ARGB_NETWORK,  // bytes A, R, G, B in that order, as a StatusNotifierItem's icon pixmap has them
};

// The opaque pixel of a colour in that order.
uint32_t argb_pixel(Rgb colour, ArgbOrder order);

// Draws the whole picture, frame and all, opaque, into pixels: a buffer of
// at least (height * scale) rows of stride pixels each, stride at least
// width * scale, for the picture's geometry. Allocates nothing.
void draw_argb(const TilePicture &picture, const TileColours &colours, int scale, ArgbOrder order, uint32_t *pixels,
               int stride);
