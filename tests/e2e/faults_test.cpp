// SPDX-License-Identifier: BSD-2-Clause
// Faults under the running applet: a wall clock moved, the X server gone, the counter file broken, a burst of clicks.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/e2e/faults.h"

namespace {

// ---- The wall clock moved ---------------------------------------------------

// Where the clock is set, in seconds from the first update, and how many
// updates (drawn columns) there must have been once dovik has seen it.
struct ClockStep {
	long clock;
	int updates;
};

struct ClockCase {
	const char *label;
	std::vector<ClockStep> steps;
	time_t start;  // the clock at the first update
};

constexpr time_t IN_2026 = 1767225600;  // 2026-01-01 00:00:00 UTC

struct WallClock : public ClockTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(WallClock, UpdatesOnceTheClockIsTheIntervalAwayFromTheLastUpdate)
{
	clock.start = GetParam().start;
	ASSERT_TRUE(set_fake_clock(clock, 0));
	ASSERT_TRUE(start_on_clock(this, all_cpus_file(BOOT), {"-u", "5"}));
	int updates = 1;
	for (const ClockStep &step : GetParam().steps) {
		opens_so_far(&clock_readings);
		ASSERT_TRUE(set_fake_clock(clock, step.clock));
		const long moved_at = now_ms();
		Pixels seen;
		if (step.updates > updates) {
			// With -wait a faked clock's move announces nothing: it is seen at the
			// next planned wake-up, as late as the interval, and only then is the
			// wait held to a second.
			ASSERT_TRUE(wait_for_drawn_columns(this, step.updates, SLOW_READY_MS, &seen))
			    << "with the clock at " << step.clock << " s";
			printf("[ figures  ] clock at %+ld s: the update showed %ld ms after the move\n", step.clock,
			       now_ms() - moved_at);
		}
		ASSERT_TRUE(ticks_passed(this));
		ASSERT_TRUE(read_tile(this, &seen));
		ASSERT_EQ(drawn_columns(seen), step.updates) << "updates with the clock at " << step.clock << " s";
		updates = step.updates;
	}
	// Each update was one of no time but the first: the graph holds nothing else.
	const std::string no_time = plain_runs(OWN_IDLE);
	Pixels seen;
	ASSERT_TRUE(read_tile(this, &seen));
	for (int x = NEWEST_COLUMN; x > NEWEST_COLUMN - (updates - 1); --x)
		EXPECT_EQ(column_runs(seen, x, FIRST_ROW, LAST_ROW), no_time) << "column " << x;
	EXPECT_EQ(column_runs(seen, NEWEST_COLUMN - (updates - 1), FIRST_ROW, LAST_ROW),
	          stack_runs(BOOT_HEIGHTS, OWN_IDLE_COLOURS));
}

// With -u 5 an update is due once the clock is 5 s or more away from the last
// update, either way. After each move the clock stands still until dovik has
// ticked with it, so each line below is one thing the clock can do.
INSTANTIATE_TEST_SUITE_P(
    Moves, WallClock,
    ::testing::Values(
        // Set back by 3 just after the update at 0: 3 s away, nothing. Then the
        // clock runs on, second by second: it is 5 s away again only at +5,
        // 8 s after the set-back instead of 5.
        ClockCase{"backByThree",
                  {{-3, 1}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}},
                  IN_2026},
        // Set back by 5: 5 s away, so the next tick updates, and -5 becomes the
        // last update: the one after it comes at 0.
        ClockCase{"backByFive", {{-5, 2}, {-4, 2}, {-3, 2}, {-2, 2}, {-1, 2}, {0, 3}}, IN_2026},
        // Forward by 10: the next tick updates; the one after comes 5 s later, at +15.
        ClockCase{"forwardByTen", {{10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 3}, {16, 3}}, IN_2026},
        // Only the low 32 bits of the clock count, as a signed difference: the
        // clock running over 2^31 (2038-01-19 03:14:08) and over 2^32
        // (2106-02-07 06:28:16, where those bits start again at 0) keeps the
        // 5 s rhythm. Starts 3 s before each.
        ClockCase{"overTwoToTheThirtyOne", {{2, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 3}}, 2147483645},
        // There, and in the first seconds of 1970 (a machine without a clock
        // chip), the clock is close to 0 in those bits, and the first tick
        // must update all the same.
        ClockCase{"overTwoToTheThirtyTwo", {{2, 1}, {3, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 3}}, 4294967293},
        ClockCase{"startingAtTheEpoch", {{2, 1}, {4, 1}, {5, 2}}, 2}),
    case_label<ClockCase>);

