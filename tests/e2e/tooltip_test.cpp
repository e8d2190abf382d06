// SPDX-License-Identifier: BSD-2-Clause
// -tooltip: the figures beside the tile while the pointer is over it, brought up to date at each update.
#include "tests/e2e/faults.h"

namespace {

constexpr long CROSSINGS = EnterWindowMask | LeaveWindowMask;
constexpr uint32_t FOREGROUND = 0x20b2aa;
constexpr int GAP = 4;     // between the tile and the popup
constexpr int BORDER = 1;  // the popup's border, in the foreground colour

// The popup's text, one line a state, as its WM_NAME carries it.
const char *const NO_TIME_YET = "user     0.0%\nnice     0.0%\nsystem   0.0%\nidle   100.0%";
// AFTER_INTERVAL: user 30, nice 3, system 15, idle 252 of 300 ticks.
const char *const AFTER_INTERVAL_TEXT = "user    10.0%\nnice     1.0%\nsystem   5.0%\nidle    84.0%";

struct TooltipTest : public ClockTest {
	Window popup = 0;

	// Starts dovik with -tooltip on the clock and finds its (unmapped) popup.
	// The figures are all idle until an update has an interval before it, so
	// the first update need not have come yet.
	::testing::AssertionResult start_with_tooltip(const std::vector<std::string> &args,
	                                              const std::string &counters = all_cpus_file(BOOT))
	{
		std::vector<std::string> all_args = {"-tooltip", "-samples", "1"};
		all_args.insert(all_args.end(), args.begin(), args.end());
		std::string error;
		if (!replace_file(counter_path(session), counters, &error))
			return ::testing::AssertionFailure() << error;
		::testing::AssertionResult started = launch_with_environment(this, all_args, fake_clock_environment(clock));
		if (!started)
			return started;
		// Crossings count only from the map on: the pointer moves after it.
		Wait wait = begin_wait(SLOW_READY_MS);
		while (!window_place(session.server.display, main_window, &tile) || tile.map_state != IsViewable)
			if (!keep_waiting(&wait))
				return ::testing::AssertionFailure() << "the main window was not mapped";
		popup = find_window_by_class(session.server.display, "dovik-tooltip", "DOVIK");
		if (popup == 0)
			return ::testing::AssertionFailure() << "no popup window (class dovik-tooltip)";
		return ::testing::AssertionSuccess();
	}

	void move_pointer(int x, int y)
	{
		Display *display = session.server.display;
		XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
		XSync(display, False);
	}
};

// Waits until the popup is mapped (or not) and, when shown, carries the text.
::testing::AssertionResult wait_for_popup(TooltipTest *test, bool shown, const std::string &text)
{
	Display *display = test->session.server.display;
	Wait wait = begin_wait(SLOW_READY_MS);
	std::string seen = "nothing read";
	for (;;) {
		WindowPlace place;
		if (window_place(display, test->popup, &place)) {
			const bool viewable = place.map_state == IsViewable;
			const std::string name = read_property(display, test->popup, "WM_NAME").bytes;
			seen = (viewable ? "shown with \"" : "hidden with \"") + name + "\"";
			if (viewable == shown && (!shown || name == text))
				return ::testing::AssertionSuccess();
		}
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended\n" << process_report(test->session.applet);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the popup is " << seen << ", expected "
			                                     << (shown ? "shown with \"" + text + "\"" : "hidden");
	}
}

TEST_F(TooltipTest, EnteringShowsTheFiguresUpdatesChangeThemLeavingAndClickingTakeThemAway)
{
	ASSERT_TRUE(start_with_tooltip({"-position", "+0+0"}));
	Display *display = session.server.display;
	XWindowAttributes attributes;
	ASSERT_TRUE(XGetWindowAttributes(display, popup, &attributes));
	EXPECT_TRUE(attributes.override_redirect);
	EXPECT_EQ(attributes.map_state, IsUnmapped);
	ASSERT_TRUE(XGetWindowAttributes(display, main_window, &attributes));
	EXPECT_EQ(attributes.all_event_masks & CROSSINGS, CROSSINGS);

	move_pointer(20, 20);
	// The first update had no interval before it: all idle.
	ASSERT_TRUE(wait_for_popup(this, true, NO_TIME_YET));
	WindowPlace place;
	ASSERT_TRUE(window_place(display, popup, &place));
	EXPECT_EQ(place.x, 54 + GAP);
	EXPECT_EQ(place.y, 0);
	// The text is drawn once the server has exposed the popup.
	Pixels text;
	std::string error;
	int lit = 0;
	for (Wait wait = begin_wait(SLOW_READY_MS); lit < 40 && keep_waiting(&wait);) {
		ASSERT_TRUE(read_pixels(display, popup, &text, &error)) << error;
		lit = 0;
		for (uint32_t rgb : text.rgb)
			lit += rgb == FOREGROUND;
	}
	EXPECT_GE(lit, 40) << "text pixels in the foreground colour";
	EXPECT_EQ(pixel_at(text, 0, 0), FACE) << "the background";

	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(AFTER_INTERVAL), &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(wait_for_popup(this, true, AFTER_INTERVAL_TEXT)) << "after an update";

	move_pointer(600, 600);
	ASSERT_TRUE(wait_for_popup(this, false, "")) << "after leaving";
	move_pointer(30, 10);
	ASSERT_TRUE(wait_for_popup(this, true, AFTER_INTERVAL_TEXT)) << "entering again";
	click_at(display, 30, 10, 1);
	ASSERT_TRUE(wait_for_popup(this, false, "")) << "after a click";
}

// With -cores the popup names the busiest CPU of the interval. Four CPUs,
// 52 ticks each: user and system (0, 0), (1, 1), (2, 2), (3, 0), so CPU 2 is
// busiest with 4 of 52, 7.69 %. The bar's total: user 6, system 3 and idle
// 199 of 208 ticks: 2.88, 1.44 and 95.67 %.
TEST_F(TooltipTest, WithCoresTheFiguresNameTheBusiestCpu)
{
	const CpuTimes starts[4] = {{100, 0, 50, 400, 0, 0, 0, 0, 0, 0}, {200, 0, 60, 500, 0, 0, 0, 0, 0, 0},
	                            {300, 0, 70, 600, 0, 0, 0, 0, 0, 0}, {400, 0, 80, 700, 0, 0, 0, 0, 0, 0}};
	const uint64_t user[4] = {0, 1, 2, 3}, system[4] = {0, 1, 2, 0};
	std::string before = stat_line("cpu", {1000, 0, 260, 2200, 0, 0, 0, 0, 0, 0});
	std::string after = stat_line("cpu", {1006, 0, 263, 2399, 0, 0, 0, 0, 0, 0});
	for (int cpu = 0; cpu < 4; ++cpu) {
		CpuTimes later = starts[cpu];
		later.user += user[cpu];
		later.system += system[cpu];
		later.idle += 52 - user[cpu] - system[cpu];
		before += stat_line("cpu" + std::to_string(cpu), starts[cpu]);
		after += stat_line("cpu" + std::to_string(cpu), later);
	}
	ASSERT_TRUE(start_with_tooltip({"-cores", "-position", "+0+0"}, before));
	move_pointer(20, 20);
	// Before any interval every CPU is idle; CPU 0 is the first of equals.
	ASSERT_TRUE(wait_for_popup(this, true, std::string(NO_TIME_YET) + "\nbusiest CPU 0: 0.0%"));
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), after, &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(wait_for_popup(this, true,
	                           "user     2.9%\nnice     0.0%\nsystem   1.4%\nidle    95.7%\nbusiest CPU 2: 7.7%"));
}

