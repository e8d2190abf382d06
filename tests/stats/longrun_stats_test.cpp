// SPDX-License-Identifier: BSD-2-Clause
// Long run of the statistics: a month of one-second updates under bursty load, with the averages' drift measured.
//
// usage: longrun_stats_test [--updates=N] [gtest flags]   (N defaults to 30 days, 2,592,000)
//
// Each case drives update_history and update_bar, with the drawing stand-ins,
// through N updates of the all-CPU counters of a machine with 1, 16 or 256
// CPUs. Every bar and every column must fill exactly 52 pixels; the history
// columns must stay within rounding of their exact shares. The single-
// precision running averages are compared with the exact means of the last
// `samples` deltas, and the drift is printed in ticks and in pixels.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sampling/cpu_counters.h"
#include "stats/bar.h"
#include "stats/figures.h"
#include "stats/history.h"
#include "tests/fakes/fake_counters.h"
#include "tests/support/four_states.h"
#include "tests/support/tile_geometry.h"

namespace {

uint64_t update_count = 2592000;  // 30 days of one-second updates

constexpr unsigned USABLE = USABLE_ROWS;
constexpr uint64_t TICKS_PER_CPU_SECOND = 100;
constexpr uint64_t FIRST_INTERVAL_SECONDS = 3600;  // the first update comes an hour after start-up
constexpr uint64_t UPTIME_AT_START = 400 * 86400;  // seconds the machine ran before the start

// splitmix64: a fixed sequence, the same on every run.
uint64_t next_random(uint64_t *state)
{
	uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
	return z ^ (z >> 31);
}

uint64_t random_below(uint64_t *state, uint64_t bound)
{
	return bound == 0 ? 0 : next_random(state) % bound;
}

// The load: phases of random length, each all busy, all idle, steady or jumpy.
enum Phase { STEADY, JUMPY, ALL_BUSY_USER, ALL_BUSY_SYSTEM, ALL_IDLE, PHASE_COUNT };

struct Load {
	uint64_t random;
	uint64_t cpus;
	Phase phase;
	uint64_t phase_left;  // seconds
	uint64_t busy_share;  // per mille, for the steady phase
};

// Counter growth of `seconds` seconds on all CPUs together: never more than
// 100 ticks per CPU per second, sometimes a few less (a tick lost to timing).
CpuDeltas load_growth(Load *load, uint64_t seconds)
{
	CpuDeltas growth = {0, 0, 0, 0};
	for (uint64_t s = 0; s < seconds; ++s) {
		if (load->phase_left == 0) {
			load->phase = static_cast<Phase>(random_below(&load->random, PHASE_COUNT));
			// Mostly short bursts, now and then an hour or more.
			load->phase_left = 1 + (random_below(&load->random, 8) == 0
			                            ? random_below(&load->random, 7200)
			                            : random_below(&load->random, 120));
			load->busy_share = random_below(&load->random, 1001);
		}
		--load->phase_left;
		const uint64_t capacity = load->cpus * TICKS_PER_CPU_SECOND;
		const uint64_t ticks = capacity - random_below(&load->random, load->cpus + 1);
		uint64_t busy = 0;
		switch (load->phase) {
		case ALL_BUSY_USER:
			growth.ticks[STATE_USER] += ticks;
			continue;
		case ALL_BUSY_SYSTEM:
			growth.ticks[STATE_SYSTEM] += ticks;
			continue;
		case ALL_IDLE:
			growth.ticks[STATE_IDLE] += ticks;
			continue;
		case STEADY:
			busy = ticks * load->busy_share / 1000;
			break;
		case JUMPY:
			busy = random_below(&load->random, ticks + 1);
			break;
		case PHASE_COUNT:
			break;
		}
		const uint64_t user = random_below(&load->random, busy + 1);
		const uint64_t nice = random_below(&load->random, busy - user + 1);
		growth.ticks[STATE_USER] += user;
		growth.ticks[STATE_NICE] += nice;
		growth.ticks[STATE_SYSTEM] += busy - user - nice;
		growth.ticks[STATE_IDLE] += ticks - busy;
	}
	return growth;
}

// The last `samples` deltas kept exactly, for the exact means.
struct ExactWindow {
	std::vector<uint64_t> deltas;  // samples x 4
	uint64_t sums[4];
	uint64_t count;
	uint64_t next;
};

void window_add(ExactWindow *w, uint64_t samples, const CpuDeltas &d)
{
	const uint64_t fields[4] = {d.ticks[STATE_USER], d.ticks[STATE_NICE], d.ticks[STATE_SYSTEM], d.ticks[STATE_IDLE]};
	uint64_t *slot = &w->deltas[w->next * 4];
	for (int k = 0; k < 4; ++k) {
		if (w->count == samples)
			w->sums[k] -= slot[k];
		slot[k] = fields[k];
		w->sums[k] += fields[k];
	}
	if (w->count < samples)
		++w->count;
	w->next = (w->next + 1) % samples;
}

// Drift of the running averages from the exact means.
struct Drift {
	long double max_ticks;
	long double sum_ticks;
	long double max_pixels;
	long double sum_pixels;
	long double lowest_average;  // the most negative average seen
	uint64_t measured;
	uint64_t below_zero;      // updates with an average below zero
	uint64_t bar_differs;     // updates whose bar differs from the split of the exact means
	unsigned max_bar_pixels;  // by this many pixels at most, in one segment
};

struct RunCase {
	uint64_t cpus;
	int64_t samples;
	int64_t history;
};

void expect_fills_tile(const SegmentHeights &h, const char *what, uint64_t update)
{
	const unsigned heights[4] = {h.rows[STATE_USER], h.rows[STATE_NICE], h.rows[STATE_SYSTEM], h.rows[STATE_IDLE]};
	unsigned sum = 0;
	for (unsigned height : heights) {
		ASSERT_LE(height, USABLE) << what << " at update " << update;
		sum += height;
	}
	ASSERT_EQ(sum, USABLE) << what << " at update " << update;
}

// A column's heights against the exact shares of its deltas: each rounds to
// within half a pixel, and the correction moves at most two pixels (a
// surplus out of user first, then nice and system; a shortfall into idle).
void expect_near_shares(const SegmentHeights &h, const CpuDeltas &d, uint64_t update)
{
	const long double total = static_cast<long double>(d.ticks[STATE_USER]) + d.ticks[STATE_NICE] + d.ticks[STATE_SYSTEM] + d.ticks[STATE_IDLE];
	if (total == 0) {
		ASSERT_EQ(h.rows[STATE_IDLE], USABLE) << "empty column at update " << update;
		return;
	}
	const long double amounts[4] = {static_cast<long double>(d.ticks[STATE_USER]), static_cast<long double>(d.ticks[STATE_NICE]),
	                                static_cast<long double>(d.ticks[STATE_SYSTEM]), static_cast<long double>(d.ticks[STATE_IDLE])};
	const unsigned heights[4] = {h.rows[STATE_USER], h.rows[STATE_NICE], h.rows[STATE_SYSTEM], h.rows[STATE_IDLE]};
	for (int k = 0; k < 4; ++k) {
		const long double share = amounts[k] * USABLE / total;
		ASSERT_LE(fabsl(heights[k] - share), 2.5L + 1e-3L)
		    << "column segment " << k << " at update " << update << ": " << heights[k]
		    << " for a share of " << static_cast<double>(share);
	}
}

void PrintTo(const RunCase &c, std::ostream *out)
{
	*out << c.cpus << " cpus, samples " << c.samples << ", history " << c.history;
}

class LongRun : public ::testing::TestWithParam<RunCase> {
protected:
	void SetUp() override { reset_fakes(); }
	void TearDown() override { reset_fakes(); }
};

TEST_P(LongRun, EveryUpdateFillsTheTileAndTheAveragesStayNearTheMeans)
{
	const RunCase c = GetParam();
	updates_per_column = c.history;
	allocate_average_ring(c.samples);
	ASSERT_NE(average_ring.entries, nullptr);

	Load load = {0x5eed0000 + c.cpus * 7919 + static_cast<uint64_t>(c.samples), c.cpus, STEADY, 0, 0};
	const uint64_t samples = static_cast<uint64_t>(c.samples);
	ExactWindow window = {std::vector<uint64_t>(samples * 4, 0), {0, 0, 0, 0}, 0, 0};
	Drift drift = {0, 0, 0, 0, 0, 0, 0, 0, 0};

	// The start-up reading: everything since boot.
	const CpuDeltas since_boot = load_growth(&load, 1000);
	const uint64_t scale = UPTIME_AT_START / 1000;
	current_counters = {};
	for (int state = 0; state < STATE_COUNT; ++state)
		current_counters.ticks[state] = since_boot.ticks[state] * scale;
	CpuCounters column_start = {};  // the first column covers the time since boot
	// The picture a front keeps, brought up to date as the loop does.
	static TilePicture picture;
	start_picture(picture, tile);
	const int newest = picture.geometry.history_columns - 1;

	for (uint64_t update = 1; update <= update_count; ++update) {
		const CpuDeltas growth = load_growth(&load, update == 1 ? FIRST_INTERVAL_SECONDS : 1);
		previous_counters = current_counters;
		current_counters.ticks[STATE_USER] += growth.ticks[STATE_USER];
		current_counters.ticks[STATE_NICE] += growth.ticks[STATE_NICE];
		current_counters.ticks[STATE_SYSTEM] += growth.ticks[STATE_SYSTEM];
		current_counters.ticks[STATE_IDLE] += growth.ticks[STATE_IDLE];

		const uint64_t columns_before = history_columns.made;
		update_history();
		update_picture(picture, kept_figures());
		const SegmentHeights &history_heights = picture.columns[newest].heights;
		if (update % static_cast<uint64_t>(c.history) == 0) {
			ASSERT_EQ(history_columns.made, columns_before + 1) << "update " << update;
			expect_fills_tile(history_heights, "column", update);
			CpuDeltas column = {};
			for (int state = 0; state < STATE_COUNT; ++state)
				column.ticks[state] = current_counters.ticks[state] - column_start.ticks[state];
			expect_near_shares(history_heights, column, update);
			column_start = current_counters;
		} else {
			ASSERT_EQ(history_columns.made, columns_before) << "update " << update;
		}

		update_bar();
		ASSERT_EQ(bar_look, LOOK_STACK) << "update " << update;
		update_picture(picture, kept_figures());
		const SegmentHeights &bar_heights = picture.bar.heights;
		expect_fills_tile(bar_heights, "bar", update);
		if (samples < 2)
			continue;

		window_add(&window, samples, growth);
		long double means[4];
		long double mean_total = 0;
		for (int k = 0; k < 4; ++k) {
			means[k] = static_cast<long double>(window.sums[k]) / window.count;
			mean_total += means[k];
		}
		long double worst = 0;
		for (int k = 0; k < 4; ++k) {
			const long double average = average_ring.averages[FOUR_STATES[k]];
			ASSERT_TRUE(std::isfinite(average_ring.averages[FOUR_STATES[k]])) << "update " << update;
			const long double error = fabsl(average - means[k]);
			if (error > worst)
				worst = error;
			if (average < drift.lowest_average)
				drift.lowest_average = average;
		}
		for (int k = 0; k < 4; ++k) {
			if (average_ring.averages[FOUR_STATES[k]] < 0) {
				++drift.below_zero;
				break;
			}
		}
		// What the bar would show with exact means, for the figures only.
		const float exact_four[4] = {static_cast<float>(means[0]), static_cast<float>(means[1]),
		                             static_cast<float>(means[2]), static_cast<float>(means[3])};
		float exact[STATE_COUNT];
		spread_four(exact_four, exact);
		const SegmentHeights ideal = split_averages(exact, USABLE);
		const unsigned differences[4] = {
		    static_cast<unsigned>(abs(ideal.rows[STATE_USER] - bar_heights.rows[STATE_USER])),
		    static_cast<unsigned>(abs(ideal.rows[STATE_NICE] - bar_heights.rows[STATE_NICE])),
		    static_cast<unsigned>(abs(ideal.rows[STATE_SYSTEM] - bar_heights.rows[STATE_SYSTEM])),
		    static_cast<unsigned>(abs(ideal.rows[STATE_IDLE] - bar_heights.rows[STATE_IDLE]))};
		unsigned most = 0;
		for (unsigned difference : differences)
			most = difference > most ? difference : most;
		if (most != 0)
			++drift.bar_differs;
		if (most > drift.max_bar_pixels)
			drift.max_bar_pixels = most;

		const long double worst_pixels = mean_total > 0 ? worst * USABLE / mean_total : 0;
		if (worst > drift.max_ticks)
			drift.max_ticks = worst;
		if (worst_pixels > drift.max_pixels)
			drift.max_pixels = worst_pixels;
		drift.sum_ticks += worst;
		drift.sum_pixels += worst_pixels;
		++drift.measured;
	}

	if (drift.measured == 0) {
		printf("[ figures  ] cpus %" PRIu64 " samples %" PRId64 " history %" PRId64
		       ": %" PRIu64 " updates, no averaging\n",
		       c.cpus, c.samples, c.history, update_count);
		return;
	}
	printf("[ figures  ] cpus %" PRIu64 " samples %" PRId64 " history %" PRId64 ": %" PRIu64
	       " updates; averages vs exact means: max %.4Lg ticks (%.4Lg px), typical %.4Lg ticks "
	       "(%.4Lg px); lowest average %.4Lg ticks, below zero in %" PRIu64 " updates; bar off "
	       "the exact means' split in %" PRIu64 " updates, by at most %u px\n",
	       c.cpus, c.samples, c.history, update_count, drift.max_ticks, drift.max_pixels,
	       drift.sum_ticks / drift.measured, drift.sum_pixels / drift.measured,
	       drift.lowest_average, drift.below_zero, drift.bar_differs, drift.max_bar_pixels);
}

std::vector<RunCase> run_cases()
{
	std::vector<RunCase> cases;
	for (uint64_t cpus : {1, 16, 256}) {
		for (int64_t samples : {1, 2, 60, 3600}) {
			for (int64_t history : {1, 3})
				cases.push_back({cpus, samples, history});
		}
	}
	return cases;
}

std::string case_name(const testing::TestParamInfo<RunCase> &info)
{
	return "cpus" + std::to_string(info.param.cpus) + "_samples" +
	       std::to_string(info.param.samples) + "_history" + std::to_string(info.param.history);
}

INSTANTIATE_TEST_SUITE_P(Month, LongRun, testing::ValuesIn(run_cases()), case_name);

}  // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	for (int i = 1; i < argc; ++i) {
		if (strncmp(argv[i], "--updates=", 10) == 0)
			update_count = strtoull(argv[i] + 10, nullptr, 10);
	}
	return RUN_ALL_TESTS();
}
