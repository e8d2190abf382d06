// SPDX-License-Identifier: BSD-2-Clause
// Per-update and per-idle-tick cost of dovik: its own tick, driven against a private X server.
//
// Modes (the X server comes from DISPLAY; bench/with_xvfb.sh starts one):
//   dovik_update_bench [benchmark flags]   time per update and per idle tick (Google Benchmark)
//   dovik_update_bench --instructions N [CASE]   N updates and N idle ticks per case, each
//                                          batch dumped under callgrind (run it under callgrind)
//   dovik_update_bench --counts N [CASE]   exact counts per update and per idle tick:
//                                          X requests, flushes, round trips, allocations;
//                                          exits 1 if an update or a tick allocates or waits
//                                          for the server
//   dovik_update_bench --cold N [CASE]     the CPU time and page faults of an update right
//                                          after another (hot caches) and after a second's
//                                          sleep (what the program's own updates meet),
//                                          N of each per case, median and 90th percentile
// Every case runs the real set-up and the real tick; counter files of 1 to
// 1024 CPUs are generated in /proc/stat's format. Their two readings make a
// picture that changes in every column at every update (a busy interval,
// then one of no time, which shows as idle), the most an update can paint;
// the "idle" cases grow idle time alone, a steady picture in which nothing
// changes once the well is full.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

#include "bench/call_counts.h"
#include "control/command_line.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/tile_size.h"
#include "control/startup.h"
#include "control/tick_wait.h"
#include "display/dock_surface.h"
#include "sampling/cpu_counters.h"
#include "stats/bar.h"
#include "stats/history.h"

