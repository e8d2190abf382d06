// SPDX-License-Identifier: BSD-2-Clause
// A private Xvfb: started with -displayfd, connected to, and stopped or killed on purpose.
#include "tests/e2e/harness/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/e2e/harness/process_state.h"
#include "tests/e2e/harness/waiting.h"

// How long a server may take to end after SIGTERM before the test fails.
static constexpr int STOP_TIMEOUT_MS = 15000;
// How often the SIGTERM goes again to a server that has not ended yet.
static constexpr int SIGNAL_AGAIN_MS = 1000;

// Reads the display number that Xvfb writes on its -displayfd descriptor.
static ::testing::AssertionResult read_display_number(int fd, Process *server, std::string *number)
{
	Wait wait = begin_wait(10000);
	for (;;) {
		pollfd ready = {fd, POLLIN, 0};
		if (poll(&ready, 1, 10) > 0) {
			char byte;
			ssize_t got = read(fd, &byte, 1);
			if (got == 1 && byte == '\n' && !number->empty())
				return ::testing::AssertionSuccess();
			if (got == 1 && byte >= '0' && byte <= '9') {
				number->push_back(byte);
				continue;
			}
			if (got == 0)
				return ::testing::AssertionFailure() << "Xvfb closed its display descriptor without a display number";
		}
		if (!process_running(server))
			return ::testing::AssertionFailure() << "Xvfb ended before it had a display (" << describe_end(*server)
			                                     << ")";
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "Xvfb gave no display number within 10 s";
	}
}

// Sends the signal every SIGNAL_AGAIN_MS until the server has ended, for up
// to timeout_ms; true once it has, else where it was last seen waiting. The
// server can miss a SIGTERM: its handler only sets a flag, which the main
// loop checks just before it sleeps in epoll_wait, and a signal that lands
// between that check and the sleep is seen only at the next request or
// timer, the screen saver's ten minutes on. A machine busy enough to take the
// processor from the server at that very place hits the gap now and then.
static bool signal_until_ended(Process *server, int signal_number, int timeout_ms, std::string *where)
{
	for (int waited = 0; waited < timeout_ms; waited += SIGNAL_AGAIN_MS) {
		kill(server->pid, signal_number);
		if (wait_for_exit(server, std::min(SIGNAL_AGAIN_MS, timeout_ms - waited)))
			return true;
		*where = describe_kernel_wait(server->pid);
	}
	return false;
}

::testing::AssertionResult start_xserver(XServer *server, const std::string &work_dir, std::string *error,
                                         const char *screen)
{
	*server = XServer{};
	int channel[2];
	if (pipe2(channel, O_CLOEXEC) != 0)
		return failed(std::string("pipe failed: ") + strerror(errno), error);
	// -noreset: by default the server starts itself afresh when its last
	// client leaves, which the test's own connection is at the end. That
	// new start runs xkbcomp and reloads the keymap and fonts, and a SIGTERM
	// that comes meanwhile waits for it: under load, for seconds.
	const ProcessStart start = {
	    "Xvfb",
	    {"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"},
	    {},
	    "",
	    work_dir,
	    channel[1]};
	::testing::AssertionResult started = spawn_process(&server->process, start);
	close(channel[1]);
	std::string number;
	::testing::AssertionResult got_number = started ? read_display_number(channel[0], &server->process, &number)
	                                                : started;
	close(channel[0]);
	if (!got_number) {
		if (!started)
			return told(started, error);
		stop_process(&server->process);
		return failed(got_number.message() + std::string("\n") + process_report(server->process), error);
	}
	server->name = ":" + number;
	server->display = XOpenDisplay(server->name.c_str());
	if (server->display == nullptr) {
		const std::string report = process_report(server->process);
		stop_process(&server->process);
		return failed("can't connect to the private Xvfb on " + server->name + "\n" + report, error);
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult stop_xserver(XServer *server, std::string *error)
{
	if (server->display != nullptr) {
		XCloseDisplay(server->display);
		server->display = nullptr;
	}
	if (server->process.pid <= 0 || server->killed)
		return ::testing::AssertionSuccess();
	if (!process_running(&server->process))
		return failed("Xvfb on " + server->name + " had already ended\n" + process_report(server->process), error);
	// It ends in some 10 ms; the bound is for a machine loaded far past its cores.
	std::string where;
	const bool ended = signal_until_ended(&server->process, SIGTERM, STOP_TIMEOUT_MS, &where);
	if (!ended) {
		stop_process(&server->process);
		return failed("Xvfb on " + server->name + " did not end within " + std::to_string(STOP_TIMEOUT_MS / 1000) +
		                  " s of SIGTERM, sent every " + std::to_string(SIGNAL_AGAIN_MS / 1000) + " s (last seen " +
		                  where + ")\n" + process_report(server->process),
		              error);
	}
	if (!exited_with(server->process, 0))
		return failed("Xvfb on " + server->name + " did not shut down cleanly\n" + process_report(server->process),
		              error);
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult kill_xserver(XServer *server, int signal_number, int timeout_ms, std::string *error)
{
	if (server->display != nullptr) {
		XCloseDisplay(server->display);
		server->display = nullptr;
	}
	if (!process_running(&server->process))
		return failed("Xvfb on " + server->name + " had already ended\n" + process_report(server->process), error);
	std::string where;
	if (!signal_until_ended(&server->process, signal_number, timeout_ms, &where)) {
		stop_process(&server->process);
		return failed("Xvfb on " + server->name + " did not end within " + std::to_string(timeout_ms) +
		                  " ms of signal " + std::to_string(signal_number) + " (last seen " + where + ")",
		              error);
	}
	server->killed = true;
	return ::testing::AssertionSuccess();
}
