// SPDX-License-Identifier: BSD-2-Clause
// -scale: the tile N times larger is the normal tile enlarged, pixel for pixel, through frame, bar and history.
#include <cstring>

#include "tests/e2e/faults.h"

namespace {

// Two applets on one server and one clock: the normal tile at +0+0 and the
// enlarged one beside it, titled apart. Every clock move is one update of both.
struct ScaleCase {
	const char *label;
	std::vector<std::string> style;
	int scale;
};

struct Scaled : public ClockTest, public ::testing::WithParamInterface<ScaleCase> {
	Process enlarged;
	Window enlarged_window = 0;

	void TearDown() override
	{
		if (HasFailure())
			printf("%s\n", process_report(enlarged).c_str());
		stop_process(&enlarged);
		ClockTest::TearDown();
	}
};

// The top-level window named title, or 0.
Window find_window_by_title(Display *display, const char *title)
{
	Window root_return, parent_return, found = 0;
	Window *children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count)) {
		for (unsigned int i = 0; i < count && found == 0; ++i) {
			char *name = nullptr;
			if (XFetchName(display, children[i], &name) && name != nullptr && strcmp(name, title) == 0)
				found = children[i];
			XFree(name);
		}
		XFree(children);
	}
	return found;
}

// The picture with each pixel made a scale x scale block.
Pixels enlarged_picture(const Pixels &picture, int scale)
{
	Pixels big;
	big.width = picture.width * scale;
	big.height = picture.height * scale;
	big.rgb.resize(static_cast<size_t>(big.width) * static_cast<size_t>(big.height));
	for (int y = 0; y < big.height; ++y)
		for (int x = 0; x < big.width; ++x)
			big.rgb[static_cast<size_t>(y * big.width + x)] = pixel_at(picture, x / scale, y / scale);
	return big;
}

// Waits until the normal tile shows columns drawn history columns.
::testing::AssertionResult wait_for_normal_tile(Scaled *test, int columns, Pixels *seen)
{
	Wait wait = begin_wait(SLOW_READY_MS);
	std::string error = "nothing read";
	int drawn = -1;
	for (;;) {
		if (read_pixels(test->session.server.display, test->main_window, seen, &error)) {
			drawn = drawn_columns(*seen);
			if (drawn == columns)
				return ::testing::AssertionSuccess();
		}
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the normal tile shows " << drawn << " history columns, not "
			                                     << columns << " (" << error << ")\n"
			                                     << process_report(test->session.applet);
	}
}

// Waits until the enlarged tile shows exactly the expected picture.
::testing::AssertionResult wait_for_enlarged_tile(Scaled *test, const Pixels &expected)
{
	Wait wait = begin_wait(SLOW_READY_MS);
	std::string differences = "nothing read";
	for (;;) {
		Pixels seen;
		std::string error;
		if (read_pixels(test->session.server.display, test->enlarged_window, &seen, &error)) {
			differences = picture_differences(seen, expected);
			if (differences.empty())
				return ::testing::AssertionSuccess();
		} else {
			differences = error;
		}
		if (!process_running(&test->enlarged))
			return ::testing::AssertionFailure() << "the enlarged applet ended\n" << process_report(test->enlarged);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the enlarged tile differs:" << differences;
	}
}

// One more interval after AFTER_INTERVAL: user +26, system +13, idle +13, 52
// ticks in all, so each tick is one pixel: user 26, system 13, idle 13.
constexpr CpuTimes THIRD = {256, 103, 108, 753, 62, 34, 23, 13, 47, 11};
constexpr Heights THIRD_HEIGHTS = {13, 13, 0, 26};

