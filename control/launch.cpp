// SPDX-License-Identifier: BSD-2-Clause
// Starting a shell command that lives on its own: a double fork, with nothing left to reap or wait for.
#include "control/launch.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

bool children_reaped_by_kernel = false;

// What the applet holds must not reach the command: a signal it ignores
// (a careless parent's SIGHUP, its own SIGPIPE) would be ignored by every
// program the shell starts, since exec keeps ignored dispositions and the mask.
// NSIG counts the real-time signals on Linux but not on FreeBSD, where it
// stays 32 and the real-time signals run from 65 to SIGRTMAX; the loop goes
// up to whichever is higher.
void reset_signals()
{
	int last = NSIG - 1;
#ifdef SIGRTMAX
	if (SIGRTMAX > last)
		last = SIGRTMAX;
#endif
	for (int number = 1; number <= last; ++number)
		signal(number, SIG_DFL);  // fails harmlessly for SIGKILL, SIGSTOP and unused numbers
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The X connection and anything else above 2 would stay open in the command
// for as long as it runs, and a program it starts could write into them.
void close_other_descriptors()
{
	if (close_range(3, ~0u, 0) == 0)
		return;
	long last = sysconf(_SC_OPEN_MAX);
	for (long fd = 3; fd < last && fd < 65536; ++fd)
		close(static_cast<int>(fd));
}

// The second child: never returns.
[[noreturn]] void exec_shell(const char *command, const char *activation_token)
{
	setsid();  // no longer in the applet's process group: its terminal's signals are not the command's
	reset_signals();
	close_other_descriptors();
	if (activation_token != nullptr && activation_token[0] != '\0')
		setenv("XDG_ACTIVATION_TOKEN", activation_token, 1);
	execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
	_exit(127);
}

} // namespace

void start_detached_command(const char *command, const char *activation_token)
{
	if (command[0] == '\0')
		return;
	// The kernel reaps the applet's children itself: waiting for the first
	// fork to end costs a click a millisecond or more on a busy machine, time
	// in which no event is handled and no update made. No handler is needed.
	if (!children_reaped_by_kernel) {
		signal(SIGCHLD, SIG_IGN);
		children_reaped_by_kernel = true;
	}
	if (fork() == 0) {
		// _exit, not exit: the applet's atexit work and stdio buffers are not ours to run.
		if (fork() == 0)
			exec_shell(command, activation_token);
		_exit(0);
	}
	// The first child ends at once; the command, its child, goes to init.
}
