// SPDX-License-Identifier: BSD-2-Clause
// The counter code against a scripted kernel: sources, their order, folding and fatal ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_kernel_layer.h"
#include "sampling/counter_sources.h"
#include "sampling/cpu_counters.h"
#include "picture/split.h"
#include "sampling/kernel_record.h"
#include "states/shown_states.h"
#include "tests/support/child_output.h"

namespace {

struct Slots {
	long user, nice, sys, intr, idle;
};

void put(long *record, Slots s)
{
	record[CP_USER] = s.user;
	record[CP_NICE] = s.nice;
	record[CP_SYS] = s.sys;
	record[CP_INTR] = s.intr;
	record[CP_IDLE] = s.idle;
}

// A per-CPU table whose record N holds 1000 * (N + 1) + slot, so any record
// taken shows which one it was: CPU 3 reads 4000, 4001, 4002, 4003, 4004.
void fill_table(int cpus)
{
	fake_kernel.cpus = cpus;
	for (int n = 0; n < cpus; ++n)
		for (int slot = 0; slot < CPUSTATES; ++slot)
			fake_kernel.cp_times[n * CPUSTATES + slot] = 1000L * (n + 1) + slot;
}

// Every source available and holding different values; cases then take away
// what they need gone.
void script_all_sources(int cpus)
{
	reset_fake_kernel();
	fake_kernel.cp_times_resolves = 1;
	fake_kernel.cp_time_resolves = 1;
	fake_kernel.kvm_opens = 1;
	fake_kernel.nlist_finds = 1;
	fill_table(cpus);
	put(fake_kernel.cp_time, {21, 22, 23, 5, 25});
	put(fake_kernel.kvm_cp_time, {31, 32, 33, 6, 35});
}

// A process that has not bound yet: the state the program starts with.
void start_fresh(int cpu, int nonice)
{
	counter_choice = CounterChoice{cpu, false};
	nice_as_idle = nonice != 0;
	cp_times_mib[0] = cp_times_mib[1] = 0;
	cp_time_mib[0] = cp_time_mib[1] = 0;
	kvm_handle = nullptr;
	cp_time_nlist[0].n_type = 0;
	cp_time_nlist[0].n_value = 0;
	current_counters = CpuCounters{};
	previous_counters = CpuCounters{};
}

// All sources scripted, each name resolving or not as given, then bound as
// the program binds at start-up.
void bind_scripted(int cpus, int cp_times_resolves, int cp_time_resolves, int cpu, int nonice)
{
	script_all_sources(cpus);
	fake_kernel.cp_times_resolves = cp_times_resolves;
	fake_kernel.cp_time_resolves = cp_time_resolves;
	start_fresh(cpu, nonice);
	bind_counter_sources();
}

void expect_counters(const CpuCounters &c, uint64_t user, uint64_t nice, uint64_t system,
                     uint64_t idle)
{
	EXPECT_EQ(c.ticks[STATE_USER], user);
	EXPECT_EQ(c.ticks[STATE_NICE], nice);
	EXPECT_EQ(c.ticks[STATE_SYSTEM], system);
	EXPECT_EQ(c.ticks[STATE_IDLE], idle);
}

// ---------------------------------------------------------------------------

struct SourceCase {
	const char *what;
	int cpu;
	int cp_times_resolves;
	int cp_time_resolves;
	uint64_t user, nice, system, idle;  // by hand from the scripted values
	int sysctl_reads;                   // sysctl calls one read makes
	int kvm_reads;                      // kvm_read calls one read makes
};

TEST(CounterSources, EachSourceMapsItsSlotsAndTheOrderPicksOne)
{
	const SourceCase cases[] = {
	    // record 3 of the table: 4000 4001 4002+4003 4004
	    {"cpu 3 from kern.cp_times", 3, 1, 1, 4000, 4001, 8005, 4004, 1, 0},
	    {"cpu 0 from kern.cp_times", 0, 1, 1, 1000, 1001, 2005, 1004, 1, 0},
	    // 21 22 23+5 25
	    {"all from kern.cp_time", -1, 1, 1, 21, 22, 28, 25, 1, 0},
	    // kvm drops the interrupt slot: 31 32 33 35
	    {"cpu 3 without kern.cp_times falls to kvm", 3, 0, 1, 31, 32, 33, 35, 0, 1},
	    {"all without kern.cp_time falls to kvm", -1, 1, 0, 31, 32, 33, 35, 0, 1},
	    {"neither name falls to kvm", -1, 0, 0, 31, 32, 33, 35, 0, 1},
	};
	for (const SourceCase &c : cases) {
		SCOPED_TRACE(c.what);
		bind_scripted(4, c.cp_times_resolves, c.cp_time_resolves, c.cpu, 0);
		const int sysctl_before = fake_kernel.sysctl_calls;
		read_cpu_counters();
		expect_counters(current_counters, c.user, c.nice, c.system, c.idle);
		EXPECT_EQ(fake_kernel.sysctl_calls - sysctl_before, c.sysctl_reads);
		EXPECT_EQ(fake_kernel.kvm_read_calls, c.kvm_reads);
		if (c.kvm_reads != 0) {
			EXPECT_EQ(fake_kernel.last_kvm_bytes, CPUSTATES * sizeof(long));
		}
	}
}

TEST(CounterSources, InterruptTickCountsAsSystemOnSysctlOnly)
{
	// Two readings one interrupt tick apart, per source.
	struct Case {
		const char *what;
		int cpu;
		int use_sysctl;
		uint64_t system_growth;
	} cases[] = {
	    {"kern.cp_times", 1, 1, 1},
	    {"kern.cp_time", -1, 1, 1},
	    {"kvm", -1, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bind_scripted(2, c.use_sysctl, c.use_sysctl, c.cpu, 0);
		read_cpu_counters();
		fake_kernel.cp_times[1 * CPUSTATES + CP_INTR] += 1;
		fake_kernel.cp_time[CP_INTR] += 1;
		fake_kernel.kvm_cp_time[CP_INTR] += 1;
		read_cpu_counters();
		EXPECT_EQ(current_counters.ticks[STATE_SYSTEM] - previous_counters.ticks[STATE_SYSTEM], c.system_growth);
		EXPECT_EQ(current_counters.ticks[STATE_USER], previous_counters.ticks[STATE_USER]);
		EXPECT_EQ(current_counters.ticks[STATE_IDLE], previous_counters.ticks[STATE_IDLE]);
	}
}

TEST(CounterBinding, BothNamesResolveAndAreKept)
{
	script_all_sources(4);
	start_fresh(-1, 0);
	bind_counter_sources();
	EXPECT_EQ(cp_times_mib[0], FAKE_CP_TIMES_MIB[0]);
	EXPECT_EQ(cp_times_mib[1], FAKE_CP_TIMES_MIB[1]);
	EXPECT_EQ(cp_time_mib[0], FAKE_CP_TIME_MIB[0]);
	EXPECT_EQ(cp_time_mib[1], FAKE_CP_TIME_MIB[1]);
	// Binding reads no counters.
	expect_counters(current_counters, 0, 0, 0, 0);
}

// libkvm is the fallback of the one source the reads will take: kern.cp_times
// with a chosen CPU, kern.cp_time without. It is opened (read-only, on the
// running kernel, under the prefix "kvm_open") only when that source did not
// resolve, whether the other one did or not.
TEST(CounterBinding, LibkvmIsOpenedOnlyWhenTheChosenSourceDidNotResolve)
{
	struct Case {
		const char *what;
		int cpu;
		int cp_times_resolves, cp_time_resolves;
		int kvm_opened;
	} cases[] = {
	    {"all CPUs, both resolve", -1, 1, 1, 0},
	    {"all CPUs, only kern.cp_time", -1, 0, 1, 0},
	    {"all CPUs, only kern.cp_times", -1, 1, 0, 1},
	    {"all CPUs, neither", -1, 0, 0, 1},
	    {"CPU 2, both resolve", 2, 1, 1, 0},
	    {"CPU 2, only kern.cp_times", 2, 1, 0, 0},
	    {"CPU 2, only kern.cp_time", 2, 0, 1, 1},
	    {"CPU 0, neither", 0, 0, 0, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bind_scripted(4, c.cp_times_resolves, c.cp_time_resolves, c.cpu, 0);
		EXPECT_EQ(fake_kernel.kvm_open_calls, c.kvm_opened);
		EXPECT_EQ(fake_kernel.nlist_calls, c.kvm_opened);
		EXPECT_EQ(kvm_handle != nullptr, c.kvm_opened == 1);
		EXPECT_EQ(cp_time_nlist[0].n_type != 0, c.kvm_opened == 1);
		if (c.kvm_opened) {
			EXPECT_EQ(fake_kernel.kvm_flags, O_RDONLY);
			EXPECT_EQ(fake_kernel.kvm_files_null, 1);
			EXPECT_STREQ(fake_kernel.kvm_errstr, "kvm_open");
			EXPECT_STREQ(cp_time_nlist[0].n_name, "_cp_time");
			EXPECT_EQ(cp_time_nlist[0].n_value, FAKE_CP_TIME_ADDRESS);
			EXPECT_EQ(cp_time_nlist[1].n_name, nullptr);
			// The fallback is what the reads then take: the kernel variable's values.
			read_cpu_counters();
			expect_counters(current_counters, 31, 32, 33, 35);
		}
	}
}

// A binding that found libkvm, then one that does not need it: nothing of
// the first stays behind for the reads to take.
TEST(CounterBinding, RebindingForgetsAnEarlierFallback)
{
	bind_scripted(4, 0, 0, -1, 0);
	ASSERT_NE(kvm_handle, nullptr);
	script_all_sources(4);
	counter_choice.cpu = -1;
	cp_times_mib[0] = cp_time_mib[0] = 0;
	bind_counter_sources();
	EXPECT_EQ(kvm_handle, nullptr);
	EXPECT_EQ(cp_time_nlist[0].n_type, 0);
	EXPECT_EQ(fake_kernel.kvm_open_calls, 0);
}

TEST(CounterBinding, FailuresLeaveSourcesUnavailableAndSayNothing)
{
	reset_fake_kernel();
	start_fresh(-1, 0);
	int read_end = 0;
	const pid_t pid = start_child(&read_end);
	if (pid == 0) {
		bind_counter_sources();
		fflush(stdout);
		_exit(cp_times_mib[0] == 0 && cp_time_mib[0] == 0 && kvm_handle == nullptr &&
		              fake_kernel.nlist_calls == 0 && fake_kernel.size_queries == 0
		          ? 0
		          : 2);
	}
	const ChildEnd end = finish_child(pid, read_end);
	EXPECT_EQ(end.exit_status, 0);
	EXPECT_EQ(end.out, "");
}

TEST(CounterReadings, PreviousHoldsTheReadingBeforeTheLatest)
{
	script_all_sources(1);
	start_fresh(-1, 0);
	bind_counter_sources();
	expect_counters(previous_counters, 0, 0, 0, 0);

	read_cpu_counters();  // the start-up read
	expect_counters(previous_counters, 0, 0, 0, 0);
	expect_counters(current_counters, 21, 22, 28, 25);

	put(fake_kernel.cp_time, {40, 41, 42, 3, 44});
	read_cpu_counters();
	expect_counters(previous_counters, 21, 22, 28, 25);
	expect_counters(current_counters, 40, 41, 45, 44);

	// Values are stored as they come, even when they fall.
	put(fake_kernel.cp_time, {7, 8, 9, 1, 10});
	read_cpu_counters();
	expect_counters(previous_counters, 40, 41, 45, 44);
	expect_counters(current_counters, 7, 8, 10, 10);
}

TEST(CounterReadings, NoniceShowsNiceAsIdleInEveryReading)
{
	struct Case {
		const char *what;
		int cpu;
		int cp_time_resolves;
		uint64_t user, system, idle;  // idle + nice folded by hand
	} cases[] = {
	    {"kern.cp_times cpu 1", 1, 1, 2000, 4005, 2004 + 2001},
	    {"kern.cp_time", -1, 1, 21, 28, 25 + 22},
	    {"kvm", -1, 0, 31, 33, 35 + 32},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bind_scripted(2, 1, c.cp_time_resolves, c.cpu, 1);
		read_cpu_counters();
		read_cpu_counters();
		expect_counters(previous_counters, c.user, 0, c.system, c.idle);
		expect_counters(current_counters, c.user, 0, c.system, c.idle);
	}
}

// The per-CPU buffer has room for 1024 CPUs, as many as -cpu can choose;
// a larger table gets a buffer of its size at binding. Record N of the
// scripted table holds 1000 * (N + 1) + slot.
TEST(CounterReadings, ChosenCpuOfALargeTableIsReadWhole)
{
	struct Case {
		int cpus;
		int cpu;
		size_t room;  // the buffer the read offers, in records
		uint64_t user, nice, system, idle;
	} cases[] = {
	    {16, 15, 1024, 16000, 16001, 32005, 16004},
	    {48, 20, 1024, 21000, 21001, 42005, 21004},
	    {256, 255, 1024, 256000, 256001, 512005, 256004},
	    {1024, 1023, 1024, 1024000, 1024001, 2048005, 1024004},
	    {1024, 0, 1024, 1000, 1001, 2005, 1004},
	    {2048, 1023, 2048, 1024000, 1024001, 2048005, 1024004},
	};
	const size_t record = CPUSTATES * sizeof(long);  // 40 bytes on FreeBSD
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.cpus) + " CPUs, CPU " + std::to_string(c.cpu));
		script_all_sources(c.cpus);
		start_fresh(c.cpu, 0);
		bind_counter_sources();
		EXPECT_EQ(fake_kernel.size_queries, 1);
		EXPECT_EQ(read_cpu_counters().outcome, READING_TAKEN);
		EXPECT_EQ(read_cpu_counters().outcome, READING_TAKEN);
		EXPECT_EQ(fake_kernel.last_room, c.room * record);
		EXPECT_EQ(fake_kernel.size_queries, 1);  // reads never ask the size again
		expect_counters(current_counters, c.user, c.nice, c.system, c.idle);

		// One interval of the chosen CPU alone: user 50, system 10 and
		// interrupt 10, idle 30, 100 ticks over 52 rows: user 26, system
		// 20 * 0.52 = 10.4 -> 10, idle 15.6 -> 16. Any other record read
		// shows no time, all idle.
		long *chosen = fake_kernel.cp_times + c.cpu * CPUSTATES;
		chosen[CP_USER] += 50;
		chosen[CP_SYS] += 10;
		chosen[CP_INTR] += 10;
		chosen[CP_IDLE] += 30;
		EXPECT_EQ(read_cpu_counters().outcome, READING_TAKEN);
		CpuDeltas interval = {};
		for (int state = 0; state < STATE_COUNT; ++state)
			interval.ticks[state] = current_counters.ticks[state] - previous_counters.ticks[state];
		const SegmentHeights heights = split_deltas(interval, 52);
		EXPECT_EQ(heights.rows[STATE_USER], 26);
		EXPECT_EQ(heights.rows[STATE_NICE], 0);
		EXPECT_EQ(heights.rows[STATE_SYSTEM], 10);
		EXPECT_EQ(heights.rows[STATE_IDLE], 16);
	}
}