namespace {

// A case: which counter file and which options, as a user would give them.
struct BenchCase {
	const char *name;
	int cpus;              // CPUs of the generated counter file; 0 reads /proc/stat
	const char *options[8];
	bool idle_only = false;  // the generated readings differ in idle time alone
};

const BenchCase CASES[] = {
    {"defaults,/proc/stat", 0, {}},
    {"-u1_-history1_-samples1,/proc/stat", 0, {"-u", "1", "-history", "1", "-samples", "1"}},
    {"1cpu", 1, {}},
    {"1cpu,-cpu0", 1, {"-cpu", "0"}},
    {"16cpus", 16, {}},
    {"16cpus,-cpu5", 16, {"-cpu", "5"}},
    {"256cpus", 256, {}},
    {"256cpus,-cpu5", 256, {"-cpu", "5"}},
    {"1024cpus", 1024, {}},
    {"1024cpus,-cpu5", 1024, {"-cpu", "5"}},
    {"16cpus,-samples1", 16, {"-samples", "1"}},
    {"16cpus,-samples60", 16, {"-samples", "60"}},
    {"16cpus,-samples100000", 16, {"-samples", "100000"}},
    {"16cpus,-history1", 16, {"-history", "1"}},
    {"16cpus,-history1000", 16, {"-history", "1000"}},
    {"16cpus,-cores", 16, {"-cores"}},
    {"16cpus,idle", 16, {}, true},
    {"16cpus,-cores,idle", 16, {"-cores"}, true},
    // Irq, steal and iowait shown apart: seven states instead of four.
    {"16cpus,-irq,-steal,-iowait", 16, {"-irq", "#ff0000", "-steal", "#00ff00", "-iowait", "#0000ff"}},
    {"16cpus,-cores,-irq,-steal,-iowait", 16, {"-irq", "#ff0000", "-steal", "#00ff00", "-iowait", "#0000ff", "-cores"}},
    {"256cpus,-cores", 256, {"-cores"}},
    {"1024cpus,-cores", 1024, {"-cores"}},
    // The tile at other sizes (54 is "16cpus"): every extra column and row is drawn natively.
    {"16cpus,-size16", 16, {"-size", "16"}},
    {"16cpus,-size24", 16, {"-size", "24"}},
    {"16cpus,-size128", 16, {"-size", "128"}},
    {"16cpus,-size256", 16, {"-size", "256"}},
    {"16cpus,-size256,-cores", 16, {"-size", "256", "-cores"}},
};

// The sizes a resize is measured at, from the largest tile, whose pixmap has room for them all.
const int RESIZE_SIDES[] = {16, 24, 54, 128, 256};
const char *const RESIZE_CASE = "16cpus,-size256";
constexpr int CASE_COUNT = sizeof CASES / sizeof CASES[0];

// Updates between two XSync calls: few enough that the requests of a batch
// fit the socket buffer, so a tick never waits for a busy server.
constexpr int SYNC_EVERY = 32;

// Two readings of each generated file, swapped at every update so that the
// counters grow as they would; both have the same size.
char fixture_directory[64];
char fixture_paths[2][128];
int fixture_cpus = -1;
bool fixture_idle_only = false;

int current_case = -1;

// The one case to run (--counts and --instructions), or null for all of them.
const char *only_case = nullptr;

bool selected(int index)
{
	return only_case == nullptr || strcmp(only_case, CASES[index].name) == 0;
}
int fixture_turn = 0;

// Advances length past what snprintf wrote.
void advance(size_t *length, int written)
{
	if (written > 0)
		*length += static_cast<size_t>(written);
}

// A /proc/stat of a machine with cpus CPUs, up for about a hundred days;
// reading 1 adds a little of every state to every CPU, or of idle time alone.
void write_counter_file(const char *path, int cpus, int reading, bool idle_only)
{
	const size_t room = 256 + static_cast<size_t>(cpus + 1) * 160 + 8 * 1024;
	char *text = static_cast<char *>(malloc(room));
	size_t length = 0;
	const unsigned long long grow = static_cast<unsigned long long>(reading);
	unsigned long long records[1024][8];
	unsigned long long total[8] = {};
	for (int cpu = 0; cpu < cpus; ++cpu) {
		const unsigned long long k = static_cast<unsigned long long>(cpu);
		const unsigned long long busy = idle_only ? 0 : grow;
		const unsigned long long fields[8] = {
		    213456789 + 7919 * k + 30 * busy, 123456 + 31 * k + busy,  45678901 + 523 * k + 10 * busy,
		    612345678 + 1013 * k + 59 * grow, 1234567 + 17 * k,        0,
		    345678 + 13 * k + busy,           0};
		for (int f = 0; f < 8; ++f) {
			records[cpu][f] = fields[f];
			total[f] += fields[f];
		}
	}
	advance(&length, snprintf(text, room, "cpu  %llu %llu %llu %llu %llu %llu %llu %llu 0 0\n", total[0],
	                          total[1], total[2], total[3], total[4], total[5], total[6], total[7]));
	for (int cpu = 0; cpu < cpus; ++cpu) {
		const unsigned long long *f = records[cpu];
		advance(&length, snprintf(text + length, room - length, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu 0 0\n",
		                          cpu, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]));
	}
	// The lines after the cpu lines, as long as a real machine's.
	advance(&length, snprintf(text + length, room - length, "intr %llu", 98765432101ULL + grow));
	for (int irq = 0; irq < 536; ++irq) {
		if (irq % 7 == 0)
			advance(&length, snprintf(text + length, room - length, " %d", 12345 + irq));
		else
			advance(&length, snprintf(text + length, room - length, " 0"));
	}
	advance(&length, snprintf(text + length, room - length,
	                          "\nctxt %llu\nbtime 1700000000\nprocesses 4567890\nprocs_running 2\n"
	                          "procs_blocked 0\nsoftirq 456789012 1 2 3 4 5 6 7 8 9 10\n",
	                          198765432101ULL + grow));
	FILE *file = fopen(path, "w");
	if (file == nullptr || fwrite(text, 1, length, file) != length || fclose(file) != 0) {
		fprintf(stderr, "dovik_update_bench: cannot write %s\n", path);
		exit(1);
	}
	free(text);
}

void remove_fixtures()
{
	if (fixture_cpus < 0)
		return;
	unlink(fixture_paths[0]);
	unlink(fixture_paths[1]);
	fixture_cpus = -1;
}

void make_fixtures(int cpus, bool idle_only)
{
	if (cpus == fixture_cpus && idle_only == fixture_idle_only)
		return;
	remove_fixtures();
	for (int reading = 0; reading < 2; ++reading) {
		snprintf(fixture_paths[reading], sizeof fixture_paths[reading], "%s/stat-%04d-%d", fixture_directory,
		         cpus, reading);
		write_counter_file(fixture_paths[reading], cpus, reading, idle_only);
	}
	fixture_cpus = cpus;
	fixture_idle_only = idle_only;
}

