// SPDX-License-Identifier: BSD-2-Clause
// Irq, steal and iowait shown apart: the bar with and without its average, the history and -cores, read back pixel by pixel.
#include <array>

#include "tests/e2e/faults.h"

namespace {

// The seven states in the order the program keeps them; a well stacks them
// from idle at the top down to user at the bottom.
enum State { USER, NICE, SYSTEM, IRQ, STEAL, IOWAIT, IDLE, STATES };
using SevenHeights = std::array<int, STATES>;
using SevenColours = std::array<uint32_t, STATES>;

constexpr uint32_t IRQ_COLOUR = 0xff0000, STEAL_COLOUR = 0x00ff00, IOWAIT_COLOUR = 0xffff00;
const SevenColours OWN_COLOURS = {DEFAULT_COLOURS.user, DEFAULT_COLOURS.nice,  DEFAULT_COLOURS.system, IRQ_COLOUR,
                                  STEAL_COLOUR,         IOWAIT_COLOUR,         OWN_IDLE};
// -palette safe: user sky blue, nice blue, system vermillion, irq reddish
// purple, steal yellow, iowait bluish green; idle keeps its own colour.
const SevenColours SAFE_COLOURS = {0x56b4e9, 0x0072b2, 0xd55e00, 0xcc79a7, 0xf0e442, 0x009e73, OWN_IDLE};

// The column a stack of these heights shows, as column_runs gives it.
std::string seven_runs(const SevenHeights &heights, const SevenColours &colours)
{
	Pixels column;
	column.width = 1;
	column.height = TILE;
	column.rgb.assign(TILE, 0);
	int row = FIRST_ROW;
	for (int state = IDLE; state >= USER; --state)
		for (int i = 0; i < heights[static_cast<size_t>(state)]; ++i)
			column.rgb[static_cast<size_t>(row++)] = colours[static_cast<size_t>(state)];
	EXPECT_EQ(row, LAST_ROW + 1) << "the heights must fill the 52 rows";
	return column_runs(column, 0, FIRST_ROW, LAST_ROW);
}

// Where the states are read: the bar and the history (with -samples 1 or 2), or -cores and the bar.
enum View { BAR, AVERAGED_BAR, CORES };

struct StatesCase {
	const char *label;
	std::vector<std::string> args;  // the options that show the states, and their colours
	SevenColours colours;
	View view;
	SevenHeights since_boot;  // the first history column: the counters since boot
	SevenHeights interval;    // the interval from BOOT to AFTER_INTERVAL
};

// Columns first..last that do not read as runs, "x: runs" each.
std::string columns_not_reading(const Pixels &pixels, int first, int last, const std::string &runs)
{
	std::string wrong;
	for (int x = first; x <= last; ++x) {
		const std::string got = column_runs(pixels, x, FIRST_ROW, LAST_ROW);
		if (got != runs)
			wrong += "\n  column " + std::to_string(x) + ": " + got + " (expected " + runs + ")";
	}
	return wrong;
}

// Waits until columns first..last of the tile read as runs.
::testing::AssertionResult wait_for_columns(ClockTest *test, int first, int last, const std::string &runs)
{
	Wait wait = begin_wait(SLOW_READY_MS);
	std::string wrong = "nothing read";
	for (;;) {
		Pixels seen;
		std::string error;
		if (read_pixels(test->session.server.display, test->main_window, &seen, &error))
			wrong = columns_not_reading(seen, first, last, runs);
		else
			wrong = error;
		if (wrong.empty())
			return ::testing::AssertionSuccess();
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended\n" << process_report(test->session.applet);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "still:" << wrong;
	}
}

// The counter file of one CPU: the total and CPU 0's line alike.
std::string one_cpu_file(const CpuTimes &times)
{
	return stat_line("cpu", times) + stat_line("cpu0", times) + "intr 1 0\nctxt 2\n";
}

struct StatesApart : public ClockTest, public ::testing::WithParamInterface<StatesCase> {};

TEST_P(StatesApart, EachShownStateHasItsOwnSegmentOfTheHeightWorkedOutByHand)
{
	const StatesCase &c = GetParam();
	std::vector<std::string> args = c.args;
	args.insert(args.end(), {"-samples", c.view == AVERAGED_BAR ? "2" : "1"});
	if (c.view == CORES)
		args.push_back("-cores");
	const std::string nothing = plain_runs(OWN_IDLE);
	if (c.view == CORES) {
		// The whole well is drawn at the first update, so no single column to wait for.
		std::string error;
		ASSERT_TRUE(replace_file(counter_path(session), one_cpu_file(BOOT), &error)) << error;
		args.insert(args.begin(), {"-idle", colour_text(OWN_IDLE)});
		ASSERT_TRUE(launch_with_environment(this, args, fake_clock_environment(clock)));
	} else {
		ASSERT_TRUE(start_on_clock(this, all_cpus_file(BOOT), args));
	}

	// The first update: no time since the start-up reading in the bar and
	// in -cores, the time since boot in the first history column.
	ASSERT_TRUE(wait_for_columns(this, 1, 3, nothing)) << "the bar of the first update";
	if (c.view == CORES)
		ASSERT_TRUE(wait_for_columns(this, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, nothing)) << "-cores at first";
	else
		ASSERT_TRUE(wait_for_columns(this, NEWEST_COLUMN, NEWEST_COLUMN, seven_runs(c.since_boot, c.colours)))
		    << "the first history column";

	// One interval: the bar, the newest column, and with -cores the whole well of the one CPU.
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), c.view == CORES ? one_cpu_file(AFTER_INTERVAL)
	                                                                : all_cpus_file(AFTER_INTERVAL),
	                         &error))
	    << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	const std::string interval = seven_runs(c.interval, c.colours);
	ASSERT_TRUE(wait_for_columns(this, 1, 3, interval)) << "the bar after the interval";
	if (c.view == CORES) {
		ASSERT_TRUE(wait_for_columns(this, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, interval)) << "-cores";
	} else {
		ASSERT_TRUE(wait_for_columns(this, NEWEST_COLUMN, NEWEST_COLUMN, interval)) << "the newest column";
		ASSERT_TRUE(wait_for_columns(this, NEWEST_COLUMN - 1, NEWEST_COLUMN - 1, seven_runs(c.since_boot, c.colours)))
		    << "the first column, moved left";
	}
	if (c.view != AVERAGED_BAR)
		return;
	// -samples 2: the ring holds the interval and one of no time, whose mean
	// splits as the interval does; one update later the interval leaves the
	// ring, every state's delta with it, and the bar is all idle.
	ASSERT_TRUE(set_fake_clock(clock, 2, &error)) << error;
	ASSERT_TRUE(ticks_passed(this));
	ASSERT_TRUE(wait_for_columns(this, 1, 3, interval)) << "the bar a second later";
	ASSERT_TRUE(set_fake_clock(clock, 3, &error)) << error;
	ASSERT_TRUE(wait_for_columns(this, 1, 3, nothing)) << "the bar once the interval left the ring";
}

