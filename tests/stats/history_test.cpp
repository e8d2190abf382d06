// SPDX-License-Identifier: BSD-2-Clause
// The history columns: their schedule, their reference reading and their heights.
#include <gtest/gtest.h>

#include <cstdint>

#include "sampling/cpu_counters.h"
#include "stats/bar.h"
#include "stats/figures.h"
#include "stats/history.h"
#include "tests/fakes/fake_counters.h"
#include "tests/support/four_states.h"

namespace {

class HistoryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		reset_fakes();
		average_ring.samples = 1;
	}
	void TearDown() override { reset_fakes(); }
};

// What read_cpu_counters leaves behind: the old reading moves to previous.
// The readings are of (user, nice, system, idle).
void take_reading(const uint64_t (&reading)[4])
{
	previous_counters = current_counters;
	current_counters = counters_of(reading);
}

TEST_F(HistoryTest, EveryThirdUpdateMakesAColumn)
{
	updates_per_column = 3;
	struct Step {
		uint64_t reading[4];
		uint64_t ticks_after;
		int columns_after;
		uint16_t column[4];
	};
	const Step steps[] = {
		{{10, 0, 5, 85}, 1, 0, {0, 0, 0, 0}},
		{{50, 0, 25, 425}, 2, 0, {0, 0, 0, 0}},
		// Everything since boot: total 1000, scale 0.052f: 5.2 -> 5, 2.6 -> 3,
		// 44.2 -> 44.
		{{100, 0, 50, 850}, 0, 1, {5, 0, 3, 44}},
		{{110, 1, 55, 934}, 1, 1, {5, 0, 3, 44}},
		{{120, 2, 60, 1018}, 2, 1, {5, 0, 3, 44}},
		// Growth since update 3, (30, 3, 15, 252): scale 52/300 gives
		// 5.2 -> 5, 0.52 -> 1, 2.6 -> 3, 43.68 -> 44, 53; one out of user.
		// The growth since update 5 alone would be (10, 1, 5, 84).
		{{130, 3, 65, 1102}, 0, 2, {4, 1, 3, 44}},
	};
	int update = 0;
	for (const Step &step : steps) {
		SCOPED_TRACE(testing::Message() << "update " << ++update);
		take_reading(step.reading);
		update_history();
		EXPECT_EQ(history_ticks, step.ticks_after);
		EXPECT_EQ(history_columns.made, static_cast<uint64_t>(step.columns_after));
		EXPECT_EQ(newest_column_now(), heights_of(step.column));
		EXPECT_EQ(bar_look, LOOK_EMPTY);
	}
	EXPECT_EQ(history_reference.ticks[STATE_USER], 130u);
	EXPECT_EQ(history_reference.ticks[STATE_NICE], 3u);
	EXPECT_EQ(history_reference.ticks[STATE_SYSTEM], 65u);
	EXPECT_EQ(history_reference.ticks[STATE_IDLE], 1102u);
}

TEST_F(HistoryTest, ColumnsClampAndEmptyPeriodsAreIdle)
{
	updates_per_column = 1;
	struct Step {
		const char *label;
		uint64_t reading[4];
		uint16_t column[4];
	};
	const Step steps[] = {
		{"since boot", {100, 0, 50, 850}, {5, 0, 3, 44}},
		// user went back 10: 0; system 13 and idle 39 at scale 1.
		{"backwards", {90, 0, 63, 889}, {0, 0, 13, 39}},
		{"nothing grew", {90, 0, 63, 889}, {0, 0, 0, 52}},
	};
	int columns = 0;
	for (const Step &step : steps) {
		SCOPED_TRACE(step.label);
		take_reading(step.reading);
		update_history();
		EXPECT_EQ(history_columns.made, static_cast<uint64_t>(++columns));
		EXPECT_EQ(newest_column_now(), heights_of(step.column));
	}
}

TEST_F(HistoryTest, SingleUpdateColumnsMatchTheSingleSampleBar)
{
	updates_per_column = 1;
	allocate_average_ring(1);
	current_counters = counters_of({4000, 100, 900, 95000});  // the start-up reading
	struct Step {
		uint64_t reading[4];
		uint16_t column[4], bar[4];
	};
	const Step steps[] = {
		// The first column covers the counters since boot, not the interval:
		// total 100007, so 4001 x 52/100007 = 2.08 -> 2, 0.05 -> 0,
		// 0.47 -> 0, 49.4 -> 49, 51; idle takes the pixel. The bar covers the
		// interval: (1, 0, 3, 3) at scale 52/7 gives 7.43 -> 7, 22.29 -> 22
		// twice, 51; idle takes the pixel.
		{{4001, 100, 903, 95003}, {2, 0, 0, 50}, {7, 0, 22, 23}},
		// (29, 3, 15, 252) at scale 52/299: 5.04 -> 5, 0.52 -> 1, 2.61 -> 3,
		// 43.83 -> 44, 53; one out of user.
		{{4030, 103, 918, 95255}, {4, 1, 3, 44}, {4, 1, 3, 44}},
		// Nothing grew: all idle.
		{{4030, 103, 918, 95255}, {0, 0, 0, 52}, {0, 0, 0, 52}},
		// User went back and counts 0; (0, 7, 13, 39) at scale 52/59:
		// 6.17 -> 6, 11.46 -> 11, 34.37 -> 34, 51; idle takes the pixel.
		{{4010, 110, 931, 95294}, {0, 6, 11, 35}, {0, 6, 11, 35}},
		// (100, 0, 50, 850) at scale 0.052f: 5.2 -> 5, 2.6 -> 3, 44.2 -> 44.
		{{4110, 110, 981, 96144}, {5, 0, 3, 44}, {5, 0, 3, 44}},
	};
	int update = 0;
	for (const Step &step : steps) {
		SCOPED_TRACE(testing::Message() << "update " << ++update);
		take_reading(step.reading);
		update_history();
		update_bar();
		EXPECT_EQ(newest_column_now(), heights_of(step.column));
		EXPECT_EQ(bar_now(), heights_of(step.bar));
		if (update > 1) {
			EXPECT_EQ(newest_column_now(), bar_now());
		}
	}
	EXPECT_EQ(history_columns.made, 5u);
}

