// SPDX-License-Identifier: BSD-2-Clause
// The -cores view: each group's heights from two per-CPU readings, offline CPUs, sums past 64 bits, the busiest CPU.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"
#include "sampling/kernel_interface.h"
#include "picture/cores_layout.h"
#include "stats/cores.h"
#include "stats/figures.h"
#include "tests/fakes/fake_counters.h"
#include "tests/support/counter_slots.h"

namespace {

// The two readings of the per-CPU table, one Slots record for each CPU.
struct Readings {
	std::vector<Slots> previous;
	std::vector<Slots> latest;
};

class CoresTest : public ::testing::Test {
protected:
	void SetUp() override { reset_fakes(); }
	void TearDown() override { reset_fakes(); }

	// Lays the readings out as the kernel does, CPU N's record at N * CPUSTATES.
	void load_table(const Readings &readings)
	{
		previous_block = records_of(readings.previous);
		latest_block = records_of(readings.latest);
		cpu_table.previous = previous_block.data();
		cpu_table.latest = latest_block.data();
		cpu_table.previous_cpu_count = readings.previous.size();
		cpu_table.cpu_count = readings.latest.size();
		cpu_table.room = readings.latest.size() > readings.previous.size() ? readings.latest.size()
		                                                                   : readings.previous.size();
		allocate_cpu_amounts(cpu_table.room);
		well_shows_cores = true;
	}

private:
	static std::vector<long> records_of(const std::vector<Slots> &cpus)
	{
		std::vector<long> block(cpus.size() * CPUSTATES + 1, 0);  // never empty, so data() is a block
		for (size_t cpu = 0; cpu < cpus.size(); cpu++) {
			long *record = block.data() + cpu * CPUSTATES;
			record[CP_USER] = cpus[cpu].user;
			record[CP_NICE] = cpus[cpu].nice;
			record[CP_SYS] = cpus[cpu].sys;
			record[CP_INTR] = cpus[cpu].intr;
			record[CP_IDLE] = cpus[cpu].idle;
		}
		return block;
	}

