// SPDX-License-Identifier: BSD-2-Clause
// What a user or a window manager sends the applet: client messages and button presses.
#pragma once
// gtest first (for the files that include this one before it): X11's None and Bool macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

// Sends a 32-bit client message of type message_type with data.l[0] = first
// to window (event mask 0: it goes to the window's owner), and syncs.
void send_client_message(Display *display, Window window, Atom message_type, long first);

// Presses and releases button with the pointer at x, y of the screen, as a
// user would (XTest), or, built without XTest, sends the press to the window
// under that point. Syncs.
void click_at(Display *display, int x, int y, unsigned int button);

// Sends a synthetic ButtonPress to window (selected ButtonPress clients get it) and syncs.
void send_button_press(Display *display, Window window, unsigned int button);
