// SPDX-License-Identifier: BSD-2-Clause
// Which of the dock's two windows can be seen, followed from their map and visibility events.
#include "display/window_sight.h"

#include "display/dock_surface.h"

namespace {

struct WindowSight {
	bool mapped;   // both windows are made unmapped
	bool covered;  // fully obscured, by the last visibility event
};

WindowSight main_sight = {};
WindowSight icon_sight = {};

WindowSight *sight_of(Window window)
{
	if (window == dock.main_window)
		return &main_sight;
	if (window == dock.icon_window)
		return &icon_sight;
	return nullptr;
}

bool in_sight(const WindowSight &sight) { return sight.mapped && !sight.covered; }

}  // namespace

bool follow_window_sight(const XEvent &event)
{
	Window window = 0;
	switch (event.type) {
	case MapNotify:
		window = event.xmap.window;
		break;
	case UnmapNotify:
		window = event.xunmap.window;
		break;
	case VisibilityNotify:
		window = event.xvisibility.window;
		break;
	default:
		return false;
	}
	WindowSight *sight = sight_of(window);
	if (sight == nullptr)
		return false;
	const bool was_in_sight = in_sight(*sight);
	if (event.type == VisibilityNotify) {
		sight->covered = event.xvisibility.state == VisibilityFullyObscured;
	} else {
		sight->mapped = event.type == MapNotify;
		// A window is uncovered when it is mapped; the visibility event that
		// follows says otherwise if it is not.
		sight->covered = false;
	}
	return !was_in_sight && in_sight(*sight);
}

bool window_in_sight(Window window)
{
	const WindowSight *sight = sight_of(window);
	return sight != nullptr && in_sight(*sight);
}
