// SPDX-License-Identifier: BSD-2-Clause
// The Linux counter layer against small counter files written by each test.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sampling/counter_sources.h"
#include "sampling/cpu_counters.h"
#include "sampling/kernel_record.h"
#include "states/shown_states.h"
#include "sampling/linux_counter_file.h"
#include "tests/support/child_output.h"
#include "tests/sampling/cut_anywhere_text.h"
#include "tests/support/counter_slots.h"
#include "tests/support/growing_file.h"

// The path the layer reads, as control hands it over at start-up.
char counter_file[256];

// Under ASan the sanitizer serves malloc itself; a replacement would hand its
// free blocks it never made, so the count is left to the plain build.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define COUNT_ALLOCATIONS 1
#endif

#if defined(COUNT_ALLOCATIONS)
// Counts heap allocations while a test asks for it, to hold reads to none.
extern "C" void *__libc_malloc(size_t size);
static int counting_allocations;
static int allocations_seen;
extern "C" void *malloc(size_t size) noexcept
{
	if (counting_allocations)
		++allocations_seen;
	return __libc_malloc(size);
}
#endif

namespace {

int resolve(const char *name, int *mib)
{
	size_t length = 2;
	return sysctlnametomib(name, mib, &length);
}

// Both names resolved on the current file.
::testing::AssertionResult resolve_both(int *time_mib, int *times_mib)
{
	if (resolve("kern.cp_time", time_mib) != 0)
		return ::testing::AssertionFailure() << "kern.cp_time does not resolve: " << strerror(errno);
	if (resolve("kern.cp_times", times_mib) != 0)
		return ::testing::AssertionFailure() << "kern.cp_times does not resolve: " << strerror(errno);
	return ::testing::AssertionSuccess();
}

// kvm opened on the current file, with the total's symbol looked up in nl[0]
// of a list that nl[1] ends.
::testing::AssertionResult open_total_symbol(kvm_t **kd, struct nlist *nl)
{
	*kd = kvm_open(nullptr, nullptr, nullptr, O_RDONLY, "kvm_open");
	if (*kd == nullptr)
		return ::testing::AssertionFailure() << "kvm_open failed";
	nl[0] = {};
	nl[1] = {};
	nl[0].n_name = "_cp_time";
	if (kvm_nlist(*kd, nl) != 0)
		return ::testing::AssertionFailure() << "kvm_nlist did not find _cp_time";
	return ::testing::AssertionSuccess();
}

// What run writes on standard error, through a file in place of it.
template <typename Run>
::testing::AssertionResult capture_stderr(Run run, std::string *text)
{
	FILE *file = tmpfile();
	if (file == nullptr)
		return ::testing::AssertionFailure() << "no temporary file: " << strerror(errno);
	fflush(stderr);
	const int saved = dup(STDERR_FILENO);
	dup2(fileno(file), STDERR_FILENO);
	run();
	fflush(stderr);
	dup2(saved, STDERR_FILENO);
	close(saved);
	text->clear();
	rewind(file);
	char chunk[512];
	size_t got = 0;
	while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
		text->append(chunk, got);
	fclose(file);
	return ::testing::AssertionSuccess();
}

// Each test gets an empty directory for its counter files.
class CounterFile : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char *tmp = getenv("TMPDIR");
		dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dovik-counters-XXXXXX";
		ASSERT_NE(mkdtemp(&dir[0]), nullptr);
		counter_choice = CounterChoice{};
		nice_as_idle = false;
		counter_file[0] = '\0';
		counter_file_path = counter_file;
		forget_kept_total();
		forget_held_counter_file();
		default_held_file_system = held_file_system;
	}

	void TearDown() override
	{
		held_file_system = default_held_file_system;
		forget_held_counter_file();
		DIR *d = opendir(dir.c_str());
		if (d != nullptr) {
			while (dirent *entry = readdir(d))
				if (entry->d_name[0] != '.' && unlink((dir + "/" + entry->d_name).c_str()) != 0)
					rmdir((dir + "/" + entry->d_name).c_str());
			closedir(d);
		}
		rmdir(dir.c_str());
	}

	// Writes text into name in the directory (replacing it by rename, so a
	// reader sees the old or the new file whole) and points the layer at it.
	std::string put(const char *name, const std::string &text)
	{
		const std::string path = dir + "/" + name;
		const std::string draft = path + ".draft";
		const int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		EXPECT_GE(fd, 0);
		EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
		close(fd);
		EXPECT_EQ(rename(draft.c_str(), path.c_str()), 0);
		point_at(path);
		return path;
	}

	void point_at(const std::string &path)
	{
		ASSERT_LT(path.size(), sizeof counter_file);
		strcpy(counter_file, path.c_str());
	}

	std::string dir;
	long default_held_file_system = 0;
};

// The descriptors of this process whose target begins with prefix, as
// /proc/self/fd shows them, with their targets.
std::vector<std::pair<int, std::string>> descriptors_on(const std::string &prefix)
{
	std::vector<std::pair<int, std::string>> found;
	DIR *listing = opendir("/proc/self/fd");
	if (listing == nullptr)
		return found;
	while (dirent *entry = readdir(listing)) {
		if (entry->d_name[0] == '.')
			continue;
		char target[PATH_MAX];
		const ssize_t length =
		    readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target - 1);
		if (length > 0 && std::string(target, static_cast<size_t>(length)).compare(0, prefix.size(), prefix) == 0)
			found.push_back({atoi(entry->d_name), std::string(target, static_cast<size_t>(length))});
	}
	closedir(listing);
	return found;
}

