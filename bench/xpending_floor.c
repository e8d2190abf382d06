// SPDX-License-Identifier: BSD-2-Clause
/* The floor of a 10 ms polling loop over Xlib: one mapped window, XPending and the sleep. */
#include <X11/Xlib.h>
#include <unistd.h>

int main(void)
{
	Display *display = XOpenDisplay(NULL);
	if (display == NULL)
		return 1;
	Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 54, 54, 0, 0, 0);
	XSelectInput(display, window, ExposureMask);
	XMapWindow(display, window);
	XEvent event;
	XNextEvent(display, &event);
	for (;;) {
		while (XPending(display))
			XNextEvent(display, &event);
		usleep(10000);
	}
}