// ---------------------------------------------------------------------------

// The sources the scripted kernel offers at binding, as flags.
enum Offered : unsigned {
	OFFERS_NOTHING = 0,
	OFFERS_CP_TIMES = 1 << 0,  // kern.cp_times resolves
	OFFERS_CP_TIME = 1 << 1,   // kern.cp_time resolves
	OFFERS_KVM = 1 << 2,       // kvm_open gives a handle
	OFFERS_NLIST = 1 << 3,     // kvm_nlist finds _cp_time
	OFFERS_ALL = OFFERS_CP_TIMES | OFFERS_CP_TIME | OFFERS_KVM | OFFERS_NLIST,
	OFFERS_KVM_ONLY = OFFERS_KVM | OFFERS_NLIST,
};

// The reads that then fail, as flags.
enum Failing : unsigned {
	NO_READ_FAILS = 0,
	CP_TIMES_READ_FAILS = 1 << 0,  // sysctl on kern.cp_times fails with EIO
	CP_TIME_READ_FAILS = 1 << 1,   // sysctl on kern.cp_time fails with EIO
};

// What kvm_read answers: the whole request, a short count or an error.
constexpr ssize_t KVM_READ_WHOLE = 0;
constexpr ssize_t KVM_READ_SHORT = 20;
constexpr ssize_t KVM_READ_ERROR = -1;

