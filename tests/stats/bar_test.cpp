// SPDX-License-Identifier: BSD-2-Clause
// The bar: clamped deltas, the average ring and its allocation, against hand-computed values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "sampling/cpu_counters.h"
#include "states/shown_states.h"
#include "stats/bar.h"
#include "tests/fakes/fake_counters.h"
#include "tests/support/child_output.h"
#include "tests/support/four_states.h"

// The test binary links with --wrap=malloc, so every malloc in it comes
// here: it counts calls, remembers the size and can be told to fail.
static int malloc_calls = 0;
static size_t last_malloc_size = 0;
static bool fail_next_malloc = false;

extern "C" void *__real_malloc(size_t size);
extern "C" void *__wrap_malloc(size_t size)
{
	malloc_calls++;
	last_malloc_size = size;
	if (fail_next_malloc) {
		fail_next_malloc = false;
		return nullptr;
	}
	return __real_malloc(size);
}

namespace {

class BarTest : public ::testing::Test {
protected:
	void SetUp() override { reset_fakes(); }
	void TearDown() override { reset_fakes(); }
};

// One update of the bar after the counters of (user, nice, system, idle) grew by the given amounts.
void update_with_growth(const uint64_t (&growth)[4])
{
	previous_counters = current_counters;
	for (int k = 0; k < 4; k++)
		current_counters.ticks[FOUR_STATES[k]] += growth[k];
	update_bar();
}

TEST(ClampedDelta, StillOrBackwardsGivesZero)
{
	struct Case {
		uint64_t later, earlier, expected;
	};
	const Case cases[] = {
		{5, 3, 2},
		{5, 5, 0},
		{3, 5, 0},                        // went backwards
		{0, UINT64_MAX, 1},               // wrapped past 2^64: still one tick
		{UINT64_MAX, 0, 0},               // -1 read as signed
		{INT64_MAX, 0, INT64_MAX},        // the largest growth that counts
		{uint64_t(INT64_MAX) + 1, 0, 0},  // 2^63 is negative read as signed
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.later << " - " << c.earlier);
		EXPECT_EQ(clamped_delta(c.later, c.earlier), c.expected);
	}
}

