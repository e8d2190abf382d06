// SPDX-License-Identifier: BSD-2-Clause
// Counter files that never end or are no counter file at all: at start, and swapped in under the running applet.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/faults.h"
#include "tests/support/growing_file.h"

namespace {

// ---- At start -------------------------------------------------------------------

enum class Source {
	PATH,        // the path as it is
	DIRECTORY,   // a directory in the scratch directory
	FIFO,        // a FIFO there, no writer
	GROWING,     // a file there that grows faster than it is read
	MISSING,     // nothing there
};

struct StartCase {
	const char *label;
	Source source;
	const char *path;    // for PATH
	std::vector<std::string> args;
	const char *reason;  // after "dovik: cannot read PATH: "
};

using StartsOnABadCounterFile = DockTestWith<StartCase>;

// No counter source binds, so the program ends at its first reading with
// one line that names the file and the reason and says that it stops.
TEST_P(StartsOnABadCounterFile, NamesTheFileAndTheReasonAndEndsWithStatusOne)
{
	const StartCase &c = GetParam();
	std::string path = c.path != nullptr ? c.path : counter_path(session);
	pid_t grower = -1;
	switch (c.source) {
	case Source::PATH:
	case Source::MISSING:
		break;
	case Source::DIRECTORY:
		ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
		break;
	case Source::FIFO:
		ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
		break;
	case Source::GROWING:
		grower = start_growing(path);
		ASSERT_GT(grower, 0) << "can't make the growing file " << path;
		break;
	}
	std::vector<std::string> args = {"-dev", path};
	args.insert(args.end(), c.args.begin(), c.args.end());
	std::string error;
	ASSERT_TRUE(start_applet(&session.applet, args, session.server.name, session.work_dir, &error)) << error;
	const bool ended = wait_for_exit(&session.applet, SLOW_READY_MS);
	stop_growing(grower);
	ASSERT_TRUE(ended) << "dovik still runs " << SLOW_READY_MS << " ms after its start on " << path;
	EXPECT_TRUE(exited_with(session.applet, 1)) << process_report(session.applet);
	const std::string said = process_stdout(session.applet);
	const std::string begins = "dovik: cannot read " + path + ": ";
	std::string reason = c.reason;
	// Random bytes may begin a line with "cpu", which then is malformed.
	const std::string malformed = "not in /proc/stat's format: line ";
	if (c.path != nullptr && std::string(c.path) == "/dev/urandom" &&
	    said.compare(0, begins.size() + malformed.size(), begins + malformed) == 0)
		reason = said.substr(begins.size(), said.find(';') - begins.size());
	EXPECT_EQ(said, begins + reason + "; dovik stops\n");
	EXPECT_EQ(process_stderr(session.applet), "");
}

INSTANTIATE_TEST_SUITE_P(
    Start, StartsOnABadCounterFile,
    ::testing::Values(
        StartCase{"devZero", Source::PATH, "/dev/zero", {}, "no cpu line in its first 4 MiB"},
        StartCase{"devZeroOneCpu", Source::PATH, "/dev/zero", {"-cpu", "0"}, "no cpu line in its first 4 MiB"},
        StartCase{"devUrandom", Source::PATH, "/dev/urandom", {}, "no cpu line in its first 4 MiB"},
        StartCase{"growingFile", Source::GROWING, nullptr, {}, "no cpu line in its first 4 MiB"},
        StartCase{"directory", Source::DIRECTORY, nullptr, {}, "not a regular file"},
        StartCase{"fifo", Source::FIFO, nullptr, {}, "not a regular file"},
        StartCase{"devNull", Source::PATH, "/dev/null", {}, "no cpu line"},
        StartCase{"procSelfStat", Source::PATH, "/proc/self/stat", {}, "no cpu line"},
        StartCase{"missing", Source::MISSING, nullptr, {}, "No such file or directory"},
        // -cores says first that it stops, not that it goes on without its CPUs.
        StartCase{"coresDirectory", Source::DIRECTORY, nullptr, {"-cores"}, "not a regular file"},
        StartCase{"coresFifo", Source::FIFO, nullptr, {"-cores"}, "not a regular file"},
        StartCase{"coresMissing", Source::MISSING, nullptr, {"-cores"}, "No such file or directory"},
        StartCase{"coresDevNull", Source::PATH, "/dev/null", {"-cores"}, "no cpu line"}),
    case_label<StartCase>);

// ---- Under the running applet -----------------------------------------------------

// start_on_clock, for -cores too: its well has no history columns to wait
// for, so a few ticks after the start stand in for the first update.
::testing::AssertionResult start_for_view(ClockTest *test, const std::string &counters,
                                          const std::vector<std::string> &args)
{
	if (std::find(args.begin(), args.end(), "-cores") == args.end())
		return start_on_clock(test, counters, args);
	::testing::AssertionResult launched = launch_on_clock(test, counters, args);
	if (!launched)
		return launched;
	return ticks_passed(test);
}

enum class Then {
	UPDATE,          // the clock moves on: the next update reads the endless file
	DELETE_REQUEST,  // the window gets the delete request before any update
};

struct RunningCase {
	const char *label;
	bool growing;  // else a link to /dev/zero takes the file's place
	std::vector<std::string> args;
	Then then;
};

struct EndlessUnderTheApplet : public ClockTest, public ::testing::WithParamInterface<RunningCase> {};

// The read of an endless file ends at the bound and the update goes without
// a reading, as for any broken file: the applet runs on and says why once.
// Until that update, the applet answers the delete request.
TEST_P(EndlessUnderTheApplet, FailsTheNextUpdateAndAnswersTheDeleteRequest)
{
	const RunningCase &c = GetParam();
	const std::string counters = stat_line("cpu", BOOT) + stat_line("cpu0", BOOT) + "intr 12345 0 0\n";
	std::vector<std::string> args = {"-u", "1"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(start_for_view(this, counters, args));
	ASSERT_TRUE(ticks_passed(this));
	Display *display = session.server.display;

	const std::string path = counter_path(session);
	ASSERT_EQ(unlink(path.c_str()), 0);
	pid_t grower = -1;
	if (c.growing)
		ASSERT_GT(grower = start_growing(path), 0) << "can't make the growing file " << path;
	else
		ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);

	std::string error;
	const std::string said = c.then == Then::UPDATE ? "dovik: cannot read " + path +
	                                                      ": no cpu line in its first 4 MiB; no readings until "
	                                                      "it reads again\n"
	                                                : "";
	if (c.then == Then::UPDATE) {
		for (int update = 1; update <= 2; ++update) {
			ASSERT_TRUE(set_fake_clock(clock, update, &error)) << error;
			ASSERT_TRUE(ticks_passed(this));
		}
		Wait wait = begin_wait(SLOW_READY_MS);
		while (process_stdout(session.applet).size() < said.size() && keep_waiting(&wait)) {
		}
		EXPECT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	}
	send_client_message(display, main_window, atom(display, "WM_PROTOCOLS"),
	                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
	const bool ended = wait_for_exit(&session.applet, SLOW_READY_MS);
	stop_growing(grower);
	ASSERT_TRUE(ended) << "dovik still runs " << SLOW_READY_MS << " ms after the delete request";
	EXPECT_TRUE(exited_with(session.applet, 0)) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), said);
	EXPECT_EQ(process_stderr(session.applet), "");
}