TEST_P(Scaled, TileIsTheNormalTileEnlargedAtEveryUpdate)
{
	const ScaleCase &c = GetParam();
	std::vector<std::string> args = {"-samples", "1"};
	args.insert(args.end(), c.style.begin(), c.style.end());
	std::vector<std::string> normal_args = args;
	normal_args.insert(normal_args.end(), {"-position", "+0+0"});
	ASSERT_TRUE(start_on_clock(this, all_cpus_file(BOOT), normal_args));

	std::vector<std::string> enlarged_args = {"-dev", counter_path(session), "-idle", colour_text(OWN_IDLE),
	                                          "-title", "enlarged", "-position", "+100+0",
	                                          "-scale", std::to_string(c.scale)};
	enlarged_args.insert(enlarged_args.end(), args.begin(), args.end());
	std::string error;
	ASSERT_TRUE(start_process_with_environment(&enlarged, "dovik-enlarged",
	                                           applet_command(dovik_binary(), enlarged_args),
	                                           fake_clock_environment(clock), session.server.name,
	                                           session.work_dir, &error))
	    << error;
	Display *display = session.server.display;
	Wait wait = begin_wait(SLOW_READY_MS);
	while ((enlarged_window = find_window_by_title(display, "enlarged")) == 0)
		ASSERT_TRUE(keep_waiting(&wait) && process_running(&enlarged)) << "no enlarged window\n"
		                                                               << process_report(enlarged);

	const int size = 54 * c.scale;
	WindowPlace place;
	ASSERT_TRUE(window_place(display, enlarged_window, &place));
	EXPECT_EQ(place.width, static_cast<unsigned>(size));
	EXPECT_EQ(place.height, static_cast<unsigned>(size));
	// WM_NORMAL_HINTS: flags, x, y, width, height, min width and height, max width and height.
	Property hints = read_property(display, enlarged_window, "WM_NORMAL_HINTS");
	ASSERT_GE(hints.items.size(), 9u);
	EXPECT_EQ(hints.items[0], 0x233ul);
	for (int field : {3, 4, 5, 6, 7, 8})
		EXPECT_EQ(hints.items[static_cast<size_t>(field)], static_cast<unsigned long>(size)) << "field " << field;

	// The bar of each step is the last interval's split (-samples 1), the newest column too.
	const struct {
		CpuTimes counters;
		Heights newest;
		Heights bar;
	} steps[] = {
	    {BOOT, BOOT_HEIGHTS, {52, 0, 0, 0}},  // the first update: everything since boot; no interval yet
	    {AFTER_INTERVAL, INTERVAL_HEIGHTS, INTERVAL_HEIGHTS},
	    {THIRD, THIRD_HEIGHTS, THIRD_HEIGHTS},
	};
	for (int step = 0; step < 3; ++step) {
		SCOPED_TRACE("update " + std::to_string(step + 1));
		if (step > 0) {
			ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(steps[step].counters), &error)) << error;
			ASSERT_TRUE(set_fake_clock(clock, step, &error)) << error;
		}
		Pixels normal;
		ASSERT_TRUE(wait_for_normal_tile(this, step + 1, &normal));
		for (int back = 0; back <= step; ++back)
			EXPECT_EQ(column_runs(normal, NEWEST_COLUMN - back, FIRST_ROW, LAST_ROW),
			          stack_runs(steps[step - back].newest, OWN_IDLE_COLOURS))
			    << "column " << NEWEST_COLUMN - back;
		for (int x = BAR_FIRST_COLUMN; x <= BAR_LAST_COLUMN; ++x)
			EXPECT_EQ(column_runs(normal, x, FIRST_ROW, LAST_ROW), stack_runs(steps[step].bar, OWN_IDLE_COLOURS))
			    << "bar column " << x;
		ASSERT_TRUE(wait_for_enlarged_tile(this, enlarged_picture(normal, c.scale)));
	}
}

INSTANTIATE_TEST_SUITE_P(Styles, Scaled,
                         ::testing::Values(ScaleCase{"sunkenTwice", {}, 2}, ScaleCase{"raisedTwice", {"-standout"}, 2},
                                           ScaleCase{"sunkenFourTimes", {}, 4}),
                         case_label<ScaleCase>);

}  // namespace
