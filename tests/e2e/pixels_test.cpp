// SPDX-License-Identifier: BSD-2-Clause
// What the tile shows, read back from the main window: the bevelled frame, the palette, the bar and the history.
#include <cstdio>

#include "tests/e2e/dock_test.h"

namespace {

// The frame's key at x, y: '.' every top and left edge, 'q' every bottom and
// right edge, 'c' the faces of the bar well (columns 1-3) and the history well
// (columns 6-52), rows 1-52.
char frame_key(int x, int y)
{
	if (y == 53)
		return 'q';
	if (y == 0)
		return (x == 4 || x == 53) ? 'q' : '.';
	if (x == 0 || x == 5)
		return '.';
	if (x == 4 || x == 53)
		return 'q';
	return 'c';
}

// Every edge pixel that does not have its colour, "x,y #got" (the first few).
std::string frame_mismatches(const Pixels &pixels, uint32_t top_left, uint32_t bottom_right)
{
	std::string wrong;
	int count = 0;
	for (int y = 0; y < TILE; ++y)
		for (int x = 0; x < TILE; ++x) {
			char key = frame_key(x, y);
			if (key == 'c')
				continue;
			uint32_t expected = key == '.' ? top_left : bottom_right;
			if (pixel_at(pixels, x, y) != expected && count++ < 8)
				wrong += " " + std::to_string(x) + "," + std::to_string(y) + " " +
				         colour_text(pixel_at(pixels, x, y)) + " (expected " + colour_text(expected) + ")";
		}
	if (count > 8)
		wrong += " ... " + std::to_string(count) + " in all";
	return wrong;
}

// Columns first..last that do not read as runs, "x: runs" each.
std::string columns_not_reading(const Pixels &pixels, int first, int last, const std::string &runs)
{
	std::string wrong;
	for (int x = first; x <= last; ++x) {
		std::string got = column_runs(pixels, x, FIRST_ROW, LAST_ROW);
		if (got != runs)
			wrong += "\n  column " + std::to_string(x) + ": " + got;
	}
	return wrong;
}

// ---- The frame ----------------------------------------------------------------

struct FrameCase {
	const char *label;
	std::vector<std::string> args;
	uint32_t top_left;      // the "." edges
	uint32_t bottom_right;  // the "q" edges
	uint32_t face;          // the wells, and the idle segment
};

using Frame = DockTestWith<FrameCase>;

TEST_P(Frame, EdgesTakeTheirShadeOfTheBackgroundAndTheWellsItsFace)
{
	const FrameCase &c = GetParam();
	std::vector<std::string> args = c.args;
	args.insert(args.end(), {"-u", "1000"});
	Colours colours = DEFAULT_COLOURS;
	colours.idle = c.face;
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, stack_runs(BOOT_HEIGHTS, colours),
	                                            &seen));
	EXPECT_EQ(frame_mismatches(seen, c.top_left, c.bottom_right), "");
	// The bar of a first interval without time is all idle, and no other column was drawn yet.
	EXPECT_EQ(columns_not_reading(seen, 1, 3, plain_runs(c.face)), "");
	EXPECT_EQ(columns_not_reading(seen, FIRST_HISTORY_COLUMN, NEWEST_COLUMN - 1, plain_runs(c.face)), "");
}

// Shades of each 8-bit component c (single precision, truncated, at most 255):
// sunken "." c/1.6 and "q" c*2.8; raised "." c*2.5 and "q" c/1.2.
//   0x30 = 48:  48/1.6 = 30 (1e), 48*2.8 = 134.4 (86), 48*2.5 = 120 (78), 48/1.2 = 40 (28).
//   #123456 = 18, 52, 86:  /1.6 = 11.25, 32.5, 53.75 -> #0b2035;  *2.8 = 50.4, 145.6, 240.8 -> #3291f0;
//                           *2.5 = 45, 130, 215 -> #2d82d7;  /1.2 = 14.99999 (in single precision), 43.3, 71.7 -> #0e2b47.
INSTANTIATE_TEST_SUITE_P(
    Styles, Frame,
    ::testing::Values(FrameCase{"sunken", {}, 0x1e1e1e, 0x868686, 0x303030},
                      FrameCase{"raised", {"-standout"}, 0x787878, 0x282828, 0x303030},
                      FrameCase{"sunkenOnOtherBackground", {"-bg", "#123456"}, 0x0b2035, 0x3291f0, 0x123456},
                      FrameCase{"raisedOnOtherBackground", {"-bg", "#123456", "-standout"}, 0x2d82d7, 0x0e2b47,
                                0x123456}),
    case_label<FrameCase>);