// The sum of the slots of the "cpu" line, read through kern.cp_time.
::testing::AssertionResult total_ticks(const int *time_mib, unsigned long *sum)
{
	long slots[CPUSTATES];
	size_t length = sizeof slots;
	if (sysctl(time_mib, 2, slots, &length, nullptr, 0) != 0)
		return ::testing::AssertionFailure() << "kern.cp_time: " << strerror(errno);
	*sum = 0;
	for (int slot = CP_USER; slot <= CP_IDLE; ++slot)
		*sum += static_cast<unsigned long>(slots[slot]);
	return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------

TEST_F(CounterFile, FieldsFoldIntoTheFiveSlots)
{
	struct Case {
		const char *fields;  // after the label
		Slots want;          // user, nice, system, irq+softirq+steal, idle+iowait
	} cases[] = {
	    // guest 9 and guest_nice 11 are inside user and nice already
	    {" 10 20 30 40 5 6 7 8 9 11", {10, 20, 30, 6 + 7 + 8, 40 + 5}},
	    {" 1 2 3 4 5 6 7 8", {1, 2, 3, 21, 9}},          // no guest fields
	    {" 1 2 3 4 5 6 7 8 9 10 11 12", {1, 2, 3, 21, 9}},  // fields past ten
	    {" 1 2 3 4", {1, 2, 3, 0, 4}},                   // short line
	    {" 1 2 3", {1, 2, 3, 0, 0}},
	    {" 7", {7, 0, 0, 0, 0}},
	    {"", {0, 0, 0, 0, 0}},
	    {"\t1  2\t\t3 4 5   ", {1, 2, 3, 0, 9}},  // any run of blanks
	    // long numbers, through the careful overflow check past eighteen digits
	    {" 12345678 123456789 123456789012345 1234567890123456 1234567890123456789",
	     {12345678, 123456789, 123456789012345, 0, 1235802458013580245}},
	    {" 9223372036854775807 0 0 4611686018427387904 4611686018427387903",
	     {LONG_MAX, 0, 0, 0, LONG_MAX}},
	    {" 0 0 0 0 0 9223372036854775800 5 2", {0, 0, 0, LONG_MAX, 0}},
	    {" 0000000000000000000000000042", {42, 0, 0, 0, 0}},
	};
	int time_mib[2];
	int times_mib[2];
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fields);
		// The same fields on the total line, which has lines after it, and
		// on CPU 0's, which ends the file: the parser reads a line in one go
		// when it sees the line whole with room after it, else byte by byte.
		put("stat", std::string("cpu") + c.fields + "\ncpu1 0 0 0 0 0 0 0 0 0 0\ncpu0" + c.fields + "\n");
		ASSERT_TRUE(resolve_both(time_mib, times_mib));
		long total[CPUSTATES];
		size_t length = sizeof total;
		ASSERT_EQ(sysctl(time_mib, 2, total, &length, nullptr, 0), 0);
		EXPECT_EQ(length, RECORD_BYTES);
		expect_slots(total, c.want);
		long table[2 * CPUSTATES];
		length = sizeof table;
		ASSERT_EQ(sysctl(times_mib, 2, table, &length, nullptr, 0), 0);
		EXPECT_EQ(length, 2 * RECORD_BYTES);
		expect_slots(table, c.want);
	}
}

TEST_F(CounterFile, MalformedLinesFailTheRead)
{
	struct Case {
		const char *line;
	} cases[] = {
	    {"cpu3 1 -2 3 4"},                        // negative
	    {"cpu3 1 +2 3 4"},
	    {"cpu3 1 2x 3 4"},                        // junk after a number
	    {"cpu3 1 2.5 3"},
	    {"cpu3 1 2 3\r"},
	    {"cpu3 1 x"},
	    {"cpu3 9223372036854775808 0 0 0"},       // LONG_MAX + 1
	    {"cpu3 99999999999999999999 0 0 0"},      // past 64 bits
	    {"cpu3 123456789012345678901234567890"},  // far past
	    {"cpu3 0 0 0 0 0 9223372036854775807 1 0"},                    // irq + softirq
	    {"cpu3 0 0 0 0 0 4611686018427387904 4611686018427387903 1"},  // + steal
	    {"cpu3 0 0 0 9223372036854775807 1"},                          // idle + iowait
	    {"cpux 1 2 3 4"},                         // neither the total nor a CPU
	    {"cpu3x 1 2 3 4"},
	    {"cpu65536 1 2 3 4"},                     // a CPU number past the cap
	    {"cpu99999999999999999999999 1 2 3 4"},
	};
	int mib[2];
	put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	ASSERT_EQ(resolve("kern.cp_times", mib), 0);
	// Each with lines after it (read in one go) and as the last line (byte by byte).
	const char *after[] = {"\ncpu4 1 2 3 4 5 6 7 8 9 10\nintr 1\n", ""};
	for (const Case &c : cases) {
		for (const char *rest : after) {
			SCOPED_TRACE(std::string(c.line) + (*rest != '\0' ? " with lines after it" : " last"));
			put("stat", std::string("cpu 1 2 3 4\ncpu0 1 2 3 4\n") + c.line + rest);
			long table[8 * CPUSTATES];
			size_t length = sizeof table;
			errno = 0;
			EXPECT_EQ(sysctl(mib, 2, table, &length, nullptr, 0), -1);
			EXPECT_EQ(errno, EINVAL);
			length = 0;
			EXPECT_EQ(sysctl(mib, 2, nullptr, &length, nullptr, 0), -1);  // the size too
		}
	}

	// On the total line the same rules hold, for sysctl and kvm alike.
	const char *totals[] = {"cpu -1 2 3 4", "cpu 1 2 3 4 5 6 7 8 9 10a",
	                        "cpu 0 0 0 0 0 9223372036854775807 0 1"};
	put("stat", "cpu 1 2 3 4\n");
	ASSERT_EQ(resolve("kern.cp_time", mib), 0);
	kvm_t *kd = nullptr;
	struct nlist nl[2];
	ASSERT_TRUE(open_total_symbol(&kd, nl));
	for (const char *line : totals) {
		SCOPED_TRACE(line);
		put("stat", std::string(line) + "\n");
		long total[CPUSTATES];
		size_t length = sizeof total;
		errno = 0;
		EXPECT_EQ(sysctl(mib, 2, total, &length, nullptr, 0), -1);
		EXPECT_EQ(errno, EINVAL);
		EXPECT_EQ(kvm_read(kd, nl[0].n_value, total, sizeof total), -1);
	}
}

