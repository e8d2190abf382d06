// SPDX-License-Identifier: BSD-2-Clause
// The dock's presence on the X server: connection, pixmap, the two windows and their hints.
#pragma once
#include <X11/Xlib.h>

struct DockSurface {
	Display *display;             // closed only by shutdown
	int screen;
	Window root_window;           // drawable of the frame pixmap, window of every colour lookup
	Pixmap pixmap;                // the drawing surface, copied whole into both windows
	Pixmap shape_mask;            // returned with the pixmap, never used
	unsigned int surface_width;   // 54
	unsigned int surface_height;  // 54
	Window main_window;
	Window icon_window;           // what a docking window manager swallows
	GC gc;
	XGCValues gc_values;          // the values gc was made with; foreground changes per segment
	int redraw_pending;           // drawings and exposures since the last refresh
	Atom wm_delete_window;
	Atom wm_protocols;
};

extern DockSurface dock;

// Opens the display and builds everything the main loop needs, in a fixed
// order: palette, frame, windows and hints, ring, counters, first refresh.
// Ends the process on failure.
void setup_display(int argc, char **argv);
