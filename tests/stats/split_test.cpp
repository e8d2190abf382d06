// SPDX-License-Identifier: BSD-2-Clause
// The height split in both of its forms, for four to seven shown states, against values worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>

#include "stats/bar.h"
#include "picture/split.h"
#include "tests/fakes/fake_counters.h"
#include "tests/support/four_states.h"

namespace {

// The four states every tile shows: (user, nice, system, idle).
struct CountsCase {
	const char *label;
	uint64_t counts[4];
	uint16_t expected[4];
};

// Counts form on a 52-pixel column. Products are single precision, then
// rounded half to even.
const CountsCase COUNTS_CASES[] = {
	{"nothing counted is all idle", {0, 0, 0, 0}, {0, 0, 0, 52}},
	{"one state takes the column", {5, 0, 0, 0}, {52, 0, 0, 0}},
	// scale 6.5: 6.5, 6.5, 19.5, 19.5 round to even.
	{"halves go to even", {1, 1, 3, 3}, {6, 6, 20, 20}},
	// scale 6.5: 19.5 -> 20 and 32.5 -> 32, one half up and one down.
	{"halves round up and down", {3, 5, 0, 0}, {20, 32, 0, 0}},
	// scale 52/3 = 17.333334f; 2 x scale = 34.666668.
	{"thirds", {1, 0, 0, 2}, {17, 0, 0, 35}},
	// scale 5.2f: 15.6 -> 16 three times, 5.2 -> 5: 53, user gives one.
	{"surplus from user", {3, 3, 3, 1}, {15, 16, 16, 5}},
	// scale 5.2f: user 0, 15.6 -> 16, 15.6 -> 16, 20.8 -> 21: 53; user is
	// empty, so nice gives the pixel.
	{"surplus skips an empty user", {0, 3, 3, 4}, {0, 15, 16, 21}},
	// 17, 17, 17, 0 is 51: idle gets the pixel although it counted nothing.
	{"shortfall to idle", {1, 1, 1, 0}, {17, 17, 17, 1}},
	// scale 0.052f: 5.2 -> 5, 2.6 -> 3, 44.2 -> 44.
	{"column since boot", {100, 0, 50, 850}, {5, 0, 3, 44}},
	// scale 52/300: 5.2 -> 5, 0.52 -> 1, 2.6 -> 3, 43.68 -> 44: 53, user gives one.
	{"column with a surplus", {30, 3, 15, 252}, {4, 1, 3, 44}},
};

TEST(SplitCounts, MatchesHandWorkedHeights)
{
	for (const CountsCase &c : COUNTS_CASES) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(split_deltas(deltas_of(c.counts), 52), heights_of(c.expected));
	}
}

struct HeightCase {
	const char *label;
	float amounts[4];
	uint64_t total;
	uint32_t usable_height;
	uint16_t expected[4];
};

const HeightCase HEIGHT_CASES[] = {
	// scale 10/3 = 3.3333333f: three times 3, then idle fills to 10.
	{"another usable height", {1, 1, 1, 0}, 3, 10, {3, 3, 3, 1}},
	// scale 100/3 = 33.333332f: 33.33 -> 33, 66.67 -> 67.
	{"a taller column", {1, 0, 0, 2}, 3, 100, {33, 0, 0, 67}},
	// A total smaller than the amounts, scale 26: 52, 26, 0, 52 is 130; the
	// surplus of 78 empties user, then nice, before it reaches idle.
	{"surplus empties user and nice", {2, 1, 0, 2}, 2, 52, {0, 0, 0, 52}},
	// scale 6.5: -0.6 x 6.5 = -3.9 rounds to -4 and counts as 0; 4 x 6.5 = 26,
	// 5 x 6.5 = 32.5 -> 32; 58 is 6 too many, and with user empty they come
	// out of nice.
	{"negative user share", {-0.6f, 4, 0, 5}, 8, 52, {0, 20, 0, 32}},
	// scale 5.2f: -0.7 x 5.2 = -3.64 -> 0; 52 for user.
	{"negative nice share", {10, -0.7f, 0, 0}, 10, 52, {52, 0, 0, 0}},
	// A share beyond a 16-bit height is capped; idle takes 70000 - 65535.
	{"share beyond 16 bits", {1, 0, 0, 0}, 1, 70000, {65535, 0, 0, 4465}},
};