TEST_F(CounterFile, TableFollowsTheLabelsAndZeroesOfflineCpus)
{
	put("stat",
	    "cpu  100 0 100 100 0 0 0 0 0 0\n"
	    "cpu0 1 2 3 4 5 6 7 8 9 10\n"
	    "cpu2 20 21 22 23 24 25 26 27 0 0\n"
	    "cpu5 50 51 52 53 54 55 56 57 0 0\n"
	    "intr 12345 1 -2 junk\n"
	    "cpu9 this line comes after the cpu lines and is not read\n");
	int mib[2];
	ASSERT_EQ(resolve("kern.cp_times", mib), 0);
	size_t length = 0;
	ASSERT_EQ(sysctl(mib, 2, nullptr, &length, nullptr, 0), 0);
	EXPECT_EQ(length, 6 * RECORD_BYTES);  // CPUs 0 to 5

	long table[8 * CPUSTATES];
	memset(table, 0x5a, sizeof table);  // stale bytes must not show through
	length = sizeof table;
	ASSERT_EQ(sysctl(mib, 2, table, &length, nullptr, 0), 0);
	EXPECT_EQ(length, 6 * RECORD_BYTES);
	expect_slots(table + 0 * CPUSTATES, {1, 2, 3, 6 + 7 + 8, 4 + 5});
	expect_slots(table + 1 * CPUSTATES, {0, 0, 0, 0, 0});
	expect_slots(table + 2 * CPUSTATES, {20, 21, 22, 25 + 26 + 27, 23 + 24});
	expect_slots(table + 3 * CPUSTATES, {0, 0, 0, 0, 0});
	expect_slots(table + 4 * CPUSTATES, {0, 0, 0, 0, 0});
	expect_slots(table + 5 * CPUSTATES, {50, 51, 52, 55 + 56 + 57, 53 + 54});

	// Too little room: as much as fits, ENOMEM, and the gap still zeroed.
	memset(table, 0x5a, sizeof table);
	length = 2 * RECORD_BYTES;
	errno = 0;
	EXPECT_EQ(sysctl(mib, 2, table, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, ENOMEM);
	EXPECT_EQ(length, 2 * RECORD_BYTES);
	expect_slots(table, {1, 2, 3, 21, 9});
	expect_slots(table + CPUSTATES, {0, 0, 0, 0, 0});
}

TEST_F(CounterFile, ChosenCpuFiveOfFortyComesFromItsOwnLine)
{
	// CPU 3 is offline, so the sixth cpuN line is CPU 6's: CPU 5 must be
	// found by its label. Line N: user 100+N, nice N, system 200+N,
	// idle 1000+N, iowait 4, irq 1, softirq 2, steal 3.
	std::string text = "cpu  9 9 9 9 9 9 9 9 0 0\n";
	for (int n = 0; n < 40; ++n)
		if (n != 3)
			text += "cpu" + std::to_string(n) + " " + std::to_string(100 + n) + " " +
			        std::to_string(n) + " " + std::to_string(200 + n) + " " +
			        std::to_string(1000 + n) + " 4 1 2 3 0 0\n";
	text += "intr 1\nctxt 2\n";
	put("stat", text);

	counter_choice.cpu = 5;
	cp_times_mib[0] = cp_time_mib[0] = 0;
	bind_counter_sources();
	read_cpu_counters();
	EXPECT_EQ(current_counters.ticks[STATE_USER], 105u);
	EXPECT_EQ(current_counters.ticks[STATE_NICE], 5u);
	EXPECT_EQ(current_counters.ticks[STATE_SYSTEM], 205u + 1 + 2 + 3);
	EXPECT_EQ(current_counters.ticks[STATE_IDLE], 1005u + 4);
}

TEST_F(CounterFile, EachShownStateTakesItsOwnFields)
{
	// user 10, nice 20, system 30, idle 40, iowait 5, irq 6, softirq 7,
	// steal 8, guest 9, guest_nice 11 (already inside user and nice).
	const std::string total = "cpu  10 20 30 40 5 6 7 8 9 11\n";
	put("stat", total + "cpu0 10 20 30 40 5 6 7 8 9 11\nintr 1\n");
	// The record keeps FreeBSD's five slots as they were, and says how much
	// of the interrupt slot is steal and of the idle slot iowait.
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	long slots[CPUSTATES];
	size_t length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {10, 20, 30, 6 + 7 + 8, 40 + 5});
	EXPECT_EQ(slots[CP_STEAL], 8);
	EXPECT_EQ(slots[CP_IOWAIT], 5);

	// The counters in the order of CpuState: user, nice, system, irq, steal, iowait, idle.
	struct Case {
		const char *label;
		std::vector<CpuState> shown;
		int nonice;
		uint64_t sysctl[STATE_COUNT];  // from kern.cp_time, and kern.cp_times with -cpu 0
		uint64_t kvm[STATE_COUNT];     // from the libkvm fallback, which leaves interrupt time out
	} cases[] = {
		{"four states", {}, 0, {10, 20, 30 + 6 + 7 + 8, 0, 0, 0, 40 + 5}, {10, 20, 30, 0, 0, 0, 40 + 5}},
		{"irq", {STATE_IRQ}, 0, {10, 20, 30 + 8, 6 + 7, 0, 0, 40 + 5}, {10, 20, 30, 0, 0, 0, 40 + 5}},
		{"steal", {STATE_STEAL}, 0, {10, 20, 30 + 6 + 7, 0, 8, 0, 40 + 5}, {10, 20, 30, 0, 0, 0, 40 + 5}},
		{"iowait", {STATE_IOWAIT}, 0, {10, 20, 30 + 6 + 7 + 8, 0, 0, 5, 40}, {10, 20, 30, 0, 0, 5, 40}},
		{"all seven", {STATE_IRQ, STATE_STEAL, STATE_IOWAIT}, 0, {10, 20, 30, 6 + 7, 8, 5, 40},
		 {10, 20, 30, 0, 0, 5, 40}},
		{"all seven, nice as idle", {STATE_IRQ, STATE_STEAL, STATE_IOWAIT}, 1, {10, 0, 30, 6 + 7, 8, 5, 40 + 20},
		 {10, 0, 30, 0, 0, 5, 40 + 20}},
	};
	for (const Case &c : cases) {
		// kern.cp_time; kern.cp_times with -cpu 0; and libkvm, which a CPU
		// chosen on a file of the total alone falls back to.
		for (const int source : {0, 1, 2}) {
			SCOPED_TRACE(std::string(c.label) + (source == 0   ? ", kern.cp_time"
			                                     : source == 1 ? ", kern.cp_times"
			                                                   : ", libkvm"));
			put("stat", source == 2 ? total : total + "cpu0 10 20 30 40 5 6 7 8 9 11\nintr 1\n");
			nice_as_idle = c.nonice != 0;
			counter_choice = CounterChoice{source == 0 ? -1 : 0, false};
			int32_t colour_given[STATE_COUNT] = {};
			for (CpuState state : c.shown)
				colour_given[state] = 1;
			choose_shown_states(colour_given, true);
			cp_times_mib[0] = cp_time_mib[0] = 0;  // a fresh binding
			bind_counter_sources();
			read_cpu_counters();
			const uint64_t *expected = source == 2 ? c.kvm : c.sysctl;
			for (int state = 0; state < STATE_COUNT; state++)
				EXPECT_EQ(current_counters.ticks[state], expected[state]) << STATE_NAMES[state];
		}
	}
	nice_as_idle = false;
	const int32_t no_colour_given[STATE_COUNT] = {};
	choose_shown_states(no_colour_given, true);
}

