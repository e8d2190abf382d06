// SPDX-License-Identifier: BSD-2-Clause
// Colour texts to pixels, and the darker and brighter shades of the frame.
#pragma once
#include <X11/Xlib.h>

// Parses and allocates text in window's colormap; 0 (with a message) on failure.
unsigned long alloc_named_color(const char *text, Display *display, Window window);

// "#rrggbb" of text's colour with each component divided by factor. The
// returned buffer is shared with brighter_color_spec and overwritten by either.
const char *darker_color_spec(const char *text, Display *display, Window window, float factor);

// "#rrggbb" of text's colour with each component multiplied by factor, at most ff.
const char *brighter_color_spec(const char *text, Display *display, Window window, float factor);

// The allocated pixel of darker_color_spec(text, factor); 0 on failure.
unsigned long darker_color_pixel(const char *text, Display *display, Window window, float factor);