// The fixture's counters, by hand (tests/e2e/dock_test.h). Since boot: user
// 200, nice 100, system 90, irq 30 + softirq 20 = 50, steal 10, iowait 50,
// idle 500, 1000 in all; scale 52/1000 = 0.052:
//   user 10.4 -> 10, nice 5.2 -> 5, system 90 -> 4.68 -> 5, irq 2.6 -> 3,
//   steal 0.52 -> 1, iowait 2.6 -> 3, idle 26.
// The interval: user 30, nice 3, system 5, irq 4 + 3 = 7, steal 3, iowait 12,
// idle 240, 300 in all; scale 52/300 = 0.17333:
//   user 5.2 -> 5, nice 0.52 -> 1, system 5 -> 0.87 -> 1, irq 1.21 -> 1,
//   steal 0.52 -> 1, iowait 2.08 -> 2, idle 41.6 -> 42.
// A state that is not shown adds to the one it belongs to: irq and steal to
// system, iowait to idle. With -samples 2 the bar splits the mean of the
// interval and one of no time, half of each delta, 150 in all: the same
// products, so the same heights.
const SevenHeights IOWAIT_BOOT = {10, 5, 8, 0, 0, 3, 26};      // system 150 -> 7.8 -> 8; 52
const SevenHeights IOWAIT_INTERVAL = {4, 1, 3, 0, 0, 2, 42};   // system 15 -> 2.6 -> 3; 53, one off user
const SevenHeights STEAL_BOOT = {10, 5, 7, 0, 1, 0, 29};       // system 140 -> 7.28 -> 7, idle 550 -> 28.6 -> 29
const SevenHeights STEAL_INTERVAL = {4, 1, 2, 0, 1, 0, 44};    // system 12 -> 2.08 -> 2, idle 252 -> 43.68 -> 44; 53
const SevenHeights IRQ_BOOT = {10, 5, 5, 3, 0, 0, 29};         // system 100 -> 5.2 -> 5
const SevenHeights IRQ_INTERVAL = {5, 1, 1, 1, 0, 0, 44};      // system 8 -> 1.39 -> 1; 52
const SevenHeights ALL_BOOT = {9, 5, 5, 3, 1, 3, 26};          // 53, one off user
const SevenHeights ALL_INTERVAL = {4, 1, 1, 1, 1, 2, 42};      // 53, one off user