TEST_F(CounterFile, EachReadTakesTheFileAfreshByItsPath)
{
	put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	kvm_t *kd = nullptr;
	struct nlist nl[2];
	ASSERT_TRUE(open_total_symbol(&kd, nl));

	long slots[CPUSTATES];
	size_t length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {1, 2, 3, 0, 4});

	// Replaced by rename: the next read sees the new file.
	const std::string path = put("stat", "cpu 10 20 30 40\ncpu0 5 6 7 8\n");
	length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {10, 20, 30, 0, 40});
	ASSERT_EQ(kvm_read(kd, nl[0].n_value, slots, sizeof slots), static_cast<ssize_t>(RECORD_BYTES));
	expect_slots(slots, {10, 20, 30, 0, 40});

	// Gone: every read fails, and none crashes.
	ASSERT_EQ(unlink(path.c_str()), 0);
	length = sizeof slots;
	errno = 0;
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, ENOENT);
	length = sizeof slots;
	EXPECT_EQ(sysctl(times_mib, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(kvm_read(kd, nl[0].n_value, slots, sizeof slots), -1);

	// Back, but without the total line: its read fails.
	put("stat", "cpu0 1 2 3 4\n");
	length = sizeof slots;
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), -1);
	// Without a cpuN line (every CPU offline) the table is there and empty;
	// without any cpu line it is no counter file.
	put("stat", "cpu 1 2 3 4\n");
	length = sizeof slots;
	EXPECT_EQ(sysctl(times_mib, 2, slots, &length, nullptr, 0), 0);
	EXPECT_EQ(length, 0u);
	put("stat", "intr 1 2\n");
	length = sizeof slots;
	EXPECT_EQ(sysctl(times_mib, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, ENOENT);
}

// /proc/stat is opened once and held: every later read, of the total or of
// the table, goes through the same descriptor (close-on-exec, so a click's
// command never gets it), and still brings the kernel's counters of the
// moment, not those of the first read.
TEST_F(CounterFile, ProcStatIsOpenedOnceAndStillReadsTheCountersOfTheMoment)
{
	struct statfs about;
	ASSERT_EQ(statfs("/proc/stat", &about), 0);
	if (about.f_type != 0x9fa0)
		GTEST_SKIP() << "/proc/stat is not on procfs here";
	point_at("/proc/stat");
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	unsigned long first = 0;
	ASSERT_TRUE(total_ticks(time_mib, &first));
	const auto held = descriptors_on("/proc/stat");
	ASSERT_EQ(held.size(), 1u);
	EXPECT_EQ(held[0].second, "/proc/stat");
	const int flags = fcntl(held[0].first, F_GETFD);
	EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << "the held descriptor is not close-on-exec";

	// The slots add up to the ticks every CPU has lived through, so the sum
	// grows by about one per CPU every 10 ms.
	unsigned long latest = first;
	int reads = 0;
	for (const long started = time(nullptr); latest == first && time(nullptr) - started < 10; ++reads) {
		const timespec pause = {0, 5 * 1000 * 1000};
		nanosleep(&pause, nullptr);
		long table[MAX_CPUS * CPUSTATES];
		size_t length = sizeof table;
		ASSERT_TRUE(sysctl(times_mib, 2, table, &length, nullptr, 0) == 0 || errno == ENOMEM);
		ASSERT_TRUE(total_ticks(time_mib, &latest));
		ASSERT_EQ(descriptors_on("/proc/stat"), held) << "after " << reads << " more reads";
	}
	EXPECT_GT(latest, first) << "the counters stood still for 10 s over " << reads << " reads";

	forget_held_counter_file();
	EXPECT_TRUE(descriptors_on("/proc/stat").empty());
}

// A held file is read from its start at each read, whatever was read
// before; a held descriptor that fails is given up and the path opened
// afresh in the same read; and a new path drops the old descriptor. The
// test's own directory stands in for procfs, whose files can't be made to
// change or fail at will.
TEST_F(CounterFile, HeldFileIsReadFromItsStartAndOpenedAfreshWhenItsReadFails)
{
	struct statfs about;
	ASSERT_EQ(statfs(dir.c_str(), &about), 0);
	held_file_system = static_cast<long>(about.f_type);
	const std::string path = put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	ASSERT_EQ(descriptors_on(path).size(), 1u);

	// Rewritten in place, shorter than before: the read sees the new text
	// whole, from its first byte.
	const int writer = open(path.c_str(), O_WRONLY | O_TRUNC);
	ASSERT_GE(writer, 0);
	const std::string shorter = "cpu 5 6 7 8\n";
	ASSERT_EQ(write(writer, shorter.data(), shorter.size()), static_cast<ssize_t>(shorter.size()));
	long slots[CPUSTATES];
	size_t length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {5, 6, 7, 0, 8});

	// A file renamed into its place is not followed while the held one reads
	// well (procfs has no such renames), which shows that it is held.
	put("stat", "cpu 10 20 30 40\n");
	length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {5, 6, 7, 0, 8});

	// The held file turns malformed: the same read opens the path and takes
	// the file there, which is held from then on.
	const std::string junk = "cpu x\n";
	ASSERT_EQ(pwrite(writer, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
	close(writer);
	length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {10, 20, 30, 0, 40});
	const auto held = descriptors_on(path);
	ASSERT_EQ(held.size(), 1u);
	EXPECT_EQ(held[0].second, path) << "still the replaced file";

	// Another path: the descriptor of the first is closed.
	const std::string other = put("other", "cpu 2 2 2 2\n");
	length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {2, 2, 2, 0, 2});
	EXPECT_TRUE(descriptors_on(path).empty());
	EXPECT_EQ(descriptors_on(other).size(), 1u);

	// A read that fails on the fresh open too fails as ever, and holds nothing.
	const int other_writer = open(other.c_str(), O_WRONLY);
	ASSERT_GE(other_writer, 0);
	put("other", "cpu 1 -2 3 4\n");
	ASSERT_EQ(pwrite(other_writer, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
	close(other_writer);
	length = sizeof slots;
	errno = 0;
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, EINVAL);
	EXPECT_TRUE(descriptors_on(dir).empty());
}

