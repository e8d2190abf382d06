// SPDX-License-Identifier: BSD-2-Clause
// A withdrawn -scale tile: its main window kept out of sight once a dock holds the icon window.
#pragma once
#include <X11/Xlib.h>

// True when the windows must report their moves to follow_dock_moves: a
// withdrawn start at -scale 2 or more. fluxbox, for one, moves a withdrawn
// main window to -100,-100 and leaves it mapped, which hides 54 pixels but
// not 108.
bool follows_dock_moves();

// After a move of either window: while a dock holds the icon window, a main
// window that the manager left mapped on the root and partly on the screen
// is unmapped; when the dock lets go (its manager ends), it is mapped again,
// so that the next manager finds the applet.
void follow_dock_moves(const XEvent &event);
