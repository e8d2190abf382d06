// SPDX-License-Identifier: BSD-2-Clause
// -tooltip: the figures beside the tile while the pointer is over it, brought up to date at each update.
#include <algorithm>

#include "tests/e2e/faults.h"

#include <X11/Xutil.h>

namespace {

constexpr long CROSSINGS = EnterWindowMask | LeaveWindowMask;
constexpr uint32_t FOREGROUND = 0x20b2aa;
constexpr int GAP = 4;     // between the tile and the popup
constexpr int BORDER = 1;  // the popup's border, in the foreground colour

// The popup's text, one line a state, as its WM_NAME carries it: on one
// line, the popup's lines joined by ", " with one space before each figure.
const char *const NO_TIME_YET = "user 0.0%, nice 0.0%, system 0.0%, idle 100.0%";
// AFTER_INTERVAL: user 30, nice 3, system 15, idle 252 of 300 ticks.
const char *const AFTER_INTERVAL_TEXT = "user 10.0%, nice 1.0%, system 5.0%, idle 84.0%";
// The same figures as the popup shows them, a state a line.
const std::vector<std::string> NO_TIME_YET_LINES = {"user     0.0%", "nice     0.0%", "system   0.0%",
                                                    "idle   100.0%"};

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

	// The popup shows the same figures before the first update as after it,
	// so only the clock's looks tell that the first update has read BOOT.
	ASSERT_TRUE(ticks_passed(this));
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
	ASSERT_TRUE(wait_for_popup(this, true, std::string(NO_TIME_YET) + ", busiest CPU 0: 0.0%"));
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), after, &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(wait_for_popup(this, true,
	                           "user 2.9%, nice 0.0%, system 1.4%, idle 95.7%, busiest CPU 2: 7.7%"));
}

// The states shown on request get lines of their own, in the order of the
// states, and leave what they take out of system and idle time. Worked out
// from BOOT to AFTER_INTERVAL, 300 ticks: user 30, nice 3, system 5,
// irq 4 + softirq 3 = 7, steal 3, idle 240, iowait 12.
struct StatesCase {
	const char *label;
	std::vector<std::string> args;
	const char *text;
};

struct TooltipStates : public TooltipTest, public ::testing::WithParamInterface<StatesCase> {};

