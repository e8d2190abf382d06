// SPDX-License-Identifier: BSD-2-Clause
// Counter files that never end or are no counter file at all: at start, and swapped in under the running applet.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "tests/e2e/faults.h"
#include "tests/support/growing_file.h"

namespace {

// ---- At start -------------------------------------------------------------------

enum class Source {
	PATH,        // the path as it is
	DIRECTORY,   // a directory in the scratch directory
	FIFO,        // a FIFO there, no writer
	GROWING,     // a file there that grows faster than it is read
};

struct StartCase {
	const char *label;
	Source source;
	const char *path;    // for PATH
	std::vector<std::string> args;
	const char *reason;  // after "kvm_open: PATH: "
};

using StartsOnABadCounterFile = DockTestWith<StartCase>;

// No counter source binds, so the program ends at its first reading with
// the documented message; the line before it names the file and the reason.
TEST_P(StartsOnABadCounterFile, NamesTheFileAndTheReasonAndEndsWithStatusOne)
{
	const StartCase &c = GetParam();
	std::string path = c.path != nullptr ? c.path : counter_path(session);
	pid_t grower = -1;
	switch (c.source) {
	case Source::PATH:
		break;
	case Source::DIRECTORY:
		ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
		break;
	case Source::FIFO:
		ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
		break;
	case Source::GROWING:
		grower = start_growing(path);
		ASSERT_GT(grower, 0) << "can't make the growing file " << path;
		break;
	}
	std::vector<std::string> args = {"-dev", path};
	args.insert(args.end(), c.args.begin(), c.args.end());
	std::string error;
	ASSERT_TRUE(start_applet(&session.applet, args, session.server.name, session.work_dir, &error)) << error;
	const bool ended = wait_for_exit(&session.applet, SLOW_READY_MS);
	stop_growing(grower);
	ASSERT_TRUE(ended) << "dovik still runs " << SLOW_READY_MS << " ms after its start on " << path;
	EXPECT_TRUE(exited_with(session.applet, 1)) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "dovik : cannot get nlist\n");
	std::string reason = c.reason;
	// Random bytes may begin a line with "cpu", which then is malformed.
	if (c.path != nullptr && std::string(c.path) == "/dev/urandom" &&
	    process_stderr(session.applet) == "kvm_open: /dev/urandom: malformed cpu line\n")
		reason = "malformed cpu line";
	EXPECT_EQ(process_stderr(session.applet), "kvm_open: " + path + ": " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Start, StartsOnABadCounterFile,
    ::testing::Values(
        StartCase{"devZero", Source::PATH, "/dev/zero", {}, "no cpu line in its first 4 MiB"},
        StartCase{"devZeroOneCpu", Source::PATH, "/dev/zero", {"-cpu", "0"}, "no cpu line in its first 4 MiB"},
        StartCase{"devUrandom", Source::PATH, "/dev/urandom", {}, "no cpu line in its first 4 MiB"},
        StartCase{"growingFile", Source::GROWING, nullptr, {}, "no cpu line in its first 4 MiB"},
        StartCase{"directory", Source::DIRECTORY, nullptr, {}, "not a regular file"},
        StartCase{"fifo", Source::FIFO, nullptr, {}, "not a regular file"},
        StartCase{"devNull", Source::PATH, "/dev/null", {}, "no cpu line"},
        StartCase{"procSelfStat", Source::PATH, "/proc/self/stat", {}, "no cpu line"}),
    case_label<StartCase>);

// ---- Under the running applet -----------------------------------------------------

enum class Then {
	UPDATE,          // the clock moves on: the next update reads the endless file
	DELETE_REQUEST,  // the window gets the delete request before any update
};

struct RunningCase {
	const char *label;
	bool growing;  // else a link to /dev/zero takes the file's place
	std::vector<std::string> args;
	Then then;
	const char *message;  // for UPDATE
};

struct EndlessUnderTheApplet : public ClockTest, public ::testing::WithParamInterface<RunningCase> {};

// The read of an endless file ends at the bound and the update fails as for
// any broken file: the message, status 1, the tile as it was until the
// window goes. Until that update, the applet answers the delete request.
TEST_P(EndlessUnderTheApplet, FailsTheNextUpdateAndAnswersTheDeleteRequestUntilThen)
{
	const RunningCase &c = GetParam();
	const std::string counters = stat_line("cpu", BOOT) + stat_line("cpu0", BOOT) + "intr 12345 0 0\n";
	std::vector<std::string> args = {"-u", "1"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(start_on_clock(this, counters, args));
	ASSERT_TRUE(ticks_passed(this));
	Pixels before;
	std::string error;
	ASSERT_TRUE(read_tile(this, &before, &error)) << error;
	Display *display = session.server.display;
	watch_window_end(display, main_window);

	const std::string path = counter_path(session);
	ASSERT_EQ(unlink(path.c_str()), 0);
	pid_t grower = -1;
	if (c.growing)
		ASSERT_GT(grower = start_growing(path), 0) << "can't make the growing file " << path;
	else
		ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);

	if (c.then == Then::DELETE_REQUEST) {
		send_client_message(display, main_window, atom(display, "WM_PROTOCOLS"),
		                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
	} else {
		ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	}
	// The frames read while the window still stands show the tile as it was.
	// A frame is judged only once the window is known to have stood through
	// its read: the server's news of the window's end, sent before the
	// image's reply, is in by the time the reply is.
	Wait wait = begin_wait(SLOW_READY_MS);
	bool still_runs = false;
	for (;;) {
		Pixels now;
		ASSERT_TRUE(read_tile(this, &now, &error)) << error;
		if (window_ended(display, main_window))
			break;
		ASSERT_EQ(column_runs(now, NEWEST_COLUMN, FIRST_ROW, LAST_ROW),
		          column_runs(before, NEWEST_COLUMN, FIRST_ROW, LAST_ROW));
		if (!keep_waiting(&wait)) {
			still_runs = true;
			break;
		}
	}
	const bool ended = !still_runs && wait_for_exit(&session.applet, SLOW_READY_MS);
	stop_growing(grower);
	ASSERT_TRUE(ended) << "dovik still runs " << SLOW_READY_MS << " ms after its counter file became endless";
	const int status = c.then == Then::UPDATE ? 1 : 0;
	EXPECT_TRUE(exited_with(session.applet, status)) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), c.then == Then::UPDATE ? c.message : "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

const char *const ALL_CPUS_MESSAGE = "dovik: cannot sysctl cp_time\n";
const char *const ONE_CPU_MESSAGE = "dovik: cannot sysctl cp_times\n";

INSTANTIATE_TEST_SUITE_P(
    Swapped, EndlessUnderTheApplet,
    ::testing::Values(
        RunningCase{"linkToDevZero", false, {}, Then::UPDATE, ALL_CPUS_MESSAGE},
        RunningCase{"linkToDevZeroOneCpu", false, {"-cpu", "0"}, Then::UPDATE, ONE_CPU_MESSAGE},
        RunningCase{"growingFile", true, {}, Then::UPDATE, ALL_CPUS_MESSAGE},
        RunningCase{"growingFileOneCpu", true, {"-cpu", "0"}, Then::UPDATE, ONE_CPU_MESSAGE},
        RunningCase{"linkToDevZeroThenDelete", false, {}, Then::DELETE_REQUEST, ""},
        RunningCase{"growingFileThenDelete", true, {}, Then::DELETE_REQUEST, ""}),
    case_label<RunningCase>);

}  // namespace
