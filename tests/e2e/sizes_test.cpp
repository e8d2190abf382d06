// SPDX-License-Identifier: BSD-2-Clause
// -size: the tile drawn natively from 8 to 256 pixels, read back whole and compared with the picture its layout gives.
#include "tests/e2e/faults.h"

namespace {

// One size, with the look its smaller side gives, written out by hand: a
// bevel or none, the bar's width (0: none) and the gap between the wells.
struct SizeCase {
	const char *label;
	std::vector<std::string> args;
	int width, height;
	bool framed;
	int bar, gap;
	int scale;
	bool raised;         // -standout among the args
	bool cores = false;  // -cores among the args: four CPUs side by side in the wide well
};

// Where the parts of a tile of this case lie, in tile pixels.
struct Layout {
	int edge;       // 1 with a bevel
	int rows;       // the rows of both wells
	int bar_x;
	int history_x;  // the oldest history column
	int columns;
};

Layout layout_of(const SizeCase &c)
{
	Layout layout;
	layout.edge = c.framed ? 1 : 0;
	layout.rows = c.height - 2 * layout.edge;
	layout.bar_x = layout.edge;
	layout.history_x = layout.edge + c.bar + c.gap;
	layout.columns = c.width - layout.history_x - layout.edge;
	return layout;
}

// The bevel's shades of the default background #303030 (0x30 = 48): sunken,
// 48 / 1.6 = 30 for the top and left edges and 48 * 2.8 = 134.4 for the
// bottom and right ones; raised, 48 * 2.5 = 120 and 48 / 1.2 = 40.
constexpr uint32_t SUNKEN_TOP_LEFT = 0x1e1e1e, SUNKEN_BOTTOM_RIGHT = 0x868686;
constexpr uint32_t RAISED_TOP_LEFT = 0x787878, RAISED_BOTTOM_RIGHT = 0x282828;

// Two splits that come out whole at any number of rows, so that the test
// needs no rounding of its own: the first column (everything since boot,
// a thousand times these) and the interval after it (these once).
Heights boot_heights(int rows)
{
	const int user = rows / 2, nice = rows / 8, system = rows / 4;
	return {rows - user - nice - system, system, nice, user};
}

Heights interval_heights(int rows)
{
	const int user = rows / 4, nice = rows / 16, system = rows / 8;
	return {rows - user - nice - system, system, nice, user};
}

// Counters whose split over `rows` is heights exactly: idle, system, nice and
// user ticks in proportion, times factor.
CpuTimes times_of(const Heights &heights, uint64_t factor)
{
	CpuTimes times = {};
	times.user = factor * static_cast<uint64_t>(heights.user);
	times.nice = factor * static_cast<uint64_t>(heights.nice);
	times.system = factor * static_cast<uint64_t>(heights.system);
	times.idle = factor * static_cast<uint64_t>(heights.idle);
	return times;
}

CpuTimes sum_of(const CpuTimes &a, const CpuTimes &b)
{
	CpuTimes sum = a;
	sum.user += b.user;
	sum.nice += b.nice;
	sum.system += b.system;
	sum.idle += b.idle;
	return sum;
}

// Paints a stack of heights into column x of picture, from row top down:
// idle, system, nice, user.
void paint_stack(Pixels *picture, int x, int top, const Heights &heights)
{
	const struct {
		int height;
		uint32_t colour;
	} segments[4] = {{heights.idle, OWN_IDLE},
	                 {heights.system, DEFAULT_COLOURS.system},
	                 {heights.nice, DEFAULT_COLOURS.nice},
	                 {heights.user, DEFAULT_COLOURS.user}};
	int y = top;
	for (const auto &segment : segments)
		for (int i = 0; i < segment.height; ++i)
			picture->rgb[static_cast<size_t>((y++) * picture->width + x)] = segment.colour;
}

void fill(Pixels *picture, int x, int y, int width, int height, uint32_t colour)
{
	for (int row = y; row < y + height; ++row)
		for (int column = x; column < x + width; ++column)
			picture->rgb[static_cast<size_t>(row * picture->width + column)] = colour;
}

// What the tile must show: the frame of its look, the bar (when there is
// one) and the history's columns at the right end of the well, oldest first
// (or with -cores, one stack for each CPU, the well's columns shared among
// them as evenly as whole columns go: CPU k from column k x columns / CPUs
// on); then every pixel made a scale x scale block.
Pixels expected_tile(const SizeCase &c, const Heights &bar, const std::vector<Heights> &columns)
{
	const Layout l = layout_of(c);
	Pixels tile;
	tile.width = c.width;
	tile.height = c.height;
	tile.rgb.assign(static_cast<size_t>(c.width * c.height), FACE);
	const uint32_t top_left = c.raised ? RAISED_TOP_LEFT : SUNKEN_TOP_LEFT;
	const uint32_t bottom_right = c.raised ? RAISED_BOTTOM_RIGHT : SUNKEN_BOTTOM_RIGHT;
	if (c.framed) {
		// Top and left edges of the tile and of the history's well, then the
		// bottom and right edges of the tile and of the bar's well, which
		// run up through the top edge.
		fill(&tile, 0, 0, c.width, 1, top_left);
		fill(&tile, 0, 0, 1, c.height, top_left);
		fill(&tile, l.history_x - 1, 0, 1, c.height, top_left);
		fill(&tile, 0, c.height - 1, c.width, 1, bottom_right);
		fill(&tile, c.width - 1, 0, 1, c.height, bottom_right);
		fill(&tile, l.bar_x + c.bar, 0, 1, c.height - 1, bottom_right);
	} else {
		// No bevel: the empty wells show the idle colour, and the gap is a
		// line in the top edges' shade.
		fill(&tile, 0, 0, c.width, c.height, OWN_IDLE);
		fill(&tile, l.bar_x + c.bar, 0, c.gap, c.height, top_left);
	}
	for (int x = l.bar_x; x < l.bar_x + c.bar; ++x)
		paint_stack(&tile, x, l.edge, bar);
	const int count = static_cast<int>(columns.size());
	for (int k = 0; k < count; ++k) {
		const int from = c.cores ? k * l.columns / count : l.columns - count + k;
		const int to = c.cores ? (k + 1) * l.columns / count : from + 1;
		for (int x = from; x < to; ++x)
			paint_stack(&tile, l.history_x + x, l.edge, columns[static_cast<size_t>(k)]);
	}

	Pixels big;
	big.width = c.width * c.scale;
	big.height = c.height * c.scale;
	for (int y = 0; y < big.height; ++y)
		for (int x = 0; x < big.width; ++x)
			big.rgb.push_back(pixel_at(tile, x / c.scale, y / c.scale));
	return big;
}

struct SizeTest : public ClockTest, public ::testing::WithParamInterface<SizeCase> {};

// Waits until the main window shows exactly the expected picture, but for
// skip_width columns from skip_x on.
::testing::AssertionResult wait_for_picture(SizeTest *test, const Pixels &expected, int skip_x = 0,
                                            int skip_width = 0)
{
	Wait wait = begin_wait(SLOW_READY_MS);
	std::string last = "nothing read";
	for (;;) {
		Pixels seen;
		std::string error;
		if (read_pixels(test->session.server.display, test->main_window, &seen, &error)) {
			last = picture_differences(seen, expected, skip_x, skip_width);
			if (last.empty())
				return ::testing::AssertionSuccess();
		} else {
			last = error;
		}
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the tile differs:" << last << "\n"
			                                     << process_report(test->session.applet);
	}
}

TEST_P(SizeTest, ShowsItsLookWithTheSplitFillingItsRows)
{
	const SizeCase &c = GetParam();
	const Layout l = layout_of(c);
	const Heights boot = boot_heights(l.rows), interval = interval_heights(l.rows);
	const CpuTimes boot_times = times_of(boot, 1000);
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(boot_times), &error)) << error;
	std::vector<std::string> args = {"-idle", colour_text(OWN_IDLE), "-samples", "1", "-u", "1"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(launch_with_environment(this, args, fake_clock_environment(clock)));

	// Both windows and the size hints are the tile's size.
	Display *display = session.server.display;
	const unsigned long width = static_cast<unsigned long>(c.width * c.scale);
	const unsigned long height = static_cast<unsigned long>(c.height * c.scale);
	Property hints = read_property(display, main_window, "WM_NORMAL_HINTS");
	ASSERT_GE(hints.items.size(), 9u);
	EXPECT_EQ(hints.items[0], 0x233ul);
	for (int field : {3, 5, 7})
		EXPECT_EQ(hints.items[static_cast<size_t>(field)], width) << "field " << field;
	for (int field : {4, 6, 8})
		EXPECT_EQ(hints.items[static_cast<size_t>(field)], height) << "field " << field;
	// WM_HINTS come after the class that the window was found by.
	Property wm_hints;
	Wait hints_wait = begin_wait(SLOW_READY_MS);
	while (!(wm_hints = read_property(display, main_window, "WM_HINTS")).exists)
		ASSERT_TRUE(process_running(&session.applet) && keep_waiting(&hints_wait))
		    << "no WM_HINTS\n" << process_report(session.applet);
	ASSERT_GE(wm_hints.items.size(), 9u);
	WindowPlace icon = {};
	ASSERT_TRUE(window_place(display, static_cast<Window>(wm_hints.items[4]), &icon)) << "no icon window";
	EXPECT_EQ(icon.width, width);
	EXPECT_EQ(icon.height, height);

	// The first update: everything since boot in the newest column, and a bar
	// of no time yet (the start-up reading was the same).
	const Heights all_idle = {l.rows, 0, 0, 0};
	ASSERT_TRUE(wait_for_picture(this, expected_tile(c, all_idle, {boot})));
	// The next: the interval in the bar and in a new column beside the first.
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(sum_of(boot_times, times_of(interval, 1))), &error))
	    << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(wait_for_picture(this, expected_tile(c, interval, {boot, interval})));
}

