// SPDX-License-Identifier: BSD-2-Clause
// Shared ground of the fault tests: a wall clock the test moves, counting opens of a file, the applet's X resources.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/dock_test.h"

// Start-up and each wait get room for a slow build (sanitizers, valgrind) on a busy machine.
constexpr int SLOW_READY_MS = 30000;

// Idle in a colour of its own, so that a column of no time still shows as drawn.
constexpr uint32_t OWN_IDLE = 0x000080;
constexpr Colours OWN_IDLE_COLOURS = {OWN_IDLE, DEFAULT_COLOURS.system, DEFAULT_COLOURS.nice, DEFAULT_COLOURS.user};

// Milliseconds on the monotonic clock, for the figures.
long now_ms();

// ---- A wall clock the test moves ----------------------------------------------

// The applet reads its clock from a file through libfaketime: the file holds
// a date, and with caching off every time() call reads it again. The clock
// stands still between the test's moves, so every update follows from a move
// the test made, and "not yet" can be asserted without racing a real clock.
struct FakeClock {
	std::string path;  // the file libfaketime reads
	time_t start = 0;  // what the clock shows at 0 seconds
};

// Path of libfaketime.so.1 (from the build), or "" when it was not found.
std::string libfaketime_path();

// A clock file at path, showing start until it is moved.
::testing::AssertionResult make_fake_clock(FakeClock *clock, const std::string &path, std::string *error = nullptr);

// Sets the clock to seconds after its start (negative: before); it stands still there.
::testing::AssertionResult set_fake_clock(const FakeClock &clock, long seconds, std::string *error = nullptr);

// Lets the clock run from seconds after its start, rate times as fast as real
// time. libfaketime shortens every sleep by the same rate, so the applet still
// ticks 100 times per second of its own clock.
::testing::AssertionResult run_fake_clock(const FakeClock &clock, long seconds, int rate,
                                          std::string *error = nullptr);

// The environment that puts the applet on the clock, in UTC.
std::vector<std::string> fake_clock_environment(const FakeClock &clock);

// ---- Counting opens of a file -------------------------------------------------

// Counts opens of one file name in a directory (inotify), whatever inode the
// name has: the applet opens its counter file at every update, and libfaketime
// opens the clock file at every clock reading, once per tick.
struct OpenCounter {
	int fd = -1;
	std::string name;
	long opens = 0;
	bool overflowed = false;  // the kernel dropped events: the count is too low
};

// Starts counting opens of dir/name.
::testing::AssertionResult count_opens(OpenCounter *counter, const std::string &dir, const std::string &name,
                                       std::string *error = nullptr);

// Takes in the opens seen so far; returns the total since counting began.
long opens_so_far(OpenCounter *counter);

// Waits until at least more opens have come after the current total; false on timeout.
bool wait_for_more_opens(OpenCounter *counter, long more, int timeout_ms);

void stop_counting(OpenCounter *counter);

// ---- The tile -----------------------------------------------------------------

// History columns that have been drawn: columns 6-52 that no longer show the
// untouched well. With an idle colour of its own even a column of no time counts,
// so before the graph is full this is the number of updates so far.
int drawn_columns(const Pixels &pixels);

// Starts dovik with -dev on the session's counter file, args and environment,
// and waits up to SLOW_READY_MS for its main window.
::testing::AssertionResult launch_with_environment(DockTest *test, const std::vector<std::string> &args,
                                                   const std::vector<std::string> &environment);


// ---- X resources --------------------------------------------------------------

// What the X server holds for the client that owns a window: resources by type, and pixmap bytes.
struct XResources {
	std::string counts;  // "GC 1, PIXMAP 2, WINDOW 2", by type name
	unsigned long pixmap_bytes = 0;
};

// Asks the server (X-Resource extension) about the owner of window.
::testing::AssertionResult client_resources(Display *display, Window window, XResources *resources,
                                            std::string *error = nullptr);

// ---- A test on the clock ----------------------------------------------------------

// A test whose applet runs on a clock the test moves. The clock file sits in
// a directory of its own, where nothing but libfaketime's readings open files.
struct ClockTest : public DockTest {
	FakeClock clock;
	OpenCounter clock_readings;
	WindowPlace tile = {};  // where the main window is on the screen

	void SetUp() override;
	void TearDown() override;
};

// Starts dovik on the test's clock with the counters, -idle OWN_IDLE and args,
// and finds its main window, without waiting for any update.
::testing::AssertionResult launch_on_clock(ClockTest *test, const std::string &counters,
                                           const std::vector<std::string> &args);

// Starts dovik on the test's clock with the counters, -idle OWN_IDLE and args,
// and waits for the first update (the first tick always makes one) to draw its column.
::testing::AssertionResult start_on_clock(ClockTest *test, const std::string &counters,
                                          const std::vector<std::string> &args);

// Waits until dovik has read its clock a few more times: then the tick that
// first saw the latest move is over, and so is the next one, which sends that
// tick's drawing to the server. One reading may still have been of the clock
// before the move, hence five rather than three.
::testing::AssertionResult ticks_passed(ClockTest *test);

// What the screen shows where the tile is; once dovik has ended, the root behind it.
::testing::AssertionResult read_tile(ClockTest *test, Pixels *pixels, std::string *error = nullptr);

// Waits until the tile shows exactly columns drawn history columns.
::testing::AssertionResult wait_for_drawn_columns(ClockTest *test, int columns, int timeout_ms, Pixels *seen);