// ---- The X server goes away ---------------------------------------------------

enum class WhenServerEnds {
	IDLE,              // between two ticks, nothing due
	UPDATE_DUE,        // stopped in its sleep with an update due: the next tick draws first
	IN_CLICK_COMMAND,  // while a click command it started still runs
};

struct ServerEndCase {
	const char *label;
	int signal_number;
	WhenServerEnds when;
};

struct ServerEnd : public ClockTest, public ::testing::WithParamInterface<ServerEndCase> {};

// True when pid sleeps between two ticks: in the 10 ms sleep (sigtimedwait,
// or poll() with a timeout where SIGIO can't be had, then the rest of the 10 ms
// in clock_nanosleep) or in the wait of -wait (epoll_wait, or poll() with the
// clock timer beside the connection where epoll can't be had). xcb's own
// poll(), for a write, has one descriptor and no timeout.
bool sleeping_between_ticks(pid_t pid)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
	long number = -1;
	std::string descriptors, count, timeout;
	file >> number >> descriptors >> count >> timeout;
	if (number == SYS_poll)
		return count != "0x1" || timeout != "0xffffffffffffffff";
	return number == SYS_rt_sigtimedwait || number == SYS_clock_nanosleep || number == SYS_nanosleep ||
	       number == SYS_epoll_wait;
}

// Stops the applet with SIGSTOP where it sleeps between two ticks.
::testing::AssertionResult stop_between_ticks(Process *applet)
{
	Wait wait = begin_wait(READY_MS);
	for (;;) {
		kill(applet->pid, SIGSTOP);
		// /proc shows the system call once the process has stopped.
		Wait stopped = begin_wait(1000);
		for (;;) {
			std::ifstream stat("/proc/" + std::to_string(applet->pid) + "/stat");
			std::string pid, command, state;
			stat >> pid >> command >> state;
			if (state == "T" || !keep_waiting(&stopped))
				break;
		}
		if (sleeping_between_ticks(applet->pid))
			return ::testing::AssertionSuccess();
		kill(applet->pid, SIGCONT);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "never caught dovik asleep between two ticks";
	}
}

