// SPDX-License-Identifier: BSD-2-Clause
// One test's world, begun and ended, and the waits on the applet's drawing.
#include "tests/e2e/harness/session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/waiting.h"
#include "tests/e2e/harness/windows.h"

::testing::AssertionResult begin_session(Session *session, std::string *error, const char *screen)
{
	*session = Session{};
	session->work_dir = make_work_dir();
	// An empty path is the sign of failure; errno is read at once, before another call can
	// overwrite it.
	if (session->work_dir.empty())
		return failed(std::string("can't make a scratch directory: ") + strerror(errno), error);
	return start_xserver(&session->server, session->work_dir, error, screen);
}

::testing::AssertionResult end_session(Session *session, bool echo_output, std::string *error)
{
	// The applet is a client of the private server, so it is stopped first; the other way round it
	// would lose its connection and end by that instead. Its report is printed only after the
	// stop, so that it covers the whole run.
	stop_process(&session->applet);
	if (echo_output && session->applet.pid > 0)
		fprintf(stderr, "%s", process_report(session->applet).c_str());
	::testing::AssertionResult clean = stop_xserver(&session->server, error);
	// A server that failed to shut down cleanly keeps the directory even without echo_output, and
	// the path is printed so that what the run left there can be examined.
	if (echo_output || !clean)
		fprintf(stderr, "scratch directory kept: %s\n", session->work_dir.c_str());
	else
		remove_work_dir(session->work_dir);
	return clean;
}

::testing::AssertionResult launch_applet(Session *session, const std::vector<std::string> &args, Window *main_window,
                                         std::string *error)
{
	::testing::AssertionResult started =
	    start_applet(&session->applet, args, session->server.name, session->work_dir, error);
	if (!started)
		return started;
	// The window is searched for by class, not by process, and counts only once it has its
	// WM_HINTS. The 5000 ms start after the applet has been spawned.
	return wait_for_main_window(session->server.display, &session->applet, 5000, main_window, error);
}

// The columns first_x..last_x of the window's current image that read as
// expected, rightmost first, or what was read instead in *seen_text.
static int matching_column(Session *session, Window window, int first_x, int last_x, int first_row, int last_row,
                           const std::string &expected_runs, Pixels *seen, std::string *seen_text)
{
	::testing::AssertionResult read = read_pixels(session->server.display, window, seen);
	// A failed read is no verdict: it counts as no match, so the callers poll again, and its
	// message stands in for the runs if time runs out.
	if (!read) {
		*seen_text = "(" + std::string(read.message()) + ")";
		return -1;
	}
	// Of several equal columns the rightmost wins. For columns 6 to 52 with matches at 40 and 51,
	// the result is 51.
	for (int x = last_x; x >= first_x; --x)
		if (column_runs(*seen, x, first_row, last_row) == expected_runs)
			return x;
	*seen_text = column_runs(*seen, last_x, first_row, last_row);
	return -1;
}

::testing::AssertionResult wait_for_column(Session *session, Window window, int x, int first_row, int last_row,
                                           const std::string &expected_runs, int timeout_ms, Pixels *seen,
                                           std::string *error)
{
	Wait wait = begin_wait(timeout_ms);
	std::string runs = "(nothing read)";
	for (;;) {
		// With x as both ends of the range the result is either x or -1.
		if (matching_column(session, window, x, x, first_row, last_row, expected_runs, seen, &runs) == x)
			return ::testing::AssertionSuccess();
		// The pixels are judged before the process, so a match already read still counts if the
		// applet has ended since.
		if (!process_running(&session->applet))
			return failed("dovik ended while column " + std::to_string(x) + " read " + runs + "; expected " +
			                  expected_runs + "\n" + process_report(session->applet),
			              error);
		// The deadline is checked after the look, so even a timeout of 0 reads the window once.
		if (!keep_waiting(&wait))
			return failed("column " + std::to_string(x) + " rows " + std::to_string(first_row) + "-" +
			                  std::to_string(last_row) + " still read\n    " + runs + "\nafter " +
			                  std::to_string(timeout_ms) + " ms; expected\n    " + expected_runs,
			              error);
	}
}

::testing::AssertionResult wait_for_column_among(Session *session, Window window, int first_x, int last_x,
                                                 int first_row, int last_row, const std::string &expected_runs,
                                                 int timeout_ms, int *found, std::string *error)
{
	Wait wait = begin_wait(timeout_ms);
	const std::string columns = "columns " + std::to_string(first_x) + "-" + std::to_string(last_x);
	std::string newest = "(nothing read)";
	for (;;) {
		Pixels seen;
		*found = matching_column(session, window, first_x, last_x, first_row, last_row, expected_runs, &seen, &newest);
		// Column 0 is a valid match, hence the comparison with 0; on failure *found is left at -1.
		if (*found >= 0)
			return ::testing::AssertionSuccess();
		if (!process_running(&session->applet))
			return failed("dovik ended while none of " + columns + " read " + expected_runs + "; column " +
			                  std::to_string(last_x) + " read " + newest + "\n" + process_report(session->applet),
			              error);
		if (!keep_waiting(&wait))
			return failed("none of " + columns + " read\n    " + expected_runs + "\nwithin " +
			                  std::to_string(timeout_ms) + " ms; column " + std::to_string(last_x) + " read\n    " +
			                  newest,
			              error);
	}
}
