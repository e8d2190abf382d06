// SPDX-License-Identifier: BSD-2-Clause
// Client messages and button presses, real (XTest) where the build has it.
#include "tests/e2e/harness/input.h"

#if DOVIK_E2E_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

// Sends events to windows with XSendEvent, and clicks through XTest where the build has it. Each
// function ends in XSync, so the server has handled the requests on return, though the receiving
// client may not have read the event yet.
void send_client_message(Display *display, Window window, Atom message_type, long first)
{
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = message_type;
	event.xclient.format = 32;
	event.xclient.data.l[0] = first;
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, window, False, NoEventMask, &event);
	XSync(display, False);
}

void send_button_press(Display *display, Window window, unsigned int button)
{
	XEvent event = {};
	event.xbutton.type = ButtonPress;
	event.xbutton.window = window;
	event.xbutton.root = DefaultRootWindow(display);
	event.xbutton.subwindow = None;
	event.xbutton.time = CurrentTime;
	// The position is fixed, so in a build without XTest the receiver sees 1, 1 and not the point
	// given to click_at.
	event.xbutton.x = 1;
	event.xbutton.y = 1;
	event.xbutton.same_screen = True;
	event.xbutton.button = button;
	XSendEvent(display, window, False, ButtonPressMask, &event);
	XSync(display, False);
}

void click_at(Display *display, int x, int y, unsigned int button)
{
#if DOVIK_E2E_HAVE_XTEST
	// The pointer moves first, because a fake button event happens wherever the pointer is.
	XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
	XTestFakeButtonEvent(display, button, True, 0);
	XTestFakeButtonEvent(display, button, False, 0);
	XSync(display, False);
#else
	Window root = DefaultRootWindow(display);
	Window child = 0;
	int child_x, child_y;
	// From root to root the coordinates stay the same; the call is made for child, the mapped
	// child of the root that holds the point, or 0 over the bare root.
	XTranslateCoordinates(display, root, root, x, y, &child_x, &child_y, &child);
	send_button_press(display, child != 0 ? child : root, button);
#endif
}
