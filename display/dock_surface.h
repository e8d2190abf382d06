// SPDX-License-Identifier: BSD-2-Clause
// The dock's presence on the X server: connection, the frame pixmap, the two windows and their hints.
#pragma once
#include <X11/Xlib.h>

#include "states/cpu_states.h"

struct DockSurface {
	Display *display;             // closed only by shutdown
	int screen;
	Window root_window;           // drawable of the frame pixmap, window of every colour lookup
	Pixmap pixmap;                // the frame alone, copied into a window that is drawn whole
	Pixmap shape_mask;            // returned with the pixmap, never used
	unsigned int surface_width;   // the tile's size in window pixels: 54 x 54 unless asked otherwise
	unsigned int surface_height;
	unsigned int room_width;      // the pixmap's own size: the largest surface it can hold
	unsigned int room_height;
	Window main_window;
	Window icon_window;           // what a docking window manager swallows
	GC gc;
	XGCValues gc_values;          // the values gc was made with; foreground changes per frame colour
	GC state_gcs[STATE_COUNT];    // one per state, with its pixel as foreground: segments need no change
	GC face_gc;                   // the frame's face as foreground, for columns that become empty
	GC no_reading_gc;             // the no-reading look's colour, for columns of updates without a reading
	int redraw_pending;           // drawings and exposures since the last refresh
	Atom wm_delete_window;
	Atom wm_protocols;
};

extern DockSurface dock;

// Opens the connection named by display_name and takes its default screen
// and root window; ends the process with status 1 when there is none.
void open_display();

// Makes the main and the icon window at the place -position gives, with
// their names, class, size hints, command, protocols, start-mode hints and
// the graphics context; the frame pixmap and the palette's background and
// foreground pixels must exist. Maps nothing.
void create_dock_windows(int argc, char **argv);

// Drops the first event after mapping, which only says the window is there,
// shows the frame in the window in sight and leaves the connection ready for the ticks.
void await_first_event();

// Frees the graphics contexts, whose records Xlib keeps apart from the
// connection, before the connection closes for a second start-up in one process.
void release_dock_gcs();