// ---- The first history column: the counters since boot ----------------------

struct FirstColumnCase {
	const char *label;
	std::vector<std::string> args;
	std::string counters;
	Heights heights;
};

using FirstColumn = DockTestWith<FirstColumnCase>;

TEST_P(FirstColumn, SplitsTheCountersSinceBoot)
{
	const FirstColumnCase &c = GetParam();
	std::vector<std::string> args = c.args;
	args.insert(args.end(), {"-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, c.counters, args, stack_runs(c.heights, DEFAULT_COLOURS),
	                                            &seen));
	EXPECT_EQ(columns_not_reading(seen, FIRST_HISTORY_COLUMN, NEWEST_COLUMN - 1, plain_runs(FACE)), "")
	    << "only one column has been drawn";
}

// CPU 2's line comes third, after cpu0, with CPU 1 offline: the label decides.
// cpu2: user 50, nice 0, system 10 + irq 10 = 20, idle 30 -> total 100, scale 0.52:
// user 26, system 10.4 -> 10, idle 15.6 -> 16.
const std::string PER_CPU_FILE = stat_line("cpu", BOOT) + stat_line("cpu0", {150, 100, 60, 470, 50, 20, 20, 10, 40, 10}) +
                                 stat_line("cpu2", {50, 0, 10, 30, 0, 10, 0, 0, 0, 0}) + "intr 1\n";

// A counter file of cpus CPUs where CPU chosen has cpu2's counters above and
// every other CPU cpu0's, so that only the chosen one splits as {16, 10, 0, 26}.
std::string many_cpus_file(int cpus, int chosen)
{
	std::string text = stat_line("cpu", BOOT);
	for (int n = 0; n < cpus; ++n)
		text += stat_line("cpu" + std::to_string(n), n == chosen ? CpuTimes{50, 0, 10, 30, 0, 10, 0, 0, 0, 0}
		                                                          : CpuTimes{150, 100, 60, 470, 50, 20, 20, 10, 40, 10});
	return text + "intr 1\n";
}

// -nonice: nice 100 counts as idle, 650 in all; user 10.4 -> 10, system 7.8 -> 8, idle 33.8 -> 34.
INSTANTIATE_TEST_SUITE_P(
    Sources, FirstColumn,
    ::testing::Values(FirstColumnCase{"allCpus", {}, all_cpus_file(BOOT), BOOT_HEIGHTS},
                      FirstColumnCase{"cpuTwo", {"-cpu", "2"}, PER_CPU_FILE, {16, 10, 0, 26}},
                      // CPUs past the first 16, up to the last that -cpu can choose.
                      FirstColumnCase{"cpuTwentyOfFortyEight", {"-cpu", "20"}, many_cpus_file(48, 20), {16, 10, 0, 26}},
                      FirstColumnCase{"cpu255Of256", {"-cpu", "255"}, many_cpus_file(256, 255), {16, 10, 0, 26}},
                      FirstColumnCase{"cpu1023Of1024", {"-cpu", "1023"}, many_cpus_file(1024, 1023), {16, 10, 0, 26}},
                      FirstColumnCase{"niceAsIdle", {"-nonice"}, all_cpus_file(BOOT), {34, 8, 0, 10}}),
    case_label<FirstColumnCase>);

// ---- The segment colours ----------------------------------------------------

struct ColourCase {
	const char *label;
	std::vector<std::string> args;
	Colours colours;
	uint32_t face;
};

using SegmentColours = DockTestWith<ColourCase>;

TEST_P(SegmentColours, OptionsColourTheirSegments)
{
	const ColourCase &c = GetParam();
	std::vector<std::string> args = c.args;
	args.insert(args.end(), {"-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, stack_runs(BOOT_HEIGHTS, c.colours),
	                                            &seen));
	// The bar of the first interval is all idle; the untouched history well shows the face.
	EXPECT_EQ(columns_not_reading(seen, 1, 3, plain_runs(c.colours.idle)), "");
	EXPECT_EQ(columns_not_reading(seen, FIRST_HISTORY_COLUMN, NEWEST_COLUMN - 1, plain_runs(c.face)), "");
	EXPECT_EQ(process_stdout(session.applet), "");
}

