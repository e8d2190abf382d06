// SPDX-License-Identifier: BSD-2-Clause
// The -tray icon: finding the panel's system tray, the icon window it embeds, and drawing the tile into it.
#include "display/tray_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/composite.h>
#include <cstdio>
#include <cstring>

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/tooltip.h"
#include "states/shown_states.h"

TrayIcon tray;

// The dock request's code in the tray opcode message.
static const long SYSTEM_TRAY_REQUEST_DOCK = 0;
// The embedding protocol's version, and the flag that asks the tray to map the icon.
static const unsigned long XEMBED_VERSION = 0;
static const unsigned long XEMBED_MAPPED = 1;

// The default visual's colour bits, one by one, so that a 32-bit visual
// with the same colour masks can take the tile plane by plane. Without a
// TrueColor default visual there is no such match, and no ARGB icon.
static void find_colour_planes()
{
	Visual *visual = DefaultVisual(dock.display, dock.screen);
	tray.plane_count = 0;
	if (visual->c_class != TrueColor)
		return;
	const unsigned long colour_bits = visual->red_mask | visual->green_mask | visual->blue_mask;
	for (int bit = 0; bit < MAX_COLOUR_PLANES; bit++)
		if (colour_bits & (1UL << bit))
			tray.plane_bits[tray.plane_count++] = 1UL << bit;
}

void setup_tray_icon()
{
	Display *display = dock.display;
	char selection_name[32];
	snprintf(selection_name, sizeof selection_name, "_NET_SYSTEM_TRAY_S%d", dock.screen);
	tray.selection = XInternAtom(display, selection_name, False);
	tray.opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
	tray.manager = XInternAtom(display, "MANAGER", False);
	tray.xembed_info = XInternAtom(display, "_XEMBED_INFO", False);
	tray.tray_visual = XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False);
	find_colour_planes();
	// A tray that starts later announces itself to the root's structure listeners.
	XSelectInput(display, dock.root_window, StructureNotifyMask);
	dock_in_tray();
	if (tray.window == 0)
		puts("dovik: no system tray yet; the icon docks when one starts");
}

bool is_tray_announcement(const XClientMessageEvent &message)
{
	return message.message_type == tray.manager && message.format == 32 &&
	       static_cast<Atom>(message.data.l[1]) == tray.selection;
}

// The first 32-bit item of a property of the tray, or fallback. Xlib hands
// every property over in memory of its own, freed here at once; this runs
// only when a tray appears or changes the visual it asks for.
static unsigned long read_tray_cardinal(Window owner, Atom property, Atom type, unsigned long fallback)
{
	Atom actual_type = None;
	int actual_format = 0;
	unsigned long count = 0, remaining = 0;
	unsigned char *data = nullptr;
	unsigned long value = fallback;
	if (XGetWindowProperty(dock.display, owner, property, 0, 1, False, type, &actual_type, &actual_format, &count,
	                       &remaining, &data) == Success &&
	    actual_type == type && actual_format == 32 && count == 1)
		value = reinterpret_cast<unsigned long *>(data)[0];
	if (data != nullptr)
		XFree(data);
	return value;
}

// The screen's 32-bit TrueColor visual with this id whose colour masks are
// the default visual's, or null. The screen's own list is searched, which
// the server sent when the connection opened.
static Visual *find_argb_visual(VisualID id)
{
	const Screen *screen = ScreenOfDisplay(dock.display, dock.screen);
	const Visual *default_visual = DefaultVisual(dock.display, dock.screen);
	if (tray.plane_count == 0)
		return nullptr;
	for (int d = 0; d < screen->ndepths; d++) {
		const Depth &depth = screen->depths[d];
		if (depth.depth != 32)
			continue;
		for (int v = 0; v < depth.nvisuals; v++) {
			Visual *visual = &depth.visuals[v];
			if (visual->visualid == id && visual->c_class == TrueColor &&
			    visual->red_mask == default_visual->red_mask && visual->green_mask == default_visual->green_mask &&
			    visual->blue_mask == default_visual->blue_mask)
				return visual;
		}
	}
	return nullptr;
}

