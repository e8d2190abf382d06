// SPDX-License-Identifier: BSD-2-Clause
// The bevelled frame pixmap and the palette of the tile.
#pragma once
#include <X11/Xlib.h>

#include "sampling/cpu_states.h"

struct Palette {
	unsigned long bg_pixel;    // window background, graphics context background
	unsigned long fg_pixel;    // window border, graphics context foreground
	unsigned long state_pixels[STATE_COUNT];  // each state's segments, in the order of CpuState
};

extern Palette palette;

// Builds the frame pixmap in the sunken or raised style into the dock
// surface (pixmap, shape_mask, surface_width, surface_height). On failure it
// prints the image library's status and returns false.
bool create_frame_pixmap(Display *display, Window root_window);

// Allocates the pixel of each state, from idle at the top of the stack to
// user at its bottom; a failed colour is pixel 0.
void alloc_segment_pixels(Display *display, Window root_window);
