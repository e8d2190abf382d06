// SPDX-License-Identifier: BSD-2-Clause
// The dock's presence on the X server: connection, the frame pixmap, the two windows and their hints.
#include "display/dock_surface.h"

#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/settings.h"
#include "display/colour.h"
#include "display/frame.h"
#include "display/owner_hints.h"
#include "display/render.h"
#include "display/tile_layout.h"
#include "display/window_sight.h"
#include "states/shown_states.h"

DockSurface dock;
TileGeometry tile = tile_geometry(DEFAULT_TILE_SIDE, DEFAULT_TILE_SIDE);

// Both windows are drawn edge to edge: no border around the tile.
static const unsigned int WINDOW_BORDER = 0;

// One offset of -position from the screen's near edge, or from its far edge
// for a negative one ("-0" is the far edge itself), so the tile of `extent`
// pixels and its border end that many pixels short of it.
static int place_along(int offset, bool from_far_edge, int screen_extent, unsigned int extent)
{
	if (!from_far_edge)
		return offset;
	return screen_extent - static_cast<int>(extent + 2 * WINDOW_BORDER) + offset;
}

// Window coordinates travel as signed 16-bit numbers: a larger one would
// wrap to the other side of the screen. The tile's near edge stays at
// -32768 or beyond, its far edge (place + extent) at 32767 or before.
static int clamp_to_x_range(long place, unsigned int extent)
{
	const long far_limit = 32767L - static_cast<long>(extent + 2 * WINDOW_BORDER);
	return static_cast<int>(place < -32768L ? -32768L : place > far_limit ? far_limit : place);
}

// A copy of a geometry text whose numbers XParseGeometry can read without
// overflowing its int: leading zeros go, and a number of more than six digits
// becomes 999999, which is past every coordinate and is clamped the same way.
static void saturate_geometry_numbers(const char *text, char *copy, size_t width)
{
	size_t out = 0;
	while (*text != '\0' && out + 7 < width) {
		if (*text < '0' || *text > '9') {
			copy[out++] = *text++;
			continue;
		}
		while (text[0] == '0' && text[1] >= '0' && text[1] <= '9')
			++text;
		size_t digits = 0;
		while (text[digits] >= '0' && text[digits] <= '9')
			++digits;
		if (digits > 6) {
			memcpy(copy + out, "999999", 6);
			out += 6;
		} else {
			memcpy(copy + out, text, digits);
			out += digits;
		}
		text += digits;
	}
	copy[out] = '\0';
}

// Where both windows go, from -position; the windows are always the pixmap's
// size, whatever size the text names.
static XSizeHints compute_size_hints()
{
	XSizeHints hints = {};
	int negative = 0;
	if (settings.position[0] != '\0') {
		int x = 0, y = 0;
		unsigned int width, height;
		// Every character may stay, and a number of more than six digits becomes six.
		char position[2 * TEXT_WIDTH];
		saturate_geometry_numbers(settings.position, position, sizeof position);
		const int mask = XParseGeometry(position, &x, &y, &width, &height);
		negative = mask & (XNegative | YNegative);
		if (mask & XValue)
			hints.x = clamp_to_x_range(
			    place_along(x, mask & XNegative, DisplayWidth(dock.display, dock.screen), dock.surface_width),
			    dock.surface_width);
		if (mask & YValue)
			hints.y = clamp_to_x_range(
			    place_along(y, mask & YNegative, DisplayHeight(dock.display, dock.screen), dock.surface_height),
			    dock.surface_height);
	}
	hints.flags = USPosition | USSize;
	hints.width = hints.min_width = hints.max_width = static_cast<int>(dock.surface_width);
	hints.height = hints.min_height = hints.max_height = static_cast<int>(dock.surface_height);
	hints.win_gravity = NorthWestGravity;
	if (negative & XNegative)
		hints.win_gravity = NorthEastGravity;
	if (negative & YNegative)
		hints.win_gravity = (negative & XNegative) ? SouthEastGravity : SouthWestGravity;
	hints.flags |= PMinSize | PMaxSize | PWinGravity;
	return hints;
}