// The total read right after a read of the table takes the "cpu" line of
// that read instead of opening the file again; any other read of the total
// opens it.
TEST_F(CounterFile, TheTotalAfterTheTableComesFromTheSameRead)
{
	put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	long table[2 * CPUSTATES];
	size_t length = sizeof table;
	ASSERT_EQ(sysctl(times_mib, 2, table, &length, nullptr, 0), 0);
	// Changed after the table was read: the total is the one read with it.
	put("stat", "cpu 10 20 30 40\ncpu0 5 6 7 8\n");
	long slots[CPUSTATES];
	length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {1, 2, 3, 0, 4});
	// Used up: the next read of the total is a read of the file.
	length = sizeof slots;
	ASSERT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), 0);
	expect_slots(slots, {10, 20, 30, 0, 40});
	// A table without a total keeps none, and the read of the total fails.
	put("stat", "cpu0 5 6 7 8\n");
	length = sizeof table;
	ASSERT_EQ(sysctl(times_mib, 2, table, &length, nullptr, 0), 0);
	length = sizeof slots;
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, ENOENT);
}

// A FIFO in the file's place, with no writer, fails the read instead of
// blocking the program for good (the alarm ends a hung test).
TEST_F(CounterFile, FifoInPlaceOfTheFileFailsTheRead)
{
	const std::string path = put("stat", "cpu 1 2 3 4\n");
	int time_mib[2];
	ASSERT_EQ(resolve("kern.cp_time", time_mib), 0);
	ASSERT_EQ(unlink(path.c_str()), 0);
	ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
	long slots[CPUSTATES];
	size_t length = sizeof slots;
	alarm(10);
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), -1);
	alarm(0);
}

// After start-up a reading that fails is a value that names the file and
// the reason; the counters stay as they were, and the next reading that
// works takes up from them.
TEST_F(CounterFile, VanishedFileFailsTheReadingsUntilItComesBack)
{
	const std::string path = put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	counter_choice.cpu = -1;
	cp_times_mib[0] = cp_time_mib[0] = 0;
	current_counters = previous_counters = CpuCounters{};
	ASSERT_EQ(start_counter_sources().outcome, READING_TAKEN);
	ASSERT_EQ(unlink(path.c_str()), 0);

	for (int update = 0; update < 2; ++update) {
		const CounterReading reading = read_cpu_counters();
		EXPECT_EQ(reading.outcome, READING_FAILED);
		EXPECT_EQ(std::string(reading.fault), "dovik: cannot read " + path + ": No such file or directory");
		EXPECT_EQ(std::string(fault_reason(reading)), "cannot read " + path + ": No such file or directory");
		EXPECT_EQ(current_counters.ticks[STATE_USER], 1u);
		EXPECT_EQ(previous_counters.ticks[STATE_USER], 0u);
	}
	put("stat", "cpu 5 2 3 4\ncpu0 5 2 3 4\n");
	EXPECT_EQ(read_cpu_counters().outcome, READING_TAKEN);
	EXPECT_EQ(previous_counters.ticks[STATE_USER], 1u);
	EXPECT_EQ(current_counters.ticks[STATE_USER], 5u);
}

