// SPDX-License-Identifier: BSD-2-Clause
// -cores: each CPU's last interval side by side across the whole history well, read back from counter files of 1 to 256 CPUs.
#include <algorithm>
#include <set>

#include "tests/e2e/faults.h"

namespace {

// One table of CPUs, and the CPUs without a line in the first or the second
// reading (offline).
struct CoresCase {
	const char *label;
	int cpus;
	std::set<int> offline_before, offline_after;
	int scale;    // -scale: the picture is read back through shrunk_picture
	bool nonice;  // -nonice: nice time shows as idle time
};

constexpr int COLUMNS = 47;

// How the columns are shared, seen from the other side: the well is n equal
// shares of the columns' width for n CPUs, and a column shows the CPUs
// whose share ends within it. With no more CPUs than columns each CPU is a
// group and gets the columns whose own end falls within its share; with more,
// each column is a group. n shares of 47 end at (i + 1) * 47 / n.
int group_of_cpu(int cpu, int cpus)
{
	if (cpus <= COLUMNS)
		return cpu;
	return ((cpu + 1) * COLUMNS + cpus - 1) / cpus - 1;  // ceil((cpu + 1) * 47 / cpus) - 1
}

int group_of_column(int column, int cpus)
{
	if (cpus > COLUMNS)
		return column;
	return ((column + 1) * cpus + COLUMNS - 1) / COLUMNS - 1;  // ceil((column + 1) * cpus / 47) - 1
}

// What group j shows after the interval: user, nice and system are small
// numbers of the group (at most 6 in all, so that a group of 6 CPUs can hold
// them 6 times over in one CPU's 52 ticks).
Heights group_heights(int group)
{
	const int user = group % 4, nice = (group / 4) % 2, system = group % 3;
	return {52 - user - nice - system, system, nice, user};
}

// The counters of CPU cpu at the first reading: a different start for each.
CpuTimes start_times(int cpu)
{
	const uint64_t base = 1000 + 17 * static_cast<uint64_t>(cpu);
	return {base, base / 2, base / 3, 5 * base, 0, 0, 0, 0, 0, 0};
}

// The second reading: 52 ticks later on every CPU. The last CPU of a group
// carries the group's user, nice and system time members times over, the
// others are idle, so the group's sum splits into exactly group_heights.
CpuTimes end_times(const CoresCase &c, int cpu)
{
	const int group = group_of_cpu(cpu, c.cpus);
	int first = cpu, last = cpu;
	while (first > 0 && group_of_cpu(first - 1, c.cpus) == group)
		--first;
	while (last + 1 < c.cpus && group_of_cpu(last + 1, c.cpus) == group)
		++last;
	const uint64_t members = static_cast<uint64_t>(last - first + 1);
	CpuTimes times = start_times(cpu);
	if (cpu != last) {
		times.idle += 52;
		return times;
	}
	const Heights h = group_heights(group);
	times.user += members * static_cast<uint64_t>(h.user);
	times.nice += members * static_cast<uint64_t>(h.nice);
	times.system += members * static_cast<uint64_t>(h.system);
	times.idle += 52 - members * static_cast<uint64_t>(h.user + h.nice + h.system);
	return times;
}

// A counter file: the "cpu" total, then the lines of the CPUs that are online.
std::string cores_file(const CoresCase &c, bool second, const std::set<int> &offline)
{
	std::string cpu_lines;
	CpuTimes total = {};
	for (int cpu = 0; cpu < c.cpus; ++cpu) {
		if (offline.count(cpu))
			continue;
		const CpuTimes t = second ? end_times(c, cpu) : start_times(cpu);
		total.user += t.user;
		total.nice += t.nice;
		total.system += t.system;
		total.idle += t.idle;
		cpu_lines += stat_line("cpu" + std::to_string(cpu), t);
	}
	return stat_line("cpu", total) + cpu_lines + "intr 1 0\nctxt 2\n";
}

// Columns 6-52 that do not read as expected, "x: runs (expected runs)" each.
std::string well_mismatches(const Pixels &pixels, const std::vector<std::string> &expected)
{
	std::string wrong;
	for (int x = FIRST_HISTORY_COLUMN; x <= NEWEST_COLUMN; ++x) {
		const std::string got = column_runs(pixels, x, FIRST_ROW, LAST_ROW);
		const std::string &want = expected[static_cast<size_t>(x - FIRST_HISTORY_COLUMN)];
		if (got != want)
			wrong += "\n  column " + std::to_string(x) + ": " + got + " (expected " + want + ")";
	}
	return wrong;
}

::testing::AssertionResult wait_for_well(ClockTest *test, int scale, const std::vector<std::string> &expected)
{
	Wait wait = begin_wait(SLOW_READY_MS);
	std::string wrong = "nothing read";
	for (;;) {
		Pixels seen;
		std::string error;
		if (read_pixels(test->session.server.display, test->main_window, &seen, &error)) {
			const Pixels tile = shrunk_picture(seen, scale, &error);
			wrong = error.empty() ? well_mismatches(tile, expected) : error;
			if (wrong.empty())
				return ::testing::AssertionSuccess();
		} else {
			wrong = error;
		}
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended\n" << process_report(test->session.applet);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the history well still reads:" << wrong;
	}
}

struct Cores : public ClockTest, public ::testing::WithParamInterface<CoresCase> {};

TEST_P(Cores, EachGroupShowsTheSplitOfItsCpusAndTheRestStaysEmpty)
{
	const CoresCase &c = GetParam();
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), cores_file(c, false, c.offline_before), &error)) << error;
	std::vector<std::string> args = {"-cores", "-idle", colour_text(OWN_IDLE), "-scale", std::to_string(c.scale)};
	if (c.nonice)
		args.push_back("-nonice");
	ASSERT_TRUE(launch_with_environment(this, args, fake_clock_environment(clock)));
	// The first update had no time since the start-up reading: every column
	// all idle, none left in the well's face.
	std::vector<std::string> expected(COLUMNS, plain_runs(OWN_IDLE));
	ASSERT_TRUE(wait_for_well(this, c.scale, expected)) << "after the first update";

	ASSERT_TRUE(replace_file(counter_path(session), cores_file(c, true, c.offline_after), &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	for (int x = 0; x < COLUMNS; ++x) {
		const int group = group_of_column(x, c.cpus);
		// A CPU that is a group of its own and offline in either reading counts no time at all.
		const bool offline =
		    c.cpus <= COLUMNS && (c.offline_before.count(group) || c.offline_after.count(group));
		Heights heights = group_heights(group);
		if (c.nonice) {
			heights.idle += heights.nice;
			heights.nice = 0;
		}
		expected[static_cast<size_t>(x)] = offline ? plain_runs(OWN_IDLE) : stack_runs(heights, OWN_IDLE_COLOURS);
	}
	ASSERT_TRUE(wait_for_well(this, c.scale, expected)) << "after the interval";
}

INSTANTIATE_TEST_SUITE_P(
    CpuCounts, Cores,
    ::testing::Values(CoresCase{"one", 1, {}, {}, 1, false},
                      // 47 / 4 = 11.75: CPU 0 gets 11 columns, the others 12; CPU 1 comes online in the interval.
                      CoresCase{"four", 4, {1}, {}, 1, false},
                      // 47 / 16 = 2.94: CPU 0 gets 2 columns, the others 3; CPU 5 goes offline.
                      CoresCase{"sixteen", 16, {}, {5}, 1, false},
                      CoresCase{"fortySeven", 47, {}, {}, 1, false},
                      // One CPU a column, but CPUs 46 and 47 share the last.
                      CoresCase{"fortyEight", 48, {}, {}, 1, false},
                      // 256 / 47 = 5.45: five or six CPUs a column.
                      CoresCase{"twoHundredFiftySix", 256, {}, {}, 1, false},
                      // The same well in 2x2 blocks.
                      CoresCase{"sixteenTwiceAsLarge", 16, {}, {5}, 2, false},
                      // Nice time folded into idle, as the bar folds it.
                      CoresCase{"sixteenNoNice", 16, {}, {}, 1, true}),
    case_label<CoresCase>);

// -cores wants the "cpu" total for the bar and every CPU's line for the
// well, and with -cpu the chosen CPU's line for the bar: one read of the
// counter file at each update gives them all.
struct ReadsCase {
	const char *label;
	std::vector<std::string> args;
};

struct CoresReads : public ClockTest, public ::testing::WithParamInterface<ReadsCase> {};

TEST_P(CoresReads, TheCounterFileOnceAnUpdate)
{
	const std::string counters = stat_line("cpu", BOOT) + stat_line("cpu0", BOOT) + stat_line("cpu1", BOOT);
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), counters, &error)) << error;
	ASSERT_TRUE(launch_with_environment(this, GetParam().args, fake_clock_environment(clock)));
	ASSERT_TRUE(ticks_passed(this));
	OpenCounter reads;
	ASSERT_TRUE(count_opens(&reads, session.work_dir, "stat", &error)) << error;
	constexpr int UPDATES = 3;
	for (int update = 1; update <= UPDATES; ++update) {
		ASSERT_TRUE(set_fake_clock(clock, update, &error)) << error;
		ASSERT_TRUE(ticks_passed(this)) << "update " << update;
	}
	EXPECT_FALSE(reads.overflowed);
	EXPECT_EQ(opens_so_far(&reads), UPDATES);
	stop_counting(&reads);
}

INSTANTIATE_TEST_SUITE_P(Sources, CoresReads,
                         ::testing::Values(ReadsCase{"allCpus", {"-cores"}},
                                           ReadsCase{"oneCpu", {"-cores", "-cpu", "1"}}),
                         case_label<ReadsCase>);

}  // namespace
