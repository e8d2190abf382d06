// SPDX-License-Identifier: BSD-2-Clause
// Start-up run twice in one process: once the fronts have ended and the loop is reset, the second start waits on its own descriptors alone.
//
// The program's own start-up, tick and wait run in this test's process on a
// private Xvfb, in both loop modes.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "control/fronts.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/tick_wait.h"
#include "display/dock_surface.h"
#include "tests/e2e/harness.h"
#include "tests/support/start_in_process.h"
#include "waiting/wait_list.h"

namespace {

struct Restart : public InProcessTest, public ::testing::WithParamInterface<const char *> {
	// Start-up as the program runs it, with the loop mode of this case.
	void start()
	{
		const std::string counter_file = session.work_dir + "/stat";
		ASSERT_TRUE(replace_file(counter_file, stat_line("cpu", CpuTimes{200, 100, 90, 500, 50, 30, 20, 10, 40, 10})));
		words = {"dovik", "-display", session.server.name, "-dev", counter_file};
		if (GetParam()[0] != '\0')
			words.push_back(GetParam());
		start_in_process(words, argv);
		prepare_waiting();
	}
};

TEST_P(Restart, TheSecondStartWaitsOnItsOwnDescriptorsAlone)
{
	ASSERT_NO_FATAL_FAILURE(start());
	tick();
	const int entries_of_one_start = wait_list.count;
	ASSERT_GE(entries_of_one_start, 1);
	end_fronts();
	reset_loop();

	ASSERT_NO_FATAL_FAILURE(start());
	EXPECT_EQ(wait_list.count, entries_of_one_start) << "the first start's entries must be gone";
	int connections = 0;
	for (int index = 0; index < wait_list.count; index++) {
		const WaitEntry &entry = wait_list.entries[index];
		EXPECT_NE(fcntl(entry.fd, F_GETFD), -1) << "entry " << index << " waits on a closed descriptor";
		if (entry.kind == WAIT_X_CONNECTION) {
			connections++;
			EXPECT_EQ(entry.fd, ConnectionNumber(dock.display));
		}
	}
	EXPECT_EQ(connections, 1);
	// The loop runs on the second connection: the first update, its wait
	// (with -wait until the next second) and the tick after it.
	tick();
	wait_between_ticks();
	tick();
	EXPECT_NE(dock.display, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, Restart, ::testing::Values("", "-wait"),
                         [](const ::testing::TestParamInfo<const char *> &mode) {
	                         return std::string(mode.param[0] != '\0' ? "untilDue" : "tenMsTick");
                         });

}  // namespace