// The program's start on the layer: the kvm stand-in is opened only when
// the lines the reads will take are missing, and then serves the total when
// it can; when nothing can, the first reading names the file and the reason,
// and nothing is said on standard error.
TEST_F(CounterFile, FallbackIsOpenedOnlyWhenTheChosenLinesAreMissing)
{
	struct Case {
		const char *what;
		const char *text;  // null: no file
		int cpu;
		const char *reason;  // why the first reading failed; null: it worked
	} cases[] = {
	    {"no file", nullptr, -1, "No such file or directory"},
	    {"no file, CPU 0", nullptr, 0, "No such file or directory"},
	    {"only per-CPU lines", "cpu0 1 2 3 4\n", -1, "no cpu line"},
	    {"only the total, CPU 0", "cpu 1 2 3 4\n", 0, nullptr},
	    {"both kinds", "cpu 1 2 3 4\ncpu0 1 2 3 4\n", -1, nullptr},
	    {"both kinds, CPU 0", "cpu 1 2 3 4\ncpu0 1 2 3 4\n", 0, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string path = c.text != nullptr ? put("stat", c.text) : dir + "/missing";
		point_at(path);
		counter_choice.cpu = c.cpu;
		cp_times_mib[0] = cp_time_mib[0] = 0;
		std::string report;
		CounterReading reading = {};
		ASSERT_TRUE(capture_stderr([&] { reading = start_counter_sources(); }, &report));
		EXPECT_EQ(report, "");
		EXPECT_EQ(reading.outcome, c.reason != nullptr ? READING_FAILED : READING_TAKEN);
		EXPECT_EQ(std::string(reading.fault),
		          c.reason != nullptr ? "dovik: cannot read " + path + ": " + c.reason : "");
		if (c.text != nullptr)
			unlink(path.c_str());
	}
}

TEST_F(CounterFile, NamesResolveOnlyWhenTheFileHasTheirLines)
{
	struct Case {
		const char *what;
		const char *text;  // null: no file at all
		int cp_time, cp_times, symbol;
	} cases[] = {
	    {"both kinds of line", "cpu 1 2 3 4\ncpu0 1 2 3 4\n", 1, 1, 1},
	    {"only the total", "cpu 1 2 3 4\nintr 1\n", 1, 0, 1},
	    {"only per-CPU lines", "cpu0 1 2 3 4\ncpu1 1 2 3 4\n", 0, 1, 0},
	    {"no cpu line", "intr 1\nctxt 2\n", 0, 0, 0},
	    {"empty file", "", 0, 0, 0},
	    {"malformed", "cpu 1 2 x\ncpu0 1\n", 0, 0, 0},
	    {"no file", nullptr, 0, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.text != nullptr)
			put("stat", c.text);
		else
			point_at(dir + "/missing");
		int mib[2] = {0, 0};
		EXPECT_EQ(resolve("kern.cp_time", mib) == 0, c.cp_time == 1);
		EXPECT_EQ(mib[0] != 0, c.cp_time == 1);
		mib[0] = 0;
		EXPECT_EQ(resolve("kern.cp_times", mib) == 0, c.cp_times == 1);
		EXPECT_EQ(mib[0] != 0, c.cp_times == 1);
		// kvm opens only on a file that can serve the total's symbol.
		kvm_t *kd = kvm_open(nullptr, nullptr, nullptr, O_RDONLY, nullptr);
		EXPECT_EQ(kd != nullptr, c.symbol == 1);
		if (kd != nullptr) {
			struct nlist nl[2] = {};
			nl[0].n_name = "_cp_time";
			EXPECT_EQ(kvm_nlist(kd, nl), c.symbol ? 0 : 1);
			EXPECT_EQ(nl[0].n_type != 0, c.symbol == 1);
		}
	}

	put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	int mib[2];
	errno = 0;
	EXPECT_EQ(resolve("kern.boottime", mib), -1);
	EXPECT_EQ(errno, ENOENT);
	size_t room = 1;
	errno = 0;
	EXPECT_EQ(sysctlnametomib("kern.cp_time", mib, &room), -1);
	EXPECT_EQ(errno, ENOMEM);
}

TEST_F(CounterFile, SysctlAndKvmKeepTheirContracts)
{
	put("stat", "cpu 1 2 3 4 5 6 7 8\ncpu0 1 1 1 1\ncpu1 2 2 2 2\n");
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	long slots[2 * CPUSTATES];

	// Nothing can be written, and unknown numeric names are refused.
	size_t length = sizeof slots;
	errno = 0;
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, slots, RECORD_BYTES), -1);
	EXPECT_EQ(errno, EPERM);
	const int unknown[2] = {1, 12345};
	errno = 0;
	EXPECT_EQ(sysctl(unknown, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, ENOENT);
	EXPECT_EQ(sysctl(time_mib, 1, slots, &length, nullptr, 0), -1);

	// Sizes, and a short buffer for the total.
	length = 0;
	EXPECT_EQ(sysctl(time_mib, 2, nullptr, &length, nullptr, 0), 0);
	EXPECT_EQ(length, RECORD_BYTES);
	length = 0;
	EXPECT_EQ(sysctl(times_mib, 2, nullptr, &length, nullptr, 0), 0);
	EXPECT_EQ(length, 2 * RECORD_BYTES);
	length = 16;
	errno = 0;
	EXPECT_EQ(sysctl(time_mib, 2, slots, &length, nullptr, 0), -1);
	EXPECT_EQ(errno, ENOMEM);
	EXPECT_EQ(slots[CP_USER], 1);
	EXPECT_EQ(slots[CP_NICE], 2);

	// kvm: the symbol is the total line; a read returns what was asked, up
	// to the symbol's record; other addresses are not there.
	kvm_t *kd = kvm_open(nullptr, nullptr, nullptr, O_RDONLY, "kvm_open");
	ASSERT_NE(kd, nullptr);
	struct nlist nl[3] = {};
	nl[0].n_name = "_cp_time";
	nl[1].n_name = "_boottime";
	EXPECT_EQ(kvm_nlist(kd, nl), 1);
	EXPECT_NE(nl[0].n_type, 0);
	EXPECT_EQ(nl[1].n_type, 0);
	memset(slots, 0, sizeof slots);
	EXPECT_EQ(kvm_read(kd, nl[0].n_value, slots, RECORD_BYTES), static_cast<ssize_t>(RECORD_BYTES));
	expect_slots(slots, {1, 2, 3, 6 + 7 + 8, 4 + 5});
	EXPECT_EQ(kvm_read(kd, nl[0].n_value, slots, 2 * RECORD_BYTES), static_cast<ssize_t>(RECORD_BYTES));
	EXPECT_EQ(kvm_read(kd, nl[0].n_value, slots, 8), 8);
	EXPECT_EQ(kvm_read(kd, nl[0].n_value + 8, slots, 8), -1);
}

