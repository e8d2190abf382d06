// SPDX-License-Identifier: BSD-2-Clause
// Shared ground of the end-to-end tests: the counter fixtures, the colours and the tile's layout, the usual starts and ends.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/tile_geometry.h"

constexpr int READY_MS = 5000;  // start-up, or the next update (once per clock second with -u 1)

// The default colours: background #303030 is the wells' face and the idle
// segment, foreground #20b2aa the system segment; nice and user are the
// foreground darkened by 1.2 and 1.4 (0x20/1.2 = 26.7 -> 0x1a, 0xb2/1.2 = 148.3 -> 0x94,
// 0xaa/1.2 = 141.7 -> 0x8d; 0x20/1.4 = 22.9 -> 0x16, 0xb2/1.4 = 127.1 -> 0x7f, 0xaa/1.4 = 121.4 -> 0x79).
constexpr uint32_t FACE = 0x303030;
struct Colours {
	uint32_t idle, system, nice, user;
};
constexpr Colours DEFAULT_COLOURS = {0x303030, 0x20b2aa, 0x1a948d, 0x167f79};

struct Heights {
	int idle, system, nice, user;
};

// Counters "since boot" in the first fixture: user 200, nice 100,
// system 90 + irq 30 + softirq 20 + steal 10 = 150, idle 500 + iowait 50 = 550;
// guest and guest_nice are already inside user and nice.
constexpr CpuTimes BOOT = {200, 100, 90, 500, 50, 30, 20, 10, 40, 10};
// Total 1000, scale 52/1000 = 0.052: user 10.4 -> 10, nice 5.2 -> 5,
// system 7.8 -> 8, idle 28.6 -> 29; 52 in all.
constexpr Heights BOOT_HEIGHTS = {29, 8, 5, 10};

// One interval later: user +30, nice +3, system +5 + irq 4 + softirq 3 + steal 3 = +15,
// idle +240 + iowait 12 = +252 (guest +7 and guest_nice +1 must not count again).
constexpr CpuTimes AFTER_INTERVAL = {230, 103, 95, 740, 62, 34, 23, 13, 47, 11};
// Total 300, scale 52/300 = 0.17333: user 5.2 -> 5, nice 0.52 -> 1, system 2.6 -> 3,
// idle 43.68 -> 44: 53 pixels, and the surplus one comes off user.
constexpr Heights INTERVAL_HEIGHTS = {44, 3, 1, 4};

// A statistics file with the "cpu" line alone.
inline std::string all_cpus_file(const CpuTimes &times)
{
	return stat_line("cpu", times) + "intr 12345 0 0\nctxt 67890\n";
}

inline std::string counter_path(const Session &session)
{
	return session.work_dir + "/stat";
}

// The column a stack of these heights shows in these colours, as column_runs
// gives it: idle from row 1, then system, nice, and user down to row 52.
inline std::string stack_runs(const Heights &heights, const Colours &colours)
{
	Pixels column;
	column.width = 1;
	column.height = TILE;
	column.rgb.assign(TILE, 0);
	const struct {
		int height;
		uint32_t colour;
	} segments[4] = {{heights.idle, colours.idle},
	                 {heights.system, colours.system},
	                 {heights.nice, colours.nice},
	                 {heights.user, colours.user}};
	int row = FIRST_ROW;
	for (const auto &segment : segments)
		for (int i = 0; i < segment.height; ++i)
			column.rgb[static_cast<size_t>(row++)] = segment.colour;
	EXPECT_EQ(row, LAST_ROW + 1) << "the heights must fill the 52 rows";
	return column_runs(column, 0, FIRST_ROW, LAST_ROW);
}

// A column of one colour from row 1 to row 52.
inline std::string plain_runs(uint32_t colour)
{
	return "1-52 " + colour_text(colour);
}

// The picture with each scale x scale block made one pixel; "" in *error
// unless some block holds more than one colour.
inline Pixels shrunk_picture(const Pixels &picture, int scale, std::string *error)
{
	Pixels small;
	small.width = picture.width / scale;
	small.height = picture.height / scale;
	small.rgb.resize(static_cast<size_t>(small.width) * static_cast<size_t>(small.height));
	for (int y = 0; y < picture.height; ++y)
		for (int x = 0; x < picture.width; ++x) {
			const uint32_t block = pixel_at(picture, x - x % scale, y - y % scale);
			if (pixel_at(picture, x, y) != block && error->empty())
				*error = "the block at " + std::to_string(x / scale) + "," + std::to_string(y / scale) +
				         " is not of one colour";
			small.rgb[static_cast<size_t>((y / scale) * small.width + x / scale)] = block;
		}
	return small;
}

// Writes the counter file, starts dovik with -dev on it and the given
// arguments, and waits until the first update has drawn column 52.
inline ::testing::AssertionResult start_and_wait_for_first_column(DockTest *test, const std::string &counters,
                                                                   const std::vector<std::string> &args,
                                                                   const std::string &first_column,
                                                                   Pixels *seen)
{
	::testing::AssertionResult step = replace_file(counter_path(test->session), counters);
	std::vector<std::string> all_args = {"-dev", counter_path(test->session)};
	all_args.insert(all_args.end(), args.begin(), args.end());
	if (step)
		step = launch_applet(&test->session, all_args, &test->main_window);
	if (!step)
		return step;
	step = wait_for_column(&test->session, test->main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW, first_column,
	                       READY_MS, seen);
	if (!step)
		return ::testing::AssertionFailure() << "waiting for the first history column: " << step.message();
	return step;
}

// Sends the window manager's delete request and waits for the applet to end.
inline ::testing::AssertionResult delete_and_wait_for_exit(DockTest *test, Window window)
{
	Display *display = test->session.server.display;
	send_client_message(display, window, atom(display, "WM_PROTOCOLS"), static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
	if (!wait_for_exit(&test->session.applet, READY_MS))
		return ::testing::AssertionFailure() << "dovik still runs " << READY_MS << " ms after the delete request";
	return ::testing::AssertionSuccess();
}