TEST_P(ServerEnd, EndsTheAppletThroughXlibWithStatusOne)
{
	const ServerEndCase &c = GetParam();
	const std::string marks = session.work_dir + "/marks";
	// The lasting command is still asleep when the server goes; it runs on its own.
	const bool lasting = c.when == WhenServerEnds::IN_CLICK_COMMAND;
	const std::string command = lasting ? "echo started >> " + marks + "; sleep 0.5; echo done >> " + marks
	                                    : "echo done >> " + marks;
	const int lines = lasting ? 2 : 1;
	ASSERT_TRUE(start_on_clock(this, all_cpus_file(BOOT), {"-u", "1", "-exe", command}));
	click_at(session.server.display, 27, 27, Button1);
	{
		// The command has started, and the fork that started it is gone.
		Wait wait = begin_wait(READY_MS);
		while (count_lines(marks) < 1 || !children_of(session.applet.pid).empty())
			ASSERT_TRUE(keep_waiting(&wait)) << "the click command ran " << count_lines(marks)
			                                 << " times; children: "
			                                 << describe_children(children_of(session.applet.pid));
	}
	if (c.when == WhenServerEnds::UPDATE_DUE) {
		ASSERT_TRUE(stop_between_ticks(&session.applet));
		ASSERT_TRUE(set_fake_clock(clock, 1));
	}

	const std::string server_name = session.server.name;
	const long killed_at = now_ms();
	ASSERT_TRUE(kill_xserver(&session.server, c.signal_number, READY_MS));
	if (c.when == WhenServerEnds::UPDATE_DUE)
		kill(session.applet.pid, SIGCONT);
	ASSERT_TRUE(wait_for_exit(&session.applet, READY_MS)) << "dovik still runs " << READY_MS
	                                                      << " ms after its X server ended";
	printf("[ figures  ] dovik ended %ld ms after its X server\n", now_ms() - killed_at);

	// Xlib's default I/O error handler names the display and exits with status 1.
	EXPECT_TRUE(exited_with(session.applet, 1)) << process_report(session.applet);
	EXPECT_NE(process_stderr(session.applet).find(server_name), std::string::npos) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "");
	// The command that was running when the server went still finishes.
	Wait wait = begin_wait(READY_MS);
	while (count_lines(marks) < lines)
		ASSERT_TRUE(keep_waiting(&wait)) << "the click command never finished";
	EXPECT_EQ(count_lines(marks), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ServerEnd,
    ::testing::Values(ServerEndCase{"killed", SIGKILL, WhenServerEnds::IDLE},
                      ServerEndCase{"shutDown", SIGTERM, WhenServerEnds::IDLE},
                      ServerEndCase{"killedWithAnUpdateDue", SIGKILL, WhenServerEnds::UPDATE_DUE},
                      ServerEndCase{"killedDuringTheClickCommand", SIGKILL, WhenServerEnds::IN_CLICK_COMMAND}),
    case_label<ServerEndCase>);

// ---- The counter file breaks ----------------------------------------------------

enum class Breakage {
	REPLACE,    // renamed over by other content
	TRUNCATE,   // cut to 0 bytes in place
	REMOVE,
	DIRECTORY,  // removed, and a directory of the same name made
};

struct CounterFaultCase {
	const char *label;
	std::vector<std::string> args;
	Breakage breakage;
	std::string content;  // for REPLACE
	const char *reason;   // after "dovik: cannot read PATH: "
};

struct CounterFault : public ClockTest, public ::testing::WithParamInterface<CounterFaultCase> {};

// The total and CPUs 0 and 1 all show the same counters, so a column is the same whichever is read.
std::string three_lines_of(const CpuTimes &times)
{
	return stat_line("cpu", times) + stat_line("cpu0", times) + stat_line("cpu1", times) +
	       "intr 12345 0 0\nctxt 67890\n";
}

// Waits until the applet's standard output is text, and fails if it is not.
::testing::AssertionResult wait_for_output(const Process &applet, const std::string &text)
{
	Wait wait = begin_wait(SLOW_READY_MS);
	while (process_stdout(applet).size() < text.size())
		if (!keep_waiting(&wait))
			break;
	if (process_stdout(applet) != text)
		return ::testing::AssertionFailure() << "standard output " << process_report(applet) << "\nnot\n" << text;
	return ::testing::AssertionSuccess();
}

