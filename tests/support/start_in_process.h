// SPDX-License-Identifier: BSD-2-Clause
// The program's command line and start-up run in a test's own process, as main() runs them.
#pragma once
// gtest first: X11's None and Bool macros would break its templates.
#include "tests/e2e/harness.h"

#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/fronts.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/startup.h"

// Runs set_defaults, the command line and start-up on words, the first of
// which is the program's name. argv is made from words and both must outlive
// the run: the main window keeps the command line it was given.
inline void start_in_process(std::vector<std::string> &words, std::vector<char *> &argv)
{
	argv.clear();
	for (std::string &word : words)
		argv.push_back(&word[0]);
	argv.push_back(nullptr);
	set_defaults();
	parse_command_line(static_cast<int>(words.size()), argv.data());
	start_up(static_cast<int>(words.size()), argv.data());
}

// A test on a private X server of its own that runs start-up in its own
// process: the words and the vector made of them live as long as the test,
// and the fronts end and the loop is reset before the server goes.
struct InProcessTest : public DockTest {
	std::vector<std::string> words;
	std::vector<char *> argv;

	void TearDown() override
	{
		end_fronts();
		reset_loop();
		DockTest::TearDown();
	}
};
