// SPDX-License-Identifier: BSD-2-Clause
// The ARGB drawing of the tile's picture is, pixel for pixel, what the X windows show of it, at every size and in every look.
//
// The program's own start-up and updates run in this test's process on a
// private Xvfb, fed a counter file that the test rewrites before each
// update; some updates find no reading. The main window is then read back
// and compared with the picture of the same figures drawn into a buffer.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "control/events.h"
#include "control/fronts.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "display/tile_layout.h"
#include "picture/argb.h"
#include "picture/tile_colours.h"
#include "stats/figures.h"
#include "tests/e2e/harness.h"
#include "tests/support/start_in_process.h"
#include "tests/support/tile_in_process.h"

namespace {

constexpr int CPUS = 4;

// The picture of the figures the statistics keep, at the windows' size, drawn
// into a buffer wider than it (so that the stride counts) and cut to size.
Pixels argb_pixels()
{
	static TilePicture picture;
	start_picture(picture, tile);
	update_picture(picture, kept_figures());
	const int width = tile.width * settings.scale;
	const int height = tile.height * settings.scale;
	const int stride = width + 3;
	std::vector<uint32_t> buffer(static_cast<size_t>(stride * height), 0);
	draw_argb(picture, tile_colours, settings.scale, ARGB_HOST, buffer.data(), stride);
	Pixels pixels;
	pixels.width = width;
	pixels.height = height;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			pixels.rgb.push_back(buffer[static_cast<size_t>(y * stride + x)] & 0xffffff);
	return pixels;
}

struct Look {
	const char *label;
	std::vector<std::string> options;
};

// Each look in which the colours or the drawing differ.
const Look LOOKS[] = {
    {"default", {}},
    {"safe", {"-palette", "safe"}},
    {"threeStates", {"-irq", "palette", "-steal", "palette", "-iowait", "palette"}},
    {"safeThreeStates", {"-palette", "safe", "-irq", "palette", "-steal", "palette", "-iowait", "palette"}},
    {"cores", {"-cores"}},
    {"standout", {"-standout"}},
    {"scaleTwo", {"-scale", "2"}},
    {"namedColours", {"-bg", "dark slate gray", "-fg", "Gold", "-idle", "rgb:4/2/1"}},
};

const char *const SIZES[] = {"8", "16", "22", "24", "32", "48", "54", "64", "128x32"};

struct Case {
	const Look *look;
	const char *size;
};

std::vector<Case> every_case()
{
	std::vector<Case> cases;
	for (const Look &look : LOOKS)
		for (const char *size : SIZES)
			cases.push_back(Case{&look, size});
	return cases;
}

std::string case_name(const ::testing::TestParamInfo<Case> &info)
{
	std::string size = info.param.size;
	for (char &c : size)
		if (c == 'x')
			c = '_';
	return std::string(info.param.look->label) + "At" + size;
}

struct ArgbAgainstX : public InProcessTest, public ::testing::WithParamInterface<Case> {
	TestLoad<CPUS> load = {2027, true};
	std::string counter_file;

	// Runs the program's start-up with these options, on this test's server.
	void start(const Case &c)
	{
		counter_file = session.work_dir + "/stat";
		ASSERT_TRUE(replace_file(counter_file, load.file()));
		words = {"dovik", "-display", session.server.name, "-dev", counter_file, "-size", c.size};
		words.insert(words.end(), c.look->options.begin(), c.look->options.end());
		start_in_process(words, argv);
	}

	// Updates as the tick runs them, with fresh counters in the file; every
	// seventh finds no reading, and the one after it is only the new reference.
	void run_updates(int count)
	{
		for (int step = 1; step <= count; ++step) {
			if (step % 7 == 0) {
				update_without_reading();
				give_fronts_figures(kept_figures());
				continue;
			}
			load.grow();
			ASSERT_TRUE(replace_file(counter_file, load.file()));
			run_update();
		}
	}

	// The window against the drawing, before any update and after enough to fill the well.
	void compare(const Case &c)
	{
		ASSERT_NO_FATAL_FAILURE(start(c));
		EXPECT_EQ(picture_differences(surface_pixels(), argb_pixels()), "") << "the empty tile";
		// Enough to fill the well, ending two readings after a gap, so that
		// the bar (or the -cores well) shows the stack of the last interval.
		int updates = tile.history_columns + 10;
		while (updates % 7 < 2)
			updates++;
		ASSERT_NO_FATAL_FAILURE(run_updates(updates));
		const Pixels shown = surface_pixels();
		EXPECT_GE(colour_count(shown), 3u) << "the states, the gaps and any frame in at least three colours";
		EXPECT_EQ(picture_differences(shown, argb_pixels()), "");
	}
};

TEST_P(ArgbAgainstX, DrawsWhatTheWindowShows)
{
	compare(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArgbAgainstX, ::testing::ValuesIn(every_case()), case_name);

// Start-up runs again in the same process at another size and in another
// look: nothing of the first start's picture, figures or colours shows in the
// second.
TEST_F(ArgbAgainstX, ASecondStartInOneProcessDrawsItsOwnPicture)
{
	static const Look first = {"first", {"-cores", "-scale", "2"}};
	static const Look second = {"second", {"-palette", "safe", "-irq", "palette", "-history", "2"}};
	ASSERT_NO_FATAL_FAILURE(compare(Case{&first, "54"}));
	end_fronts();
	reset_loop();
	load = TestLoad<CPUS>{2027, true};
	ASSERT_NO_FATAL_FAILURE(compare(Case{&second, "24"}));
}

}  // namespace