TEST_P(TooltipStates, ListsEachShownStateWithItsShare)
{
	const StatesCase &c = GetParam();
	std::vector<std::string> args = {"-position", "+0+0"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(start_with_tooltip(args));
	move_pointer(20, 20);
	// Written before the first update has read BOOT, the next fixture would be
	// its reading and the second update's as well, an interval of no time. The
	// program looks at its clock before and after each update, so once it has
	// looked a few more times the first update is over.
	ASSERT_TRUE(ticks_passed(this));
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(AFTER_INTERVAL), &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(wait_for_popup(this, true, c.text));
}

INSTANTIATE_TEST_SUITE_P(
    States, TooltipStates,
    ::testing::Values(
        // Irq and steal time stay in system time (5 + 7 + 3 = 15: 5.0 %).
        StatesCase{"iowaitAlone", {"-iowait", "#009e73"}, "user 10.0%, nice 1.0%, system 5.0%, iowait 4.0%, idle 80.0%"},
        StatesCase{"allThree",
                   {"-irq", "#cc79a7", "-steal", "#f0e442", "-iowait", "#009e73"},
                   "user 10.0%, nice 1.0%, system 1.7%, irq 2.3%, steal 1.0%, iowait 4.0%, idle 80.0%"}),
    case_label<StatesCase>);

// Where the popup goes: right of the tile, left of it where the right has no
// room, and moved up where it would reach past the bottom of the screen. The
// gap and the border grow with -scale.
struct PlaceCase {
	const char *label;
	std::vector<std::string> args;
	bool on_the_left;
	bool moved_up;
	int scale;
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
	const int outer_width = static_cast<int>(place.width) + 2 * BORDER * c.scale;
	const int outer_height = static_cast<int>(place.height) + 2 * BORDER * c.scale;
	const int screen_width = DisplayWidth(display, DefaultScreen(display));
	const int screen_height = DisplayHeight(display, DefaultScreen(display));
	const int gap = GAP * c.scale;
	EXPECT_EQ(place.x, c.on_the_left ? tile.x - gap - outer_width : tile.x + static_cast<int>(tile.width) + gap);
	EXPECT_EQ(place.y, c.moved_up ? screen_height - outer_height : tile.y);
	EXPECT_LE(place.x + outer_width, screen_width);
	EXPECT_LE(place.y + outer_height, screen_height);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, TooltipPlace,
    ::testing::Values(PlaceCase{"topLeft", {"-position", "+0+0"}, false, false, 1},
                      PlaceCase{"topRight", {"-position", "-0+0"}, true, false, 1},
                      PlaceCase{"bottomLeft", {"-position", "+0-0"}, false, true, 1},
                      PlaceCase{"bottomRight", {"-position", "-0-0"}, true, true, 1},
                      PlaceCase{"twiceAsLarge", {"-position", "+40+30", "-scale", "2"}, false, false, 2},
                      PlaceCase{"fourTimesBottomRight", {"-position", "-0-0", "-scale", "4"}, true, true, 4}),
    case_label<PlaceCase>);

// What the popup must show, worked out on the test's own connection: the
// lines drawn in the core font "fixed" at x 3 (the padding) and one font
// height apart from y 3, on the background, each pixel then made a block of
// scale x scale.
::testing::AssertionResult expected_popup(Display *display, const std::vector<std::string> &lines, int width,
                                          int height, int scale, Pixels *expected)
{
	XFontStruct *font = XLoadQueryFont(display, "fixed");
	if (font == nullptr)
		return ::testing::AssertionFailure() << "no font \"fixed\" on the test's server";
	const unsigned int plain_width = static_cast<unsigned int>(width / scale);
	const unsigned int plain_height = static_cast<unsigned int>(height / scale);
	Pixmap plain = XCreatePixmap(display, DefaultRootWindow(display), plain_width, plain_height, 24);
	XGCValues values = {};
	values.foreground = FACE;
	values.font = font->fid;
	GC gc = XCreateGC(display, plain, GCForeground | GCFont, &values);
	XFillRectangle(display, plain, gc, 0, 0, plain_width, plain_height);
	XSetForeground(display, gc, FOREGROUND);
	const int line_height = font->ascent + font->descent;
	for (size_t line = 0; line < lines.size(); ++line)
		XDrawString(display, plain, gc, 3, 3 + static_cast<int>(line) * line_height + font->ascent,
		            lines[line].c_str(), static_cast<int>(lines[line].size()));
	XImage *image = XGetImage(display, plain, 0, 0, plain_width, plain_height, AllPlanes, ZPixmap);
	XFreeGC(display, gc);
	XFreePixmap(display, plain);
	XFreeFont(display, font);
	if (image == nullptr)
		return ::testing::AssertionFailure() << "can't read back the expected text";
	expected->width = width;
	expected->height = height;
	expected->rgb.assign(static_cast<size_t>(width * height), 0);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			expected->rgb[static_cast<size_t>(y * width + x)] =
			    static_cast<uint32_t>(XGetPixel(image, x / scale, y / scale)) & 0xffffff;
	XDestroyImage(image);
	return ::testing::AssertionSuccess();
}

// The popup's size for these lines in "fixed": the widest line and the
// padding of 3 on each side, one font height a line, all times scale.
void popup_size_for(Display *display, const std::vector<std::string> &lines, int scale, int *width, int *height)
{
	XFontStruct *font = XLoadQueryFont(display, "fixed");
	ASSERT_NE(font, nullptr);
	int widest = 0;
	for (const std::string &line : lines)
		widest = std::max(widest, XTextWidth(font, line.c_str(), static_cast<int>(line.size())));
	*width = (widest + 2 * 3) * scale;
	*height = (static_cast<int>(lines.size()) * (font->ascent + font->descent) + 2 * 3) * scale;
	XFreeFont(display, font);
}

struct ScaledCase {
	const char *label;
	int scale;
	bool cores;
};

struct TooltipScaled : public TooltipTest, public ::testing::WithParamInterface<ScaledCase> {};

// The popup grows with the tile: text, padding and border scale x scale
// blocks of what they are at scale 1. With -cores on four CPUs it is sized
// for "busiest CPU 3", the highest number there is, not for more CPUs than
// the machine has.
TEST_P(TooltipScaled, TextPaddingAndBorderFollowTheScale)
{
	const ScaledCase &c = GetParam();
	std::string counters = stat_line("cpu", BOOT);
	std::vector<std::string> args = {"-position", "+0+0", "-scale", std::to_string(c.scale)};
	std::vector<std::string> widest = {"user   100.0%", "nice   100.0%", "system 100.0%", "idle   100.0%"};
	std::vector<std::string> shown = NO_TIME_YET_LINES;
	if (c.cores) {
		for (int cpu = 0; cpu < 4; ++cpu)
			counters += stat_line("cpu" + std::to_string(cpu), BOOT);
		args.push_back("-cores");
		widest.push_back("busiest CPU 3: 100.0%");
		shown.push_back("busiest CPU 0: 0.0%");
	}
	ASSERT_TRUE(start_with_tooltip(args, counters));
	Display *display = session.server.display;
	move_pointer(tile.x + static_cast<int>(tile.width) / 2, tile.y + static_cast<int>(tile.height) / 2);
	ASSERT_TRUE(wait_for_popup(this, true, std::string(NO_TIME_YET) + (c.cores ? ", busiest CPU 0: 0.0%" : "")));

	int width = 0, height = 0;
	popup_size_for(display, widest, c.scale, &width, &height);
	XWindowAttributes attributes;
	ASSERT_TRUE(XGetWindowAttributes(display, popup, &attributes));
	EXPECT_EQ(attributes.width, width);
	EXPECT_EQ(attributes.height, height);
	EXPECT_EQ(attributes.border_width, BORDER * c.scale);

	Pixels expected;
	ASSERT_TRUE(expected_popup(display, shown, attributes.width, attributes.height, c.scale, &expected));
	Pixels seen;
	std::string error;
	size_t differing = expected.rgb.size();
	for (Wait wait = begin_wait(SLOW_READY_MS); differing != 0 && keep_waiting(&wait);) {
		ASSERT_TRUE(read_pixels(display, popup, &seen, &error)) << error;
		differing = 0;
		for (size_t i = 0; i < expected.rgb.size() && i < seen.rgb.size(); ++i)
			differing += expected.rgb[i] != seen.rgb[i];
	}
	EXPECT_EQ(differing, 0u) << "pixels of the popup unlike the text drawn at scale " << c.scale;
}

INSTANTIATE_TEST_SUITE_P(Scales, TooltipScaled,
                         ::testing::Values(ScaledCase{"plain", 1, false}, ScaledCase{"twiceWithCores", 2, true},
                                           ScaledCase{"fourTimes", 4, false}),
                         case_label<ScaledCase>);

// The pointer is already where the tile appears. This test checks what the
// user sees and cannot tell how the applet learns it: the X server sends a
// window that is mapped under the pointer an EnterNotify of its own (mode
// Normal, detail Ancestor), after the MapNotify and the Expose, and so after
// the first event that the start-up waits for. The applet also asks the
// server where the pointer is once it has started, which this test would
// pass without: in none of the ways the harness can start the applet does
// that EnterNotify go missing, so no test here can show the question's use.
TEST_F(TooltipTest, ShownWhenThePointerIsOnTheTileAtStart)
{
	move_pointer(20, 20);
	ASSERT_TRUE(start_with_tooltip({"-position", "+0+0"}));
	ASSERT_TRUE(wait_for_popup(this, true, NO_TIME_YET));
}

// The popup is a tooltip to a compositor, and its class follows -name:
// "cpu0-tooltip" for -name cpu0 ("dovik-tooltip" by default, which the other
// tests find it by).
TEST_F(TooltipTest, KindAndClassOfThePopupFollowTheName)
{
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT), &error)) << error;
	ASSERT_TRUE(start_applet_with_environment(&session.applet,
	                                          {"-dev", counter_path(session), "-tooltip", "-name", "cpu0"},
	                                          fake_clock_environment(clock), session.server.name, session.work_dir));
	Display *display = session.server.display;
	for (Wait wait = begin_wait(SLOW_READY_MS); popup == 0;) {
		popup = find_window_by_class(display, "cpu0-tooltip", "DOVIK");
		ASSERT_TRUE(popup != 0 || process_running(&session.applet)) << process_report(session.applet);
		ASSERT_TRUE(popup != 0 || keep_waiting(&wait)) << "no popup window (class cpu0-tooltip)";
	}
	// The popup gets its class first and its kind after a round trip of the
	// applet's own: the kind may come a moment after the class is seen.
	Property type;
	for (Wait wait = begin_wait(SLOW_READY_MS); !type.exists;) {
		type = read_property(display, popup, "_NET_WM_WINDOW_TYPE");
		ASSERT_TRUE(type.exists || process_running(&session.applet)) << process_report(session.applet);
		ASSERT_TRUE(type.exists || keep_waiting(&wait)) << "the popup got no _NET_WM_WINDOW_TYPE";
	}
	EXPECT_EQ(atom_name(display, type.type), "ATOM");
	ASSERT_EQ(type.items.size(), 1u);
	EXPECT_EQ(atom_name(display, static_cast<Atom>(type.items[0])), "_NET_WM_WINDOW_TYPE_TOOLTIP");
}

