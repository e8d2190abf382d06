// SPDX-License-Identifier: BSD-2-Clause
// Questions about windows: the class search through the tree, properties, places, and the notice of a window's end.
#include "tests/e2e/harness/windows.h"

#include <X11/Xutil.h>

#include <cstring>

#include "tests/e2e/harness/waiting.h"

static bool has_class(Display *display, Window window, const char *res_name, const char *res_class)
{
	XClassHint hint = {nullptr, nullptr};
	if (!XGetClassHint(display, window, &hint))
		return false;
	const bool same = hint.res_name != nullptr && hint.res_class != nullptr && strcmp(hint.res_name, res_name) == 0 &&
	                  strcmp(hint.res_class, res_class) == 0;
	XFree(hint.res_name);
	XFree(hint.res_class);
	return same;
}

// The first window below parent, depth first, with the class.
static Window find_class_below(Display *display, Window parent, const char *res_name, const char *res_class)
{
	Window root_return, parent_return;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; ++i)
		found = has_class(display, children[i], res_name, res_class)
		            ? children[i]
		            : find_class_below(display, children[i], res_name, res_class);
	if (children != nullptr)
		XFree(children);
	return found;
}

Window find_window_by_class(Display *display, const char *res_name, const char *res_class)
{
	XGrabServer(display);
	Window found = find_class_below(display, DefaultRootWindow(display), res_name, res_class);
	XUngrabServer(display);
	XSync(display, False);
	return found;
}

// The applet's main window once its set-up has named it in full, else 0.
// The class comes early in that set-up and the WM_HINTS last, after a round
// trip: a test that took the window as soon as it had its class could read
// its hints, protocols or command before the applet had set them.
static Window find_named_main_window(Display *display)
{
	// Held still, so that a window whose applet ends can't go between the search and the hints.
	XGrabServer(display);
	Window found = find_class_below(display, DefaultRootWindow(display), "dovik", "DOVIK");
	XWMHints *hints = found != 0 ? XGetWMHints(display, found) : nullptr;
	if (hints != nullptr)
		XFree(hints);
	else
		found = 0;
	XUngrabServer(display);
	XSync(display, False);
	return found;
}

::testing::AssertionResult wait_for_main_window(Display *display, Process *applet, int timeout_ms, Window *window,
                                                std::string *error)
{
	Wait wait = begin_wait(timeout_ms);
	for (;;) {
		*window = find_named_main_window(display);
		if (*window != 0)
			return ::testing::AssertionSuccess();
		if (!process_running(applet))
			return failed("dovik ended before its main window appeared\n" + process_report(*applet), error);
		if (!keep_waiting(&wait))
			return failed("no window with WM_CLASS dovik/DOVIK and WM_HINTS within " + std::to_string(timeout_ms) + " ms\n" +
			                  process_report(*applet),
			              error);
	}
}

Window icon_window_of(Display *display, Window window)
{
	XWMHints *hints = XGetWMHints(display, window);
	if (hints == nullptr)
		return 0;
	Window icon = (hints->flags & IconWindowHint) ? hints->icon_window : 0;
	XFree(hints);
	return icon;
}

Property read_property(Display *display, Window window, const char *name)
{
	Property property;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(display, window, atom(display, name), 0, 1 << 20, False, AnyPropertyType, &type,
	                       &format, &count, &remaining, &data) != Success)
		return property;
	if (type != None) {
		property.exists = true;
		property.type = type;
		property.format = format;
		if (format == 8) {
			property.bytes.assign(reinterpret_cast<const char *>(data), count);
		} else if (format == 16) {
			for (unsigned long i = 0; i < count; ++i)
				property.items.push_back(reinterpret_cast<const unsigned short *>(data)[i]);
		} else if (format == 32) {
			// Xlib hands 32-bit items over as longs.
			for (unsigned long i = 0; i < count; ++i)
				property.items.push_back(reinterpret_cast<const unsigned long *>(data)[i]);
		}
	}
	if (data != nullptr)
		XFree(data);
	return property;
}

std::string atom_name(Display *display, Atom atom)
{
	if (atom == None)
		return "";
	char *name = XGetAtomName(display, atom);
	if (name == nullptr)
		return "";
	std::string text = name;
	XFree(name);
	return text;
}

Atom atom(Display *display, const char *name)
{
	return XInternAtom(display, name, False);
}

bool window_place(Display *display, Window window, WindowPlace *place)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return false;
	Window root_return, parent_return;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, window, &root_return, &parent_return, &children, &count))
		return false;
	if (children != nullptr)
		XFree(children);
	place->x = attributes.x;
	place->y = attributes.y;
	place->width = static_cast<unsigned int>(attributes.width);
	place->height = static_cast<unsigned int>(attributes.height);
	place->map_state = attributes.map_state;
	place->parent = parent_return;
	return true;
}

void watch_window_end(Display *display, Window window)
{
	XSelectInput(display, window, StructureNotifyMask);
	XSync(display, False);
}

bool window_ended(Display *display, Window window)
{
	XEvent event;
	XSync(display, False);
	return XCheckTypedWindowEvent(display, window, DestroyNotify, &event) ||
	       XCheckTypedWindowEvent(display, window, UnmapNotify, &event);
}