// -fg #ff8000 = 255, 128, 0: nice /1.2 = 212.5, 106.7, 0 -> #d46a00; user /1.4 = 182.1, 91.4, 0 -> #b65b00.
// "orange" is #ffa500 in the server's colour database.
INSTANTIATE_TEST_SUITE_P(
    Options, SegmentColours,
    ::testing::Values(
        ColourCase{"eachSegment",
                   {"-sys", "#ff0000", "-nice", "#00ff00", "-user", "#0000ff", "-idle", "#ffff00"},
                   {0xffff00, 0xff0000, 0x00ff00, 0x0000ff},
                   FACE},
        ColourCase{"foreground", {"-fg", "#ff8000"}, {0x303030, 0xff8000, 0xd46a00, 0xb65b00}, FACE},
        ColourCase{"foregroundWithOwnNice", {"-fg", "#ff8000", "-nice", "#00ff00"},
                   {0x303030, 0xff8000, 0x00ff00, 0xb65b00}, FACE},
        ColourCase{"background", {"-bg", "#123456"}, {0x123456, 0x20b2aa, 0x1a948d, 0x167f79}, 0x123456},
        ColourCase{"namedColour", {"-user", "orange"}, {0x303030, 0x20b2aa, 0x1a948d, 0xffa500}, FACE},
        // The safe palette: user sky blue, nice blue, system vermillion, idle the background;
        // the foreground has no say in it, a state's own colour still wins, from the command line or a resource.
        ColourCase{"defaultPaletteByName", {"-palette", "default"}, DEFAULT_COLOURS, FACE},
        ColourCase{"safePalette", {"-palette", "safe"}, {0x303030, 0xd55e00, 0x0072b2, 0x56b4e9}, FACE},
        ColourCase{"safePaletteOverForeground", {"-fg", "#ff8000", "-palette", "safe"},
                   {0x303030, 0xd55e00, 0x0072b2, 0x56b4e9}, FACE},
        ColourCase{"safePaletteWithOwnUser", {"-palette", "safe", "-user", "#ff0000"},
                   {0x303030, 0xd55e00, 0x0072b2, 0xff0000}, FACE},
        ColourCase{"safePaletteResource", {"-xrm", "dovik.palette: safe"}, {0x303030, 0xd55e00, 0x0072b2, 0x56b4e9},
                   FACE},
        ColourCase{"resourceColourOverPalette", {"-palette", "safe", "-xrm", "dovik.sys: #00ff00"},
                   {0x303030, 0x00ff00, 0x0072b2, 0x56b4e9}, FACE}),
    case_label<ColourCase>);

// ---- One interval later: the bar, the new column, the scroll --------------------

// Idle in a colour of its own, so that columns of no time differ from the untouched well.
constexpr uint32_t OWN_IDLE = 0x000080;
const Colours OWN_IDLE_COLOURS = {OWN_IDLE, DEFAULT_COLOURS.system, DEFAULT_COLOURS.nice, DEFAULT_COLOURS.user};
const std::vector<std::string> INTERVAL_ARGS = {"-u", "1", "-samples", "1", "-idle", "#000080"};

// Rightmost history column that reads as runs, or -1.
int find_column(const Pixels &pixels, const std::string &runs)
{
	for (int x = NEWEST_COLUMN; x >= FIRST_HISTORY_COLUMN; --x)
		if (column_runs(pixels, x, FIRST_ROW, LAST_ROW) == runs)
			return x;
	return -1;
}

// Starts dovik on the boot counters, waits for their column, and moves the
// counters on by one interval. With -u 1 more columns of no time may already
// have pushed the first one left; *first_column says where it was.
::testing::AssertionResult start_then_move_counters_on(DockTest *test, int *first_column)
{
	::testing::AssertionResult step = replace_file(counter_path(test->session), all_cpus_file(BOOT));
	std::vector<std::string> args = {"-dev", counter_path(test->session)};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	if (step)
		step = launch_applet(&test->session, args, &test->main_window);
	if (!step)
		return step;
	const std::string boot_column = stack_runs(BOOT_HEIGHTS, OWN_IDLE_COLOURS);
	Pixels seen;
	std::string newest = "(nothing read)";
	Wait wait = begin_wait(READY_MS);
	for (;;) {
		if (read_pixels(test->session.server.display, test->main_window, &seen)) {
			*first_column = find_column(seen, boot_column);
			if (*first_column >= 0)
				break;
			newest = column_runs(seen, NEWEST_COLUMN, FIRST_ROW, LAST_ROW);
		}
		if (!process_running(&test->session.applet) || !keep_waiting(&wait))
			return ::testing::AssertionFailure() << "no history column read " << boot_column
			                                     << "; the newest read " << newest << " ("
			                                     << describe_end(test->session.applet) << ")";
	}
	return replace_file(counter_path(test->session), all_cpus_file(AFTER_INTERVAL));
}