// Runs the program's set-up for a case, as main would with these options.
void configure(int index)
{
	if (index == current_case)
		return;
	if (dock.display != nullptr)
		XCloseDisplay(dock.display);
	free(average_ring.entries);
	dock = DockSurface{};
	average_ring = AverageRing{};
	history_ticks = 0;
	history_reference = CpuCounters{};
	history_columns = HistoryColumns{};
	current_counters = CpuCounters{};
	previous_counters = CpuCounters{};
	last_update_time = 0;

	const BenchCase &bench_case = CASES[index];
	static char *argv[16];
	int argc = 0;
	argv[argc++] = const_cast<char *>("dovik");
	if (bench_case.cpus > 0) {
		make_fixtures(bench_case.cpus, bench_case.idle_only);
		argv[argc++] = const_cast<char *>("-dev");
		argv[argc++] = fixture_paths[0];
	}
	for (const char *option : bench_case.options)
		if (option != nullptr)
			argv[argc++] = const_cast<char *>(option);
	argv[argc] = nullptr;
	set_defaults();
	parse_command_line(argc, argv);
	start_up(argc, argv);
	fixture_turn = 0;
	current_case = index;
}

// One tick with an update due, reading the other of the two counter files.
void update_tick()
{
	if (fixture_cpus > 0 && CASES[current_case].cpus > 0) {
		fixture_turn ^= 1;
		strcpy(settings.stat_device, fixture_paths[fixture_turn]);
	}
	last_update_time = 0;
	tick();
}

// One tick with no update due and nothing to draw.
void idle_tick()
{
	const int64_t interval = settings.update_interval;
	settings.update_interval = INT64_MAX;
	tick();
	settings.update_interval = interval;
}

// Lets the server catch up, so that the next batch never waits for it.
void settle()
{
	XSync(dock.display, False);
}

void warm_up()
{
	for (int i = 0; i < 2 * SYNC_EVERY; ++i)
		update_tick();
	settle();
}

void bench_update(benchmark::State &state, int index)
{
	configure(index);
	warm_up();
	int batch = 0;
	for (auto _ : state) {
		update_tick();
		if (++batch == SYNC_EVERY) {
			state.PauseTiming();
			settle();
			batch = 0;
			state.ResumeTiming();
		}
	}
	settle();
}

// The index of the case named name; -1 when there is none.
int case_index(const char *name)
{
	for (int index = 0; index < CASE_COUNT; ++index)
		if (strcmp(CASES[index].name, name) == 0)
			return index;
	return -1;
}

// A resize to side x side and back to the largest tile, from a full history.
void bench_resize(benchmark::State &state, int side)
{
	configure(case_index(RESIZE_CASE));
	for (int i = 0; i < 300; ++i)
		update_tick();
	settle();
	int batch = 0;
	for (auto _ : state) {
		resize_tile(side, side);
		resize_tile(MAX_TILE_SIDE, MAX_TILE_SIDE);
		if (++batch == SYNC_EVERY / 2) {
			state.PauseTiming();
			settle();
			batch = 0;
			state.ResumeTiming();
		}
	}
	settle();
}

void bench_idle_tick(benchmark::State &state, int index)
{
	configure(index);
	warm_up();
	for (auto _ : state)
		idle_tick();
}

// The exact counts of n updates and n idle ticks of a case; 0 when an update
// or a tick allocated or waited for the server.
int count_case(int index, int n)
{
	configure(index);
	warm_up();
	CallCounts updates = {};
	uint64_t update_requests = 0;
	for (int i = 0; i < n; ++i) {
		if (i % SYNC_EVERY == 0)
			settle();
		const unsigned long before = NextRequest(dock.display);
		call_counts = CallCounts{};
		call_counting = 1;
		update_tick();
		call_counting = 0;
		update_requests += NextRequest(dock.display) - before;
		updates.allocations += call_counts.allocations;
		updates.round_trips += call_counts.round_trips;
		updates.blocking_waits += call_counts.blocking_waits;
		updates.flushes += call_counts.flushes;
	}
	settle();
	const unsigned long before = NextRequest(dock.display);
	call_counts = CallCounts{};
	call_counting = 1;
	for (int i = 0; i < n; ++i)
		idle_tick();
	call_counting = 0;
	const unsigned long idle_requests = NextRequest(dock.display) - before;
	const CallCounts idle = call_counts;

	const double count = n;
	printf("%-38s %8.2f %8.2f %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f %8.2f\n", CASES[index].name,
	       static_cast<double>(update_requests) / count, static_cast<double>(updates.flushes) / count,
	       static_cast<double>(updates.round_trips) / count, static_cast<double>(updates.blocking_waits) / count,
	       static_cast<double>(updates.allocations) / count, static_cast<double>(idle_requests) / count,
	       static_cast<double>(idle.round_trips) / count, static_cast<double>(idle.blocking_waits) / count,
	       static_cast<double>(idle.allocations) / count);
	return updates.allocations == 0 && updates.round_trips == 0 && updates.blocking_waits == 0 &&
	       idle.allocations == 0 && idle.round_trips == 0 && idle.blocking_waits == 0 && idle_requests == 0;
}

