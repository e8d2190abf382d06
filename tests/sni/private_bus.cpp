// SPDX-License-Identifier: BSD-2-Clause
// A session bus of the test's own, a dbus-daemon in its own session, ready once it says where it listens; and the end of a test of the icon in a panel.
#include "tests/sni/private_bus.h"

#include "tests/e2e/harness/files.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int BUS_READY_MS = 10000;

// A session bus that every user may join and use, for a desk whose panel
// runs as another user than the test. The command line's --address takes
// the place of the address it listens on.
constexpr const char ANY_USER_CONFIG[] =
	"<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
	" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
	"<busconfig>\n"
	"  <type>session</type>\n"
	"  <listen>unix:tmpdir=/tmp</listen>\n"
	"  <auth>EXTERNAL</auth>\n"
	"  <policy context=\"default\">\n"
	"    <allow user=\"*\"/>\n"
	"    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
	"    <allow eavesdrop=\"true\"/>\n"
	"    <allow own=\"*\"/>\n"
	"  </policy>\n"
	"</busconfig>\n";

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
                                             const std::string &display_name, std::string *address, bool any_user)
{
	int pipe_fds[2];
	if (pipe(pipe_fds) != 0)
		return ::testing::AssertionFailure() << "no pipe for the bus's address";
	ProcessStart start;
	start.name = "dbus-daemon";
	// A session of its own, so that ending it reaches the services it started.
	start.argv = {"setsid", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
	              "--address=unix:path=" + work_dir + "/bus"};
	if (any_user) {
		const std::string config = work_dir + "/bus.conf";
		if (!replace_file(config, ANY_USER_CONFIG))
			return ::testing::AssertionFailure() << "can't write " << config;
		start.argv[2] = "--config-file=" + config;
	}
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

void end_panel_test(DBusConnection **look, bool failed, const char *label, Process *host, Process *second_item,
                    Process *applet, std::initializer_list<Process *> sessions)
{
	if (*look != nullptr) {
		dbus_connection_close(*look);
		dbus_connection_unref(*look);
		*look = nullptr;
	}
	if (failed) {
		printf("%s:\n%s\n", label, process_report(*host).c_str());
		printf("second item:\n%s\n", process_report(*second_item).c_str());
	}
	stop_process(second_item);
	stop_process(applet);
	for (Process *process : sessions) {
		signal_session(process, SIGKILL);
		stop_process(process);
	}
}