TEST(SplitHeights, ClampsAndCorrects)
{
	for (const HeightCase &c : HEIGHT_CASES) {
		SCOPED_TRACE(c.label);
		float amounts[STATE_COUNT];
		spread_four(c.amounts, amounts);
		EXPECT_EQ(split_heights(amounts, c.total, c.usable_height), heights_of(c.expected));
	}
}

struct AveragesCase {
	const char *label;
	float averages[4];
	uint64_t total;
	uint16_t expected[4];
};

// Averages form on a 52-pixel column: the total is the float sum
// ((user + nice) + system) + idle cut toward zero.
const AveragesCase AVERAGES_CASES[] = {
	// Sum 1.9 -> total 1, scale 52: 26, 10.4 -> 10, 10, 52 is 98; the
	// surplus of 46 empties user, nice and system.
	{"total cut to 1", {0.5f, 0.2f, 0.2f, 1.0f}, 1, {0, 0, 0, 52}},
	// Sum 0.95 -> total 0.
	{"sum below one", {0.3f, 0.3f, 0.3f, 0.05f}, 0, {0, 0, 0, 52}},
	// Sum 1.8 -> 1 (not 2, not 1.8), scale 52: 0.9f x 52 = 46.8 -> 47 twice,
	// 94; 42 out of user. Rounding the total to 2 would give (23, 0, 0, 29).
	{"total cut, not rounded", {0.9f, 0, 0, 0.9f}, 1, {5, 0, 0, 47}},
	// Sum 2.99 -> 2, scale 26: 39 and 1.49f x 26 = 38.74 -> 39, 78; 26 out
	// of user. A total of 3 would give (26, 0, 0, 26).
	{"just below three", {1.5f, 0, 0, 1.49f}, 2, {13, 0, 0, 39}},
	// Sum 20.75 -> 20, scale 2.6f: 27.3 -> 27, 26.65 -> 27, 54; 2 out of user.
	{"small surplus", {10.5f, 0, 0, 10.25f}, 20, {25, 0, 0, 27}},
	// Sum 3.4 -> 3, scale 17.333334f: 69.33 -> 69, idle -10.4 -> 0; 17 out of user.
	{"negative idle", {4, 0, 0, -0.6f}, 3, {52, 0, 0, 0}},
	// A sum below zero has nothing to split.
	{"negative sum", {-1.5f, 0, 0, 0}, 0, {0, 0, 0, 52}},
	// 2^24 + 1 is a tie in single precision and stays 2^24, twice; another
	// order, or a double sum, would give 16777218. Heights: 52 x 2^-24 x 2^24
	// = 52 for user, 3.1e-6 -> 0 for nice and system.
	{"sum in the written order", {16777216.0f, 1, 1, 0}, 16777216, {52, 0, 0, 0}},
};

TEST(SplitAverages, TotalIsTheTruncatedFloatSum)
{
	for (const AveragesCase &c : AVERAGES_CASES) {
		SCOPED_TRACE(c.label);
		float averages[STATE_COUNT];
		spread_four(c.averages, averages);
		EXPECT_EQ(averages_total(averages), c.total);
		EXPECT_EQ(split_averages(averages, 52), heights_of(c.expected));
	}
}

// ---- Five, six and seven states ---------------------------------------------------