// After start-up the applet rides over a counter file that breaks: the
// updates go without a reading, the reason is said once with the file's
// name, and the readings come back by themselves once the file is whole.
TEST_P(CounterFault, GoesWithoutReadingsSaysWhyOnceAndResumes)
{
	const CounterFaultCase &c = GetParam();
	std::vector<std::string> args = {"-u", "1"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(start_on_clock(this, three_lines_of(BOOT), args));
	ASSERT_TRUE(ticks_passed(this));

	const std::string path = counter_path(session);
	switch (c.breakage) {
	case Breakage::REPLACE:
		ASSERT_TRUE(replace_file(path, c.content));
		break;
	case Breakage::TRUNCATE:
		ASSERT_EQ(truncate(path.c_str(), 0), 0);
		break;
	case Breakage::REMOVE:
		ASSERT_EQ(unlink(path.c_str()), 0);
		break;
	case Breakage::DIRECTORY:
		ASSERT_EQ(unlink(path.c_str()), 0);
		ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
		break;
	}
	// Three updates without a reading, and one line for all of them.
	const std::string said =
	    "dovik: cannot read " + path + ": " + c.reason + "; no readings until it reads again\n";
	std::string error;
	for (int update = 1; update <= 3; ++update) {
		ASSERT_TRUE(set_fake_clock(clock, update, &error)) << error;
		ASSERT_TRUE(ticks_passed(this));
		ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	}
	ASSERT_TRUE(wait_for_output(session.applet, said));

	// The file whole again, as at the start and then one interval on: that
	// interval's column shows, whether the first reading after the break
	// draws a column of its own or only takes up the count.
	if (c.breakage == Breakage::DIRECTORY) {
		ASSERT_EQ(rmdir(path.c_str()), 0);
	}
	ASSERT_TRUE(replace_file(path, three_lines_of(BOOT)));
	ASSERT_TRUE(set_fake_clock(clock, 4, &error)) << error;
	ASSERT_TRUE(ticks_passed(this));
	ASSERT_TRUE(replace_file(path, three_lines_of(AFTER_INTERVAL)));
	ASSERT_TRUE(set_fake_clock(clock, 5, &error)) << error;
	int found = 0;
	ASSERT_TRUE(wait_for_column_among(&session, main_window, NEWEST_COLUMN, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
	                                  stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS), SLOW_READY_MS, &found))
	    << "the readings did not come back";

	// A break after the readings came back is said again.
	ASSERT_EQ(unlink(path.c_str()), 0);
	ASSERT_TRUE(set_fake_clock(clock, 6, &error)) << error;
	ASSERT_TRUE(wait_for_output(
	    session.applet, said + "dovik: cannot read " + path +
	                        ": No such file or directory; no readings until it reads again\n"));
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << process_report(session.applet);
	EXPECT_EQ(process_stderr(session.applet), "");
}

// Bytes that are no statistics file at all: every value, NUL and newline among them, over several reads' worth.
// Each newline (10) is followed by 47, "/", so no line begins with "cpu".
std::string binary_junk()
{
	std::string junk;
	for (int i = 0; i < 100 * 1024; ++i)
		junk.push_back(static_cast<char>((i * 37 + 11) & 0xff));
	return junk;
}

const char *const NOT_ITS_FORMAT_LINE_ONE = "not in /proc/stat's format: line 1";

// 18446744073709551616 is 2^64, one more than 64 bits hold.
INSTANTIATE_TEST_SUITE_P(
    Breakages, CounterFault,
    ::testing::Values(
        CounterFaultCase{"textJunk", {}, Breakage::REPLACE, "this is not a statistics file\n", "no cpu line"},
        CounterFaultCase{"binaryJunk", {}, Breakage::REPLACE, binary_junk(), "no cpu line"},
        CounterFaultCase{"numberPastSixtyFourBits", {}, Breakage::REPLACE,
                         "cpu 18446744073709551616 100 150 550 0 0 0 0 0 0\n", NOT_ITS_FORMAT_LINE_ONE},
        CounterFaultCase{"negativeNumber", {}, Breakage::REPLACE, "cpu 200 -100 150 550 0 0 0 0 0 0\n",
                         NOT_ITS_FORMAT_LINE_ONE},
        CounterFaultCase{"wordForANumber", {}, Breakage::REPLACE, "cpu 1 2 three\n", NOT_ITS_FORMAT_LINE_ONE},
        CounterFaultCase{"truncated", {}, Breakage::TRUNCATE, "", "no cpu line"},
        CounterFaultCase{"removed", {}, Breakage::REMOVE, "", "No such file or directory"},
        CounterFaultCase{"directory", {}, Breakage::DIRECTORY, "", "not a regular file"},
        CounterFaultCase{"oneCpuTextJunk", {"-cpu", "1"}, Breakage::REPLACE, "this is not a statistics file\n",
                         "no cpu line"},
        CounterFaultCase{"oneCpuNumberPastSixtyFourBits", {"-cpu", "1"}, Breakage::REPLACE,
                         stat_line("cpu", BOOT) + stat_line("cpu0", BOOT) +
                             "cpu1 18446744073709551616 100 150 550 0 0 0 0 0 0\n",
                         "not in /proc/stat's format: line 3"},
        CounterFaultCase{"oneCpuHugeCpuNumber", {"-cpu", "1"}, Breakage::REPLACE,
                         stat_line("cpu", BOOT) + stat_line("cpu0", BOOT) + stat_line("cpu1", BOOT) +
                             "cpu9999999 1 2 3 4\nintr 1\n",
                         "not in /proc/stat's format: line 4"},
        CounterFaultCase{"oneCpuTruncated", {"-cpu", "1"}, Breakage::TRUNCATE, "", "no cpu line"},
        CounterFaultCase{"firstCpuRemoved", {"-cpu", "0"}, Breakage::REMOVE, "", "No such file or directory"}),
    case_label<CounterFaultCase>);