// The 32-bit drawing place for the tile, and the GCs that write it: made at
// the first ARGB tray, as large as the tile's pixmap, so that every size the
// tile may take fits.
static void prepare_argb_surface(Window icon)
{
	Display *display = dock.display;
	if (tray.argb_pixmap != 0)
		return;
	tray.argb_width = dock.room_width;
	tray.argb_height = dock.room_height;
	tray.argb_pixmap = XCreatePixmap(display, icon, tray.argb_width, tray.argb_height, 32);
	XGCValues values = {};
	values.graphics_exposures = False;
	tray.argb_gc = XCreateGC(display, tray.argb_pixmap, GCGraphicsExposures, &values);
	// A plane copy paints the foreground where the source bit is set and the
	// background where it is clear, and the plane mask keeps every other bit
	// of the destination as it was.
	values.foreground = ~0UL;
	values.background = 0;
	for (int plane = 0; plane < tray.plane_count; plane++) {
		values.plane_mask = tray.plane_bits[plane];
		tray.plane_gcs[plane] = XCreateGC(display, tray.argb_pixmap,
		                                  GCForeground | GCBackground | GCPlaneMask | GCGraphicsExposures, &values);
	}
	// Opaque everywhere, once: the plane copies never touch the alpha bits.
	XSetForeground(display, tray.argb_gc, tray.alpha_bits);
	XFillRectangle(display, tray.argb_pixmap, tray.argb_gc, 0, 0, tray.argb_width, tray.argb_height);
	tray.argb_frame_current = false;
	// The segments' colours at depth 32, opaque, so that an update fills them
	// into the icon as it does into a tile window.
	values.graphics_exposures = False;
	for (int k = 0; k < shown_states.count; k++) {
		const CpuState state = shown_states.states[k];
		values.foreground = palette.state_pixels[state] | tray.alpha_bits;
		tray.argb_state_gcs[state] =
		    XCreateGC(display, tray.argb_pixmap, GCForeground | GCGraphicsExposures, &values);
	}
	values.foreground = frame_pixels.face | tray.alpha_bits;
	tray.argb_face_gc = XCreateGC(display, tray.argb_pixmap, GCForeground | GCGraphicsExposures, &values);
	values.foreground = palette.no_reading_pixel | tray.alpha_bits;
	tray.argb_no_reading_gc = XCreateGC(display, tray.argb_pixmap, GCForeground | GCGraphicsExposures, &values);
}

// The size the icon asks the tray for: the tile's, as -size and -scale make it.
static unsigned int requested_width()
{
	return static_cast<unsigned int>(settings.tile_width * settings.scale);
}

static unsigned int requested_height()
{
	return static_cast<unsigned int>(settings.tile_height * settings.scale);
}

// The icon window, unmapped on the root, in the tray's visual when that is
// one this program can fill; with the hints and names the trays read.
static Window create_icon_window(Visual *argb_visual)
{
	Display *display = dock.display;
	XSetWindowAttributes attributes = {};
	unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
	const long crossings = settings.tooltip ? EnterWindowMask | LeaveWindowMask : 0;
	attributes.event_mask = StructureNotifyMask | ExposureMask | PropertyChangeMask | ButtonPressMask | crossings;
	attributes.background_pixel = palette.bg_pixel;
	attributes.border_pixel = palette.bg_pixel;
	int depth = CopyFromParent;
	Visual *visual = CopyFromParent;
	tray.argb = argb_visual != nullptr;
	if (tray.argb) {
		if (tray.argb_visual != argb_visual) {
			tray.argb_visual = argb_visual;
			tray.argb_colormap = XCreateColormap(display, dock.root_window, argb_visual, AllocNone);
		}
		const unsigned long colour_bits = argb_visual->red_mask | argb_visual->green_mask | argb_visual->blue_mask;
		tray.alpha_bits = 0xffffffffUL & ~colour_bits;
		// A visual other than the parent's needs a colormap and a border pixel of its own.
		attributes.colormap = tray.argb_colormap;
		attributes.background_pixel |= tray.alpha_bits;
		attributes.border_pixel |= tray.alpha_bits;
		mask |= CWColormap;
		depth = 32;
		visual = argb_visual;
	}
	const Window icon = XCreateWindow(display, dock.root_window, 0, 0, requested_width(), requested_height(), 0,
	                                  depth, InputOutput, visual, mask, &attributes);
	const unsigned long info[2] = {XEMBED_VERSION, XEMBED_MAPPED};
	XChangeProperty(display, icon, tray.xembed_info, tray.xembed_info, 32, PropModeReplace,
	                reinterpret_cast<const unsigned char *>(info), 2);
	// The size the tile asks for. Some trays give an icon without these hints a width of one pixel.
	XSizeHints size_hints = {};
	size_hints.flags = PSize | PMinSize | PBaseSize;
	size_hints.width = size_hints.min_width = size_hints.base_width = static_cast<int>(requested_width());
	size_hints.height = size_hints.min_height = size_hints.base_height = static_cast<int>(requested_height());
	XSetWMNormalHints(display, icon, &size_hints);
	XClassHint class_hint = {settings.instance_name, const_cast<char *>("DOVIK")};
	XSetClassHint(display, icon, &class_hint);
	// Trays list their icons by name: xfce4-panel's hidden and known items, for one.
	XStoreName(display, icon, settings.title);
	if (tray.argb)
		prepare_argb_surface(icon);
	return icon;
}

