// SPDX-License-Identifier: BSD-2-Clause
// Several applets on one counter file that a writer rewrites in place every 3 ms, on a fast clock: none ends, none grows.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Forks a writer that truncates each of paths and writes it anew, in place,
// every 3 ms, until it is killed: a reader may find the file empty, cut
// short, or changed between two of its reads. Returns its pid.
pid_t start_rewriter(const std::vector<std::string> &paths)
{
	const pid_t pid = fork();
	if (pid != 0)
		return pid;
	for (long n = 1;; ++n) {
		const std::string text = counters_at(n);
		for (const std::string &path : paths) {
			const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
			if (fd < 0)
				_exit(2);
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

// The anonymous memory of pid that an allocation can grow: every mapping's
// but that of the program's own static arrays (the one that follows the
// program's file), which fill up to their high-water mark as the pictures of
// the updates call for, more rectangles to draw in one update than ever
// before, and can't leak. *listing gets each mapping with its KiB, for a
// failure's message.
long allocated_kib(pid_t pid, std::string *listing)
{
	const std::string proc = "/proc/" + std::to_string(pid);
	char program[PATH_MAX] = {};
	if (readlink((proc + "/exe").c_str(), program, sizeof program - 1) < 0)
		return -1;
	FILE *smaps = fopen((proc + "/smaps").c_str(), "r");
	if (smaps == nullptr)
		return -1;
	long total = 0;
	std::string mapping;
	bool statics = false, after_program = false;
	char line[PATH_MAX + 128];
	listing->clear();
	while (fgets(line, sizeof line, smaps) != nullptr) {
		long kib = 0;
		const char *dash = strchr(line, '-');
		const char *space = strchr(line, ' ');
		if (sscanf(line, "Anonymous: %ld kB", &kib) == 1) {
			if (kib != 0)
				*listing += mapping + (statics ? " (static) " : " ") + std::to_string(kib) + " KiB\n";
			if (!statics)
				total += kib;
		} else if (isxdigit(static_cast<unsigned char>(line[0])) && dash != nullptr && space != nullptr &&
		           dash < space) {
			// A mapping's own line: its range, then its rights, offset, device, inode and path.
			mapping = std::string(line, strcspn(line, "\n"));
			const bool of_program = mapping.size() > strlen(program) &&
			                        mapping.compare(mapping.size() - strlen(program), std::string::npos, program) == 0;
			statics = after_program && !of_program && mapping.find('/') == std::string::npos &&
			          mapping.find('[') == std::string::npos;
			after_program = of_program;
		}
	}
	fclose(smaps);
	return total;
}

struct Holding {
	long updates;
	long allocated_kib;
	int descriptors;
	std::string mappings;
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

// An applet of each kind of reading, each on a file of its own, which one
// writer rewrites in place every 3 ms; the clock runs 50 times as fast as
// real time, so each updates about 50 times a second. Every applet must live
// through the whole run, its memory and descriptors the same late as early,
// and say nothing but why a reading failed.
TEST_P(InPlaceRewriter, EveryInstanceRidesOverItAndStaysTheSameSize)
{
	const std::vector<std::vector<std::string>> readings = {{}, {"-cpu", "1"}, {"-cores"}, {"-cores", "-cpu", "0"}};
	std::vector<std::string> args = {"-u", "1"};
	args.insert(args.end(), GetParam().mode.begin(), GetParam().mode.end());
	ASSERT_TRUE(start_on_clock(this, counters_at(0), args));
	std::vector<Process *> applets = {&session.applet};
	std::vector<std::string> files = {counter_path(session)};
	// Each applet's opens of its file count its updates. Each of the others
	// opens its file once to start and once for its first update; the files
	// are rewritten only after that, so that none meets a broken file at its
	// start, which would end it as it should.
	std::vector<OpenCounter> updates(readings.size());
	std::string error;
	ASSERT_TRUE(count_opens(&updates[0], session.work_dir, "stat", &error)) << error;
	others.resize(readings.size() - 1);
	for (size_t k = 1; k < readings.size(); ++k) {
		const std::string name = "stat" + std::to_string(k);
		files.push_back(session.work_dir + "/" + name);
		ASSERT_TRUE(replace_file(files[k], counters_at(0), &error)) << error;
		ASSERT_TRUE(count_opens(&updates[k], session.work_dir, name, &error)) << error;
		std::vector<std::string> more = {"-dev", files[k]};
		more.insert(more.end(), args.begin(), args.end());
		more.insert(more.end(), readings[k].begin(), readings[k].end());
		// A folder of its own for each, where its outputs go.
		const std::string own_dir = session.work_dir + "/applet" + std::to_string(k);
		ASSERT_EQ(mkdir(own_dir.c_str(), 0755), 0);
		ASSERT_TRUE(start_applet_with_environment(&others[k - 1], more, fake_clock_environment(clock),
		                                          session.server.name, own_dir, &error))
		    << error;
		applets.push_back(&others[k - 1]);
		ASSERT_TRUE(wait_for_more_opens(&updates[k], 2, SLOW_READY_MS)) << "applet " << k << " did not update";
	}
	// The writer writes through names of its own for the same files, so
	// that its opens are not counted as the applets'.
	std::vector<std::string> rewritten;
	for (size_t k = 0; k < files.size(); ++k) {
		rewritten.push_back(session.work_dir + "/rewritten" + std::to_string(k));
		ASSERT_EQ(link(files[k].c_str(), rewritten[k].c_str()), 0) << strerror(errno);
	}

	stop_counting(&clock_readings);  // a fast clock is read far too often to count
	ASSERT_TRUE(run_fake_clock(clock, 1, 50));
	// The updates are counted from here on.
	for (OpenCounter &counter : updates) {
		opens_so_far(&counter);
		counter.opens = 0;
	}
	rewriter = start_rewriter(rewritten);
	ASSERT_GT(rewriter, 0);

	// The first look comes once every applet has updated some 400 times,
	// when the history's kept columns are all written; the last 12 s later.
	constexpr long EARLY_UPDATES = 400;
	constexpr long LATE_AFTER_MS = 12000;
	std::vector<Holding> early(applets.size()), late(applets.size());
	long early_at = -1;
	Wait wait = begin_wait(90000);
	for (bool late_taken = false; !late_taken;) {
		bool all_early = true;
		for (OpenCounter &counter : updates) {
			ASSERT_FALSE(counter.overflowed) << "the kernel dropped opens of " << counter.name << " after " << counter.opens;
			const long seen = opens_so_far(&counter);  // drained every time, lest its queue overflow
			all_early = all_early && seen >= EARLY_UPDATES;
		}
		const bool take_early = early_at < 0 && all_early;
		late_taken = early_at >= 0 && now_ms() - early_at >= LATE_AFTER_MS;
		for (size_t k = 0; k < applets.size(); ++k) {
			ASSERT_TRUE(process_running(applets[k])) << "applet " << k << " ended after "
			                                          << updates[k].opens << " updates\n"
			                                          << process_report(*applets[k]);
			if (take_early || late_taken) {
				Holding &holding = take_early ? early[k] : late[k];
				holding.updates = updates[k].opens;
				holding.allocated_kib = allocated_kib(applets[k]->pid, &holding.mappings);
				holding.descriptors = lasting_descriptors(applets[k]->pid);
			}
		}
		if (take_early)
			early_at = now_ms();
		ASSERT_TRUE(keep_waiting(&wait)) << "the applets did not reach " << EARLY_UPDATES << " updates";
		const timespec pause = {0, 100 * 1000 * 1000};
		nanosleep(&pause, nullptr);
	}
	kill(rewriter, SIGKILL);
	waitpid(rewriter, nullptr, 0);
	rewriter = -1;
	ASSERT_TRUE(set_fake_clock(clock, 0));
	for (OpenCounter &counter : updates)
		stop_counting(&counter);

	for (size_t k = 0; k < applets.size(); ++k) {
		SCOPED_TRACE("applet " + std::to_string(k));
		long lines = 0;
		EXPECT_TRUE(only_rewrite_reasons(process_stdout(*applets[k]), files[k], &lines))
		    << process_report(*applets[k]);
		printf("[ figures  ] applet %zu: allocated memory %ld KiB after %ld updates, %ld KiB after %ld;"
		       " descriptors %d, %d; %ld lines of failed readings\n",
		       k, early[k].allocated_kib, early[k].updates, late[k].allocated_kib, late[k].updates,
		       early[k].descriptors, late[k].descriptors, lines);
#if !DOVIK_E2E_SANITIZED
		EXPECT_GT(early[k].allocated_kib, 0);
		EXPECT_EQ(late[k].allocated_kib, early[k].allocated_kib) << "early:\n"
		                                                          << early[k].mappings << "late:\n"
		                                                          << late[k].mappings;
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
