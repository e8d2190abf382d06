// SPDX-License-Identifier: BSD-2-Clause
// The tile's RGB colours turned into pixels of the X server.
#pragma once
#include <X11/Xlib.h>

#include "picture/tile_colours.h"

// The pixel of colour in window's colormap: its exact value allocated, which
// a TrueColor visual gives as it is. Pixel 0 for a text that was no colour,
// and (with a message naming the text) for one the colormap has no room for.
unsigned long colour_pixel(const TileColour &colour, Display *display, Window window);
