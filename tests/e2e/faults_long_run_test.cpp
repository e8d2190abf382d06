// SPDX-License-Identifier: BSD-2-Clause
// A long run of the real applet on a fast clock: memory, descriptors and X resources after thousands of updates as after 100, in both loop modes.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/faults.h"

namespace {

// What the applet holds at one moment.
struct Holdings {
	long updates;
	long resident_kib;
	long anonymous_kib;  // the part of the RSS that is the program's own memory
	int descriptors;
	XResources x;
};

std::string describe(const Holdings &holdings)
{
	return std::to_string(holdings.updates) + " updates: RSS " + std::to_string(holdings.resident_kib) + " KiB (anonymous " +
	       std::to_string(holdings.anonymous_kib) + " KiB), " +
	       std::to_string(holdings.descriptors) + " descriptors, X resources " + holdings.x.counts + ", " +
	       std::to_string(holdings.x.pixmap_bytes) + " pixmap bytes";
}

// A clock 1000 times as fast as real time. libfaketime shortens the waits of
// -wait by as much, so with -u 1 that mode updates up to 1000 times a second,
// each update after one wake-up as in a real run. It doesn't shorten the 10 ms
// sleep (sigtimedwait), so the default mode still ticks 100 times a real
// second, and each tick, 10 s on the fast clock, updates: that mode runs fewer
// updates, in about the same time.
constexpr int RATE = 1000;
// The first look comes once the history's kept columns (MAX_HISTORY_COLUMNS,
// 256) have all been written: the static memory they live in is touched one
// column at a time until then, which is no leak.
constexpr long EARLY = 300;

struct LongRunCase {
	const char *label;
	std::vector<std::string> mode;  // the arguments that choose the loop's mode
	long late;                      // updates before the second look
};

struct AppletLongRun : public ClockTest, public ::testing::WithParamInterface<LongRunCase> {
	OpenCounter counter_reads;

	void TearDown() override
	{
		stop_counting(&counter_reads);
		ClockTest::TearDown();
	}
};

// The descriptors pid holds between updates. Each update has the counter
// file open for a moment, and libfaketime opens its clock file at each
// reading: on a loaded machine the applet can be caught inside one of those
// in every look, so descriptors on these files are not counted. Another
// descriptor that opens and closes may still fall inside a single look; one
// that stays open is in every look, so the fewest of several counts it.
int descriptors_between_updates(pid_t pid, const std::vector<std::string> &passing_files)
{
	std::vector<std::string> passing;
	for (const std::string &path : passing_files) {
		char resolved[PATH_MAX];
		passing.push_back(realpath(path.c_str(), resolved) != nullptr ? resolved : path);
	}
	const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
	int fewest = -1;
	for (int look = 0; look < 20; ++look) {
		int count = -1;
		if (DIR *listing = opendir(fd_dir.c_str())) {
			count = 0;
			while (dirent *entry = readdir(listing)) {
				if (entry->d_name[0] == '.')
					continue;
				char target[PATH_MAX];
				const ssize_t length =
				    readlink((fd_dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
				const std::string named = length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
				if (std::find(passing.begin(), passing.end(), named) == passing.end())
					++count;
			}
			closedir(listing);
		}
		if (count >= 0 && (fewest < 0 || count < fewest))
			fewest = count;
		const timespec pause = {0, 2 * 1000 * 1000};
		nanosleep(&pause, nullptr);
	}
	return fewest;
}

// The counters after n seconds of a made-up load that changes every second.
std::string counters_after(long n)
{
	const uint64_t s = static_cast<uint64_t>(n);
	const CpuTimes times = {BOOT.user + 37 * s + (s % 7) * 3, BOOT.nice + 5 * s,      BOOT.system + 11 * s,
	                        BOOT.idle + 40 * s + (s % 5) * 9, BOOT.iowait + s,        BOOT.irq + (s % 3),
	                        BOOT.softirq,                     BOOT.steal,             BOOT.guest,
	                        BOOT.guest_nice};
	return all_cpus_file(times);
}

TEST_P(AppletLongRun, HoldingsAfterThousandsOfUpdatesEqualThoseAfterAFewHundred)
{
	const long LATE = GetParam().late;
	std::vector<std::string> args = {"-u", "1"};
	args.insert(args.end(), GetParam().mode.begin(), GetParam().mode.end());
	// Every update opens the counter file once, so its opens count the updates.
	ASSERT_TRUE(count_opens(&counter_reads, session.work_dir, "stat"));
	ASSERT_TRUE(start_on_clock(this, counters_after(0), args));
	ASSERT_TRUE(ticks_passed(this));
	// Start-up's reads and the first update's are in; the clock still stands.
	const long reads_before_run = opens_so_far(&counter_reads) - 1;
	stop_counting(&clock_readings);  // a fast clock is read far too often to count
	ASSERT_TRUE(run_fake_clock(clock, 1, RATE));

	const long started = now_ms();
	Holdings early = {0, 0, 0, 0, {}}, late = {0, 0, 0, 0, {}};
	long written = 0;
	Wait wait = begin_wait(240000);
	for (;;) {
		const long updates = opens_so_far(&counter_reads) - reads_before_run;
		ASSERT_FALSE(counter_reads.overflowed) << "the kernel dropped opens of the counter file";
		Holdings *sample = early.updates == 0 && updates >= EARLY ? &early : updates >= LATE ? &late : nullptr;
		if (sample != nullptr) {
			sample->updates = updates;
			sample->resident_kib = resident_kib(session.applet.pid);
			sample->anonymous_kib = anonymous_kib(session.applet.pid);
			sample->descriptors =
			    descriptors_between_updates(session.applet.pid, {counter_path(session), clock.path});
			ASSERT_TRUE(client_resources(session.server.display, main_window, &sample->x));
			if (sample == &late)
				break;
		}
		// New counters now and then, so that the updates draw different heights.
		if (updates / 50 > written) {
			written = updates / 50;
			ASSERT_TRUE(replace_file(counter_path(session), counters_after(written)));
		}
		ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
		ASSERT_TRUE(keep_waiting(&wait)) << "only " << updates << " updates in 240 s";
	}
	const long elapsed = now_ms() - started;
	ASSERT_TRUE(set_fake_clock(clock, 0));
	printf("[ figures  ] after %s\n", describe(early).c_str());
	printf("[ figures  ] after %s\n", describe(late).c_str());
	printf("[ figures  ] %ld updates in %ld ms, %.0f a second\n", late.updates, elapsed,
	       static_cast<double>(late.updates) * 1000.0 / static_cast<double>(elapsed));

#if DOVIK_E2E_SANITIZED
	// Under AddressSanitizer the RSS is mostly the sanitizer's own (shadow
	// memory, quarantine, allocator caches) and grows with any allocation
	// Xlib or libfaketime makes and frees: it says nothing about the program.
	printf("[ figures  ] RSS not compared: sanitizer build\n");
#else
	// A leak grows the anonymous memory. The rest of the RSS is pages of
	// mapped files (the program, the libraries), which a busy machine may
	// drop and read back in between two looks (3400 KiB, then 3376).
	EXPECT_EQ(late.anonymous_kib, early.anonymous_kib);
#endif
	EXPECT_EQ(late.descriptors, early.descriptors);
	EXPECT_EQ(late.x.counts, early.x.counts);
	EXPECT_EQ(late.x.pixmap_bytes, early.x.pixmap_bytes);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, AppletLongRun,
                         ::testing::Values(LongRunCase{"tick", {}, 2000}, LongRunCase{"wait", {"-wait"}, 10000}),
                         case_label<LongRunCase>);

}  // namespace
