// SPDX-License-Identifier: BSD-2-Clause
/* Ways a 10 ms loop over Xlib can sleep and still see X input, each as bare as it can be.
 *
 *   tick_floor poll       poll() on the connection with the 10 ms timeout; drains only when it is readable
 *   tick_floor epoll      the same through epoll_wait(), the connection registered once
 *   tick_floor sigio      the connection set O_ASYNC, SIGIO blocked (no handler), sigtimedwait() for 10 ms
 *
 * Each drains with XPending/XNextEvent only when its sleep saw input, and then
 * sleeps the rest of the 10 ms, as the applet does. Nothing arrives on an idle
 * connection, so what they cost is the sleep and the look together. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

static void drain(Display *display)
{
	XEvent event;
	while (XPending(display))
		XNextEvent(display, &event);
}

static void finish_tick(const struct timespec *start)
{
	struct timespec end = *start;
	end.tv_nsec += 10000000;
	if (end.tv_nsec >= 1000000000) {
		end.tv_nsec -= 1000000000;
		end.tv_sec += 1;
	}
	clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, NULL);
}

int main(int argc, char **argv)
{
	const char *mode = argc > 1 ? argv[1] : "poll";
	Display *display = XOpenDisplay(NULL);
	if (display == NULL)
		return 1;
	Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 54, 54, 0, 0, 0);
	XSelectInput(display, window, ExposureMask);
	XMapWindow(display, window);
	XEvent event;
	XNextEvent(display, &event);
	drain(display);
	int fd = ConnectionNumber(display);
	struct timespec start;
	if (strcmp(mode, "poll") == 0) {
		struct pollfd look = {fd, POLLIN, 0};
		for (;;) {
			clock_gettime(CLOCK_MONOTONIC, &start);
			if (poll(&look, 1, 10) != 0) {
				finish_tick(&start);
				drain(display);
			}
		}
	} else if (strcmp(mode, "epoll") == 0) {
		int set = epoll_create1(EPOLL_CLOEXEC);
		struct epoll_event watch = {.events = EPOLLIN, .data = {.fd = fd}};
		if (set < 0 || epoll_ctl(set, EPOLL_CTL_ADD, fd, &watch) != 0)
			return 1;
		for (;;) {
			clock_gettime(CLOCK_MONOTONIC, &start);
			if (epoll_wait(set, &watch, 1, 10) != 0) {
				finish_tick(&start);
				drain(display);
			}
		}
	} else if (strcmp(mode, "sigio") == 0) {
		sigset_t io;
		sigemptyset(&io);
		sigaddset(&io, SIGIO);
		sigprocmask(SIG_BLOCK, &io, NULL);
		fcntl(fd, F_SETOWN, getpid());
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_ASYNC);
		const struct timespec period = {0, 10000000};
		for (;;) {
			clock_gettime(CLOCK_MONOTONIC, &start);
			if (sigtimedwait(&io, NULL, &period) == SIGIO) {
				finish_tick(&start);
				drain(display);
			}
		}
	}
	return 2;
}