// With -cores: four CPUs, each in its own share of the well's columns. The bar's well is not
// compared: it shows the four CPUs' sum, which comes out whole only at some
// heights.
struct CoresSizeTest : public SizeTest {};

TEST_P(CoresSizeTest, ShowsEachCpuInItsOwnColumnsWithTheSplitFillingItsRows)
{
	const SizeCase &c = GetParam();
	const Layout l = layout_of(c);
	const Heights per_cpu[4] = {interval_heights(l.rows), boot_heights(l.rows), {l.rows, 0, 0, 0}, {0, 0, 0, l.rows}};
	auto file = [&](uint64_t intervals) {
		CpuTimes total = {};
		std::string lines;
		for (int cpu = 0; cpu < 4; ++cpu) {
			const CpuTimes times = sum_of(times_of(boot_heights(l.rows), 1000), times_of(per_cpu[cpu], intervals));
			lines += stat_line("cpu" + std::to_string(cpu), times);
			total = sum_of(total, times);
		}
		return stat_line("cpu", total) + lines + "intr 1 0\nctxt 2\n";
	};
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), file(0), &error)) << error;
	std::vector<std::string> args = {"-idle", colour_text(OWN_IDLE), "-samples", "1", "-u", "1"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(launch_with_environment(this, args, fake_clock_environment(clock)));
	const int bar_x = l.bar_x * c.scale, bar_width = c.bar * c.scale;
	const Heights all_idle = {l.rows, 0, 0, 0};
	// The first update: no CPU counted any time since the start-up reading.
	ASSERT_TRUE(wait_for_picture(this, expected_tile(c, all_idle, {all_idle, all_idle, all_idle, all_idle}),
	                             bar_x, bar_width));
	// A tile without a bevel paints its empty well in the idle colour before
	// any update, so that picture can come before the first update has read
	// the counters. Written then, the next fixture would be the first
	// update's reading and the second's as well: an interval of no time, and
	// with the clock frozen no update after it. The program looks at its
	// clock before each update and again after it, so once it has looked a
	// few more times the first update is over. With a bevel the well's face
	// before the first update is not the idle colour, and the picture alone
	// tells.
	if (!c.framed) {
		ASSERT_TRUE(ticks_passed(this));
	}
	ASSERT_TRUE(replace_file(counter_path(session), file(1), &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(wait_for_picture(this,
	                             expected_tile(c, all_idle, {per_cpu[0], per_cpu[1], per_cpu[2], per_cpu[3]}),
	                             bar_x, bar_width));
}

// The looks by the smaller side: from 40 a bevel, a 3-pixel bar and a
// 2-pixel gap; from 28 a bevel, a 2-pixel bar and a 1-pixel gap; from 20 no
// bevel, a 2-pixel bar and a 1-pixel gap; below 20 the history alone.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeTest,
    ::testing::Values(SizeCase{"classic", {}, 54, 54, true, 3, 2, 1, false},
                      SizeCase{"s8", {"-size", "8"}, 8, 8, false, 0, 0, 1, false},
                      SizeCase{"s16", {"-size", "16"}, 16, 16, false, 0, 0, 1, false},
                      SizeCase{"s22", {"-size", "22"}, 22, 22, false, 2, 1, 1, false},
                      SizeCase{"s22ScaleTwo", {"-size", "22", "-scale", "2"}, 22, 22, false, 2, 1, 2, false},
                      SizeCase{"s32", {"-size", "32"}, 32, 32, true, 2, 1, 1, false},
                      SizeCase{"s48Raised", {"-size", "48", "-standout"}, 48, 48, true, 3, 2, 1, true},
                      SizeCase{"s64", {"-size", "64x64"}, 64, 64, true, 3, 2, 1, false},
                      SizeCase{"wide128x32", {"-size", "128x32"}, 128, 32, true, 2, 1, 1, false},
                      SizeCase{"tall24x96", {"-size", "24x96"}, 24, 96, false, 2, 1, 1, false},
                      SizeCase{"s256", {"-size", "256"}, 256, 256, true, 3, 2, 1, false},
                      SizeCase{"clampedTo256x8", {"-size", "999x3"}, 256, 8, false, 0, 0, 1, false}),
    case_label<SizeCase>);

// Four CPUs over 16 columns: 4 each; over 27: 6, 7, 7 and 7; over 123: 30, 31, 31 and 31.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CoresSizeTest,
    ::testing::Values(SizeCase{"s16Cores", {"-size", "16", "-cores"}, 16, 16, false, 0, 0, 1, false, true},
                      SizeCase{"s32CoresScaleTwo", {"-size", "32", "-cores", "-scale", "2"}, 32, 32, true, 2, 1, 2,
                               false, true},
                      SizeCase{"wide128x32Cores", {"-size", "128x32", "-cores"}, 128, 32, true, 2, 1, 1, false,
                               true}),
    case_label<SizeCase>);

}  // namespace
