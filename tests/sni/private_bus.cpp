// SPDX-License-Identifier: BSD-2-Clause
// A session bus of the test's own: a dbus-daemon in its own session, ready once it says where it listens.
#include "tests/sni/private_bus.h"

#include <poll.h>
#include <unistd.h>

namespace {

constexpr int BUS_READY_MS = 10000;

// The first line written to fd within ms, without its newline; empty when none came.
std::string read_line(int fd, int ms)
{
	std::string line;
	char c = 0;
	pollfd watch = {fd, POLLIN, 0};
	while (poll(&watch, 1, ms) > 0 && read(fd, &c, 1) == 1 && c != '\n')
		line += c;
	return c == '\n' ? line : std::string();
}

} // namespace

::testing::AssertionResult start_private_bus(Process *bus, const std::string &work_dir,
                                             const std::vector<std::string> &environment,
                                             const std::string &display_name, std::string *address)
{
	int pipe_fds[2];
	if (pipe(pipe_fds) != 0)
		return ::testing::AssertionFailure() << "no pipe for the bus's address";
	ProcessStart start;
	start.name = "dbus-daemon";
	// A session of its own, so that ending it reaches the services it started.
	start.argv = {"setsid", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
	              "--address=unix:path=" + work_dir + "/bus"};
	start.environment = environment;
	start.display_name = display_name;
	start.work_dir = work_dir;
	start.extra_fd = pipe_fds[1];
	::testing::AssertionResult started = spawn_process(bus, start);
	close(pipe_fds[1]);
	if (started) {
		*address = read_line(pipe_fds[0], BUS_READY_MS);
		if (address->empty())
			started = ::testing::AssertionFailure() << "the bus printed no address within " << BUS_READY_MS
			                                        << " ms\n" << process_report(*bus);
	}
	close(pipe_fds[0]);
	return started;
}