// Redraws at each size from a full history, counting each resize; 0 when one
// allocated or waited for the server.
int count_resizes(int n)
{
	configure(case_index(RESIZE_CASE));
	for (int i = 0; i < 300; ++i)
		update_tick();
	settle();
	int clean = 1;
	for (int side : RESIZE_SIDES) {
		CallCounts counts = {};
		uint64_t requests = 0;
		// Each counted resize comes from the other end of the range, so that it changes the size.
		const int other = side == MAX_TILE_SIDE ? MIN_TILE_SIDE : MAX_TILE_SIDE;
		for (int i = 0; i < n; ++i) {
			if (i % (SYNC_EVERY / 2) == 0)
				settle();
			resize_tile(other, other);
			const unsigned long before = NextRequest(dock.display);
			call_counts = CallCounts{};
			call_counting = 1;
			resize_tile(side, side);
			call_counting = 0;
			requests += NextRequest(dock.display) - before;
			counts.allocations += call_counts.allocations;
			counts.round_trips += call_counts.round_trips;
			counts.blocking_waits += call_counts.blocking_waits;
		}
		const double count = n;
		char name[64];
		snprintf(name, sizeof name, "resize to %dx%d", side, side);
		printf("%-38s %8.2f %8s %8.2f %8.2f %8.2f\n", name, static_cast<double>(requests) / count, "",
		       static_cast<double>(counts.round_trips) / count, static_cast<double>(counts.blocking_waits) / count,
		       static_cast<double>(counts.allocations) / count);
		if (counts.allocations != 0 || counts.round_trips != 0 || counts.blocking_waits != 0)
			clean = 0;
	}
	settle();
	return clean;
}

// The wrappers must see what they count, or a zero would prove nothing.
bool counting_works()
{
	configure(0);
	call_counts = CallCounts{};
	call_counting = 1;
	void *volatile block = malloc(16);
	XSync(dock.display, False);
	call_counting = 0;
	free(block);
	if (call_counts.allocations == 0 || call_counts.round_trips == 0 || call_counts.flushes == 0) {
		printf("FAILED: the counting wrappers saw %llu allocations, %llu round trips and %llu flushes "
		       "of one malloc and one XSync\n",
		       static_cast<unsigned long long>(call_counts.allocations),
		       static_cast<unsigned long long>(call_counts.round_trips),
		       static_cast<unsigned long long>(call_counts.flushes));
		return false;
	}
	return true;
}

int run_counts(int n)
{
	if (!counting_works())
		return 1;
	printf("%-38s %8s %8s %8s %8s %8s | %8s %8s %8s %8s\n", "per update | per idle tick", "requests",
	       "flushes", "rtrips", "waits", "allocs", "requests", "rtrips", "waits", "allocs");
	int failures = 0;
	for (int index = 0; index < CASE_COUNT; ++index)
		if (selected(index) && !count_case(index, n))
			++failures;
	if ((only_case == nullptr || strcmp(only_case, RESIZE_CASE) == 0) && !count_resizes(n))
		++failures;
	if (failures != 0)
		printf("FAILED: %d case(s) allocated, waited for the server, or sent requests when idle\n", failures);
	else
		printf("OK: no allocation, no round trip and no blocking wait per update, per idle tick or per resize\n");
	return failures == 0 ? 0 : 1;
}

// Under callgrind: collection is on only inside the measured ticks, and each
// batch is dumped with a name "update|idle <case> <n>" that the script reads.
void run_instructions(int n)
{
	for (int index = 0; index < CASE_COUNT; ++index) {
		if (!selected(index))
			continue;
		configure(index);
		warm_up();
		char name[160];
		for (int i = 0; i < n; ++i) {
			if (i % SYNC_EVERY == 0)
				settle();
			CALLGRIND_TOGGLE_COLLECT;
			update_tick();
			CALLGRIND_TOGGLE_COLLECT;
		}
		snprintf(name, sizeof name, "update %s %d", CASES[index].name, n);
		CALLGRIND_DUMP_STATS_AT(name);
		settle();
		CALLGRIND_TOGGLE_COLLECT;
		for (int i = 0; i < n; ++i)
			idle_tick();
		CALLGRIND_TOGGLE_COLLECT;
		snprintf(name, sizeof name, "idle %s %d", CASES[index].name, n);
		CALLGRIND_DUMP_STATS_AT(name);
		printf("%s: %d updates, %d idle ticks\n", CASES[index].name, n, n);
	}
}

