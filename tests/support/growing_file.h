// SPDX-License-Identifier: BSD-2-Clause
// A counter file that grows far faster than anything can read it, for the tests of endless files.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Makes path a file of one line of text, then holes (read as NUL bytes, no
// newline among them) that a child adds 64 MiB at a time up to 1 TiB, which
// takes no room on the disk. Returns the child once the first 64 MiB are
// there, or -1.
inline pid_t start_growing(const std::string &path)
{
	const off_t step = off_t{64} << 20;
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd < 0)
		return -1;
	if (write(fd, "intr 1\n", 7) != 7 || ftruncate(fd, step) != 0) {
		close(fd);
		return -1;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		for (off_t size = 2 * step; size < (off_t{1} << 40); size += step)
			if (ftruncate(fd, size) != 0)
				_exit(1);
		_exit(0);
	}
	close(fd);
	return pid;
}

// Ends the child of start_growing, if there is one; the file stays.
inline void stop_growing(pid_t pid)
{
	if (pid > 0) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
}