// All seven amounts, in the order of CpuState: user, nice, system, irq,
// steal, iowait, idle. A state that is not shown has no time, so five shown
// states are these with two zeros, six with one.
struct StatesCase {
	const char *label;
	float amounts[STATE_COUNT];
	bool averages;  // the averages form; else counts (the amounts are whole)
	uint16_t expected[STATE_COUNT];
};

const StatesCase STATES_CASES[] = {
	// Five (irq shown). Counts 1, 1, 1 and 5 of 8, scale 6.5: three 6.5 -> 6,
	// 32.5 -> 32: 50, and idle takes the 2 missing.
	{"five: halves, shortfall to idle", {1, 0, 1, 1, 0, 0, 5}, false, {6, 0, 6, 6, 0, 0, 34}},
	// Five (iowait shown). Counts 3, 3, 3 and 1 of 10, scale 5.2f: 15.6 -> 16
	// three times, 5.2 -> 5: 53, and user gives the pixel.
	{"five: surplus from user", {3, 0, 3, 0, 0, 3, 1}, false, {15, 0, 16, 0, 0, 16, 5}},
	// Five (irq shown), averages: sum 1.5 cuts to 1, scale 52: 13, 26, 39 are
	// 78; the surplus of 26 empties user (13) and takes 13 of irq.
	{"five: surplus reaches irq", {0.25f, 0, 0, 0.5f, 0, 0, 0.75f}, true, {0, 0, 0, 13, 0, 0, 39}},
	// Six (irq and steal shown). Counts 1 each of 5, scale 10.4f: five 10s
	// are 50, idle 0 -> 2.
	{"six: shortfall to an idle of no time", {1, 1, 1, 1, 1, 0, 0}, false, {10, 10, 10, 10, 10, 0, 2}},
	// Six (steal and iowait shown), averages: sum 1.5 -> 1, scale 52: nice
	// 13, steal 26, iowait 13, idle 26 are 78; the surplus of 26 empties nice
	// (user, system and irq have none) and takes 13 of steal.
	{"six: surplus reaches steal", {0, 0.25f, 0, 0, 0.5f, 0.25f, 0.5f}, true, {0, 0, 0, 0, 13, 13, 26}},
	// Seven. Counts 1 each of 7, scale 52/7 = 7.4285712f: seven 7s are 49,
	// idle 7 -> 10.
	{"seven: shortfall to idle", {1, 1, 1, 1, 1, 1, 1}, false, {7, 7, 7, 7, 7, 7, 10}},
	// Seven, averages 0.5 each: sum 3.5 -> 3, scale 17.333334f: 8.666667 ->
	// 9 seven times, 63; the surplus of 11 empties user (9) and takes 2 of nice.
	{"seven: surplus from user, then nice", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true,
	 {0, 7, 9, 9, 9, 9, 9}},
	// Seven, averages: sum 1.9 -> 1, scale 52: 0.1f x 52 = 5.2 -> 5 five
	// times, 0.4f x 52 = 20.8 -> 21, idle 52: 98. The surplus of 46 empties
	// user, nice, system, irq and steal (25) and then iowait (21), before idle.
	{"seven: surplus takes iowait last before idle", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.4f, 1.0f}, true,
	 {0, 0, 0, 0, 0, 0, 52}},
};

TEST(SplitStates, FiveSixAndSevenStatesKeepTheRoundingAndTheCorrectionOrder)
{
	for (const StatesCase &c : STATES_CASES) {
		SCOPED_TRACE(c.label);
		SegmentHeights expected;
		for (int state = 0; state < STATE_COUNT; state++)
			expected.rows[state] = c.expected[state];
		if (c.averages) {
			EXPECT_EQ(split_averages(c.amounts, 52), expected);
		} else {
			CpuDeltas counts;
			for (int state = 0; state < STATE_COUNT; state++)
				counts.ticks[state] = static_cast<uint64_t>(c.amounts[state]);
			EXPECT_EQ(split_deltas(counts, 52), expected);
		}
	}
}

}  // namespace
