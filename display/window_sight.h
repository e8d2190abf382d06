// SPDX-License-Identifier: BSD-2-Clause
// Which of the dock's two windows can be seen, followed from their map and visibility events.
#pragma once
#include <X11/Xlib.h>

// The events that tell whether a window can be seen; both windows select them.
constexpr long SIGHT_EVENT_MASK = StructureNotifyMask | VisibilityChangeMask;

// Follows a MapNotify, UnmapNotify or VisibilityNotify of the main or the icon
// window; any other event changes nothing. True when the window has just
// come into sight: it must then be drawn whole, so that it shows the tile
// even on a server that kept its old content and sends no exposure, as what
// it showed while out of sight is not known.
bool follow_window_sight(const XEvent &event);

// True while window is mapped and not fully covered: only then can drawing into it be seen.
bool window_in_sight(Window window);