// The request that asks owner to embed the icon window.
static void send_dock_request(Window owner)
{
	XEvent request = {};
	request.xclient.type = ClientMessage;
	request.xclient.window = owner;
	request.xclient.message_type = tray.opcode;
	request.xclient.format = 32;
	request.xclient.data.l[0] = CurrentTime;
	request.xclient.data.l[1] = SYSTEM_TRAY_REQUEST_DOCK;
	request.xclient.data.l[2] = static_cast<long>(tray.window);
	XSendEvent(dock.display, owner, False, NoEventMask, &request);
}

// Requests that name a window of another client, or the icon window, are
// not safe: the tray may end at any moment, between any two requests, and
// its windows go with it; so does the icon window, when the tray embedded it
// in a window of its own without putting it in its save-set (tint2 does
// so). A request on a window that is gone is a BadWindow or BadDrawable
// error, which Xlib's default handling answers by ending the program, and
// this program sets no error handler for its life. Such requests are made
// between begin_guarded_requests and end_guarded_requests instead: a handler
// of its own is set only for that stretch, which ends with a round trip, so
// that every error of those requests arrives while it is set. It passes over
// the errors that name the guarded window and hands every other error to
// the handler it replaced, so the rest of the program's errors are treated
// as before.
// The stretch that asks whether the icon is drawn off the screen (see
// icon_drawn_off_screen) also passes over the refusal it is looking for.
static int (*replaced_error_handler)(Display *, XErrorEvent *) = nullptr;
static Window guarded_window = 0;
static bool guarded_window_gone = false;
static int refusal_opcode = 0;  // nonzero: a BadAccess of this extension's requests is expected
static bool request_refused = false;

static int pass_over_guarded_errors(Display *display, XErrorEvent *error)
{
	if (error->resourceid == guarded_window &&
	    (error->error_code == BadWindow || error->error_code == BadDrawable)) {
		guarded_window_gone = true;
		return 0;
	}
	if (refusal_opcode != 0 && error->request_code == refusal_opcode && error->error_code == BadAccess) {
		request_refused = true;
		return 0;
	}
	return replaced_error_handler(display, error);
}

static void begin_guarded_requests(Window window)
{
	guarded_window = window;
	guarded_window_gone = false;
	replaced_error_handler = XSetErrorHandler(pass_over_guarded_errors);
}

// Ends the stretch; true when the guarded window turned out to be gone.
static bool end_guarded_requests()
{
	XSync(dock.display, False);
	XSetErrorHandler(replaced_error_handler);
	return guarded_window_gone;
}

// Destroys an icon window, which may be gone already.
static void destroy_icon_window(Window icon)
{
	begin_guarded_requests(icon);
	XDestroyWindow(dock.display, icon);
	end_guarded_requests();
}

void dock_in_tray()
{
	Display *display = dock.display;
	const Window owner = XGetSelectionOwner(display, tray.selection);
	// A second announcement of the tray that has the icon already changes nothing.
	if (owner == None || (tray.window != 0 && owner == tray.owner))
		return;
	if (tray.window != 0)
		leave_tray();
	// From the selection of its structure events on, the tray's DestroyNotify
	// says when it goes; a tray that went before that is seen as gone here.
	begin_guarded_requests(owner);
	XSelectInput(display, owner, StructureNotifyMask | PropertyChangeMask);
	const VisualID visual_id = read_tray_cardinal(owner, tray.tray_visual, XA_VISUALID, 0);
	tray.visual_id = visual_id;
	const Window icon = create_icon_window(find_argb_visual(visual_id));
	tray.window = icon;
	send_dock_request(owner);
	if (end_guarded_requests()) {
		destroy_icon_window(icon);
		tray.window = 0;
		return;
	}
	tray.owner = owner;
	tray.width = requested_width();
	tray.height = requested_height();
}

// Forgets the icon and the tray it was in; the next tray's announcement brings a new one.
static void forget_icon()
{
	hide_tooltip();
	tray.window = 0;
	tray.owner = 0;
	tray.reparented = 0;
	tray.docked = 0;
	tray.off_screen = 0;
}

void leave_tray()
{
	if (tray.window != 0) {
		// A dead tray's icon must not live on: the server puts it back on the
		// root, where a window manager would take it for a window of its own.
		destroy_icon_window(tray.window);
	}
	forget_icon();
}