TEST_F(DockTest, IntervalShowsInTheBarAndTheNewestColumn)
{
	int first_column = -1;
	ASSERT_TRUE(start_then_move_counters_on(this, &first_column));
	// -samples 1: the bar is the interval alone, and with -history 1 the
	// column of the same update has the same heights.
	const std::string interval = stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS);
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, 2, FIRST_ROW, LAST_ROW, interval, READY_MS, &seen))
	    << "the bar after the interval";
	EXPECT_EQ(columns_not_reading(seen, 1, 3, interval), "");
	EXPECT_EQ(column_runs(seen, NEWEST_COLUMN, FIRST_ROW, LAST_ROW), interval);

	// Left of it the boot column, moved on by one for each update since, with
	// columns of no time between; left of that the untouched well. The
	// interval's update moved it once; a second boundary of the clock may have
	// come between reading it and moving the counters on.
	int boot_at = find_column(seen, stack_runs(BOOT_HEIGHTS, OWN_IDLE_COLOURS));
	ASSERT_GE(boot_at, FIRST_HISTORY_COLUMN) << "the boot column is gone";
	EXPECT_LE(boot_at, first_column - 1) << "the interval's column did not push the boot column left";
	EXPECT_GE(boot_at, first_column - 2) << "the boot column moved further than two updates would take it";
	EXPECT_EQ(columns_not_reading(seen, boot_at + 1, NEWEST_COLUMN - 1, plain_runs(OWN_IDLE)), "");
	EXPECT_EQ(columns_not_reading(seen, FIRST_HISTORY_COLUMN, boot_at - 1, plain_runs(FACE)), "");
}

TEST_F(DockTest, EachColumnScrollsTheGraphLeftByOne)
{
	int first_column = -1;
	ASSERT_TRUE(start_then_move_counters_on(this, &first_column));
	const std::string interval = stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS);
	Pixels before, after;
	ASSERT_TRUE(wait_for_column(&session, main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW, interval, READY_MS,
	                            &before));
	// The counters stand still now: the next update adds a column of no time.
	ASSERT_TRUE(wait_for_column(&session, main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW, plain_runs(OWN_IDLE),
	                            READY_MS, &after));
	std::string unscrolled;
	for (int x = FIRST_HISTORY_COLUMN; x < NEWEST_COLUMN; ++x) {
		std::string was = column_runs(before, x + 1, FIRST_ROW, LAST_ROW);
		std::string is = column_runs(after, x, FIRST_ROW, LAST_ROW);
		if (is != was)
			unscrolled += "\n  column " + std::to_string(x) + " reads " + is + ", column " + std::to_string(x + 1) +
			              " read " + was;
	}
	EXPECT_EQ(unscrolled, "");
	EXPECT_EQ(columns_not_reading(after, 1, 3, plain_runs(OWN_IDLE)), "") << "the bar of an interval of no time";
	// The scroll stays inside the well: the edges around it keep their colours.
	EXPECT_EQ(frame_mismatches(after, 0x1e1e1e, 0x868686), "");
}

// A window that comes into sight (mapped, or no longer covered) takes the
// updates from then on, though the windows out of sight get no copies.
struct SightCase {
	const char *label;
	bool on_icon_window;  // the icon window, mapped by the test; else the main window
	bool cover;           // covered by a window of the test's and uncovered; else unmapped and mapped again
};

// One interval after AFTER_INTERVAL: user +26, system +13, idle +13, nothing
// else, 52 in all, so each is its own height at one pixel a tick.
constexpr CpuTimes NEXT_INTERVAL = {256, 103, 108, 753, 62, 34, 23, 13, 47, 11};
constexpr Heights NEXT_INTERVAL_HEIGHTS = {13, 13, 0, 26};

