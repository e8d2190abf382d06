// SPDX-License-Identifier: BSD-2-Clause
/* What ways of changing a 54 x 54 tile once a second cost the X server, each as bare as it can be.
 *
 *   draw_ways tiny        one PutImage of a single pixel: the least a change can send
 *   draw_ways put W H     one PutImage of W x H pixels into the window (48 48: the scrolled wells sent whole)
 *   draw_ways scroll      one CopyArea of 46 x 48 pixels inside the window: the history scrolled by the server
 *   draw_ways pixmap      a scroll inside a pixmap, four fills and the pixmap copied into the window,
 *                         which is how the tile used to be brought up to date
 *   draw_ways nothing     sends nothing: the wake-up and the read alone
 *
 * Each wakes at every second of the wall clock (an absolute, periodic CLOCK_REALTIME
 * timerfd), reads /proc/stat as a monitor would, makes its change and flushes. Run them
 * in bench/rounds.sh beside xload: the CPU time of each one's own Xvfb is what that way
 * of drawing makes the server do. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

enum { SIDE = 54 };

static char counters[131072];

int main(int argc, char **argv)
{
	const char *way = argc > 1 ? argv[1] : "tiny";
	const int width = argc > 3 ? atoi(argv[2]) : 48, height = argc > 3 ? atoi(argv[3]) : 48;
	Display *display = XOpenDisplay(NULL);
	if (display == NULL)
		return 1;
	const int screen = DefaultScreen(display);
	const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, SIDE, SIDE, 0, 0, 0);
	XMapWindow(display, window);
	/* Without exposure events for the copies, the server has nothing to send back. */
	XGCValues values;
	values.graphics_exposures = False;
	GC gc = XCreateGC(display, window, GCGraphicsExposures, &values);
	GC fills[4];
	for (int i = 0; i < 4; i++) {
		values.foreground = 0x303030UL * (unsigned long)(i + 1);
		fills[i] = XCreateGC(display, window, GCGraphicsExposures | GCForeground, &values);
	}
	const unsigned int depth = (unsigned int)DefaultDepth(display, screen);
	const Pixmap pixmap = XCreatePixmap(display, window, SIDE, SIDE, depth);
	/* Room for a tile of 32-bit pixels, filled once with a pattern. */
	static uint32_t pixels[SIDE * SIDE];
	for (int i = 0; i < SIDE * SIDE; i++)
		pixels[i] = (uint32_t)i * 2654435761u;
	XImage *image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, (char *)pixels, SIDE,
	                             SIDE, 32, 0);
	XSync(display, False);

	const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	const struct itimerspec every_second = {{1, 0}, {now.tv_sec + 1, 0}};
	if (timer < 0 || timerfd_settime(timer, TFD_TIMER_ABSTIME, &every_second, NULL) != 0)
		return 1;
	for (;;) {
		uint64_t expirations;
		if (read(timer, &expirations, sizeof expirations) != (ssize_t)sizeof expirations)
			return 1;
		const int file = open("/proc/stat", O_RDONLY | O_CLOEXEC);
		if (file >= 0) {
			while (read(file, counters, sizeof counters) > 0) {
			}
			close(file);
		}
		if (strcmp(way, "tiny") == 0) {
			XPutImage(display, window, gc, image, 0, 0, 3, 3, 1, 1);
		} else if (strcmp(way, "put") == 0) {
			XPutImage(display, window, gc, image, 3, 3, 3, 3, (unsigned int)width, (unsigned int)height);
		} else if (strcmp(way, "scroll") == 0) {
			XCopyArea(display, window, window, gc, 9, 3, 46, 48, 8, 3);
		} else if (strcmp(way, "pixmap") == 0) {
			XCopyArea(display, pixmap, pixmap, gc, 9, 3, 46, 48, 8, 3);
			for (int i = 0; i < 4; i++) {
				XRectangle segments[2] = {{4, (short)(3 + i * 12), 3, 12}, {53, (short)(3 + i * 12), 1, 12}};
				XFillRectangles(display, pixmap, fills[i], segments, 2);
			}
			XCopyArea(display, pixmap, window, gc, 0, 0, SIDE, SIDE, 0, 0);
		}
		XFlush(display);
		while (XPending(display)) {
			XEvent event;
			XNextEvent(display, &event);
		}
	}
}