bool icon_visual_outdated()
{
	if (tray.window == 0)
		return false;
	begin_guarded_requests(tray.owner);
	const VisualID visual_id = read_tray_cardinal(tray.owner, tray.tray_visual, XA_VISUALID, 0);
	// A tray that went meanwhile is seen as gone by its DestroyNotify.
	return !end_guarded_requests() && visual_id != tray.visual_id;
}

void note_icon_destroyed()
{
	forget_icon();
}

void note_icon_reparented(Window parent)
{
	if (parent != dock.root_window) {
		tray.reparented = 1;
		return;
	}
	if (tray.reparented)
		leave_tray();
}

// Sends one of the Composite extension's window requests (redirect or
// unredirect, by minor), for window with update mode update. Xlib has no
// call for them without the extension's own library, and these two
// requests are all this program asks of it.
static void send_composite_request(int major, int minor, Window window, int update)
{
	Display *dpy = dock.display;  // the name Xlib's request macros use
	LockDisplay(dpy);
	xReq *request = static_cast<xReq *>(_XGetRequest(dpy, static_cast<CARD8>(major), 12));
	request->data = static_cast<CARD8>(minor);
	unsigned char *body = reinterpret_cast<unsigned char *>(request) + 4;
	const CARD32 id = static_cast<CARD32>(window);
	memcpy(body, &id, sizeof id);
	body[4] = static_cast<unsigned char>(update);
	body[5] = body[6] = body[7] = 0;
	UnlockDisplay(dpy);
	SyncHandle();
}

// True when another client has the icon window drawn off the screen (into
// a pixmap of its own, by the Composite extension's manual redirection) and
// shows something else where it lies: lxqt-panel holds its icons so, at
// 128x128 in the screen's top-left corner, and shows a copy of their
// pictures elsewhere. No request tells whether a window is redirected, but
// a second manual redirection of a window is refused: the icon asks for one
// and, when it is granted, gives it back at once. A compositing manager
// redirects the top-level windows, not the icon inside a panel, so that
// does not count. Costs a round trip; runs when the icon is mapped.
static bool icon_drawn_off_screen(Window icon)
{
	Display *display = dock.display;
	int major = 0, first_event = 0, first_error = 0;
	if (!XQueryExtension(display, COMPOSITE_NAME, &major, &first_event, &first_error))
		return false;
	begin_guarded_requests(icon);
	refusal_opcode = major;
	request_refused = false;
	send_composite_request(major, X_CompositeRedirectWindow, icon, CompositeRedirectManual);
	XSync(display, False);
	const bool refused = request_refused;
	if (!refused)
		send_composite_request(major, X_CompositeUnredirectWindow, icon, CompositeRedirectManual);
	end_guarded_requests();
	refusal_opcode = 0;
	return refused;
}

bool note_icon_mapped()
{
	if (!tray.reparented)
		return false;
	tray.docked = 1;
	tray.off_screen = icon_drawn_off_screen(tray.window);
	return true;
}

bool tray_icon_in_sight()
{
	return tray.window != 0 && tray.docked && !tray.off_screen;
}

bool note_icon_resized(unsigned int width, unsigned int height)
{
	if (width == tray.width && height == tray.height)
		return false;
	tray.width = width;
	tray.height = height;
	return true;
}

void begin_tray_icon_drawing()
{
	Display *display = dock.display;
	const unsigned int width = dock.surface_width;
	const unsigned int height = dock.surface_height;
	if (tray.argb && !tray.argb_frame_current) {
		for (int plane = 0; plane < tray.plane_count; plane++)
			XCopyPlane(display, dock.pixmap, tray.argb_pixmap, tray.plane_gcs[plane], 0, 0, width, height, 0, 0,
			           tray.plane_bits[plane]);
		tray.argb_frame_current = true;
	}
	begin_guarded_requests(tray.window);
	// A tile drawn at a scale that does not divide the icon's size leaves a
	// strip at the right or the bottom, which a larger tile may have painted.
	if (width < tray.width)
		XClearArea(display, tray.window, static_cast<int>(width), 0, 0, 0, False);
	if (height < tray.height)
		XClearArea(display, tray.window, 0, static_cast<int>(height), 0, 0, False);
	if (tray.argb)
		XCopyArea(display, tray.argb_pixmap, tray.window, tray.argb_gc, 0, 0, width, height, 0, 0);
	else
		XCopyArea(display, dock.pixmap, tray.window, dock.gc, 0, 0, width, height, 0, 0);
}

bool end_tray_icon_drawing()
{
	if (!end_guarded_requests())
		return true;
	forget_icon();
	return false;
}

void note_tray_frame_changed()
{
	tray.argb_frame_current = false;
}
