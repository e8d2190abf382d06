// SPDX-License-Identifier: BSD-2-Clause
/* The floor of a monitor that updates once a second: wake on the second, read the counters, nothing else.
 *
 *   read_floor [FILE]        wakes at every second boundary of the wall clock (an absolute,
 *                            periodic CLOCK_REALTIME timerfd, waited for by a blocking read of
 *                            it) and reads FILE (/proc/stat by default) afresh each time: open,
 *                            read to the end of the file, close.
 *   read_floor held [FILE]   the same wake-ups, but FILE is opened once and read from its
 *                            start with pread() at each one, as a monitor that keeps its
 *                            descriptor does: the least a wake-up and a read can cost.
 *
 * No window, no parse, no drawing: what it costs is the least a 1 Hz CPU monitor on
 * Linux must spend, and what a monitor costs above it is its own. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "second_timer.h"

/* As large as dovik's own buffer, so that one read takes the whole file. */
static char buffer[131072];

/* Reads the whole file through a descriptor kept open, from its start; 0 on success.
   A read that fills less than the buffer has reached the end, so a file that fits
   takes one pread and no second one to find the end. */
static int read_held(int fd)
{
	off_t offset = 0;
	for (;;) {
		ssize_t got = pread(fd, buffer, sizeof buffer, offset);
		if (got < 0)
			return 1;
		if ((size_t)got < sizeof buffer)
			return 0;
		offset += got;
	}
}

/* Opens the file, reads it to its end and closes it; 0 on success. */
static int read_afresh(const char *path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 1;
	while (read(fd, buffer, sizeof buffer) > 0)
		continue;
	close(fd);
	return 0;
}

int main(int argc, char **argv)
{
	int held = argc > 1 && strcmp(argv[1], "held") == 0;
	const char *path = argc > 1 + held ? argv[1 + held] : "/proc/stat";
	int fd = -1;
	if (held && (fd = open(path, O_RDONLY | O_CLOEXEC)) < 0)
		return 1;
	int timer = open_second_timer();
	if (timer < 0)
		return 1;
	for (;;) {
		uint64_t expirations;
		if (read(timer, &expirations, sizeof expirations) < 0)
			return 1;
		if (held ? read_held(fd) : read_afresh(path))
			return 1;
	}
}
