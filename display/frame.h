// SPDX-License-Identifier: BSD-2-Clause
// The bevelled frame pixmap and the palette of the tile.
#pragma once
#include <X11/Xlib.h>

struct Palette {
	unsigned long bg_pixel;    // window background, graphics context background
	unsigned long fg_pixel;    // window border, graphics context foreground
	unsigned long idle_pixel;
	unsigned long sys_pixel;
	unsigned long nice_pixel;
	unsigned long user_pixel;
};

extern Palette palette;

// Builds the frame pixmap in the sunken or raised style into the dock
// surface (pixmap, shape_mask, surface_width, surface_height). On failure it
// prints the image library's status and returns false.
bool create_frame_pixmap(Display *display, Window root_window);

// Allocates the idle, system, nice and user pixels; a failed colour is pixel 0.
void alloc_segment_pixels(Display *display, Window root_window);
