// SPDX-License-Identifier: BSD-2-Clause
// 200 clicks a second for ten seconds: the updates keep their rhythm, and nothing is left behind.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "tests/e2e/faults.h"

namespace {

// ---- 200 clicks a second --------------------------------------------------------------

constexpr int CLICKS_PER_SECOND = 200;
constexpr int BURST_SECONDS = 10;
// The cadence is the mean distance between updates over the burst. One late
// tick (the scheduler or the X server holding dovik back a moment) shows in
// the longest gap instead, which may not reach two seconds: that would be a
// clock second without an update.
#if DOVIK_E2E_SANITIZED
// Under the sanitizers every click's fork copies the page tables of the shadow
// memory too, several times the product's cost: the cadence is checked with
// that much more room, the product's bound holds in the plain build.
constexpr long CADENCE_MS = 1150;
#else
constexpr long CADENCE_MS = 1050;
#endif
constexpr long LONGEST_GAP_MS = 2000;

// Times dovik's updates by its opens of the counter file, on a thread of its
// own: the clicking thread waits for the server at every click, and a stamp
// taken there would carry that wait.
struct UpdateClock {
	OpenCounter opens;
	std::atomic<bool> stop{false};
	long first_update = -1;
	long last_update = -1;
	long longest_gap = 0;
	long gaps = 0;
	bool real_time = false;  // the stamps were taken at real-time priority
};

void time_updates(UpdateClock *clock)
{
	// On a busy machine a thread of ordinary priority may wake tens of
	// milliseconds after the open, which would count against dovik; real-time
	// priority (root, or CAP_SYS_NICE) keeps the stamps close to the opens.
	sched_param priority = {};
	priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
	clock->real_time = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
	while (!clock->stop) {
		pollfd ready = {clock->opens.fd, POLLIN, 0};
		if (poll(&ready, 1, 50) <= 0)
			continue;
		const long now = now_ms();
		const long before = clock->opens.opens;
		if (opens_so_far(&clock->opens) == before)
			continue;
		if (clock->last_update >= 0) {
			clock->longest_gap = std::max(clock->longest_gap, now - clock->last_update);
			++clock->gaps;
		} else {
			clock->first_update = now;
		}
		clock->last_update = now;
	}
}

// A loop like dovik's own main loop, at the same ordinary priority: a 10 ms
// sleep, then a look at the clock. How late past the full second it sees a
// new second is what the machine takes from any such loop at the moment
// (next to nothing when it is idle, tens of milliseconds when it is
// overloaded), which no applet can make up for.
struct SleepingLoop {
	std::atomic<bool> stop{false};
	long latest_ms = 0;  // the latest it saw a new second
};

constexpr long TICK_MS = 10;

void run_sleeping_loop(SleepingLoop *loop)
{
	timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	time_t last = now.tv_sec;
	while (!loop->stop) {
		usleep(TICK_MS * 1000);
		clock_gettime(CLOCK_REALTIME, &now);
		if (now.tv_sec == last)
			continue;
		const long late = (now.tv_sec - last - 1) * 1000L + now.tv_nsec / 1000000L;
		loop->latest_ms = std::max(loop->latest_ms, late);
		last = now.tv_sec;
	}
}

// For ten seconds the tile gets a click every 5 ms, each starting a command
// that lasts half a second (about a hundred at a time). The updates keep their
// one-second rhythm throughout (each opens the counter file once), late by
// no more than the machine makes any sleeping loop, no child of
// dovik is left over, zombie or not, and its descriptors and memory stay as
// they were.
TEST_F(DockTest, TwoHundredClicksASecondKeepTheUpdatesOnTimeAndLeaveNothingBehind)
{
	const std::string dir = session.work_dir + "/out";
	const std::string marks = dir + "/marks";
	ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT), &error)) << error;
	ASSERT_TRUE(launch_with_environment(this, {"-u", "1", "-exe", "sleep 0.5; echo x >> " + marks}, {}));
	// The first update's column is the newest only until the clock's next
	// second, which may come a few milliseconds later: wherever it has scrolled to.
	int found = 0;
	ASSERT_TRUE(wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
	                                  LAST_ROW, stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS), SLOW_READY_MS, &found,
	                                  &error))
	    << error;
	const pid_t pid = session.applet.pid;
	const int descriptors_before = open_descriptor_count(pid);
	const long rss_before = resident_kib(pid);
	const long anonymous_before = anonymous_kib(pid);
	ASSERT_GT(descriptors_before, 0);
	ASSERT_GT(rss_before, 0);

	UpdateClock updates;
	ASSERT_TRUE(count_opens(&updates.opens, session.work_dir, "stat", &error)) << error;
	std::thread timing(time_updates, &updates);
	SleepingLoop loop;
	std::thread sleeping(run_sleeping_loop, &loop);
	const long started = now_ms();
	size_t most_children = 0, zombies = 0;
	const int clicks = CLICKS_PER_SECOND * BURST_SECONDS;
	for (int i = 0; i < clicks; ++i) {
		const long due = started + i * 1000L / CLICKS_PER_SECOND;
		while (now_ms() < due)
			usleep(500);
		click_at(session.server.display, 27, 27, Button1);
		if (i % 20 == 0) {
			const std::vector<ChildProcess> children = children_of(pid);
			most_children = std::max(most_children, children.size());
			zombies += static_cast<size_t>(
			    std::count_if(children.begin(), children.end(), [](const ChildProcess &c) { return c.state == 'Z'; }));
		}
		if (!process_running(&session.applet))
			break;
	}
	const long burst_ms = now_ms() - started;
	updates.stop = true;
	timing.join();
	loop.stop = true;
	sleeping.join();
	// What the machine took from a plain sleeping loop beyond its own tick.
	const long machine_ms = std::max(0L, loop.latest_ms - TICK_MS);
	stop_counting(&updates.opens);
	ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	EXPECT_FALSE(updates.opens.overflowed);
	const long gaps = updates.gaps, longest_gap = updates.longest_gap;
	printf("[ figures  ] %d clicks in %ld ms: %ld gaps between updates, the longest %ld ms (stamped at %s "
	       "priority); at most %zu children, %zu zombies\n",
	       clicks, burst_ms, gaps, longest_gap, updates.real_time ? "real-time" : "ordinary", most_children,
	       zombies);
	EXPECT_GE(gaps, BURST_SECONDS - 2L) << "dovik hardly updated during the clicks";
	printf("[ figures  ] a sleeping loop beside it saw a new second up to %ld ms late\n", loop.latest_ms);
	const long cadence = gaps > 0 ? (updates.last_update - updates.first_update) / gaps : 0;
	printf("[ figures  ] the updates came every %ld ms on average\n", cadence);
	EXPECT_LE(cadence, CADENCE_MS + machine_ms)
	    << "more than the machine's " << machine_ms << " ms beyond " << CADENCE_MS << " ms";
	EXPECT_LT(longest_gap, LONGEST_GAP_MS) << "a clock second went by without an update";
	// Children are the short-lived first forks; none is ever left a zombie.
	EXPECT_EQ(zombies, 0u);

	Wait wait = begin_wait(SLOW_READY_MS);
	while (count_lines(marks) < clicks)
		ASSERT_TRUE(keep_waiting(&wait)) << count_lines(marks) << " of " << clicks << " commands ran";
	EXPECT_EQ(describe_children(children_of(pid)), "none");
	const int descriptors_after = open_descriptor_count(pid);
	const long rss_after = resident_kib(pid);
	const long anonymous_after = anonymous_kib(pid);
	printf("[ figures  ] descriptors before %d, after %d; resident KiB before %ld, after %ld (anonymous %ld, %ld)\n",
	       descriptors_before, descriptors_after, rss_before, rss_after, anonymous_before, anonymous_after);
	EXPECT_EQ(descriptors_after, descriptors_before);
#if DOVIK_E2E_SANITIZED
	// The sanitizer's quarantine and caches grow with every allocation Xlib
	// makes and frees; they say nothing about the program.
	printf("[ figures  ] memory not compared: sanitizer build\n");
#else
	// A leak grows the anonymous memory; pages of mapped files come and go
	// with the machine's memory pressure and with code touched for the first time.
	EXPECT_LE(anonymous_after, anonymous_before + 64)
	    << "anonymous memory grew by " << anonymous_after - anonymous_before << " KiB";
#endif

	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(count_lines(marks), clicks);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

}  // namespace