using ComingIntoSight = DockTestWith<SightCase>;

TEST_P(ComingIntoSight, TheWindowShowsTheUpdatesThatFollow)
{
	const SightCase &c = GetParam();
	int first_column = -1;
	ASSERT_TRUE(start_then_move_counters_on(this, &first_column));
	Display *display = session.server.display;
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, 2, FIRST_ROW, LAST_ROW,
	                            stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS), READY_MS, &seen))
	    << "the bar after the interval";

	Window shown = main_window;
	if (c.on_icon_window) {
		shown = icon_window_of(display, main_window);
		ASSERT_NE(shown, 0u) << "no icon window in WM_HINTS";
		// Beside the main window, so that neither covers the other.
		XMoveWindow(display, shown, 2 * TILE, 0);
		XMapWindow(display, shown);
	} else if (c.cover) {
		WindowPlace place = {};
		ASSERT_TRUE(window_place(display, main_window, &place));
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		const Window cover = XCreateWindow(display, DefaultRootWindow(display), place.x, place.y, place.width,
		                                   place.height, 0, CopyFromParent, InputOutput, CopyFromParent,
		                                   CWOverrideRedirect, &attributes);
		XMapRaised(display, cover);
		XSync(display, False);
		XDestroyWindow(display, cover);
	} else {
		XUnmapWindow(display, main_window);
		XSync(display, False);
		XMapWindow(display, main_window);
	}
	XSync(display, False);
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(NEXT_INTERVAL)));
	const std::string next = stack_runs(NEXT_INTERVAL_HEIGHTS, OWN_IDLE_COLOURS);
	ASSERT_TRUE(wait_for_column(&session, shown, 2, FIRST_ROW, LAST_ROW, next, READY_MS, &seen))
	    << "the bar of the interval after the window came into sight";
	EXPECT_EQ(columns_not_reading(seen, 1, 3, next), "");
}

// A window is drawn straight into, change by change; what a window of
// another client covered comes back by the exposure alone. With -u 3600 no
// update follows the first, so only the redraw the exposure brings can show
// the picture again: wholly covered (out of sight, then in sight again) and
// half covered (in sight throughout, the uncovered half exposed).
TEST_F(DockTest, AnUncoveredWindowShowsTheWholePictureAgain)
{
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT)));
	ASSERT_TRUE(launch_applet(&session, {"-dev", counter_path(session), "-u", "3600", "-idle", "#000080"}, &main_window));
	Display *display = session.server.display;
	const std::string boot_column = stack_runs(BOOT_HEIGHTS, OWN_IDLE_COLOURS);
	Pixels before;
	Wait wait = begin_wait(READY_MS);
	while (!read_pixels(display, main_window, &before) || find_column(before, boot_column) != NEWEST_COLUMN)
		ASSERT_TRUE(keep_waiting(&wait)) << "no boot column read in the newest column";
	WindowPlace place = {};
	ASSERT_TRUE(window_place(display, main_window, &place));
	const struct {
		const char *label;
		int left;  // the cover's left edge, from the tile's
	} covers[] = {{"the whole tile", 0}, {"its right half", TILE / 2}};
	for (const auto &cover : covers) {
		SCOPED_TRACE(cover.label);
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		attributes.background_pixel = 0xff00ff;
		const Window covering = XCreateWindow(
		    display, DefaultRootWindow(display), place.x + cover.left, place.y,
		    static_cast<unsigned int>(place.width - cover.left), static_cast<unsigned int>(place.height), 0,
		    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
		XMapRaised(display, covering);
		XSync(display, False);
		XDestroyWindow(display, covering);
		XSync(display, False);
		Pixels after;
		std::string differences = "(nothing read)";
		wait = begin_wait(READY_MS);
		for (;;) {
			if (read_pixels(display, main_window, &after)) {
				differences = picture_differences(after, before);
				if (differences.empty())
					break;
			}
			ASSERT_TRUE(process_running(&session.applet)) << describe_end(session.applet);
			ASSERT_TRUE(keep_waiting(&wait)) << "the picture did not come back:" << differences;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Windows, ComingIntoSight,
                         ::testing::Values(SightCase{"IconWindowMapped", true, false},
                                           SightCase{"MainWindowMappedAgain", false, false},
                                           SightCase{"MainWindowUncovered", false, true}),
                         case_label<SightCase>);

}  // namespace
