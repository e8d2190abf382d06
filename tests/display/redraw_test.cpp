// SPDX-License-Identifier: BSD-2-Clause
// The tile drawn whole from the kept data is the tile that many updates painted into the window, change by change, pixel for pixel.
//
// The program's own set-up and update steps run in this test's process on a
// private Xvfb, fed a counter file that the test rewrites before each update.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/events.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/startup.h"
#include "control/tile_size.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "tests/e2e/harness.h"
#include "tests/support/start_in_process.h"
#include "tests/support/tile_in_process.h"

namespace {

constexpr int CPUS = 4;

struct RedrawCase {
	const char *label;
	std::vector<std::string> args;
	int updates;
};

// Four states of four CPUs, as they always were here.
using Load = TestLoad<CPUS>;

struct Redraw : public DockTest, public ::testing::WithParamInterface<RedrawCase> {
	Load load = {12345, false};
	std::string counter_file;

	void TearDown() override
	{
		if (dock.display != nullptr)
			XCloseDisplay(dock.display);
		dock.display = nullptr;
		DockTest::TearDown();
	}

	// Runs the program's start-up with these options, on this test's server.
	void start(const std::vector<std::string> &options)
	{
		counter_file = session.work_dir + "/stat";
		ASSERT_TRUE(replace_file(counter_file, load.file()));
		static std::vector<std::string> words;
		words = {"dovik", "-display", session.server.name, "-dev", counter_file};
		words.insert(words.end(), options.begin(), options.end());
		static std::vector<char *> argv;
		start_in_process(words, argv);
	}

	// One update as the tick runs it, with fresh counters in the file.
	void update()
	{
		load.grow();
		ASSERT_TRUE(replace_file(counter_file, load.file()));
		run_update();
	}
};

TEST_P(Redraw, FromTheKeptDataGivesTheScrolledPixels)
{
	const RedrawCase &c = GetParam();
	ASSERT_NO_FATAL_FAILURE(start(c.args));
	// Before the first update, the frame alone.
	const Pixels bare = surface_pixels();
	redraw_tile();
	EXPECT_EQ(picture_differences(surface_pixels(), bare), "") << "the empty tile";

	for (int step = 0; step < c.updates; ++step)
		ASSERT_NO_FATAL_FAILURE(update());
	const Pixels scrolled = surface_pixels();
	EXPECT_GE(colour_count(scrolled), 4u) << "the states (and any frame) in at least four colours";
	redraw_tile();
	EXPECT_EQ(picture_differences(surface_pixels(), scrolled), "");
}

// A resize redraws the tile at once from the kept data, and a resize back
// brings the very picture it left: nothing of the history is lost on the way,
// however small the tile was meanwhile.
TEST_F(Redraw, ResizingAndResizingBackGivesThePictureBack)
{
	// The largest tile, so that its pixmap has room for every size.
	ASSERT_NO_FATAL_FAILURE(start({"-size", "256", "-history", "2"}));
	for (int step = 0; step < 200; ++step)
		ASSERT_NO_FATAL_FAILURE(update());
	const struct {
		int width, height;
	} sizes[] = {{54, 54}, {16, 16}, {22, 22}, {128, 32}, {8, 256}, {256, 256}};
	for (const auto &size : sizes) {
		SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
		resize_tile(size.width, size.height);
		const Pixels resized = surface_pixels();
		EXPECT_EQ(resized.width, size.width);
		EXPECT_EQ(resized.height, size.height);
		resize_tile(300, 300);
		resize_tile(size.width, size.height);
		EXPECT_EQ(picture_differences(surface_pixels(), resized), "") << "after a resize to 256 x 256 and back";
	}
	// Updates go on at the new size as they would have from the start.
	resize_tile(32, 32);
	for (int step = 0; step < 20; ++step)
		ASSERT_NO_FATAL_FAILURE(update());
	const Pixels scrolled = surface_pixels();
	redraw_tile();
	EXPECT_EQ(picture_differences(surface_pixels(), scrolled), "");
}

// More updates than the well has columns, so that columns have scrolled out
// of it; with -history 3 a third of the updates make columns.
INSTANTIATE_TEST_SUITE_P(
    Views, Redraw,
    ::testing::Values(RedrawCase{"everyUpdate", {}, 70}, RedrawCase{"historyThree", {"-history", "3"}, 170},
                      RedrawCase{"averagedBar", {"-samples", "7", "-standout"}, 60},
                      RedrawCase{"scaleTwo", {"-scale", "2", "-history", "2", "-samples", "1"}, 110},
                      RedrawCase{"cores", {"-cores"}, 6}, RedrawCase{"coresScaleTwo", {"-cores", "-scale", "2"}, 3},
                      RedrawCase{"ownIdleColour", {"-idle", "#402010"}, 20},
                      // Other sizes: each look, a wide tile, and the views on them.
                      RedrawCase{"size32", {"-size", "32"}, 40}, RedrawCase{"size22", {"-size", "22", "-idle", "#402010"}, 30},
                      RedrawCase{"size16WithoutBar", {"-size", "16", "-history", "2"}, 50},
                      RedrawCase{"wide128x32", {"-size", "128x32", "-scale", "2"}, 300},
                      RedrawCase{"size256", {"-size", "256", "-standout"}, 280},
                      RedrawCase{"coresAt22", {"-cores", "-size", "22"}, 3},
                      RedrawCase{"coresAt128x32", {"-cores", "-size", "128x32"}, 3}),
    case_label<RedrawCase>);

}  // namespace