// ---- A burst of clicks ----------------------------------------------------------

struct ClickBurstCase {
	const char *label;
	std::string command;  // FILE stands for the marks file
};

using ClickBurst = DockTestWith<ClickBurstCase>;

constexpr int BURST = 500;

TEST_P(ClickBurst, RunsEveryCommandAndLeavesNothingBehind)
{
	const std::string marks = session.work_dir + "/marks";
	std::string command = GetParam().command;
	command.replace(command.find("FILE"), 4, marks);
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT)));
	ASSERT_TRUE(launch_with_environment(this, {"-u", "1", "-samples", "1", "-idle", colour_text(OWN_IDLE), "-exe",
	                                           command},
	                                    {}));
	// The first update's column is the newest only until the clock's next
	// second, which may come a few milliseconds later: it is looked for
	// wherever it has scrolled to.
	int found = 0;
	ASSERT_TRUE(wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
	                                  LAST_ROW, stack_runs(BOOT_HEIGHTS, OWN_IDLE_COLOURS), SLOW_READY_MS, &found));
	const pid_t pid = session.applet.pid;
	const int descriptors_before = open_descriptor_count(pid);
	ASSERT_GT(descriptors_before, 0);
	ASSERT_EQ(describe_children(children_of(pid)), "none");

	const long started = now_ms();
	for (int i = 0; i < BURST; ++i)
		click_at(session.server.display, 27, 27, Button1);
	Wait wait = begin_wait(120000);
	while (count_lines(marks) < BURST)
		ASSERT_TRUE(process_running(&session.applet) && keep_waiting(&wait))
		    << count_lines(marks) << " of " << BURST << " commands ran (" << describe_end(session.applet) << ")";
	printf("[ figures  ] %d clicks: every command had run %ld ms after the first click\n", BURST,
	       now_ms() - started);

	// Each click's first fork is waited for at once: no child, zombie or not, stays.
	Wait settle = begin_wait(READY_MS);
	while (!children_of(pid).empty())
		ASSERT_TRUE(keep_waiting(&settle)) << "children of dovik: " << describe_children(children_of(pid));
	EXPECT_EQ(open_descriptor_count(pid), descriptors_before);
	printf("[ figures  ] open descriptors before the clicks %d, after %d\n", descriptors_before,
	       open_descriptor_count(pid));

	// And it goes on updating: counters moved on show in the history, in the
	// column of the update that read them (the bar shows them for one second).
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(AFTER_INTERVAL)));
	ASSERT_TRUE(wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
	                                  LAST_ROW, stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS), SLOW_READY_MS,
	                                  &found))
	    << "the history after the burst";

	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(count_lines(marks), BURST);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

// Either command runs on its own, the whole of it: a sequence as much as a
// subshell, and 500 of them run side by side.
INSTANTIATE_TEST_SUITE_P(
    Commands, ClickBurst,
    ::testing::Values(ClickBurstCase{"aSequence", "sleep 0.01; echo x >> FILE"},
                      ClickBurstCase{"inTheBackground", "(sleep 0.2; echo x >> FILE)"}),
    case_label<ClickBurstCase>);

}  // namespace
