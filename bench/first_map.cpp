// SPDX-License-Identifier: BSD-2-Clause
// Starts a program and prints its PID and the milliseconds until it maps its first window.
//
//   dovik_first_map TIMEOUT_MS OUTPUT_FILE COMMAND [ARGUMENTS...]
//
// Watches the root window of DISPLAY for MapNotify before the program is
// started, so no map can be missed; the program's standard output and error
// go to OUTPUT_FILE. Prints "PID MILLISECONDS", or "PID timeout" when nothing
// was mapped within TIMEOUT_MS, and leaves the program running.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double now_ms()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
	if (argc < 4) {
		fprintf(stderr, "usage: %s TIMEOUT_MS OUTPUT_FILE COMMAND [ARGUMENTS...]\n", argv[0]);
		return 2;
	}
	const double timeout_ms = atof(argv[1]);
	Display *display = XOpenDisplay(nullptr);
	if (display == nullptr) {
		fprintf(stderr, "%s: cannot open display\n", argv[0]);
		return 1;
	}
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
	XSync(display, False);
	fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

	const double start = now_ms();
	const pid_t pid = fork();
	if (pid < 0) {
		perror("fork");
		return 1;
	}
	if (pid == 0) {
		const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (output >= 0) {
			dup2(output, 1);
			dup2(output, 2);
			close(output);
		}
		execvp(argv[3], argv + 3);
		perror("execvp");
		_exit(127);
	}

	const double deadline = start + timeout_ms;
	for (;;) {
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == MapNotify) {
				printf("%d %.1f\n", static_cast<int>(pid), now_ms() - start);
				return 0;
			}
		}
		const double left = deadline - now_ms();
		if (left <= 0)
			break;
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		poll(&connection, 1, static_cast<int>(left) + 1);
	}
	printf("%d timeout\n", static_cast<int>(pid));
	return 0;
}