INSTANTIATE_TEST_SUITE_P(
    Swapped, EndlessUnderTheApplet,
    ::testing::Values(
        RunningCase{"linkToDevZero", false, {}, Then::UPDATE},
        RunningCase{"linkToDevZeroOneCpu", false, {"-cpu", "0"}, Then::UPDATE},
        RunningCase{"growingFile", true, {}, Then::UPDATE},
        RunningCase{"growingFileOneCpu", true, {"-cpu", "0"}, Then::UPDATE},
        // -cores reads the per-CPU table first, and its failure is the update's.
        RunningCase{"linkToDevZeroCores", false, {"-cores"}, Then::UPDATE},
        RunningCase{"linkToDevZeroThenDelete", false, {}, Then::DELETE_REQUEST},
        RunningCase{"growingFileThenDelete", true, {}, Then::DELETE_REQUEST}),
    case_label<RunningCase>);

// ---- CPUs that go offline and come back ---------------------------------------------

// Linux drops an offline CPU's line from the counter file. Two CPUs at the
// start, with CPU 1's counters since boot:
constexpr CpuTimes CPU0_START = {100, 0, 50, 400, 0, 0, 0, 0, 0, 0};
constexpr CpuTimes CPU1_START = {200, 0, 60, 500, 0, 0, 0, 0, 0, 0};
// CPU 1 back online: 13 user, 13 system and 26 idle ticks more than when it
// went, 52 in all, so its column is 13, 13 and 26 pixels.
constexpr CpuTimes CPU1_BACK = {213, 0, 73, 526, 0, 0, 0, 0, 0, 0};
constexpr Heights CPU1_BACK_HEIGHTS = {26, 13, 0, 13};

