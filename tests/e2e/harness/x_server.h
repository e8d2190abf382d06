// SPDX-License-Identifier: BSD-2-Clause
// A private Xvfb for one test, on a display number it chose itself, and the test's connection to it.
#pragma once
// gtest first: X11's None and Bool macros would break its templates.
#include "tests/e2e/harness/child_process.h"

#include <X11/Xlib.h>

#include <string>

// One Xvfb and the test's own connection to it.
struct XServer {
	Process process;
	std::string name;            // ":N"
	Display *display = nullptr;  // the test's own connection
	bool killed = false;         // ended on purpose by kill_xserver
};

// The screen every test gets unless it asks for another: WIDTHxHEIGHTxDEPTH.
constexpr const char *DEFAULT_SCREEN = "1280x1024x24";

// Starts Xvfb -displayfd ... -noreset -screen 0 <screen> -nolisten tcp and connects to it.
::testing::AssertionResult start_xserver(XServer *server, const std::string &work_dir, std::string *error = nullptr,
                                         const char *screen = DEFAULT_SCREEN);

// Closes the connection, stops the server with SIGTERM (sent again every
// second, since a server can miss one) and checks that it shut down cleanly
// (exit status 0); the reason and its log otherwise.
::testing::AssertionResult stop_xserver(XServer *server, std::string *error = nullptr);

// Ends the server with signal_number, as a crash (SIGKILL) or a shutdown
// (SIGTERM) would, again every second, and waits up to timeout_ms for it to end. The test's own
// connection is closed first: Xlib would end the test runner on a dead one.
// stop_xserver then has nothing left to do.
::testing::AssertionResult kill_xserver(XServer *server, int signal_number, int timeout_ms,
                                        std::string *error = nullptr);