// Every kind of counter file that can't be read, at start-up and under a
// running applet: the reading fails with the file's name and the reason,
// whichever source the reads take; the counters stay as they were, and a
// good file brings the readings back.
TEST_F(CounterFile, AFailedReadingNamesTheFileAndTheReason)
{
	const std::string missing = dir + "/missing";
	const std::string fifo = dir + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string directory = dir + "/directory";
	ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
	struct Case {
		std::string path;  // empty: the file "stat" written with text
		const char *text;
		const char *reason;
		bool per_cpu;  // a fault of the cpuN lines, which the reads of the total alone never reach
	} cases[] = {
	    {missing, nullptr, "No such file or directory", false},
	    {directory, nullptr, "not a regular file", false},
	    {fifo, nullptr, "not a regular file", false},
	    {"/dev/null", nullptr, "no cpu line", false},
	    {"/proc/self/stat", nullptr, "no cpu line", false},
	    {"/dev/zero", nullptr, "no cpu line in its first 4 MiB", false},
	    {"", "", "no cpu line", false},
	    {"", "intr 1\nctxt 2\n", "no cpu line", false},
	    {"", "cpu 1 2 x\n", "not in /proc/stat's format: line 1", false},
	    {"", "intr 1\ncpu 1 -2 3 4\n", "not in /proc/stat's format: line 2", false},
	    {"", "intr 1\ncpu 1 2 3 4\ncpu0 1 -2 3 4\n", "not in /proc/stat's format: line 3", true},
	    {"", "cpu 1 2 3 4\ncpu0 1 2 3 4\ncpu9999999 1 2 3 4\n", "not in /proc/stat's format: line 3", true},
	    {"", "cpu 1 2 3 4\ncpu0 1 2 3 99999999999999999999\n", "not in /proc/stat's format: line 2", true},
	};
	const std::string good = "cpu 1 2 3 4\ncpu0 1 2 3 4\ncpu1 1 2 3 4\n";
	for (const Case &c : cases) {
		for (const int cpu : {-1, 1}) {
			for (const bool cores : {false, true}) {
				if (c.per_cpu && cpu < 0 && !cores)
					continue;
				const std::string label = (c.path.empty() ? std::string(c.text) : c.path) +
				                          (cpu < 0 ? "" : ", CPU 1") + (cores ? ", -cores" : "");
				SCOPED_TRACE(label);
				counter_choice = CounterChoice{cpu, cores};
				cp_times_mib[0] = cp_time_mib[0] = 0;
				auto point_at_case = [&] { return c.path.empty() ? put("stat", c.text) : (point_at(c.path), c.path); };
				const std::string expected_fault = "dovik: cannot read " + point_at_case() + ": " + c.reason;

				// At start-up, with nothing on standard error.
				std::string report;
				CounterReading reading = {};
				ASSERT_TRUE(capture_stderr([&] { reading = start_counter_sources(); }, &report));
				EXPECT_EQ(report, "");
				EXPECT_EQ(reading.outcome, READING_FAILED);
				EXPECT_EQ(std::string(reading.fault), expected_fault);

				// Under a running applet: a good start, then the broken file.
				put("stat", good);
				cp_times_mib[0] = cp_time_mib[0] = 0;
				ASSERT_EQ(start_counter_sources().outcome, READING_TAKEN);
				const CpuCounters before = current_counters;
				point_at_case();
				reading = read_cpu_counters();
				EXPECT_EQ(reading.outcome, READING_FAILED);
				EXPECT_EQ(std::string(reading.fault), expected_fault);
				EXPECT_EQ(current_counters.ticks[STATE_USER], before.ticks[STATE_USER]);
				put("stat", "cpu 2 2 3 4\ncpu0 2 2 3 4\ncpu1 2 2 3 4\n");
				EXPECT_EQ(read_cpu_counters().outcome, READING_TAKEN);
				EXPECT_EQ(current_counters.ticks[STATE_USER], 2u);
				EXPECT_EQ(previous_counters.ticks[STATE_USER], 1u);
			}
		}
	}
}