const std::vector<std::string> SHOW_IOWAIT = {"-iowait", colour_text(IOWAIT_COLOUR)};
const std::vector<std::string> SHOW_STEAL = {"-steal", colour_text(STEAL_COLOUR)};
const std::vector<std::string> SHOW_IRQ = {"-irq", colour_text(IRQ_COLOUR)};
const std::vector<std::string> SHOW_ALL = {"-irq", colour_text(IRQ_COLOUR), "-steal", colour_text(STEAL_COLOUR),
                                      "-iowait", colour_text(IOWAIT_COLOUR)};

INSTANTIATE_TEST_SUITE_P(
    States, StatesApart,
    ::testing::Values(
        StatesCase{"iowaitBar", SHOW_IOWAIT, OWN_COLOURS, BAR, IOWAIT_BOOT, IOWAIT_INTERVAL},
        StatesCase{"iowaitAveragedBar", SHOW_IOWAIT, OWN_COLOURS, AVERAGED_BAR, IOWAIT_BOOT, IOWAIT_INTERVAL},
        StatesCase{"iowaitCores", SHOW_IOWAIT, OWN_COLOURS, CORES, IOWAIT_BOOT, IOWAIT_INTERVAL},
        StatesCase{"stealBar", SHOW_STEAL, OWN_COLOURS, BAR, STEAL_BOOT, STEAL_INTERVAL},
        StatesCase{"stealAveragedBar", SHOW_STEAL, OWN_COLOURS, AVERAGED_BAR, STEAL_BOOT, STEAL_INTERVAL},
        StatesCase{"stealCores", SHOW_STEAL, OWN_COLOURS, CORES, STEAL_BOOT, STEAL_INTERVAL},
        StatesCase{"irqBar", SHOW_IRQ, OWN_COLOURS, BAR, IRQ_BOOT, IRQ_INTERVAL},
        StatesCase{"irqAveragedBar", SHOW_IRQ, OWN_COLOURS, AVERAGED_BAR, IRQ_BOOT, IRQ_INTERVAL},
        StatesCase{"irqCores", SHOW_IRQ, OWN_COLOURS, CORES, IRQ_BOOT, IRQ_INTERVAL},
        StatesCase{"allBar", SHOW_ALL, OWN_COLOURS, BAR, ALL_BOOT, ALL_INTERVAL},
        StatesCase{"allAveragedBar", SHOW_ALL, OWN_COLOURS, AVERAGED_BAR, ALL_BOOT, ALL_INTERVAL},
        StatesCase{"allCores", SHOW_ALL, OWN_COLOURS, CORES, ALL_BOOT, ALL_INTERVAL},
        // A resource shows a state as the option does.
        StatesCase{"iowaitByResource", {"-xrm", "dovik.iowait: " + colour_text(IOWAIT_COLOUR)}, OWN_COLOURS, BAR,
                   IOWAIT_BOOT, IOWAIT_INTERVAL},
        // The word palette takes the palette's colour for the three.
        StatesCase{"allInTheSafePalette",
                   {"-palette", "safe", "-irq", "palette", "-steal", "palette", "-iowait", "palette"},
                   SAFE_COLOURS, BAR, ALL_BOOT, ALL_INTERVAL},
        // The word in any case, as X takes colour names; a resource the same.
        StatesCase{"allInTheSafePaletteInAnyCase",
                   {"-palette", "safe", "-xrm", "dovik.irq: Palette", "-steal", "PALETTE", "-iowait", "paLette"},
                   SAFE_COLOURS, BAR, ALL_BOOT, ALL_INTERVAL}),
    case_label<StatesCase>);

}  // namespace
