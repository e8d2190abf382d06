// SPDX-License-Identifier: BSD-2-Clause
// The X front: the dock windows or the tray icon on one X connection, as the loop starts, feeds and ends them.
//
// Everything the loop does with X goes through here: start-up on the
// display, the connection's entries in the wait list, the event drain, the
// refresh of the windows and the sending of what a tick drew. The drawing
// itself, the windows, the tray protocol and the tooltip live in display/;
// the events are handled in control/events.cpp, since a click starts a
// command and a delete request ends the program. How input is heard of is
// this file's choice, and the loop's waits follow it through the wait list:
// where it can, the connection raises SIGIO on input, so that the 10 ms tick
// sleeps in sigtimedwait and a request can be written with no read after it.
#include "control/x_front.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#ifdef __linux__
#include <sys/signalfd.h>
#endif

#include "control/events.h"
#include "control/resources.h"
#include "control/settings.h"
#include "control/colour_choice.h"
#include "control/tile_size.h"
#include "display/colour.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/render.h"
#include "display/tooltip.h"
#include "display/tray_icon.h"
#include "picture/tile_colours.h"

namespace {

struct XFront {
	// True while the connection may hold something to read: after the wait,
	// input it saw, or, where no signal tells of input, events that sending
	// the last requests may have read into xcb's buffer. Set-up ends with an
	// event of its own in the queue.
	bool drain_needed;
	// True while requests the tick made wait in Xlib's buffer for the wait
	// between ticks to send them.
	bool requests_unsent;
	unsigned long requests_before;  // the next request's number when the tick began
	bool signalled;                 // input on the connection raises SIGIO, and the loop hears of it
	int signal_fd;                  // -wait on Linux: readable while SIGIO is pending; -1 without
};

const XFront START = {true, false, 0, false, -1};

XFront x_front = START;

// A connection set O_ASYNC raises SIGIO when input arrives; with SIGIO blocked
// and no handler it only waits to be taken, by sigtimedwait or a signalfd. Of
// the sleeps that see input, sigtimedwait costs the least on a wake-up (about
// a 10 ms sleep alone; poll() costs more, by the wait queue it joins and
// leaves each time). The click command starts with the mask emptied
// (control/launch.cpp). True when the signal is arranged.
bool arrange_io_signal(int fd)
{
	sigset_t io_signals;
	sigemptyset(&io_signals);
	sigaddset(&io_signals, SIGIO);
	// Blocked before the connection can raise it: unblocked, SIGIO would end the process.
	if (sigprocmask(SIG_BLOCK, &io_signals, nullptr) != 0)
		return false;
	const int flags = fcntl(fd, F_GETFL);
	return flags >= 0 && fcntl(fd, F_SETOWN, getpid()) == 0 && fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

#ifdef __linux__
// A signalfd that is readable while SIGIO is pending, for the -wait sleep:
// input is heard of however it is read (sending requests may read it into
// xcb's buffer, where no look at the socket would find it, but the signal
// stays pending until the wait takes it). -1 where it can't be had.
int open_io_signal_fd()
{
	sigset_t io_signals;
	sigemptyset(&io_signals);
	sigaddset(&io_signals, SIGIO);
	return signalfd(-1, &io_signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

// Takes the pending SIGIO, so that input arriving from now on raises it again.
void take_io_signal()
{
	signalfd_siginfo taken;
	while (read(x_front.signal_fd, &taken, sizeof taken) < 0 && errno == EINTR)
		continue;
}
#endif

// Hands the requests in Xlib's buffer to the server. XFlush would read the
// connection after the write, a system call that finds nothing unless input
// came; where SIGIO tells of input, however it is read, the write is made
// alone, as XFlush makes it (Xlib's own send, under the display's lock).
void send_requests()
{
	x_front.requests_unsent = false;
	if (!x_front.signalled) {
		XFlush(dock.display);
		return;
	}
	Display *display = dock.display;
	LockDisplay(display);
	_XSend(display, nullptr, 0);
	UnlockDisplay(display);
}

// The 10 ms tick's sending: what the tick drew goes out now, so that the
// tile changes in this tick. Sending may read events into xcb's buffer,
// where no sleep sees them: SIGIO still tells of them, or else the next tick
// drains. The tick sleeps in any case.
bool prepare_tick_sleep()
{
	if (x_front.requests_unsent) {
		send_requests();
		if (!x_front.signalled)
			x_front.drain_needed = true;
	}
	return false;
}

// -wait's sending where SIGIO tells of input: sent plainly, since the signal
// tells of whatever arrived, even what sending read; only events already in
// Xlib's queue keep the loop awake.
bool prepare_signalled_wait()
{
	if (x_front.requests_unsent)
		send_requests();
	if (XEventsQueued(dock.display, QueuedAlready) != 0) {
		x_front.drain_needed = true;
		return true;
	}
	return false;
}

// -wait's sending where the wait watches the socket itself. Sending the last
// tick's requests may read events into xcb's buffer, where poll() can't see
// them: XPending sends and then looks there too.
bool prepare_plain_wait()
{
	if (x_front.requests_unsent) {
		x_front.requests_unsent = false;
		x_front.drain_needed = true;
	}
	if (x_front.drain_needed) {
		if (XPending(dock.display) != 0)
			return true;
		x_front.drain_needed = false;
	}
	if (XEventsQueued(dock.display, QueuedAlready) != 0) {
		x_front.drain_needed = true;
		return true;
	}
	return false;
}

}  // namespace

void open_x_connection()
{
	open_display();
	// Resources live on the server, so they can only come now; nothing so far
	// has read a setting they may give.
	apply_x_resources(dock.display, dock.screen);
}

bool start_x_front(bool as_tray_icon, int argc, char **argv)
{
	Display *display = dock.display;
	// The colours are worked out without the server, which is asked only for
	// their pixels. The states' colours come once the frame is made: a
	// background it can't be made from ends start-up before they are looked at.
	const ColourChoice choice = colour_choice();
	choose_frame_colours(choice);
	palette.bg_pixel = colour_pixel(tile_colours.background, display, dock.root_window);
	palette.fg_pixel = colour_pixel(tile_colours.foreground, display, dock.root_window);
	plan_tile();
	if (!create_frame_pixmap(display, dock.root_window))
		return false;
	// Before the windows: a tile without a bevel paints its empty wells in
	// the idle colour as soon as there is a graphics context to paint with.
	choose_state_colours(choice);
	alloc_segment_pixels(display, dock.root_window);

	create_dock_windows(argc, argv);
	if (settings.tooltip)
		setup_tooltip();
	// As a tray icon the tile windows stay unmapped, whatever -withdrawn or
	// -iconic say: they only carry the names and the command line, and the
	// tray icon is a window of its own.
	if (as_tray_icon)
		setup_tray_icon();
	else
		XMapWindow(display, dock.main_window);
	return true;
}

void show_x_front()
{
	await_first_event();
	show_tooltip_if_pointer_on_tile();
}

void watch_x_connection()
{
	const int fd = ConnectionNumber(dock.display);
	if (settings.wait_for_events == 0) {
		x_front.signalled = arrange_io_signal(fd);
		watch_descriptor(WAIT_X_CONNECTION, fd, x_front.signalled ? WAIT_READABLE | WAIT_SIGNALLED : WAIT_READABLE);
		return;
	}
#ifdef __linux__
	if (arrange_io_signal(fd)) {
		x_front.signal_fd = open_io_signal_fd();
		if (x_front.signal_fd >= 0) {
			x_front.signalled = true;
			watch_descriptor(WAIT_SIGNALS, x_front.signal_fd, WAIT_READABLE);
			// The signal tells of input; the connection's entry waits for
			// its end alone, which comes unasked.
			watch_descriptor(WAIT_X_CONNECTION, fd, 0);
			return;
		}
	}
#endif
	watch_descriptor(WAIT_X_CONNECTION, fd, WAIT_READABLE);
}

void begin_x_tick()
{
	x_front.requests_before = NextRequest(dock.display);
}

void take_x_arrival(const WaitEntry &entry)
{
#ifdef __linux__
	if (entry.kind == WAIT_SIGNALS)
		take_io_signal();
#endif
	// Input, the connection's end or a signal: the drain finds out which.
	(void)entry;
	x_front.drain_needed = true;
}

void drain_x_events()
{
	// With nothing arrived and nothing sent since the last drain, the drain
	// would only find the connection empty, at the cost of a system call.
	if (x_front.drain_needed || XQLength(dock.display) != 0) {
		process_events();
		x_front.drain_needed = false;
	}
}

void give_x_front_figures(const TileFigures &figures)
{
	show_figures(figures);
}

void present_x_front()
{
	if (dock.redraw_pending != 0)
		refresh_windows();
	// Whatever this tick drew waits in Xlib's buffer for the wait between
	// ticks to send it.
	if (NextRequest(dock.display) != x_front.requests_before)
		x_front.requests_unsent = true;
}

void present_x_tooltip(const TooltipFigures &figures)
{
	update_tooltip(figures);
}

bool prepare_x_for_sleep()
{
	if (settings.wait_for_events == 0)
		return prepare_tick_sleep();
	return x_front.signalled ? prepare_signalled_wait() : prepare_plain_wait();
}

void end_x_front()
{
	release_dock_gcs();
	release_frame_image();
	if (dock.display != nullptr)
		XCloseDisplay(dock.display);
	dock.display = nullptr;
}

void reset_x_front()
{
	if (x_front.signal_fd >= 0)
		close(x_front.signal_fd);
	x_front = START;
	// The windows' picture and what each showed belonged to the old connection.
	reset_render();
}