// When the failure comes: at the first read, or at the next update after a first read that works.
enum FailsAt { AT_FIRST_READ, AT_NEXT_UPDATE };

struct FatalCase {
	const char *what;
	int cpu;
	int cpus;
	unsigned offered;         // Offered flags
	unsigned failing;         // Failing flags
	ssize_t kvm_read_result;  // KVM_READ_WHOLE, KVM_READ_SHORT or KVM_READ_ERROR
	FailsAt fails_at;
	const char *out;
};

// A failure is a reading that says what failed, at the first reading and at
// any later one alike; the counters stay as the last reading left them.
TEST(CounterFailures, EachIsAReadingWithItsMessage)
{
	const FatalCase cases[] = {
	    {"cp_times read fails", 2, 4, OFFERS_ALL, CP_TIMES_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik: cannot sysctl cp_times"},
	    {"cp_times fails at a later update", 2, 4, OFFERS_ALL, CP_TIMES_READ_FAILS, KVM_READ_WHOLE, AT_NEXT_UPDATE,
	     "dovik: cannot sysctl cp_times"},
	    {"cp_time read fails", -1, 4, OFFERS_ALL, CP_TIME_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik: cannot sysctl cp_time"},
	    {"cp_time fails at a later update", -1, 4, OFFERS_ALL, CP_TIME_READ_FAILS, KVM_READ_WHOLE, AT_NEXT_UPDATE,
	     "dovik: cannot sysctl cp_time"},
	    {"nothing bound", -1, 4, OFFERS_NOTHING, NO_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik : cannot get nlist"},
	    {"chosen cpu, nothing bound", 3, 4, OFFERS_NOTHING, NO_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik : cannot get nlist"},
	    {"kvm open but symbol missing", -1, 4, OFFERS_KVM, NO_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik : cannot get nlist"},
	    {"kvm_read short", -1, 4, OFFERS_KVM_ONLY, NO_READ_FAILS, KVM_READ_SHORT, AT_FIRST_READ,
	     "dovik : cannot read kvm"},
	    {"kvm_read error", -1, 4, OFFERS_KVM_ONLY, NO_READ_FAILS, KVM_READ_ERROR, AT_FIRST_READ,
	     "dovik : cannot read kvm"},
	    {"kvm_read fails at a later update", 1, 4, OFFERS_CP_TIME | OFFERS_KVM_ONLY, NO_READ_FAILS, KVM_READ_ERROR,
	     AT_NEXT_UPDATE, "dovik : cannot read kvm"},
	    {"cpu past the table", 5, 4, OFFERS_ALL, NO_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik: there is no CPU 5: the system reports 4 CPUs"},
	    {"cpu just past the table", 4, 4, OFFERS_ALL, NO_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik: there is no CPU 4: the system reports 4 CPUs"},
	    {"cpu 1 of a single CPU", 1, 1, OFFERS_ALL, NO_READ_FAILS, KVM_READ_WHOLE, AT_FIRST_READ,
	     "dovik: there is no CPU 1: the system reports 1 CPU"},
	};
	for (const FatalCase &c : cases) {
		SCOPED_TRACE(c.what);
		script_all_sources(c.cpus);
		fake_kernel.cp_times_resolves = (c.offered & OFFERS_CP_TIMES) != 0;
		fake_kernel.cp_time_resolves = (c.offered & OFFERS_CP_TIME) != 0;
		fake_kernel.kvm_opens = (c.offered & OFFERS_KVM) != 0;
		fake_kernel.nlist_finds = (c.offered & OFFERS_NLIST) != 0;
		start_fresh(c.cpu, 0);
		int read_end = 0;
		const pid_t pid = start_child(&read_end);
		if (pid == 0) {
			bind_counter_sources();
			if (c.fails_at == AT_NEXT_UPDATE && read_cpu_counters().outcome != READING_TAKEN)
				_exit(3);
			const CpuCounters before = current_counters;
			fake_kernel.cp_times_fails = (c.failing & CP_TIMES_READ_FAILS) != 0;
			fake_kernel.cp_time_fails = (c.failing & CP_TIME_READ_FAILS) != 0;
			fake_kernel.kvm_read_result = c.kvm_read_result;
			const CounterReading reading = read_cpu_counters();
			// The fault on standard output, for the parent to compare.
			fputs(reading.fault, stdout);
			fflush(stdout);
			const bool unchanged = memcmp(&before, &current_counters, sizeof before) == 0;
			_exit(reading.outcome == READING_FAILED && unchanged ? 0 : 2);
		}
		const ChildEnd end = finish_child(pid, read_end);
		EXPECT_EQ(end.exit_status, 0);
		EXPECT_EQ(end.out, c.out);
	}
}

}  // namespace

TEST(ShownStates, IrqStealAndIowaitJoinWhenGivenAndOnlyWhereTheKernelCountsThem)
{
	const std::string no_source = "dovik: this system counts no iowait or steal time, so ";
	struct Case {
		const char *label;
		std::vector<CpuState> given;
		bool counts_steal_and_iowait;  // Linux yes, FreeBSD no
		std::vector<CpuState> shown;   // in the order of CpuState
		std::string output;
	} cases[] = {
		{"none given", {}, true, {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IDLE}, ""},
		{"all given", {STATE_IOWAIT, STATE_IRQ, STATE_STEAL}, true,
		 {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IRQ, STATE_STEAL, STATE_IOWAIT, STATE_IDLE}, ""},
		{"iowait given", {STATE_IOWAIT}, true, {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IOWAIT, STATE_IDLE}, ""},
		// Without steal and iowait counters those two show nothing, and one line says so.
		{"all given, no such counters", {STATE_IRQ, STATE_STEAL, STATE_IOWAIT}, false,
		 {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IRQ, STATE_IDLE}, no_source + "-iowait and -steal show nothing\n"},
		{"steal given, no such counters", {STATE_STEAL}, false, {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IDLE},
		 no_source + "-steal shows nothing\n"},
		{"iowait given, no such counters", {STATE_IOWAIT}, false, {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IDLE},
		 no_source + "-iowait shows nothing\n"},
		{"irq given, no such counters", {STATE_IRQ}, false,
		 {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IRQ, STATE_IDLE}, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		int read_end = 0;
		const pid_t pid = start_child(&read_end);
		if (pid == 0) {
			int32_t colour_given[STATE_COUNT] = {};
			for (CpuState state : c.given)
				colour_given[state] = 1;
			choose_shown_states(colour_given, c.counts_steal_and_iowait);
			fflush(stdout);
			// The shown states as the exit status: a bit for each, in the order of CpuState.
			int bits = 0;
			for (int k = 0; k < shown_states.count; k++)
				bits |= 1 << shown_states.states[k];
			for (int state = 0; state < STATE_COUNT; state++)
				if (shown_states.shown[state] != ((bits >> state) & 1))
					_exit(255);
			_exit(bits);
		}
		const ChildEnd end = finish_child(pid, read_end);
		int expected_bits = 0;
		for (CpuState state : c.shown)
			expected_bits |= 1 << state;
		EXPECT_EQ(end.exit_status, expected_bits);
		EXPECT_EQ(end.out, c.output);
	}
}