// A counter file with the "cpu" total (the sum of the lines given) and the lines.
std::string file_of(const std::vector<std::pair<std::string, CpuTimes>> &lines)
{
	CpuTimes total = {};
	std::string cpu_lines;
	for (const auto &line : lines) {
		total.user += line.second.user;
		total.nice += line.second.nice;
		total.system += line.second.system;
		total.idle += line.second.idle;
		cpu_lines += stat_line(line.first, line.second);
	}
	return stat_line("cpu", total) + cpu_lines + "intr 12345 0 0\n";
}

struct OfflineCase {
	const char *label;
	std::vector<std::string> args;
	std::string without;  // the file while the CPUs are offline
};

struct CpusGoingOffline : public ClockTest, public ::testing::WithParamInterface<OfflineCase> {};

// The CPU a start-up check found is not checked again: while it is offline
// the applet runs on, and it shows no time, not its time since boot.
TEST_P(CpusGoingOffline, RunsOnAndShowsNoTimeUntilTheyComeBack)
{
	const OfflineCase &c = GetParam();
	ASSERT_TRUE(start_for_view(this, file_of({{"cpu0", CPU0_START}, {"cpu1", CPU1_START}}), c.args));
	std::string error;
	// Moved into place by rename, as the kernel's file changes at once.
	ASSERT_TRUE(replace_file(counter_path(session), c.without, &error)) << error;
	ASSERT_TRUE(set_fake_clock(clock, 1, &error)) << error;
	ASSERT_TRUE(ticks_passed(this));
	ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	// With -cores the well shows each CPU's interval, and no history to read back.
	const bool one_cpu = std::find(c.args.begin(), c.args.end(), "-cpu") != c.args.end() &&
	                     std::find(c.args.begin(), c.args.end(), "-cores") == c.args.end();
	Pixels seen;
	if (one_cpu) {
		ASSERT_TRUE(wait_for_drawn_columns(this, 2, SLOW_READY_MS, &seen));
		EXPECT_EQ(column_runs(seen, NEWEST_COLUMN, FIRST_ROW, LAST_ROW), plain_runs(OWN_IDLE)) << "offline";
	}

	ASSERT_TRUE(replace_file(counter_path(session), file_of({{"cpu0", CPU0_START}, {"cpu1", CPU1_BACK}}), &error))
	    << error;
	ASSERT_TRUE(set_fake_clock(clock, 2, &error)) << error;
	ASSERT_TRUE(ticks_passed(this));
	ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	if (one_cpu) {
		ASSERT_TRUE(wait_for_drawn_columns(this, 3, SLOW_READY_MS, &seen));
		// Its time since it went offline; none passed while it was.
		EXPECT_EQ(column_runs(seen, NEWEST_COLUMN, FIRST_ROW, LAST_ROW),
		          stack_runs(CPU1_BACK_HEIGHTS, OWN_IDLE_COLOURS))
		    << "back online";
	}
	EXPECT_EQ(process_stdout(session.applet), "");
}

