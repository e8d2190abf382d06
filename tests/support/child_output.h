// SPDX-License-Identifier: BSD-2-Clause
// A child process with its standard output on a pipe: for code that ends the process or writes messages.
#pragma once
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// What a child wrote on standard output and how it ended.
struct ChildEnd {
	int exit_status;  // -1 when the child did not exit normally
	std::string out;
};

// Appends everything up to end of file; false on a read error.
inline bool read_all(int fd, std::string *into)
{
	char chunk[4096];
	for (;;) {
		const ssize_t got = read(fd, chunk, sizeof chunk);
		if (got < 0)
			return false;
		if (got == 0)
			return true;
		into->append(chunk, static_cast<size_t>(got));
	}
}

// Forks with the child's standard output on a pipe whose read end goes to
// *read_end; returns 0 in the child, which must end through exit or _exit.
inline pid_t start_child(int *read_end)
{
	int fds[2];
	if (pipe(fds) != 0)
		abort();
	fflush(stdout);  // else text buffered before the fork comes out twice
	const pid_t pid = fork();
	if (pid < 0)
		abort();
	if (pid == 0) {
		dup2(fds[1], STDOUT_FILENO);
		close(fds[0]);
		close(fds[1]);
		return 0;
	}
	close(fds[1]);
	*read_end = fds[0];
	return pid;
}

// Reads all the child writes until it ends, and reaps it.
inline ChildEnd finish_child(pid_t pid, int read_end)
{
	ChildEnd end{-1, ""};
	EXPECT_TRUE(read_all(read_end, &end.out)) << "reading the child's output failed";
	close(read_end);
	int status = 0;
	const pid_t reaped = waitpid(pid, &status, 0);
	EXPECT_EQ(reaped, pid);
	if (reaped == pid && WIFEXITED(status))
		end.exit_status = WEXITSTATUS(status);
	return end;
}