	std::vector<long> previous_block;
	std::vector<long> latest_block;
};

// Heights as (user, nice, system, idle), for the tables below.
SegmentHeights heights(uint16_t user, uint16_t nice, uint16_t system, uint16_t idle)
{
	SegmentHeights shown = {};  // irq, steal and iowait, shown only on request, have none
	shown.rows[STATE_USER] = user;
	shown.rows[STATE_NICE] = nice;
	shown.rows[STATE_SYSTEM] = system;
	shown.rows[STATE_IDLE] = idle;
	return shown;
}

const Slots OFFLINE = {0, 0, 0, 0, 0};

// The first groups of the view, each worked out by hand from the readings'
// differences over the 52 rows of the well.
TEST_F(CoresTest, EachGroupSplitsTheTimeItsCpusCountedAndAnOfflineCpuCountsNone)
{
	const struct {
		const char *label;
		Readings readings;
		int nonice;
		std::vector<uint32_t> group_columns;  // each group's first column, and the well's end
		std::vector<SegmentHeights> first_groups;
	} cases[] = {
		// CPU 0 grew by user 10, system 6 and interrupt 4 (shown as system), idle 32.
		// CPU 1 went offline, CPU 2 came online with all its time since boot:
		// neither may show time. Three CPUs over 47 columns: 15, 16 and 16
		// (the whole parts of 47/3 and 94/3 are 15 and 31).
		{"offline in either reading",
		 {{{100, 0, 50, 10, 1000}, {200, 0, 0, 0, 2000}, OFFLINE},
		  {{110, 0, 56, 14, 1032}, OFFLINE, {5000, 0, 0, 0, 90000}}},
		 0, {0, 15, 31, 47},
		 {heights(10, 0, 10, 32), heights(0, 0, 0, 52), heights(0, 0, 0, 52)}},
		// CPU 1 is in the latest reading only: it counts no time either. 23 and 24 columns.
		{"missing from the reading before",
		 {{{100, 0, 50, 10, 1000}}, {{110, 0, 56, 14, 1032}, {700, 0, 0, 0, 9000}}},
		 0, {0, 23, 47},
		 {heights(10, 0, 10, 32), heights(0, 0, 0, 52)}},
		// Nice 26 and idle 26 of 52: half nice, or with -nonice all idle.
		{"nice time counted", {{{10, 10, 10, 0, 10}}, {{10, 36, 10, 0, 36}}}, 0, {0, 47}, {heights(0, 26, 0, 26)}},
		{"-nonice shows nice time as idle", {{{10, 10, 10, 0, 10}}, {{10, 36, 10, 0, 36}}}, 1, {0, 47},
		 {heights(0, 0, 0, 52)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		reset_fakes();
		nice_as_idle = c.nonice != 0;
		load_table(c.readings);
		update_cores();
		const TilePicture picture = picture_now();
		EXPECT_EQ(cores_layout(static_cast<uint32_t>(cores_view.cpu_count), 47).groups, c.group_columns.size() - 1);
		// Every column of the well is drawn, each with its group's heights.
		for (uint32_t column = 0; column < 47; column++)
			ASSERT_EQ(picture.columns[column].look, LOOK_STACK) << "column " << column;
		for (size_t group = 0; group < c.first_groups.size(); group++)
			for (uint32_t column = c.group_columns[group]; column < c.group_columns[group + 1]; column++)
				EXPECT_EQ(picture.columns[column].heights, c.first_groups[group]) << "column " << column;
	}
}

// 141 CPUs over 47 columns make groups of 3. The user deltas of group 0 are
// 2^63 - 1, 2^63 - 1 and 2, which add up to 2^64: wrapped, the sum would be
// 0 and the column all idle; held at the largest value it is all user.
TEST_F(CoresTest, AGroupWhoseTimeAddsUpPast64BitsShowsItFullNotWrapped)
{
	Readings readings;
	readings.previous.assign(141, OFFLINE);
	readings.latest.assign(141, OFFLINE);
	readings.previous[0] = {LONG_MIN, 0, 0, 0, 1};  // 2^63 as an unsigned counter
	readings.latest[0] = {-1, 0, 0, 0, 1};          // 2^64 - 1
	readings.previous[1] = readings.previous[0];
	readings.latest[1] = readings.latest[0];
	readings.previous[2] = {1, 0, 0, 0, 1};
	readings.latest[2] = {3, 0, 0, 0, 1};
	load_table(readings);
	update_cores();
	const TilePicture picture = picture_now();
	EXPECT_EQ(cores_layout(static_cast<uint32_t>(cores_view.cpu_count), 47).groups, 47u);
	EXPECT_EQ(picture.columns[46].look, LOOK_STACK);
	EXPECT_EQ(picture.columns[0].heights, heights(52, 0, 0, 0));
	EXPECT_EQ(picture.columns[1].heights, heights(0, 0, 0, 52));
}

// Each CPU's busy share is its user, nice, system and interrupt time over all
// its time; every interval below is 100 ticks, so the shares are the busy ticks.
TEST_F(CoresTest, TheBusiestCpuIsTheFirstOfThoseWithTheLargestBusyShare)
{
	// One CPU's interval, from a reading of all zero but idle 1 (so that it is online).
	const auto interval = [](long user, long nice, long sys, long intr, long idle) {
		return Slots{user, nice, sys, intr, 1 + idle};
	};
	const Slots start = {0, 0, 0, 0, 1};
	const struct {
		const char *label;
		std::vector<Slots> latest;
		int busiest_cpu;
		float busy_percentage;
	} cases[] = {
		{"a tie: the first of the two stays",
		 {interval(25, 0, 0, 0, 75), interval(50, 0, 0, 0, 50), interval(50, 0, 0, 0, 50), interval(10, 0, 0, 0, 90)},
		 1, 50.0f},
		{"a later CPU that is busier wins", {interval(50, 0, 0, 0, 50), interval(30, 10, 15, 5, 40)}, 1, 60.0f},
		{"nice, system and interrupt time are busy time", {interval(0, 10, 10, 10, 70), interval(20, 0, 0, 0, 80)},
		 0, 30.0f},
		{"all idle: CPU 0 at 0 per cent", {interval(0, 0, 0, 0, 100), interval(0, 0, 0, 0, 100)}, 0, 0.0f},
		{"all idle, CPU 0 offline: the first that ran", {OFFLINE, interval(0, 0, 0, 0, 100)}, 1, 0.0f},
		{"all offline: CPU 0, as nothing ran", {OFFLINE, OFFLINE}, 0, 0.0f},
		{"no CPUs: none named", {}, -1, 0.0f},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		reset_fakes();
		load_table({std::vector<Slots>(c.latest.size(), start), c.latest});
		update_cores();
		EXPECT_EQ(cores_view.busiest_cpu, c.busiest_cpu);
		EXPECT_FLOAT_EQ(cores_view.busiest_percentage, c.busy_percentage);
	}
}

}  // namespace

namespace {

// With -cores, an update without a reading shows the whole well in the
// no-reading look, and so does the first reading after it, which only
// starts the next interval.
TEST_F(CoresTest, AGapInTheReadingsShowsTheWholeWellWithoutAReading)
{
	const Slots start = {0, 0, 0, 0, 1};
	const Slots busy = {10, 0, 0, 0, 11};
	load_table({{start, start}, {busy, busy}});
	const struct {
		bool read;
		ColumnLook look;
	} steps[] = {{true, LOOK_STACK}, {false, LOOK_NO_READING}, {true, LOOK_NO_READING}, {true, LOOK_STACK}};
	int update = 0;
	for (const auto &step : steps) {
		SCOPED_TRACE(testing::Message() << "update " << ++update);
		if (step.read)
			update_stats();
		else
			update_without_reading();
		const TilePicture picture = picture_now();
		for (uint32_t column = 0; column < 47; column++)
			ASSERT_EQ(picture.columns[column].look, step.look) << "column " << column;
		EXPECT_EQ(picture.bar.look, step.look);
	}
	// Both CPUs half user, half idle: each CPU's group is half and half.
	EXPECT_EQ(picture_now().columns[0].heights, heights(26, 0, 0, 26));
}

}  // namespace