INSTANTIATE_TEST_SUITE_P(
    Offline, CpusGoingOffline,
    ::testing::Values(
        // The highest CPU, the one whose loss shortens the table.
        OfflineCase{"chosenCpu", {"-cpu", "1"}, file_of({{"cpu0", CPU0_START}})},
        OfflineCase{"chosenCpuWithCores", {"-cpu", "1", "-cores"}, file_of({{"cpu0", CPU0_START}})},
        // Every cpuN line gone: the per-CPU table is empty, not unreadable.
        OfflineCase{"everyCpuOfCores", {"-cores"}, file_of({})}),
    case_label<OfflineCase>);

// ---- /proc/stat ------------------------------------------------------------------

// The descriptors of pid open on /proc/stat, by number.
std::vector<int> descriptors_on_proc_stat(pid_t pid)
{
	std::vector<int> found;
	const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
	if (DIR *listing = opendir(fd_dir.c_str())) {
		while (dirent *entry = readdir(listing)) {
			char target[PATH_MAX];
			const ssize_t length = readlink((fd_dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
			if (entry->d_name[0] != '.' && length > 0 && std::string(target, static_cast<size_t>(length)) == "/proc/stat")
				found.push_back(atoi(entry->d_name));
		}
		closedir(listing);
	}
	std::sort(found.begin(), found.end());
	return found;
}

using ProcStatHeld = ClockTest;

// On procfs the counter file is opened once: one descriptor on /proc/stat,
// the same from the first update on, serves every update after it, and at
// no moment is there a second.
TEST_F(ProcStatHeld, OneDescriptorServesEveryUpdate)
{
	struct statfs about;
	ASSERT_EQ(statfs("/proc/stat", &about), 0);
	if (about.f_type != 0x9fa0)
		GTEST_SKIP() << "/proc/stat is not on procfs here";
	ASSERT_TRUE(start_on_clock(this, all_cpus_file(BOOT), {"-dev", "/proc/stat", "-u", "1"}));
	const std::vector<int> held = descriptors_on_proc_stat(session.applet.pid);
	ASSERT_EQ(held.size(), 1u) << "descriptors on /proc/stat after the first update";
	std::string error;
	for (long second = 1; second <= 6; ++second) {
		ASSERT_TRUE(set_fake_clock(clock, second, &error)) << error;
		Pixels seen;
		ASSERT_TRUE(wait_for_drawn_columns(this, static_cast<int>(second) + 1, SLOW_READY_MS, &seen));
		EXPECT_EQ(descriptors_on_proc_stat(session.applet.pid), held) << "after update " << second + 1;
	}
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << process_report(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

// ---- The opens of the start-up ----------------------------------------------------

struct StartUpReadsCase {
	const char *label;
	std::vector<std::string> args;
};

struct StartUpReads : public ClockTest, public ::testing::WithParamInterface<StartUpReadsCase> {};

// The binding of the counter sources and the first reading take one read of
// the counter file between them, whatever they look for in it; the first
// update then reads it once more, and the clock stands still after that.
TEST_P(StartUpReads, TheCounterFileOnceBeforeTheFirstUpdate)
{
	const std::string counters = stat_line("cpu", BOOT) + stat_line("cpu0", BOOT) + stat_line("cpu1", BOOT);
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), counters, &error)) << error;
	OpenCounter reads;
	ASSERT_TRUE(count_opens(&reads, session.work_dir, "stat", &error)) << error;
	ASSERT_TRUE(launch_with_environment(this, GetParam().args, fake_clock_environment(clock)));
	ASSERT_TRUE(ticks_passed(this));
	EXPECT_FALSE(reads.overflowed);
	EXPECT_EQ(opens_so_far(&reads), 2) << "opens of the counter file at start-up and the first update";
	stop_counting(&reads);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << process_report(session.applet);
}

INSTANTIATE_TEST_SUITE_P(Sources, StartUpReads,
                         ::testing::Values(StartUpReadsCase{"allCpus", {}},
                                           StartUpReadsCase{"oneCpu", {"-cpu", "1"}},
                                           StartUpReadsCase{"cores", {"-cores"}},
                                           StartUpReadsCase{"coresOneCpu", {"-cores", "-cpu", "1"}}),
                         case_label<StartUpReadsCase>);

}  // namespace