// On a small screen: where neither side of the tile has room, the popup goes
// below it, else above it, else nowhere; never over the tile, where it would
// take the pointer from the tile and get it back, again and again.
struct SmallScreenCase {
	const char *label;
	std::vector<std::string> args;
	int scale;
	enum { BELOW, ABOVE, NOWHERE } side;
};

struct TooltipSmallScreen : public TooltipTest, public ::testing::WithParamInterface<SmallScreenCase> {
	TooltipSmallScreen() { screen = "320x240x24"; }
};

TEST_P(TooltipSmallScreen, BelowAboveOrNotAtAllButNeverOverTheTile)
{
	const SmallScreenCase &c = GetParam();
	ASSERT_TRUE(start_with_tooltip(c.args));
	Display *display = session.server.display;
	XSelectInput(display, popup, StructureNotifyMask);
	move_pointer(tile.x + static_cast<int>(tile.width) / 2, tile.y + static_cast<int>(tile.height) / 2);
	if (c.side == SmallScreenCase::NOWHERE) {
		// The ticks after the move have read the crossing.
		ASSERT_TRUE(ticks_passed(this));
		XSync(display, False);
		XEvent event;
		EXPECT_FALSE(XCheckTypedWindowEvent(display, popup, MapNotify, &event)) << "the popup was shown";
		WindowPlace place;
		ASSERT_TRUE(window_place(display, popup, &place));
		EXPECT_EQ(place.map_state, IsUnmapped);
		EXPECT_TRUE(process_running(&session.applet));
		return;
	}
	ASSERT_TRUE(wait_for_popup(this, true, NO_TIME_YET));
	WindowPlace place;
	ASSERT_TRUE(window_place(display, popup, &place));
	const int border = BORDER * c.scale, gap = GAP * c.scale;
	const int outer_width = static_cast<int>(place.width) + 2 * border;
	const int outer_height = static_cast<int>(place.height) + 2 * border;
	// Neither beside the tile on the right nor on the left has room.
	ASSERT_GT(tile.x + static_cast<int>(tile.width) + gap + outer_width, 320);
	ASSERT_LT(tile.x - gap - outer_width, 0);
	EXPECT_EQ(place.x, std::min(tile.x, 320 - outer_width));
	if (c.side == SmallScreenCase::BELOW)
		EXPECT_EQ(place.y, tile.y + static_cast<int>(tile.height) + gap);
	else
		EXPECT_EQ(place.y, tile.y - gap - outer_height);
}

// A 108-pixel tile at the top (or the bottom) of a 320 x 240 screen, x 100:
// the popup, 84 x 58 at scale 1, is 172 wide with its border at scale 2. A
// 216-pixel tile at +50+10 leaves room on no side.
INSTANTIATE_TEST_SUITE_P(
    Sides, TooltipSmallScreen,
    ::testing::Values(SmallScreenCase{"below", {"-position", "+100+0", "-scale", "2"}, 2, SmallScreenCase::BELOW},
                      SmallScreenCase{"above", {"-position", "+100-0", "-scale", "2"}, 2, SmallScreenCase::ABOVE},
                      SmallScreenCase{"nowhere", {"-position", "+50+10", "-scale", "4"}, 4,
                                      SmallScreenCase::NOWHERE}),
    case_label<SmallScreenCase>);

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
