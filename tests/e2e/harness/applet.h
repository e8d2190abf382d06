// SPDX-License-Identifier: BSD-2-Clause
// The dovik binary under test, and the one path by which the tests start it.
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/harness/child_process.h"

// Path of the dovik binary under test: $DOVIK_BINARY, else the one the build made.
std::string dovik_binary();

// The options that choose the applet's loop for the whole run, from
// $DOVIK_E2E_MODE: {"-wait"}, or none for the 10 ms tick. CTest runs each
// end-to-end test once in each mode (tests/e2e.cmake).
std::vector<std::string> mode_arguments();

// The command line that runs binary (a dovik) with the mode's options, then args. Every start of
// dovik goes through here, so that a way of running the whole suite (an
// option added to every start) is one change in one place.
std::vector<std::string> applet_command(const std::string &binary, const std::vector<std::string> &args);

// Starts dovik with args on display_name (empty: no DISPLAY variable).
::testing::AssertionResult start_applet(Process *applet, const std::vector<std::string> &args,
                                        const std::string &display_name, const std::string &work_dir,
                                        std::string *error = nullptr);

// start_applet with extra variables, "NAME=value" each, in its environment.
::testing::AssertionResult start_applet_with_environment(Process *applet, const std::vector<std::string> &args,
                                                         const std::vector<std::string> &environment,
                                                         const std::string &display_name,
                                                         const std::string &work_dir, std::string *error = nullptr);
