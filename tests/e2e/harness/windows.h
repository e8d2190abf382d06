// SPDX-License-Identifier: BSD-2-Clause
// Questions about windows on the test's server: which is the applet's, its properties, its place, its end.
#pragma once
// gtest first: X11's None and Bool macros would break its templates.
#include "tests/e2e/harness/child_process.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

// The window anywhere in the tree whose WM_CLASS is res_name/res_class, or
// 0: a top-level window, or one a window manager has reparented into a frame
// or a dock. Children come before their parent's later siblings, in stacking
// order from the bottom. The server is grabbed while the tree is walked: a
// window that vanished under a query would end the test runner with BadWindow.
Window find_window_by_class(Display *display, const char *res_name, const char *res_class);

// Waits for the applet's main window (WM_CLASS "dovik"/"DOVIK", wherever it
// is) with its WM_HINTS, the last of the properties its set-up gives it;
// fails early, with the applet's output, when the applet ends.
::testing::AssertionResult wait_for_main_window(Display *display, Process *applet, int timeout_ms, Window *window,
                                                std::string *error = nullptr);

// The icon window named in the WM_HINTS of window, or 0.
Window icon_window_of(Display *display, Window window);

// A window property as it is stored on the server.
struct Property {
	bool exists = false;
	Atom type = None;
	int format = 0;                    // 8, 16 or 32
	std::vector<unsigned long> items;  // one per item (format 32 and 16)
	std::string bytes;                 // format 8 data
};

// Reads the whole property name of window; exists is false without it.
Property read_property(Display *display, Window window, const char *name);

// The atom's name, or "" for None.
std::string atom_name(Display *display, Atom atom);

// The atom for name (created if needed).
Atom atom(Display *display, const char *name);

// Position, size and map state of a window, as the server has them.
struct WindowPlace {
	int x, y;
	unsigned int width, height;
	int map_state;  // IsUnmapped, IsUnviewable, IsViewable
	Window parent;
};

// Where window is; false when it does not exist.
bool window_place(Display *display, Window window, WindowPlace *place);

// Asks the server to tell the test's connection when window is unmapped or
// destroyed. The window must exist (a request on one that is gone is an X error).
void watch_window_end(Display *display, Window window);

// True once the server has told the test's connection that window (watched
// with watch_window_end) was unmapped or destroyed. Replies and events come in
// the order the server sent them: after a round trip, such as an image read,
// a window that went before the server answered has its notice in already.
bool window_ended(Display *display, Window window);
