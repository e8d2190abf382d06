// SPDX-License-Identifier: BSD-2-Clause
// Start-up faults of the real binary: closed or dead standard streams, and screen numbers the server lacks.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/dock_test.h"

namespace {

// What one of descriptors 0, 1 and 2 is when dovik starts.
enum class Stream {
	FILE,         // a file of the scratch directory (/dev/null for standard input)
	CLOSED,       // not open at all, as after ">&-"
	BROKEN_PIPE,  // the write end of a pipe whose read end is closed, as in "| true" once true has ended
	FULL,         // /dev/full, which fails every write
};

struct Streams {
	Stream in = Stream::FILE;
	Stream out = Stream::FILE;
	Stream err = Stream::FILE;
};

// Puts what `stream` says on descriptor fd in a freshly forked child; the
// descriptors to close are closed last, so nothing opened here takes their place.
void set_up_stream(int fd, Stream stream, const std::string &file)
{
	int source = -1;
	switch (stream) {
	case Stream::FILE:
		source = fd == STDIN_FILENO ? open("/dev/null", O_RDONLY) : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		break;
	case Stream::FULL:
		source = open("/dev/full", O_WRONLY);
		break;
	case Stream::BROKEN_PIPE: {
		int ends[2];
		if (pipe(ends) != 0)
			_exit(126);
		close(ends[0]);
		source = ends[1];
		break;
	}
	case Stream::CLOSED:
		return;
	}
	if (source < 0 || dup2(source, fd) < 0)
		_exit(126);
	close(source);
}

// Starts dovik on the session's server (-display) and the boot counters
// (-dev) with args, its standard descriptors set up as streams says, as
// session.applet.
::testing::AssertionResult start_with_streams(Session *session, const std::vector<std::string> &args,
                                              const Streams &streams)
{
	std::string error;
	if (!replace_file(counter_path(*session), all_cpus_file(BOOT), &error))
		return ::testing::AssertionFailure() << error;
	Process &applet = session->applet;
	applet = Process{};
	applet.name = "dovik";
	applet.stdout_path = session->work_dir + "/dovik.stdout";
	applet.stderr_path = session->work_dir + "/dovik.stderr";
	std::vector<std::string> all_args = {"-display", session->server.name, "-dev", counter_path(*session)};
	all_args.insert(all_args.end(), args.begin(), args.end());
	std::vector<std::string> storage = applet_command(dovik_binary(), all_args);
	std::vector<char *> argv;
	for (std::string &text : storage)
		argv.push_back(&text[0]);
	argv.push_back(nullptr);
	fflush(stdout);
	const pid_t pid = fork();
	if (pid < 0)
		return ::testing::AssertionFailure() << "fork failed";
	if (pid == 0) {
		const Stream kinds[3] = {streams.in, streams.out, streams.err};
		const std::string files[3] = {"", applet.stdout_path, applet.stderr_path};
		for (int fd = 0; fd < 3; ++fd)
			set_up_stream(fd, kinds[fd], files[fd]);
		for (int fd = 0; fd < 3; ++fd)
			if (kinds[fd] == Stream::CLOSED)
				close(fd);
		execv(argv[0], argv.data());
		_exit(127);
	}
	applet.pid = pid;
	return ::testing::AssertionSuccess();
}

// What descriptor fd of pid refers to, as /proc shows it.
std::string descriptor_target(pid_t pid, int fd)
{
	char target[PATH_MAX];
	const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
	const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
	return length < 0 ? "(not open)" : std::string(target, static_cast<size_t>(length));
}

// An unknown system colour becomes pixel 0, black on this server.
constexpr Colours BLACK_SYSTEM = {DEFAULT_COLOURS.idle, 0x000000, DEFAULT_COLOURS.nice, DEFAULT_COLOURS.user};

// Waits for the main window and then for the first update on it: set-up is
// over, and a delete request from now on is read by the event drain.
::testing::AssertionResult wait_for_tile(Session *session, Window *window, const Colours &colours)
{
	std::string error;
	if (!wait_for_main_window(session->server.display, &session->applet, READY_MS, window, &error))
		return ::testing::AssertionFailure() << error;
	// The first column is the newest for one second only (-u 1), and a test
	// on a busy machine may not look within that second: it is looked for
	// wherever it has scrolled to.
	int found = 0;
	if (!wait_for_column_among(session, *window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
	                           stack_runs(BOOT_HEIGHTS, colours), READY_MS, &found, &error))
		return ::testing::AssertionFailure() << "waiting for the first history column: " << error;
	return ::testing::AssertionSuccess();
}

// Sends the delete request and expects the orderly end, status 0.
::testing::AssertionResult delete_and_expect_status_zero(Session *session, Window window)
{
	Display *display = session->server.display;
	send_client_message(display, window, atom(display, "WM_PROTOCOLS"),
	                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
	if (!wait_for_exit(&session->applet, READY_MS))
		return ::testing::AssertionFailure() << "dovik still runs " << READY_MS << " ms after the delete request";
	if (!exited_with(session->applet, 0))
		return ::testing::AssertionFailure() << "after the delete request: " << describe_end(session->applet);
	return ::testing::AssertionSuccess();
}

// ---- Standard descriptors closed at start ---------------------------------------

struct ClosedCase {
	const char *label;
	Streams streams;
};

using ClosedDescriptors = DockTestWith<ClosedCase>;

// The unknown colour makes dovik write a message once the display is open:
// on a closed descriptor 1 that was the X connection, and the server took the
// text for a request and wedged the connection.
TEST_P(ClosedDescriptors, EachClosedOneIsDevNullAndTheAppletRunsAndEnds)
{
	const ClosedCase &c = GetParam();
	ASSERT_TRUE(start_with_streams(&session, {"-sys", "nosuchcolour"}, c.streams));
	ASSERT_TRUE(wait_for_tile(&session, &main_window, BLACK_SYSTEM));
	const Stream kinds[3] = {c.streams.in, c.streams.out, c.streams.err};
	for (int fd = 0; fd < 3; ++fd) {
		if (kinds[fd] == Stream::CLOSED) {
			EXPECT_EQ(descriptor_target(session.applet.pid, fd), "/dev/null") << "descriptor " << fd;
		}
	}
	EXPECT_TRUE(delete_and_expect_status_zero(&session, main_window));
}

INSTANTIATE_TEST_SUITE_P(
    Start, ClosedDescriptors,
    ::testing::Values(ClosedCase{"stdout", {Stream::FILE, Stream::CLOSED, Stream::FILE}},
                      ClosedCase{"stderr", {Stream::FILE, Stream::FILE, Stream::CLOSED}},
                      ClosedCase{"stdinAndStdout", {Stream::CLOSED, Stream::CLOSED, Stream::FILE}},
                      ClosedCase{"allThree", {Stream::CLOSED, Stream::CLOSED, Stream::CLOSED}}),
    case_label<ClosedCase>);

// ---- Standard output nobody reads, or that can't take the text -------------------

enum class Outcome {
	RUNS,    // starts, shows its window, and the delete request ends it with 0
	STATUS,  // ends by itself with `status` (never by a signal)
};

struct OutputCase {
	const char *label;
	std::vector<std::string> args;
	Stream out;
	Outcome outcome;
	int status;
	Colours colours;  // of the first column, when it runs
};

using DeadOutput = DockTestWith<OutputCase>;

TEST_P(DeadOutput, MessagesAreAdvisoryAndALostHelpOrVersionIsAFailure)
{
	const OutputCase &c = GetParam();
	Streams streams;
	streams.out = c.out;
	ASSERT_TRUE(start_with_streams(&session, c.args, streams));
	if (c.outcome == Outcome::STATUS) {
		ASSERT_TRUE(wait_for_exit(&session.applet, READY_MS)) << "dovik still runs after " << READY_MS << " ms";
		EXPECT_TRUE(exited_with(session.applet, c.status)) << process_report(session.applet);
		return;
	}
	// The first update comes after the start-up's messages were written.
	ASSERT_TRUE(wait_for_tile(&session, &main_window, c.colours));
	EXPECT_TRUE(delete_and_expect_status_zero(&session, main_window)) << process_report(session.applet);
}

INSTANTIATE_TEST_SUITE_P(
    Start, DeadOutput,
    ::testing::Values(
        // An unknown background ends the start-up with status 1 after its message.
        OutputCase{"unknownBackgroundIntoADeadPipe", {"-bg", "nosuchcolour"}, Stream::BROKEN_PIPE, Outcome::STATUS, 1,
                   DEFAULT_COLOURS},
        // These only warn, and the tile runs on.
        OutputCase{"unknownSystemColourIntoADeadPipe", {"-sys", "nosuchcolour"}, Stream::BROKEN_PIPE, Outcome::RUNS, 0,
                   BLACK_SYSTEM},
        OutputCase{"cpuPastTheLimitIntoADeadPipe", {"-cpu", "9999"}, Stream::BROKEN_PIPE, Outcome::RUNS, 0,
                   DEFAULT_COLOURS},
        OutputCase{"unknownSystemColourIntoAFullDevice", {"-sys", "nosuchcolour"}, Stream::FULL, Outcome::RUNS, 0,
                   BLACK_SYSTEM},
        // The version and the help are what was asked for: losing them is a failure.
        OutputCase{"versionIntoAFullDevice", {"-V"}, Stream::FULL, Outcome::STATUS, 1, DEFAULT_COLOURS},
        OutputCase{"longVersionIntoAFullDevice", {"--version"}, Stream::FULL, Outcome::STATUS, 1, DEFAULT_COLOURS},
        OutputCase{"helpIntoAFullDevice", {"-h"}, Stream::FULL, Outcome::STATUS, 1, DEFAULT_COLOURS},
        OutputCase{"versionIntoADeadPipe", {"-V"}, Stream::BROKEN_PIPE, Outcome::STATUS, 1, DEFAULT_COLOURS},
        OutputCase{"helpIntoADeadPipe", {"--help"}, Stream::BROKEN_PIPE, Outcome::STATUS, 1, DEFAULT_COLOURS}),
    case_label<OutputCase>);

// ---- Screen numbers the server does not have ------------------------------------

struct ScreenCase {
	const char *label;
	const char *screen;  // what follows ":N." in the display name
	bool in_variable;    // the name comes from DISPLAY instead of -display
};

using MissingScreens = DockTestWith<ScreenCase>;

// The server has screen 0 alone. Xlib itself refuses screen 1 and up; the
// negative ones (and 2^32 - 1, which is -1 in an int) it takes.
TEST_P(MissingScreens, FailLikeADisplayThatCannotBeOpened)
{
	const ScreenCase &c = GetParam();
	const std::string name = session.server.name + "." + c.screen;
	std::string error;
	const bool started = c.in_variable ? start_applet(&session.applet, {}, name, session.work_dir, &error)
	                                   : start_applet(&session.applet, {"-display", name}, "", session.work_dir, &error);
	ASSERT_TRUE(started) << error;
	ASSERT_TRUE(wait_for_exit(&session.applet, READY_MS)) << "dovik still runs after " << READY_MS << " ms";
	EXPECT_TRUE(exited_with(session.applet, 1)) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "dovik : grrrr... can't open display " + name + ". Sorry ...\n");
}

INSTANTIATE_TEST_SUITE_P(Start, MissingScreens,
                         ::testing::Values(ScreenCase{"minusOne", "-1", false},
                                           ScreenCase{"minusOneInDisplay", "-1", true},
                                           ScreenCase{"minus100000", "-100000", false},
                                           ScreenCase{"minus100000InDisplay", "-100000", true},
                                           ScreenCase{"twoToThe32MinusOne", "4294967295", false},
                                           ScreenCase{"twoToThe32MinusOneInDisplay", "4294967295", true},
                                           ScreenCase{"one", "1", false},
                                           ScreenCase{"oneInDisplay", "1", true}),
                         case_label<ScreenCase>);

}  // namespace
