// SPDX-License-Identifier: BSD-2-Clause
// One test's world: a scratch directory, a private X server and the applet, and the waits on what the applet draws.
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/harness/applet.h"
#include "tests/e2e/harness/pixels.h"
#include "tests/e2e/harness/x_server.h"

// What one test owns.
struct Session {
	std::string work_dir;
	XServer server;
	Process applet;
};

// Makes the scratch directory and starts the X server with screen (WIDTHxHEIGHTxDEPTH).
::testing::AssertionResult begin_session(Session *session, std::string *error = nullptr,
                                         const char *screen = DEFAULT_SCREEN);

// Stops the applet if it still runs and the X server; with echo_output, prints
// the applet's output and keeps the scratch directory for a look. A failure
// when the server did not shut down cleanly, with the reason.
::testing::AssertionResult end_session(Session *session, bool echo_output, std::string *error = nullptr);

// Starts dovik on the session's server and waits for its main window.
::testing::AssertionResult launch_applet(Session *session, const std::vector<std::string> &args, Window *main_window,
                                         std::string *error = nullptr);

// Waits until rows first_row..last_row of column x of window read as
// expected_runs (see column_runs); the last pixels seen are left in *seen.
// Fails early when the applet ends.
::testing::AssertionResult wait_for_column(Session *session, Window window, int x, int first_row, int last_row,
                                           const std::string &expected_runs, int timeout_ms, Pixels *seen,
                                           std::string *error = nullptr);

// Waits until one of the columns first_x..last_x of window reads as
// expected_runs; its x goes to *found. For a column that scrolls on with every
// update: a reader that is slow for a moment still finds it further left.
::testing::AssertionResult wait_for_column_among(Session *session, Window window, int first_x, int last_x,
                                                 int first_row, int last_row, const std::string &expected_runs,
                                                 int timeout_ms, int *found, std::string *error = nullptr);