// The CPU time of this thread in nanoseconds: its own code and the kernel's on its behalf.
int64_t thread_cpu_ns()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Minor and major page faults of this thread so far.
long thread_faults()
{
	rusage usage;
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt + usage.ru_majflt;
}

// The figure that percent of the sorted figures lie at or below.
int64_t percentile(const int64_t *sorted, int n, int percent)
{
	return sorted[(n - 1) * percent / 100];
}

// Times n updates of a case, each after the sleep given (none: one right
// after another), and prints the median and 90th percentile of their CPU
// time and their page faults per update. The server is caught up with
// before each sleep, outside the measured time.
void time_updates(int index, int n, const char *label, long sleep_ns)
{
	static int64_t times[1000];
	if (n > 1000)
		n = 1000;
	configure(index);
	warm_up();
	long faults = 0;
	for (int i = 0; i < n; ++i) {
		if (sleep_ns > 0 || i % SYNC_EVERY == 0)
			settle();
		if (sleep_ns > 0) {
			const timespec pause = {sleep_ns / 1000000000, sleep_ns % 1000000000};
			nanosleep(&pause, nullptr);
		}
		const long faults_before = thread_faults();
		const int64_t start = thread_cpu_ns();
		update_tick();
		times[i] = thread_cpu_ns() - start;
		faults += thread_faults() - faults_before;
	}
	settle();
	std::sort(times, times + n);
	printf("%-38s %-22s %9.1f %9.1f %9.2f\n", CASES[index].name, label, static_cast<double>(percentile(times, n, 50)) / 1e3,
	       static_cast<double>(percentile(times, n, 90)) / 1e3, static_cast<double>(faults) / n);
}

void run_cold(int n)
{
	printf("%-38s %-22s %9s %9s %9s\n", "case", "update", "CPU us", "p90 us", "faults");
	for (int index = 0; index < CASE_COUNT; ++index) {
		if (!selected(index))
			continue;
		time_updates(index, n, "one after another", 0);
		time_updates(index, n, "after a second's sleep", 1000000000L);
	}
}

}  // namespace

int main(int argc, char **argv)
{
	const char *tmp = getenv("TMPDIR");
	snprintf(fixture_directory, sizeof fixture_directory, "%s/dovik-bench-XXXXXX",
	         tmp != nullptr && strlen(tmp) < 32 ? tmp : "/tmp");
	if (mkdtemp(fixture_directory) == nullptr) {
		perror("dovik_update_bench: mkdtemp");
		return 1;
	}
	// Held open throughout: when its last client leaves, an X server resets and
	// may refuse the next case's connection meanwhile.
	Display *keeper = XOpenDisplay(nullptr);
	if (keeper == nullptr) {
		fprintf(stderr, "dovik_update_bench: cannot open display %s\n", XDisplayName(nullptr));
		return 1;
	}
	int status = 0;
	if (argc == 4)
		only_case = argv[3];
	if ((argc == 3 || argc == 4) && strcmp(argv[1], "--counts") == 0) {
		status = run_counts(atoi(argv[2]));
	} else if ((argc == 3 || argc == 4) && strcmp(argv[1], "--cold") == 0) {
		run_cold(atoi(argv[2]));
	} else if ((argc == 3 || argc == 4) && strcmp(argv[1], "--instructions") == 0) {
		run_instructions(atoi(argv[2]));
	} else {
		benchmark::Initialize(&argc, argv);
		char name[160];
		for (int index = 0; index < CASE_COUNT; ++index) {
			snprintf(name, sizeof name, "update/%s", CASES[index].name);
			benchmark::RegisterBenchmark(name, bench_update, index)->Unit(benchmark::kMicrosecond);
			snprintf(name, sizeof name, "idle_tick/%s", CASES[index].name);
			benchmark::RegisterBenchmark(name, bench_idle_tick, index)->Unit(benchmark::kMicrosecond);
		}
		for (int side : RESIZE_SIDES) {
			snprintf(name, sizeof name, "resize_and_back/%dx%d", side, side);
			benchmark::RegisterBenchmark(name, bench_resize, side)->Unit(benchmark::kMicrosecond);
		}
		benchmark::RunSpecifiedBenchmarks();
		benchmark::Shutdown();
	}
	remove_fixtures();
	rmdir(fixture_directory);
	XCloseDisplay(keeper);
	return status;
}
