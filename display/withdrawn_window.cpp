// SPDX-License-Identifier: BSD-2-Clause
// A withdrawn tile larger than the classic one: its main window kept out of sight once a dock holds the icon window.
#include "display/withdrawn_window.h"

#include "control/settings.h"
#include "display/dock_surface.h"

static bool icon_docked = false;
static bool main_unmapped = false;

bool follows_dock_moves()
{
	// A window manager that parks the main window just off the screen hides
	// the classic tile there, but not a larger one (-scale or -size).
	const bool larger = dock.surface_width > DEFAULT_TILE_SIDE || dock.surface_height > DEFAULT_TILE_SIDE;
	return settings.withdrawn && larger && !settings.tray;
}

// Mapped on the root with some of it on the screen: as a docking manager
// should not leave a withdrawn applet's main window.
static bool main_window_in_sight()
{
	Window root, parent, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(dock.display, dock.main_window, &root, &parent, &children, &count))
		return false;
	XFree(children);
	XWindowAttributes place;
	if (parent != dock.root_window || !XGetWindowAttributes(dock.display, dock.main_window, &place) ||
	    place.map_state != IsViewable)
		return false;
	const int width = DisplayWidth(dock.display, dock.screen);
	const int height = DisplayHeight(dock.display, dock.screen);
	return place.x + place.width > 0 && place.y + place.height > 0 && place.x < width && place.y < height;
}

void follow_dock_moves(const XEvent &event)
{
	if (!follows_dock_moves())
		return;
	if (event.type == ReparentNotify && event.xreparent.window == dock.icon_window) {
		icon_docked = event.xreparent.parent != dock.root_window;
		if (!icon_docked && main_unmapped) {
			XMapWindow(dock.display, dock.main_window);
			main_unmapped = false;
		}
	}
	if (icon_docked && !main_unmapped && main_window_in_sight()) {
		XUnmapWindow(dock.display, dock.main_window);
		main_unmapped = true;
	}
}
