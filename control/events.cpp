// SPDX-License-Identifier: BSD-2-Clause
// The window side of a tick: the event drain and the click command.
#include "control/events.h"

#include <err.h>
#include <unistd.h>

#include "control/launch.h"
#include "control/settings.h"
#include "control/end_request.h"
#include "control/update_clock.h"
#include "control/tile_size.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "display/tile_layout.h"
#include "display/tooltip.h"
#include "display/tray_icon.h"
#include "display/window_sight.h"
#include "display/withdrawn_window.h"

// Docks a new icon in the tray that holds the selection now; a new icon asks
// for the tile's own size, and the last tray may have given another.
static void dock_new_icon()
{
	dock_in_tray();
	if (tray.window != 0)
		fit_tile_to_icon(tray.width, tray.height, tray.off_screen != 0);
}

// The tray's side of an event: a new tray, the end of the tray, and what
// the tray does with the icon window.
static void follow_tray(const XEvent &event)
{
	switch (event.type) {
	case ClientMessage:
		if (is_tray_announcement(event.xclient))
			dock_new_icon();
		break;
	case DestroyNotify:
		if (event.xdestroywindow.window == tray.window && tray.window != 0)
			note_icon_destroyed();
		else if (event.xdestroywindow.window == tray.owner && tray.owner != 0)
			leave_tray();
		break;
	case ReparentNotify:
		if (event.xreparent.window == tray.window && tray.window != 0)
			note_icon_reparented(event.xreparent.parent);
		break;
	case MapNotify:
		// Only a mapped icon tells whether its tray shows it or a copy.
		if (event.xmap.window == tray.window && tray.window != 0 && note_icon_mapped()) {
			fit_tile_to_icon(tray.width, tray.height, tray.off_screen != 0);
			redraw_window_whole(tray.window);
		}
		break;
	case PropertyNotify:
		// The icon is made again in the visual the tray asks for now.
		if (event.xproperty.window == tray.owner && tray.owner != 0 && event.xproperty.atom == tray.tray_visual &&
		    icon_visual_outdated()) {
			leave_tray();
			dock_new_icon();
		}
		break;
	case ConfigureNotify:
		if (event.xconfigure.window == tray.window && tray.window != 0)
			if (note_icon_resized(static_cast<unsigned int>(event.xconfigure.width),
			                      static_cast<unsigned int>(event.xconfigure.height)))
				fit_tile_to_icon(tray.width, tray.height, tray.off_screen != 0);
		break;
	default:
		break;
	}
}

// A tray that ends may ask its icons to close, as mate-panel's does: that
// delete request ends the icon, not the program, and one that comes after
// the icon has already gone (to a window that is not the tile's) is passed
// over too. Only the tile's own windows take the delete request whole.
static bool is_tray_farewell(const XEvent &event)
{
	const Window window = event.xclient.window;
	if (!settings.tray || window == dock.main_window || window == dock.icon_window)
		return false;
	if (window == tray.window && tray.window != 0)
		leave_tray();
	return true;
}

// A panel runs along the screen's edge that its icons are nearest to: true
// for the top or the bottom edge, where the popup goes below or above the
// icon, false for a side, where it goes right or left of it.
static bool nearest_top_or_bottom(int x, int y, int width, int height)
{
	const int screen_width = DisplayWidth(dock.display, dock.screen);
	const int screen_height = DisplayHeight(dock.display, dock.screen);
	const int to_top = y, to_bottom = screen_height - (y + height);
	const int to_left = x, to_right = screen_width - (x + width);
	const int vertical = to_top < to_bottom ? to_top : to_bottom;
	const int horizontal = to_left < to_right ? to_left : to_right;
	return vertical <= horizontal;
}

// Shows the tooltip beside the tile, or beside the tray icon on the side
// away from the panel's edge (the popup keeps to the screen either way).
static void show_tooltip_for(const XCrossingEvent &entered)
{
	if (entered.window != tray.window || tray.window == 0) {
		show_tooltip(entered);
		return;
	}
	// A pointer over where the tray holds the icon out of sight is over
	// something else the user sees: no popup belongs there.
	if (!tray_icon_in_sight())
		return;
	const int x = entered.x_root - entered.x, y = entered.y_root - entered.y;
	const int width = static_cast<int>(tray.width), height = static_cast<int>(tray.height);
	show_tooltip_beside(x, y, tray.width, tray.height, nearest_top_or_bottom(x, y, width, height));
}

void process_events()
{
	XEvent event;
	while (XPending(dock.display)) {
		// Events that arrive while the drain runs are handled too, but an
		// update that came due meanwhile goes first: clicks that come faster
		// than the command each of them starts would otherwise keep the queue
		// from ever emptying, and no update would come while they last. The
		// rest stays queued, where the next tick and the wait look.
		if (update_due_now())
			return;
		XNextEvent(dock.display, &event);
		if (settings.tray)
			follow_tray(event);
		switch (event.type) {
		case ClientMessage:
			if (event.xclient.message_type == dock.wm_protocols &&
			    static_cast<Atom>(event.xclient.data.l[0]) == dock.wm_delete_window && !is_tray_farewell(event)) {
				ask_to_end(0);
				return;
			}
			break;
		case Expose:
			if (event.xexpose.window == tooltip.window && tooltip.window != 0) {
				if (event.xexpose.count == 0)
					draw_tooltip();
				break;
			}
			// Only the last of a series: the window is drawn whole anyway.
			if (event.xexpose.count == 0)
				redraw_window_whole(event.xexpose.window);
			break;
		case ButtonPress:
			hide_tooltip();
			run_click_command(event.xbutton.button);
			break;
		case EnterNotify:
			show_tooltip_for(event.xcrossing);
			break;
		case LeaveNotify:
			hide_tooltip();
			break;
		case MapNotify:
			if (follow_window_sight(event))
				redraw_window_whole(event.xmap.window);
			follow_dock_moves(event);
			break;
		case UnmapNotify:
			follow_window_sight(event);
			break;
		case VisibilityNotify:
			if (follow_window_sight(event))
				redraw_window_whole(event.xvisibility.window);
			break;
		case ReparentNotify:
		case ConfigureNotify:
			follow_dock_moves(event);
			break;
		default:
			break;
		}
	}
}

// What a press of button runs; empty runs nothing.
static const char *button_command(unsigned int button)
{
	if (button == Button1 && settings.left_given)
		return settings.left_command;
	if (button == Button2 && settings.middle_given)
		return settings.middle_command;
	if (button == Button3 && settings.right_given)
		return settings.right_command;
	// One notch of the wheel is a press; a scroll over the tile makes several.
	if ((button == Button4 || button == Button5) && settings.nowheel)
		return "";
	return settings.exe_command;
}

void run_click_command(unsigned int button, const char *activation_token)
{
	// Dropped at every press, whatever the button runs (nothing included), so
	// that from the first click on the applet has no more rights than its user.
	// Real, effective and saved ids alike: a plain setgid() would keep the
	// saved set-group-ID, from which the privilege could be taken back.
	gid_t gid = getgid();
	if (setresgid(gid, gid, gid) != 0)
		err(1, "Can't drop setgid privileges");
	uid_t uid = getuid();
	if (setresuid(uid, uid, uid) != 0)
		err(1, "Can't drop setuid privileges");
	// Never waited for: a command that takes its time must not hold the tile.
	start_detached_command(button_command(button), activation_token);
}