// The counters of 32-bit FreeBSD are 32-bit longs: their growth is taken
// modulo 2^32, so passing 2^31 (LONG_MAX) or 2^32 loses no tick.
TEST(ClampedDelta, ThirtyTwoBitCountersWrapAtTheirWidth)
{
	struct Case {
		const char *label;
		uint64_t later, earlier, expected;
	};
	const Case cases[] = {
		{"plain growth", 5, 3, 2},
		{"went backwards", 3, 5, 0},
		// 0x7fffffff + 10: a long would be negative there, the counter is not.
		{"past LONG_MAX", 0x80000009u, 0x7fffffffu, 10},
		// 0xfffffffb + 10 wraps to 5.
		{"past 2^32", 5, 0xfffffffbu, 10},
		// System and interrupt slots added: 0xfffffff0 + 0x10 = 2^32 before;
		// after, the first wrapped to 5 (+21) and the second is 0x12 (+2).
		{"a sum of two slots, one wrapped", 5 + 0x12, 0xfffffff0u + 0x10u, 23},
		{"the largest growth that counts", 0x7fffffffu, 0, 0x7fffffff},
		{"2^31 reads as negative", 0x80000000u, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(wrapped_delta(c.later, c.earlier, 32), c.expected);
	}
	// At 64 bits it is the plain difference.
	EXPECT_EQ(wrapped_delta(0x80000009u, 0x7fffffffu, 64), 10u);
	EXPECT_EQ(wrapped_delta(5, 0xfffffffbu, 64), 0u);
}

TEST_F(BarTest, SingleSampleSplitsTheLastInterval)
{
	struct Case {
		const char *label;
		uint64_t previous[4], current[4];  // user, nice, system, idle
		uint64_t deltas[4];
		uint16_t expected[4];
	};
	const Case cases[] = {
		{"nothing moved", {7, 7, 7, 7}, {7, 7, 7, 7}, {0, 0, 0, 0}, {0, 0, 0, 52}},
		// user went backwards and counts 0; 26 + 26 at scale 1.
		{"backwards", {100, 5, 10, 1000}, {90, 5, 36, 1026}, {0, 0, 26, 26}, {0, 0, 26, 26}},
		// scale 6.5 with halves to even.
		{"halves", {10, 20, 30, 40}, {11, 21, 33, 43}, {1, 1, 3, 3}, {6, 6, 20, 20}},
		// user wrapped from 2^64 - 2 to 2, a growth of 4; 4 + 4 at scale 6.5.
		{"wrapped", {UINT64_MAX - 1, 0, 0, 0}, {2, 0, 0, 4}, {4, 0, 0, 4}, {26, 0, 0, 26}},
	};
	allocate_average_ring(1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		previous_counters = counters_of(c.previous);
		current_counters = counters_of(c.current);
		update_bar();
		for (int state = 0; state < STATE_COUNT; state++)
			EXPECT_EQ(bar_deltas.ticks[state], deltas_of(c.deltas).ticks[state]) << STATE_NAMES[state];
		EXPECT_EQ(bar_look, LOOK_STACK);
		EXPECT_EQ(bar_now(), heights_of(c.expected));
	}
	// With one sample the ring is allocated but never used.
	EXPECT_EQ(average_ring.count, 0u);
	EXPECT_EQ(average_ring.next_index, 0u);
}

// One update of the ring; the figures of (user, nice, system, idle).
struct RingStep {
	uint64_t growth[4];
	float averages[4];
	uint64_t count;
	uint64_t next_index;
	uint16_t expected[4];
};

void run_ring(int64_t samples, const RingStep *steps, size_t step_count)
{
	allocate_average_ring(samples);
	for (size_t i = 0; i < step_count; i++) {
		const RingStep &step = steps[i];
		SCOPED_TRACE(testing::Message() << "update " << i + 1);
		update_with_growth(step.growth);
		float averages[STATE_COUNT];
		spread_four(step.averages, averages);
		for (int state = 0; state < STATE_COUNT; state++)
			EXPECT_EQ(average_ring.averages[state], averages[state]) << STATE_NAMES[state];
		EXPECT_EQ(average_ring.count, step.count);
		EXPECT_EQ(average_ring.next_index, step.next_index);
		EXPECT_EQ(bar_now(), heights_of(step.expected));
	}
}

TEST_F(BarTest, RingOfTwoAveragesTheLastTwoIntervals)
{
	// Every value here is exact in single precision.
	const RingStep steps[] = {
		// (0 x 0 + d) / 1: the first deltas themselves; total 52, scale 1.
		{{26, 0, 0, 26}, {26, 0, 0, 26}, 1, 1, {26, 0, 0, 26}},
		// (1 x avg + d) / 2; 6.5 rounds to 6 twice, 51, idle takes the pixel.
		{{0, 13, 13, 26}, {13, 6.5f, 6.5f, 26}, 2, 0, {13, 6, 6, 27}},
		// Remove entry 0: (avg x 2 - old) / 1 = (0, 13, 13, 26); then
		// (1 x avg + d) / 2 = (26, 6.5, 6.5, 13).
		{{52, 0, 0, 0}, {26, 6.5f, 6.5f, 13}, 2, 1, {26, 6, 6, 14}},
		// Remove entry 1 (0, 13, 13, 26): (52, 0, 0, 0); add (0, 0, 0, 52).
		{{0, 0, 0, 52}, {26, 0, 0, 26}, 2, 0, {26, 0, 0, 26}},
	};
	run_ring(2, steps, sizeof steps / sizeof steps[0]);
}

TEST_F(BarTest, RingOfThreeRoundsEachStep)
{
	const float third = 0.333333343f;      // 1/3 in single precision, 0x1.555556p-2
	const float two_thirds = 0.666666687f; // 2/3 in single precision, 0x1.555556p-1
	const RingStep steps[] = {
		{{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, {52, 0, 0, 0}},
		// (1 x 1 + 0) / 2 and (1 x 0 + 1) / 2; total 1, scale 52.
		{{0, 0, 0, 1}, {0.5f, 0, 0, 0.5f}, 2, 2, {26, 0, 0, 26}},
		// (2 x 0.5 + 0) / 3 = third, (2 x 0.5 + 1) / 3 = two_thirds. Their
		// sum 1.00000003 rounds to 1.0, total 1; 17.33 -> 17, 34.67 -> 35.
		{{0, 0, 0, 1}, {third, 0, 0, two_thirds}, 3, 0, {17, 0, 0, 35}},
		// Remove entry 0 (1, 0, 0, 0): third x 3 = 1.00000003 -> 1.0, (1 - 1) / 2
		// = 0; two_thirds x 3 = 2.00000006 -> 2.0, (2 - 0) / 2 = 1. Add
		// (0, 2, 0, 0): nice (2 x 0 + 2) / 3, idle (2 x 1 + 0) / 3. Sum 1.33 ->
		// total 1: 34.67 -> 35 twice, 70; 18 out of nice (user is 0).
		{{0, 2, 0, 0}, {0, two_thirds, 0, two_thirds}, 3, 1, {0, 17, 0, 35}},
		// Remove entry 1 (0, 0, 0, 1): nice (2.0 - 0) / 2 = 1, idle (2.0 - 1) / 2
		// = 0.5. Add (0, 0, 3, 0): nice 2 / 3, system 3 / 3, idle 1 / 3. Sum:
		// two_thirds + 1 is a tie, to 1.66666687; + third = 2.00000009 -> 2.0,
		// total 2, scale 26: 17.33 -> 17, 26, 8.67 -> 9.
		{{0, 0, 3, 0}, {0, two_thirds, 1, third}, 3, 2, {0, 17, 26, 9}},
	};
	run_ring(3, steps, sizeof steps / sizeof steps[0]);
}

TEST_F(BarTest, FillingRingRoundsProductAndSumSeparately)
{
	// samples 60, so the ring only fills. At the sixth update
	// 5 x 2.2f = 46137345 x 2^-22 rounds to 11.0; + 6 = 17; / 6 rounds to
	// 11883861 x 2^-22. Without the rounding of the product, 71303169 x 2^-22
	// / 6 is a tie that goes to 11883862 x 2^-22.
	const float eleven_fifths = 0x1.19999ap+1f;   // 2.2f
	const float seventeen_sixths = 0x1.6aaaaap+1f; // 2.83333325f
	const RingStep steps[] = {
		{{5, 0, 0, 0}, {5, 0, 0, 0}, 1, 1, {52, 0, 0, 0}},
		{{1, 0, 0, 0}, {3, 0, 0, 0}, 2, 2, {52, 0, 0, 0}},
		{{0, 0, 0, 0}, {2, 0, 0, 0}, 3, 3, {52, 0, 0, 0}},
		{{1, 0, 0, 0}, {1.75f, 0, 0, 0}, 4, 4, {52, 0, 0, 0}},
		// (4 x 1.75 + 4) / 5 = 11 / 5.
		{{4, 0, 0, 0}, {eleven_fifths, 0, 0, 0}, 5, 5, {52, 0, 0, 0}},
		{{6, 0, 0, 0}, {seventeen_sixths, 0, 0, 0}, 6, 6, {52, 0, 0, 0}},
	};
	run_ring(60, steps, sizeof steps / sizeof steps[0]);
}

TEST_F(BarTest, AverageDriftingBelowZeroCountsAsNoPixels)
{
	// A burst of 2^25 ticks of nice, then 2: 2^25 + 2 is a tie between 2^25
	// and 2^25 + 4 and rounds to 2^25, so the 2 is lost when the burst is
	// removed, and removing the 2 later leaves nice at -2 before the add.
	const RingStep steps[] = {
		{{0, 33554432, 0, 0}, {0, 33554432.0f, 0, 0}, 1, 1, {0, 52, 0, 0}},
		// (1 x 2^25 + 2) / 2 = 2^25 / 2.
		{{0, 2, 0, 0}, {0, 16777216.0f, 0, 0}, 2, 0, {0, 52, 0, 0}},
		// Remove the burst: (2^24 x 2 - 2^25) / 1 = 0 (the true mean is 1).
		// Add (13, 0, 0, 13): 6.5 and 6.5, total 13, scale 4.
		{{13, 0, 0, 13}, {6.5f, 0, 0, 6.5f}, 2, 1, {26, 0, 0, 26}},
		// Remove (0, 2, 0, 0): nice (0 x 2 - 2) / 1 = -2, user and idle 13.
		// Add (13, 0, 0, 13): nice (1 x -2 + 0) / 2 = -1, user and idle 13.
		// Sum 25, scale 2.08f: 27.04 -> 27, nice -2.08 -> -2 -> 0, 27; 54,
		// so 2 out of user.
		{{13, 0, 0, 13}, {13, -1, 0, 13}, 2, 0, {25, 0, 0, 27}},
	};
	run_ring(2, steps, sizeof steps / sizeof steps[0]);
}

TEST_F(BarTest, UpdatesNeverAllocate)
{
	for (int64_t samples : {1, 2, 60}) {
		SCOPED_TRACE(testing::Message() << "samples " << samples);
		reset_fakes();
		allocate_average_ring(samples);
		int before = malloc_calls;
		for (int i = 0; i < 200; i++)
			update_with_growth({uint64_t(i % 7), 1, uint64_t(i % 3), 100});
		EXPECT_EQ(malloc_calls, before);
	}
}

TEST_F(BarTest, RingTakesFortyBytesPerSample)
{
	for (int64_t samples : {1, 60}) {
		SCOPED_TRACE(testing::Message() << "samples " << samples);
		reset_fakes();
		int before = malloc_calls;
		allocate_average_ring(samples);
		EXPECT_EQ(malloc_calls, before + 1);
		EXPECT_EQ(last_malloc_size, size_t(samples) * 40);
		EXPECT_NE(average_ring.entries, nullptr);
	}
}

// Gives the optional states a colour, as -irq, -steal and -iowait do, and
// chooses the shown states from them.
void show_states(std::initializer_list<CpuState> states)
{
	int32_t colour_given[STATE_COUNT] = {};
	for (CpuState state : states)
		colour_given[state] = 1;
	choose_shown_states(colour_given, true);
}

TEST_F(BarTest, RingEntriesGrowByAWordForEachStateShown)
{
	// Five words an entry (four deltas and the padding) with the four
	// states every tile shows, one more for each of irq, steal and iowait.
	const struct {
		const char *label;
		std::initializer_list<CpuState> shown;
		size_t entry_bytes;
	} cases[] = {
		{"four states", {}, 40},
		{"iowait", {STATE_IOWAIT}, 48},
		{"irq and steal", {STATE_IRQ, STATE_STEAL}, 56},
		{"all seven", {STATE_IRQ, STATE_STEAL, STATE_IOWAIT}, 64},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		reset_fakes();
		show_states(c.shown);
		allocate_average_ring(60);
		EXPECT_EQ(last_malloc_size, 60 * c.entry_bytes);
	}
}

TEST_F(BarTest, RingKeepsEachShownStatesDeltaInItsEntry)
{
	// iowait shown, samples 2; the figures in the order of CpuState.
	show_states({STATE_IOWAIT});
	allocate_average_ring(2);
	struct Step {
		uint64_t growth[STATE_COUNT];
		float averages[STATE_COUNT];
		uint16_t expected[STATE_COUNT];
	};
	const Step steps[] = {
		// The first deltas themselves; total 52, scale 1.
		{{0, 0, 0, 0, 0, 26, 26}, {0, 0, 0, 0, 0, 26, 26}, {0, 0, 0, 0, 0, 26, 26}},
		// (1 x avg + d) / 2: user 26, iowait 13, idle 13; total 52, scale 1.
		{{52, 0, 0, 0, 0, 0, 0}, {26, 0, 0, 0, 0, 13, 13}, {26, 0, 0, 0, 0, 13, 13}},
		// Remove the first entry (iowait 26, idle 26): user (26 x 2 - 0) / 1 =
		// 52, iowait and idle (13 x 2 - 26) / 1 = 0; add nothing: user 26.
		// Total 26, scale 2: user 52.
		{{0, 0, 0, 0, 0, 0, 0}, {26, 0, 0, 0, 0, 0, 0}, {52, 0, 0, 0, 0, 0, 0}},
	};
	int update = 0;
	for (const Step &step : steps) {
		SCOPED_TRACE(testing::Message() << "update " << ++update);
		previous_counters = current_counters;
		for (int state = 0; state < STATE_COUNT; state++)
			current_counters.ticks[state] += step.growth[state];
		update_bar();
		SegmentHeights expected;
		for (int state = 0; state < STATE_COUNT; state++) {
			EXPECT_EQ(average_ring.averages[state], step.averages[state]) << STATE_NAMES[state];
			expected.rows[state] = step.expected[state];
		}
		EXPECT_EQ(bar_now(), expected);
	}
}

// Runs allocate_average_ring in a child with stdout to a pipe. The child
// exits 1 when the allocation is refused, as start-up then does, and 99 when
// it succeeds.
ChildEnd allocate_in_child(int64_t samples, bool force_failure)
{
	int read_end = 0;
	const pid_t pid = start_child(&read_end);
	if (pid == 0) {
		fail_next_malloc = force_failure;
		const bool allocated = allocate_average_ring(samples);
		fflush(stdout);
		_exit(allocated ? 99 : 1);
	}
	return finish_child(pid, read_end);
}

TEST_F(BarTest, FailedAllocationReportsTheSizeAndExitsOne)
{
	struct Case {
		const char *label;
		int64_t samples;
		bool force_failure;
		const char *expected;
		bool all_states = false;
	};
	const Case cases[] = {
		{"the default samples", 60, true, "dovik: failed to malloc average list (2400 bytes)\n"},
		// With irq, steal and iowait shown an entry has 8 words: 60 x 64.
		{"all seven states shown", 60, true, "dovik: failed to malloc average list (3840 bytes)\n", true},
		// 2^56 x 40 bytes is far beyond any address space.
		{"too large to map", int64_t(1) << 56, false,
		 "dovik: failed to malloc average list (2882303761517117440 bytes)\n"},
		// samples x 40 beyond 64 bits is reported as the largest size, not wrapped.
		{"size beyond 64 bits", INT64_MAX, false,
		 "dovik: failed to malloc average list (9223372036854775807 bytes)\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		reset_fakes();
		if (c.all_states)
			show_states({STATE_IRQ, STATE_STEAL, STATE_IOWAIT});
		const ChildEnd end = allocate_in_child(c.samples, c.force_failure);
		EXPECT_EQ(end.out, c.expected);
		EXPECT_EQ(end.exit_status, 1);
	}
}

}  // namespace
