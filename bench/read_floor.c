// SPDX-License-Identifier: BSD-2-Clause
/* The floor of a monitor that updates once a second: wake on the second, read the counters, nothing else.
 *
 *   read_floor [FILE]   wakes at every second boundary of the wall clock (an absolute,
 *                       periodic CLOCK_REALTIME timerfd, waited for by a blocking read of
 *                       it) and reads FILE (/proc/stat by default) afresh each time: open,
 *                       read to the end of the file, close.
 *
 * No window, no parse, no drawing: what it costs is the least a 1 Hz CPU monitor on
 * Linux must spend, and what a monitor costs above it is its own. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

/* As large as dovik's own buffer, so that one read takes the whole file. */
static char buffer[131072];

int main(int argc, char **argv)
{
	const char *path = argc > 1 ? argv[1] : "/proc/stat";
	int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
	if (timer < 0)
		return 1;
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	struct itimerspec every_second = {{1, 0}, {now.tv_sec + 1, 0}};
	if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &every_second, NULL) != 0)
		return 1;
	for (;;) {
		uint64_t expirations;
		if (read(timer, &expirations, sizeof expirations) < 0)
			return 1;
		int fd = open(path, O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return 1;
		while (read(fd, buffer, sizeof buffer) > 0)
			continue;
		close(fd);
	}
}