// The start mode: normal, iconic, or withdrawn for a docking window manager.
static XWMHints compute_wm_hints(const XSizeHints &size_hints)
{
	XWMHints hints = {};
	hints.flags = StateHint | IconWindowHint;
	hints.initial_state = NormalState;
	hints.icon_window = dock.icon_window;
	if (settings.withdrawn) {
		hints.flags |= IconPositionHint | WindowGroupHint;
		hints.initial_state = WithdrawnState;
		hints.window_group = dock.main_window;
	} else if (settings.iconic) {
		hints.flags |= IconPositionHint;
		hints.initial_state = IconicState;
	}
	if (hints.flags & IconPositionHint) {
		hints.icon_x = size_hints.x;
		hints.icon_y = size_hints.y;
	}
	return hints;
}

// The title as window managers that read UTF-8 want it, beside the names
// above in the Latin-1 of the ICCCM. A title that is not UTF-8 has no such
// form, and they fall back to those names.
static void set_utf8_names(const Window windows[2])
{
	if (!is_valid_utf8(settings.title))
		return;
	Display *display = dock.display;
	const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
	const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
	const Atom net_wm_icon_name = XInternAtom(display, "_NET_WM_ICON_NAME", False);
	const unsigned char *title = reinterpret_cast<const unsigned char *>(settings.title);
	const int length = static_cast<int>(strlen(settings.title));
	for (int i = 0; i < 2; ++i)
		XChangeProperty(display, windows[i], net_wm_name, utf8_string, 8, PropModeReplace, title, length);
	XChangeProperty(display, dock.main_window, net_wm_icon_name, utf8_string, 8, PropModeReplace, title, length);
}

[[noreturn]] static void fail_display()
{
	printf("dovik : grrrr... can't open display %s. Sorry ...\n", XDisplayName(settings.display_name));
	exit(1);
}

void open_display()
{
	dock.display = XOpenDisplay(settings.display_name);
	if (dock.display == nullptr)
		fail_display();
	dock.screen = DefaultScreen(dock.display);
	// Xlib takes any number after the dot, negative ones included, and every
	// lookup below would index its screen table with it.
	if (dock.screen < 0 || dock.screen >= ScreenCount(dock.display)) {
		XCloseDisplay(dock.display);
		dock.display = nullptr;
		fail_display();
	}
	dock.root_window = RootWindow(dock.display, dock.screen);
}

// The main and the icon window, with their names, class, size hints and events.
static void create_windows(XSizeHints &size_hints)
{
	Display *display = dock.display;
	Window windows[2];
	for (Window &window : windows)
		window = XCreateSimpleWindow(display, dock.root_window, size_hints.x, size_hints.y, dock.surface_width,
		                             dock.surface_height, WINDOW_BORDER, palette.fg_pixel, palette.bg_pixel);
	dock.main_window = windows[0];
	dock.icon_window = windows[1];
	XSetWMNormalHints(display, dock.main_window, &size_hints);
	for (Window window : windows)
		XSetWindowBackgroundPixmap(display, window, dock.pixmap);

	XTextProperty name = {};  // value stays null if the conversion fails
	char *title = settings.title;
	XStringListToTextProperty(&title, 1, &name);
	for (Window window : windows)
		XSetWMName(display, window, &name);
	XFree(name.value);  // the windows hold copies; this one would be lost
	XClassHint class_hint = {settings.instance_name, const_cast<char *>("DOVIK")};
	XSetClassHint(display, dock.main_window, &class_hint);
	XStoreName(display, dock.main_window, settings.title);
	XSetIconName(display, dock.main_window, settings.title);
	set_utf8_names(windows);

	// Crossings matter only to the tooltip; without it the server sends none.
	const long crossings = settings.tooltip ? EnterWindowMask | LeaveWindowMask : 0;
	for (Window window : windows)
		XSelectInput(display, window, ButtonPressMask | ExposureMask | crossings | SIGHT_EVENT_MASK);
}

