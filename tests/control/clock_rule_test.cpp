// SPDX-License-Identifier: BSD-2-Clause
// When an update is next due by the clock rule, and when -wait aims its wake-up for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "control/main_loop.h"
#include "control/tick_wait.h"
#include "control/update_clock.h"

namespace {

struct DueCase {
	const char *label;
	int64_t interval;
	time_t last;
	time_t now;
	int64_t seconds;  // worked out by hand: the first second t >= now with |t - last| >= interval, less now
};

TEST(ClockRule, SecondsToTheNextDueUpdate)
{
	const time_t T = 1767225600;  // 2026-01-01 00:00:00 UTC
	const time_t TWO_32 = 4294967296;
	const DueCase cases[] = {
		{"-u 1, just updated", 1, T, T, 1},
		{"-u 1, a second later", 1, T, T + 1, 0},
		{"-u 5, just updated", 5, T, T, 5},
		{"-u 5, 2 s later", 5, T, T + 2, 3},
		{"-u 5, 4 s later", 5, T, T + 4, 1},
		{"-u 5, 5 s later", 5, T, T + 5, 0},
		{"-u 5, 9 s later", 5, T, T + 9, 0},
		// Set back by 3: 3 s away now, and 5 s away again only at T + 5.
		{"-u 5, set back by 3", 5, T, T - 3, 8},
		{"-u 5, set back by 4", 5, T, T - 4, 9},
		{"-u 5, set back by 5", 5, T, T - 5, 0},
		// Only the low 32 bits count: 2^32 - 2 to 2^32 + 1 is 3 s.
		{"-u 5, over 2^32", 5, TWO_32 - 2, TWO_32 + 1, 2},
		{"-u 5, 2^31 - 1 s later", 5, T, T + 2147483647, 0},
		// A distance of -2^31 has the magnitude 2^31, above the largest interval.
		{"-u 2^31 - 1, 2^31 s later", 2147483647, 0, 2147483648, 0},
		{"-u 2^31 - 1, 1 s later", 2147483647, 0, 1, 2147483646},
		{"-u 2^31 - 1, set back by 1", 2147483647, 0, -1, 2147483648},
	};
	for (const DueCase &c : cases)
		EXPECT_EQ(seconds_to_due(c.now, c.last, c.interval), c.seconds) << c.label;
}

struct AimCase {
	const char *label;
	int64_t seconds;
	timespec wall;
	int64_t lag_ns;
	timespec aim;
};

TEST(WaitAim, AimsPastTheSecondByTheClockLag)
{
	const time_t NOW = 1767225600;
	const AimCase cases[] = {
		{"next second", 1, {NOW, 300000000}, 4000000, {NOW + 1, 4000000}},
		{"five seconds on", 5, {NOW, 999000000}, 4000000, {NOW + 5, 4000000}},
		// The fine clock has passed the boundary, time() has not: still the aim.
		{"just past the boundary", 1, {NOW + 1, 2000000}, 4000000, {NOW + 1, 4000000}},
		// Past the aim too: one lag after the fine clock.
		{"past the aim", 1, {NOW + 1, 5000000}, 4000000, {NOW + 1, 9000000}},
		{"past the aim near the next second", 1, {NOW + 1, 998000000}, 4000000, {NOW + 2, 2000000}},
		// A clock whose lag is tiny still steps a whole millisecond.
		{"tiny lag", 1, {NOW + 1, 500000}, 1000, {NOW + 1, 1500000}},
		// Far updates are aimed at most an hour ahead; the wait is then renewed.
		{"two hours on", 7200, {NOW, 0}, 4000000, {NOW + 3600, 4000000}},
	};
	for (const AimCase &c : cases) {
		const timespec aim = aim_wake_up(NOW, c.seconds, c.wall, c.lag_ns);
		EXPECT_EQ(aim.tv_sec, c.aim.tv_sec) << c.label;
		EXPECT_EQ(aim.tv_nsec, c.aim.tv_nsec) << c.label;
	}
}

}  // namespace
