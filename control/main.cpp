// SPDX-License-Identifier: BSD-2-Clause
// dovik: an X11 dock applet that shows how the processor spends its time.
//
// Once per update interval it reads the kernel's cumulative CPU-state
// counters (sampling/) and keeps the growth since the last reading as
// amounts of user, nice, system and idle time (stats/). From those amounts
// the picture of a tile of any size is made (picture/), 54x54 and bevelled
// unless asked otherwise: a 3-pixel bar of the last interval or its moving
// average, and a 47-pixel history graph that scrolls left one column per
// `history` updates. The window in sight, the main one, the icon window a
// dock swallows or the tray icon, gets the frame from a pixmap and then only
// the rows whose colour changes (display/).
//
// What shows the tile is a front (control/fronts.h): the dock windows or the
// tray icon on the X connection (control/x_front.cpp), or the icon on the
// session bus. Between ticks the loop sleeps on the wait list
// (waiting/wait_list.h), where each front and source puts the descriptors
// it needs watched.
//
// One thread, one set of process-wide records, no signal handlers, nothing
// allocated after start-up but what start-up made. Start reading here, then
// control/startup.cpp for set-up, control/main_loop.cpp for the tick and
// control/tick_wait.cpp for the sleep between two ticks.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "control/command_line.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/startup.h"
#include "control/tick_wait.h"

// A descriptor 0, 1 or 2 that is closed would be the next one opened, the X
// connection's: a message written to it would reach the server as a request
// and wedge the connection for good. /dev/null takes each such place first.
static void fill_standard_descriptors()
{
	for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
		if (fcntl(fd, F_GETFD) != -1)
			continue;
		// open takes the lowest free descriptor, which is this one.
		if (open("/dev/null", O_RDWR) != fd)
			_exit(1);
	}
}

int main(int argc, char **argv)
{
	fill_standard_descriptors();
	// Messages are advisory: a reader of standard output that has gone must
	// not end the applet. A failed write shows as an error where it matters.
	signal(SIGPIPE, SIG_IGN);
	// Messages must reach a log file or pipe when they are written, not when
	// the applet ends, which for a dock applet may be months later or never.
	// The buffer is the program's own, so that a message of the running
	// applet (a reading that failed) allocates nothing.
	static char stdout_buffer[BUFSIZ];
	setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
	set_defaults();
	parse_command_line(argc, argv);
	start_up(argc, argv);
	prepare_waiting();
	for (;;) {
		tick();
		wait_between_ticks();
	}
}
