// SPDX-License-Identifier: BSD-2-Clause
// Several applets on one counter file that a writer rewrites in place every 3 ms, on a fast clock: none ends, none grows.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/faults.h"
#include "tests/e2e/harness/process_state.h"

namespace {

// The writer's file: the total and two CPUs, every counter grown by n.
std::string counters_at(long n)
{
	const uint64_t s = static_cast<uint64_t>(n);
	const CpuTimes times = {BOOT.user + 3 * s, BOOT.nice + s,     BOOT.system + 2 * s, BOOT.idle + 5 * s,
	                        BOOT.iowait,       BOOT.irq,          BOOT.softirq,        BOOT.steal,
	                        BOOT.guest,        BOOT.guest_nice};
	return stat_line("cpu", times) + stat_line("cpu0", times) + stat_line("cpu1", times) + "intr 12345 0 0\n";
}

// Forks a writer that truncates path and writes it anew, in place, every
// 3 ms, until it is killed: a reader may find the file empty, cut short, or
// changed between two of its reads. Returns its pid.
pid_t start_rewriter(const std::string &path)
{
	const pid_t pid = fork();
	if (pid != 0)
		return pid;
	for (long n = 1;; ++n) {
		const std::string text = counters_at(n);
		const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
		if (fd >= 0) {
			// Two writes, so that a reader can also come between them.
			const size_t half = text.size() / 2;
			if (write(fd, text.data(), half) < 0 || write(fd, text.data() + half, text.size() - half) < 0)
				_exit(2);
			close(fd);
		}
		const timespec pause = {0, 3 * 1000 * 1000};
		nanosleep(&pause, nullptr);
	}
}

// The fewest descriptors of several looks: each update holds the counter
// file open for a moment, and libfaketime its clock file, so one look may
// catch one of them; a descriptor that stays open is in every look.
int lasting_descriptors(pid_t pid)
{
	int fewest = -1;
	for (int look = 0; look < 30; ++look) {
		const int count = open_descriptor_count(pid);
		if (count >= 0 && (fewest < 0 || count < fewest))
			fewest = count;
		const timespec pause = {0, 1000 * 1000};
		nanosleep(&pause, nullptr);
	}
	return fewest;
}

struct Holding {
	long anonymous_kib;
	int descriptors;
};

struct RewriterCase {
	const char *label;
	std::vector<std::string> mode;  // the arguments that choose the loop's mode
};

struct InPlaceRewriter : public ClockTest, public ::testing::WithParamInterface<RewriterCase> {
	std::vector<Process> others;
	pid_t rewriter = -1;

	void TearDown() override
	{
		if (rewriter > 0) {
			kill(rewriter, SIGKILL);
			waitpid(rewriter, nullptr, 0);
		}
		for (Process &other : others)
			stop_process(&other);
		ClockTest::TearDown();
	}
};

// What every line an applet prints must be: the file's name and a reason
// that a reading of a file caught in its rewrite can have.
bool only_rewrite_reasons(const std::string &output, const std::string &path, long *lines)
{
	const std::regex line("dovik: cannot read " + path +
	                      ": (no cpu line|not in /proc/stat's format: line [0-9]+); no readings until it reads again");
	std::istringstream in(output);
	std::string text;
	*lines = 0;
	while (std::getline(in, text)) {
		++*lines;
		if (!std::regex_match(text, line))
			return false;
	}
	return true;
}

// Applets of each kind of reading share the file; the clock runs 50 times as
// fast as real time, so each updates about 50 times a second. Every applet
// must live through the whole run, its memory and descriptors the same late
// as early, and say nothing but why a reading failed.
TEST_P(InPlaceRewriter, EveryInstanceRidesOverItAndStaysTheSameSize)
{
	const std::vector<std::vector<std::string>> readings = {{}, {"-cpu", "1"}, {"-cores"}, {"-cores", "-cpu", "0"}};
	std::vector<std::string> args = {"-u", "1"};
	args.insert(args.end(), GetParam().mode.begin(), GetParam().mode.end());
	ASSERT_TRUE(start_on_clock(this, counters_at(0), args));
	const std::string path = counter_path(session);
	others.resize(readings.size() - 1);
	for (size_t k = 1; k < readings.size(); ++k) {
		std::vector<std::string> more = {"-dev", path};
		more.insert(more.end(), args.begin(), args.end());
		more.insert(more.end(), readings[k].begin(), readings[k].end());
		// A folder of its own for each, where its outputs go.
		const std::string own_dir = session.work_dir + "/applet" + std::to_string(k);
		ASSERT_EQ(mkdir(own_dir.c_str(), 0755), 0);
		std::string error;
		ASSERT_TRUE(start_applet_with_environment(&others[k - 1], more, fake_clock_environment(clock),
		                                          session.server.name, own_dir, &error))
		    << error;
	}
	std::vector<Process *> applets = {&session.applet};
	for (Process &other : others)
		applets.push_back(&other);

	stop_counting(&clock_readings);  // a fast clock is read far too often to count
	ASSERT_TRUE(run_fake_clock(clock, 1, 50));
	rewriter = start_rewriter(path);
	ASSERT_GT(rewriter, 0);

	constexpr long EARLY_MS = 8000;  // some 400 updates: the history's kept columns are all written
	constexpr long LATE_MS = 20000;
	std::vector<Holding> early(applets.size()), late(applets.size());
	const long started = now_ms();
	for (bool late_taken = false; !late_taken;) {
		const long elapsed = now_ms() - started;
		const bool take_early = elapsed >= EARLY_MS && early[0].descriptors == 0;
		late_taken = elapsed >= LATE_MS;
		for (size_t k = 0; k < applets.size(); ++k) {
			ASSERT_TRUE(process_running(applets[k])) << "applet " << k << " ended after " << elapsed << " ms\n"
			                                          << process_report(*applets[k]);
			if (take_early || late_taken) {
				Holding &holding = take_early ? early[k] : late[k];
				holding = {anonymous_kib(applets[k]->pid), lasting_descriptors(applets[k]->pid)};
			}
		}
		const timespec pause = {0, 100 * 1000 * 1000};
		nanosleep(&pause, nullptr);
	}
	kill(rewriter, SIGKILL);
	waitpid(rewriter, nullptr, 0);
	rewriter = -1;
	ASSERT_TRUE(set_fake_clock(clock, 0));

	for (size_t k = 0; k < applets.size(); ++k) {
		SCOPED_TRACE("applet " + std::to_string(k));
		long lines = 0;
		EXPECT_TRUE(only_rewrite_reasons(process_stdout(*applets[k]), path, &lines))
		    << process_report(*applets[k]);
		printf("[ figures  ] applet %zu: anonymous memory %ld KiB at %ld s, %ld KiB at %ld s; descriptors %d, %d;"
		       " %ld lines of failed readings\n",
		       k, early[k].anonymous_kib, EARLY_MS / 1000, late[k].anonymous_kib, LATE_MS / 1000,
		       early[k].descriptors, late[k].descriptors, lines);
#if !DOVIK_E2E_SANITIZED
		EXPECT_EQ(late[k].anonymous_kib, early[k].anonymous_kib);
#endif
		EXPECT_EQ(late[k].descriptors, early[k].descriptors);
		EXPECT_EQ(process_stderr(*applets[k]), "");
	}
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << process_report(session.applet);
}

INSTANTIATE_TEST_SUITE_P(Modes, InPlaceRewriter,
                         ::testing::Values(RewriterCase{"tick", {}}, RewriterCase{"wait", {"-wait"}}),
                         case_label<RewriterCase>);

}  // namespace