// The graphics contexts, made for the main window: one for the frame and the
// copies, whose foreground changes with the frame's colours, one for each
// state, one for the well's face and one for the no-reading look, so that painting the segments changes no
// graphics context (a request each time, and work for the server at the next
// use).
static void create_gc()
{
	dock.gc_values.foreground = palette.fg_pixel;
	dock.gc_values.background = palette.bg_pixel;
	dock.gc_values.line_width = 1;
	dock.gc_values.line_style = LineSolid;
	dock.gc_values.fill_style = FillSolid;
	// Every copy comes from the pixmap, which is never obscured, so an exposure
	// event could only ever be NoExpose: with exposures on, each copy would
	// bring one that the server sends and Xlib reads and allocates.
	dock.gc_values.graphics_exposures = False;
	const unsigned long mask =
	    GCForeground | GCBackground | GCLineWidth | GCLineStyle | GCFillStyle | GCGraphicsExposures;
	dock.gc = XCreateGC(dock.display, dock.main_window, mask, &dock.gc_values);
	// One for each shown state; a state that is not shown is never painted.
	for (int k = 0; k < shown_states.count; k++) {
		const CpuState state = shown_states.states[k];
		XGCValues values = dock.gc_values;
		values.foreground = palette.state_pixels[state];
		dock.state_gcs[state] = XCreateGC(dock.display, dock.main_window, mask, &values);
	}
	XGCValues face_values = dock.gc_values;
	face_values.foreground = frame_pixels.face;
	dock.face_gc = XCreateGC(dock.display, dock.main_window, mask, &face_values);
	XGCValues no_reading_values = dock.gc_values;
	no_reading_values.foreground = palette.no_reading_pixel;
	dock.no_reading_gc = XCreateGC(dock.display, dock.main_window, mask, &no_reading_values);
}

void await_first_event()
{
	// A tray icon's first event may never come: there may be no tray yet.
	if (!settings.tray) {
		XEvent first_event;
		XNextEvent(dock.display, &first_event);
		follow_window_sight(first_event);
	}
	refresh_windows();
	// Xlib polls for a further reply to the last round trip (a colour lookup
	// above) until some later response arrives, which costs every tick a second
	// read of the connection; with graphics exposures off nothing else would
	// ever arrive. This event to ourselves is that response; the event drain
	// passes over it.
	XEvent marker = {};
	marker.xclient.type = ClientMessage;
	marker.xclient.window = dock.main_window;
	marker.xclient.format = 32;
	XSendEvent(dock.display, dock.main_window, False, NoEventMask, &marker);
	XFlush(dock.display);
}

void create_dock_windows(int argc, char **argv)
{
	Display *display = dock.display;
	XSizeHints size_hints = compute_size_hints();
	create_windows(size_hints);
	create_gc();
	if (frame_needs_drawing())
		draw_frame();

	XSetCommand(display, dock.main_window, argv, argc);
	set_owner_hints(display, dock.main_window);
	dock.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
	dock.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
	XSetWMProtocols(display, dock.main_window, &dock.wm_delete_window, 1);
	XSetWMProtocols(display, dock.icon_window, &dock.wm_delete_window, 1);

	XWMHints wm_hints = compute_wm_hints(size_hints);
	XSetWMHints(display, dock.main_window, &wm_hints);
}

void release_dock_gcs()
{
	if (dock.display == nullptr)
		return;
	GC *const gcs[] = {&dock.gc, &dock.face_gc, &dock.no_reading_gc};
	for (GC *gc : gcs)
		if (*gc != nullptr)
			XFreeGC(dock.display, *gc);
	for (GC &gc : dock.state_gcs)
		if (gc != nullptr)
			XFreeGC(dock.display, gc);
	dock.gc = dock.face_gc = dock.no_reading_gc = nullptr;
	for (GC &gc : dock.state_gcs)
		gc = nullptr;
}