// -cores on a file without cpuN lines goes on without its CPUs, and says so
// naming the file, once the first reading worked; a start that fails says
// only why, since the program then stops.
TEST_F(CounterFile, CoresWithoutCpuLinesSaysSoOnlyWhenTheStartWorks)
{
	const std::string total_only = put("stat", "cpu 1 2 3 4\n");
	const std::string directory = dir + "/directory";
	ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
	struct Case {
		std::string path;
		ReadingOutcome outcome;
		std::string out;
	} cases[] = {
	    {total_only, READING_TAKEN, "dovik: no cpuN line in " + total_only + ", so -cores shows no CPU\n"},
	    {directory, READING_FAILED, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		point_at(c.path);
		counter_choice = CounterChoice{-1, true};
		cp_times_mib[0] = cp_time_mib[0] = 0;
		int read_end = 0;
		const pid_t pid = start_child(&read_end);
		if (pid == 0) {
			const CounterReading reading = start_counter_sources();
			fflush(stdout);
			_exit(reading.outcome);
		}
		const ChildEnd end = finish_child(pid, read_end);
		EXPECT_EQ(end.exit_status, c.outcome);
		EXPECT_EQ(end.out, c.out);
	}
}

TEST_F(CounterFile, ThousandCpusReadWithoutAllocating)
{
	std::string text = "cpu  1 1 1 1 1 1 1 1 1 1\n";
	for (int n = 0; n < 1024; ++n)
		text += "cpu" + std::to_string(n) + " 1234567 12 234567 87654321 4321 0 9876 0 0 0\n";
	text += "intr";
	for (int n = 0; n < 20000; ++n)
		text += " 1";
	text += "\nctxt 1\n";
	// The last CPU's line differs, so a table cut short shows.
	text.replace(text.find("cpu1023 "), 8, "cpu1023 5");
	put("stat", text);
	int mib[2];
	ASSERT_EQ(resolve("kern.cp_times", mib), 0);
	static long table[1024 * CPUSTATES];
	size_t length = sizeof table;

#if defined(COUNT_ALLOCATIONS)
	allocations_seen = 0;
	counting_allocations = 1;
#endif
	const int result = sysctl(mib, 2, table, &length, nullptr, 0);
#if defined(COUNT_ALLOCATIONS)
	counting_allocations = 0;
	EXPECT_EQ(allocations_seen, 0);
#endif
	ASSERT_EQ(result, 0);
	EXPECT_EQ(length, 1024 * RECORD_BYTES);
	expect_slots(table, {1234567, 12, 234567, 9876, 87654321 + 4321});
	expect_slots(table + 1023 * CPUSTATES, {51234567, 12, 234567, 9876, 87654321 + 4321});
}

// Past the read buffer's size, so that cpu lines are cut between two reads.
TEST_F(CounterFile, CpuLinesCutBetweenReadsKeepTheirValues)
{
	std::string text = "cpu  1 1 1 1 1 1 1 1 1 1\n";
	for (int n = 0; n < 4096; ++n)
		text += "cpu" + std::to_string(n) + " " + std::to_string(100000000 + n) +
		        " 12 234567 87654321 4321 1 9876 2 0 0\n";
	text += "intr 1\n";
	ASSERT_GT(text.size(), 200000u);
	put("stat", text);
	int mib[2];
	ASSERT_EQ(resolve("kern.cp_times", mib), 0);
	static long table[4096 * CPUSTATES];
	size_t length = sizeof table;
	ASSERT_EQ(sysctl(mib, 2, table, &length, nullptr, 0), 0);
	ASSERT_EQ(length, 4096 * RECORD_BYTES);
	for (int n = 0; n < 4096; ++n) {
		SCOPED_TRACE("cpu" + std::to_string(n));
		expect_slots(table + n * CPUSTATES, {100000000 + n, 12, 234567, 1 + 9876 + 2, 87654321 + 4321});
	}
}

// Reads of every size from one byte up cut each line at each place, the
// unfinished line moving to the buffer's front: the table is the same, and a
// malformed line is caught wherever the cuts fall.
TEST_F(CounterFile, ReadsCutAnywhereGiveTheSameTable)
{
	const std::string &text = CUT_ANYWHERE_TEXT;
	const std::string bad = cut_anywhere_malformed_text();
	const int good_fd = open(put("good", text).c_str(), O_RDONLY);
	const int bad_fd = open(put("bad", bad).c_str(), O_RDONLY);
	ASSERT_GE(good_fd, 0);
	ASSERT_GE(bad_fd, 0);
	for (size_t read_size = 1; read_size <= text.size(); ++read_size) {
		SCOPED_TRACE(read_size);
		long records[CUT_ANYWHERE_RECORDS * CPUSTATES];
		memset(records, 0x5a, sizeof records);
		CounterTable table = {};
		table.records = records;
		table.record_room = CUT_ANYWHERE_RECORDS;
		ASSERT_EQ(lseek(good_fd, 0, SEEK_SET), 0);
		ASSERT_EQ(read_counter_lines(good_fd, read_size, &table, 0), 0);
		expect_cut_anywhere_table(table, records);

		ASSERT_EQ(lseek(bad_fd, 0, SEEK_SET), 0);
		errno = 0;
		EXPECT_EQ(read_counter_lines(bad_fd, read_size, &table, 0), -1);
		EXPECT_EQ(errno, EINVAL);
		// The total alone comes before the bad line.
		ASSERT_EQ(lseek(bad_fd, 0, SEEK_SET), 0);
		EXPECT_EQ(read_counter_lines(bad_fd, read_size, &table, 1), 0);
		expect_cut_anywhere_total(table);

		// By pread() from the start, wherever the descriptor stands.
		memset(records, 0x5a, sizeof records);
		ASSERT_EQ(lseek(good_fd, 0, SEEK_END), static_cast<off_t>(text.size()));
		ASSERT_EQ(pread_counter_lines(good_fd, read_size, &table, 0), 0);
		expect_cut_anywhere_table(table, records);
		errno = 0;
		EXPECT_EQ(pread_counter_lines(bad_fd, read_size, &table, 0), -1);
		EXPECT_EQ(errno, EINVAL);
		EXPECT_EQ(pread_counter_lines(bad_fd, read_size, &table, 1), 0);
		expect_cut_anywhere_total(table);
	}
	close(good_fd);
	close(bad_fd);
}

// A counter file that never ends (a device that streams bytes, a file that
// grows faster than it is read) fails a read once the read has taken more
// than the bound without the lines it needs, instead of holding the
// program for good. The alarm ends a read that hangs.
TEST_F(CounterFile, EndlessFileFailsTheReadAtTheBound)
{
	const std::string path = put("stat", "cpu 1 2 3 4\ncpu0 1 2 3 4\n");
	int time_mib[2];
	int times_mib[2];
	ASSERT_TRUE(resolve_both(time_mib, times_mib));
	// cpu lines past the bound: a table of some 100,000 CPUs; 40,000 (over 2 MiB) still read.
	std::string many = "cpu 1 2 3 4\n";
	for (int n = 0; many.size() < (size_t{5} << 20); ++n)
		many += "cpu" + std::to_string(n % 40000) + " 1234567 12 234567 87654321 4321 0 9876 0 0 0\n";
	std::string large = "cpu 1 2 3 4\n";
	for (int n = 0; n < 40000; ++n)
		large += "cpu" + std::to_string(n) + " 1234567 12 234567 87654321 4321 0 9876 0 0 0\n";
	ASSERT_GT(large.size(), size_t{2} << 20);
	enum Kind { LINK, GROWING, TEXT };
	struct Case {
		const char *what;
		Kind kind;
		const char *target;  // of the link
		std::string text;
		int total_fails, table_fails;
	} cases[] = {
	    {"a link to /dev/zero", LINK, "/dev/zero", "", 1, 1},
	    {"a link to /dev/urandom", LINK, "/dev/urandom", "", 1, 1},
	    {"a file that grows faster than it is read", GROWING, nullptr, "", 1, 1},
	    {"cpu lines past the bound", TEXT, nullptr, many, 0, 1},
	    {"40,000 CPUs", TEXT, nullptr, large, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		pid_t grower = -1;
		if (c.kind == TEXT) {
			put("stat", c.text);
		} else {
			unlink(path.c_str());
			if (c.kind == LINK)
				ASSERT_EQ(symlink(c.target, path.c_str()), 0);
			else
				ASSERT_GT(grower = start_growing(path), 0);
		}
		alarm(60);
		for (int per_cpu = 0; per_cpu <= 1; ++per_cpu) {
			const int fails = per_cpu ? c.table_fails : c.total_fails;
			static long table[40000 * CPUSTATES];
			size_t length = per_cpu ? sizeof table : RECORD_BYTES;
			errno = 0;
			EXPECT_EQ(sysctl(per_cpu ? times_mib : time_mib, 2, table, &length, nullptr, 0), fails ? -1 : 0)
			    << (per_cpu ? "kern.cp_times" : "kern.cp_time");
			if (!fails) {
				EXPECT_EQ(length, per_cpu ? 40000 * RECORD_BYTES : RECORD_BYTES);
			} else if (!(c.target != nullptr && strcmp(c.target, "/dev/urandom") == 0 && errno == EINVAL)) {
				// (Random bytes may begin a line with "cpu", which then is malformed.)
				EXPECT_EQ(errno, EFBIG);
			}
		}
		alarm(0);
		if (grower > 0)
			stop_growing(grower);
	}
}

TEST_F(CounterFile, SetUidProgramOpensWithTheRealUsersRights)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to take on a set-user-ID identity";
	ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
	const std::string path = put("stat", "cpu 1 2 3 4\n");
	ASSERT_EQ(chmod(path.c_str(), 0600), 0);  // root's alone

	fflush(stdout);
	const pid_t pid = fork();
	if (pid == 0) {
		// As if nobody ran a set-user-ID-root, set-group-ID-root program.
		if (setresgid(65534, 0, 0) != 0 || setresuid(65534, 0, 0) != 0)
			_exit(10);
		int mib[2];
		if (resolve("kern.cp_time", mib) == 0)
			_exit(11);  // opened with the raised rights
		if (errno != EACCES)
			_exit(12);
		if (geteuid() != 0 || getegid() != 0)
			_exit(13);  // the raised rights were not given back
		if (chmod(path.c_str(), 0644) != 0)
			_exit(14);
		if (resolve("kern.cp_time", mib) != 0)
			_exit(15);  // readable by all, yet refused
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
