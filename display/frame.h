// SPDX-License-Identifier: BSD-2-Clause
// The bevelled frame pixmap and the palette of the tile.
#pragma once
#include <X11/Xlib.h>

#include "states/cpu_states.h"

struct Palette {
	unsigned long bg_pixel;    // window background, graphics context background
	unsigned long fg_pixel;    // window border, graphics context foreground
	unsigned long state_pixels[STATE_COUNT];  // each state's segments, in the order of CpuState
	unsigned long no_reading_pixel;           // columns of updates without a reading
};

extern Palette palette;

// The pixels of the frame's three colours, as the frame image has them.
struct FramePixels {
	unsigned long top_left;      // the top and left edges
	unsigned long face;          // the wells before anything is drawn in them
	unsigned long bottom_right;  // the bottom and right edges
};

extern FramePixels frame_pixels;

// Builds the frame image of the classic tile in the colours of tile_colours
// and keeps their pixels in frame_pixels. For the classic tile that keeps its
// size the image is the dock's pixmap; otherwise the pixmap is made as large
// as dock.room_width x dock.room_height and its frame still has to be drawn.
// Sets surface_width and surface_height from the tile's layout. On failure
// it prints the image library's status and returns false.
bool create_frame_pixmap(Display *display, Window root_window);

// True when the pixmap is not the frame image, so draw_frame must paint it.
bool frame_needs_drawing();

// Allocates the pixel of each shown state's colour and of the no-reading
// look; a failed colour is pixel 0.
void alloc_segment_pixels(Display *display, Window root_window);

// Frees what the image library returned with the frame image, before the
// connection closes for a second start-up in one process.
void release_frame_image();
