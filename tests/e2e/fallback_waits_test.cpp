// SPDX-License-Identifier: BSD-2-Clause
// The waits where the ways the applet prefers can't be had: updates, clicks and the delete request still arrive.
//
// A preload (tests/e2e/refusing_preload.cpp) refuses the input signal, the
// epoll set or the signalfd, and the applet must fall back on poll() over
// its wait list, or on the connection watched as a plain descriptor, in
// the mode of the run (the 10 ms tick, or -wait).
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/e2e/dock_test.h"

namespace {

struct FallbackCase {
	const char *label;
	const char *refuse;                        // DOVIK_TEST_REFUSE
	std::vector<std::string> refused_in_tick;  // the calls refused, with the 10 ms tick
	std::vector<std::string> refused_in_wait;  // and with -wait
};

// The lines of a file, sorted: the order of the calls is not the point.
std::vector<std::string> sorted_lines(const std::string &path)
{
	std::vector<std::string> lines;
	std::istringstream text(read_whole_file(path));
	for (std::string line; std::getline(text, line);)
		lines.push_back(line);
	std::sort(lines.begin(), lines.end());
	return lines;
}

struct FallbackWait : public DockTestWith<FallbackCase> {
	std::string marks, refused_log;

	// Starts dovik under the preload with the case's refusals and these
	// arguments, a click command that marks a file among them, and waits
	// until the first update has drawn its column.
	void start(const std::vector<std::string> &extra)
	{
		marks = session.work_dir + "/marks";
		refused_log = session.work_dir + "/refused";
		ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT)));
		std::vector<std::string> args = {"-dev", counter_path(session), "-exe", "echo pressed >> " + marks};
		args.insert(args.end(), extra.begin(), extra.end());
		const std::vector<std::string> environment = {"LD_PRELOAD=" DOVIK_REFUSING_PRELOAD,
		                                              std::string("DOVIK_TEST_REFUSE=") + GetParam().refuse,
		                                              "DOVIK_TEST_REFUSED=" + refused_log};
		ASSERT_TRUE(start_applet_with_environment(&session.applet, args, environment, session.server.name,
		                                          session.work_dir));
		ASSERT_TRUE(wait_for_main_window(session.server.display, &session.applet, READY_MS, &main_window));
		Pixels seen;
		ASSERT_TRUE(wait_for_column(&session, main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
		                            stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS), READY_MS, &seen));
	}

	// Ends dovik with the delete request, and checks that the preload
	// refused what the case refuses in this mode.
	void end()
	{
		ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
		EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
		const char *mode = getenv("DOVIK_E2E_MODE");
		const bool until_due = mode != nullptr && std::string(mode) == "-wait";
		EXPECT_EQ(sorted_lines(refused_log), until_due ? GetParam().refused_in_wait : GetParam().refused_in_tick)
		    << "the calls the preload refused";
	}
};

// With the next update an hour away, only input can wake the applet: a
// click runs its command, and the delete request ends it.
TEST_P(FallbackWait, InputIsHeardWithNoUpdateToWakeFor)
{
	ASSERT_NO_FATAL_FAILURE(start({"-u", "3600"}));
	click_at(session.server.display, 27, 27, Button1);
	Wait wait = begin_wait(READY_MS);
	while (count_lines(marks) < 1 && process_running(&session.applet) && keep_waiting(&wait))
		continue;
	EXPECT_EQ(count_lines(marks), 1) << describe_end(session.applet);
	ASSERT_NO_FATAL_FAILURE(end());
}

// The next update comes with the counters moved on: the wait ends for it.
TEST_P(FallbackWait, TheNextUpdateComes)
{
	ASSERT_NO_FATAL_FAILURE(start({"-u", "1"}));
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(AFTER_INTERVAL)));
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
	                            stack_runs(INTERVAL_HEIGHTS, DEFAULT_COLOURS), READY_MS, &seen));
	ASSERT_NO_FATAL_FAILURE(end());
}

// The 10 ms tick makes neither an epoll set nor a signalfd: it polls the
// connection where there is no input signal, and sleeps on the signal
// otherwise. -wait polls the list where there is no epoll set, and watches
// the connection itself where there is no signal or no signalfd.
INSTANTIATE_TEST_SUITE_P(
    Refused, FallbackWait,
    ::testing::Values(FallbackCase{"inputSignal", "sigio", {"sigprocmask"}, {"sigprocmask"}},
                      FallbackCase{"epollSet", "epoll", {}, {"epoll_create1"}},
                      FallbackCase{"signalfd", "signalfd", {}, {"signalfd"}},
                      FallbackCase{"epollSetAndSignalfd", "epoll,signalfd", {}, {"epoll_create1", "signalfd"}}),
    case_label<FallbackCase>);

}  // namespace