TEST_F(HistoryTest, KeptColumnsOutliveTheRingAndSplitAgainAtAnyHeight)
{
	updates_per_column = 1;
	// 300 columns, more than the ring keeps; each grows by (8, 0, 4, 4) but
	// every seventh, which grows idle alone by 16.
	uint64_t reading[4] = {};  // user, nice, system, idle
	for (int column = 1; column <= 300; ++column) {
		const uint64_t growth[4] = {8, 0, 4, 4};
		for (int k = 0; k < 4; ++k)
			reading[k] += column % 7 == 0 ? (FOUR_STATES[k] == STATE_IDLE ? 16 : 0) : growth[k];
		take_reading(reading);
		update_history();
	}
	struct Size {
		int side;
		uint32_t columns_shown;
		uint16_t newest[4], seventh_back[4];
	};
	// Column 300 is (8, 0, 4, 4) of 16: half user, a quarter system, a
	// quarter idle. Column 294, six before it, is idle alone. The 16-pixel
	// tile has no frame and no bar: its well is 16 wide and 16 high.
	const Size sizes[] = {
		{54, 47, {26, 0, 13, 13}, {0, 0, 0, 52}},
		{16, 16, {8, 0, 4, 4}, {0, 0, 0, 16}},
	};
	for (const Size &size : sizes) {
		SCOPED_TRACE(size.side);
		tile = tile_geometry(size.side, size.side);
		const TilePicture picture = picture_now();
		const int newest = picture.geometry.history_columns - 1;
		uint32_t shown = 0;
		for (int column = 0; column <= newest; column++)
			shown += picture.columns[column].look == LOOK_STACK ? 1 : 0;
		EXPECT_EQ(shown, size.columns_shown);
		EXPECT_EQ(picture.columns[newest].heights, heights_of(size.newest));
		EXPECT_EQ(picture.columns[newest - 6].heights, heights_of(size.seventh_back));
	}
}

}  // namespace

// An update without a reading, as the loop calls it; a reading as read_cpu_counters leaves it.
struct GapStep {
	bool read;          // false: the update found no reading
	uint64_t reading[4];
};

// Runs the updates through update_stats and update_without_reading.
void run_gap_steps(const GapStep *steps, size_t count)
{
	for (size_t k = 0; k < count; k++) {
		if (steps[k].read) {
			take_reading(steps[k].reading);
			update_stats();
		} else {
			update_without_reading();
		}
	}
}

TEST_F(HistoryTest, AGapInTheReadingsShowsAsItsOwnColumnsAndNoIntervalSpansIt)
{
	updates_per_column = 2;
	allocate_average_ring(2);
	current_counters = counters_of({100, 0, 0, 100});  // the start-up reading
	// Columns of two updates: (a) two readings, (b) a reading and a gap,
	// (c) the first reading after the gap, which is only the reference, and
	// one more; (d) two readings, whose growth since the end of (c) is 26
	// user and 26 idle, so that one reset counter or the gap's time would show.
	const GapStep steps[] = {
	    {true, {110, 0, 0, 110}}, {true, {120, 0, 0, 120}},  // (a)
	    {true, {130, 0, 0, 130}}, {false, {}},               // (b)
	    {true, {5, 0, 0, 5}},     {true, {10, 0, 0, 10}},    // (c): the counters were reset meanwhile
	    {true, {20, 0, 0, 30}},   {true, {36, 0, 0, 36}},    // (d)
	};
	const struct {
		size_t updates;
		ColumnLook bar;
		uint64_t columns;
		bool newest_lacks_reading;
	} after[] = {
	    {2, LOOK_STACK, 1, false},
	    {4, LOOK_NO_READING, 2, true},
	    {5, LOOK_NO_READING, 2, true},  // the reference alone: still no interval to show
	    {6, LOOK_STACK, 3, true},
	    {8, LOOK_STACK, 4, false},
	};
	size_t done = 0;
	for (const auto &check : after) {
		SCOPED_TRACE(testing::Message() << "after update " << check.updates);
		run_gap_steps(steps + done, check.updates - done);
		done = check.updates;
		EXPECT_EQ(bar_look, check.bar);
		EXPECT_EQ(history_columns.made, check.columns);
		EXPECT_EQ(history_columns.no_reading[history_columns.newest], check.newest_lacks_reading);
	}
	// (d): 26 user and 26 idle since the end of (c), half and half.
	EXPECT_EQ(newest_column_now(), heights_of({26, 0, 0, 26}));
	const TilePicture picture = picture_now();
	const ColumnLook looks[4] = {LOOK_STACK, LOOK_NO_READING, LOOK_NO_READING, LOOK_STACK};  // (a) to (d)
	for (int column = 0; column < 4; column++)
		EXPECT_EQ(picture.columns[43 + column].look, looks[column]) << "column " << column;
	EXPECT_EQ(picture.columns[42].look, LOOK_EMPTY);
	// The ring of two holds the last two intervals, both of (d): (10, 0, 0,
	// 20) and (16, 0, 0, 6). The gap and the reference put nothing in.
	EXPECT_EQ(average_ring.count, 2u);
	EXPECT_FLOAT_EQ(average_ring.averages[STATE_USER], 13.0f);
	EXPECT_FLOAT_EQ(average_ring.averages[STATE_IDLE], 13.0f);
}