// Where the popup goes: right of the tile, left of it where the right has no
// room, and moved up where it would reach past the bottom of the screen.
struct PlaceCase {
	const char *label;
	std::vector<std::string> args;
	bool on_the_left;
	bool moved_up;
};

struct TooltipPlace : public TooltipTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TooltipPlace, StaysBesideTheTileAndOnTheScreen)
{
	const PlaceCase &c = GetParam();
	ASSERT_TRUE(start_with_tooltip(c.args));
	Display *display = session.server.display;
	move_pointer(tile.x + static_cast<int>(tile.width) / 2, tile.y + static_cast<int>(tile.height) / 2);
	ASSERT_TRUE(wait_for_popup(this, true, NO_TIME_YET));
	WindowPlace place;
	ASSERT_TRUE(window_place(display, popup, &place));
	const int outer_width = static_cast<int>(place.width) + 2 * BORDER;
	const int outer_height = static_cast<int>(place.height) + 2 * BORDER;
	const int screen_width = DisplayWidth(display, DefaultScreen(display));
	const int screen_height = DisplayHeight(display, DefaultScreen(display));
	EXPECT_EQ(place.x, c.on_the_left ? tile.x - GAP - outer_width : tile.x + static_cast<int>(tile.width) + GAP);
	EXPECT_EQ(place.y, c.moved_up ? screen_height - outer_height : tile.y);
	EXPECT_LE(place.x + outer_width, screen_width);
	EXPECT_LE(place.y + outer_height, screen_height);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, TooltipPlace,
    ::testing::Values(PlaceCase{"topLeft", {"-position", "+0+0"}, false, false},
                      PlaceCase{"topRight", {"-position", "-0+0"}, true, false},
                      PlaceCase{"bottomLeft", {"-position", "+0-0"}, false, true},
                      PlaceCase{"bottomRight", {"-position", "-0-0"}, true, true},
                      PlaceCase{"twiceAsLarge", {"-position", "+40+30", "-scale", "2"}, false, false}),
    case_label<PlaceCase>);

// Without -tooltip there is no popup, and the tile asks for no crossing events.
TEST_F(ClockTest, WithoutTooltipNoPopupAndNoCrossingEvents)
{
	ASSERT_TRUE(start_on_clock(this, all_cpus_file(BOOT), {}));
	Display *display = session.server.display;
	EXPECT_EQ(find_window_by_class(display, "dovik-tooltip", "DOVIK"), Window{0});
	for (Window window : {main_window, icon_window_of(display, main_window)}) {
		XWindowAttributes attributes;
		ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
		EXPECT_EQ(attributes.all_event_masks & CROSSINGS, 0);
	}
}

}  // namespace
