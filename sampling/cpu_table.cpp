// SPDX-License-Identifier: BSD-2-Clause
// The whole per-CPU counter table (kern.cp_times) for -cores: read once at each update, and the reading before kept.
#include "sampling/cpu_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sampling/counter_sources.h"
#include "sampling/kernel_record.h"

CpuTable cpu_table;

namespace {

constexpr size_t RECORD_SIZE = KERNEL_SLOT_COUNT * sizeof(long);
// Room for at least this many CPUs, and twice the CPUs there are at start-up.
constexpr size_t MINIMUM_ROOM = 64;

// The message of a start without a table, in the platform's words.
char missing_table_words[320];

// The previous reading's count before the last read, for undo_cpu_table_read().
size_t previous_count_before_read = 0;

// Gives back the blocks that an earlier binding allocated (the one of the two
// pointers that is lower is the allocation). The program binds once; the tests
// and the benchmarks bind again for each case.
void release_cpu_table()
{
	free(cpu_table.latest < cpu_table.previous ? cpu_table.latest : cpu_table.previous);
	cpu_table = CpuTable{};
}

}  // namespace

#if defined(__FreeBSD__)
void word_missing_cpu_table(char *text, size_t room)
{
	snprintf(text, room, "dovik: no per-CPU counters (kern.cp_times), so -cores shows no CPU");
}
#endif

void bind_cpu_table()
{
	release_cpu_table();
	size_t table_size = 0;
	if (cp_times_mib[0] == 0 || sysctl(cp_times_mib, 2, nullptr, &table_size, nullptr, 0) != 0) {
		word_missing_cpu_table(missing_table_words, sizeof missing_table_words);
		cpu_table.unbound_reason = missing_table_words;
		return;
	}
	size_t room = 2 * (table_size / RECORD_SIZE);
	room = room < MINIMUM_ROOM ? MINIMUM_ROOM : room;
	long *blocks = static_cast<long *>(calloc(2 * room, RECORD_SIZE));
	if (blocks == nullptr) {
		cpu_table.unbound_reason = "dovik: no room for the per-CPU counters, so -cores shows no CPU";
		return;
	}
	cpu_table.latest = blocks;
	cpu_table.previous = blocks + room * KERNEL_SLOT_COUNT;
	cpu_table.room = room;
}

bool read_cpu_table()
{
	if (cpu_table.room == 0)
		return true;
	long *older = cpu_table.previous;
	cpu_table.previous = cpu_table.latest;
	cpu_table.latest = older;
	previous_count_before_read = cpu_table.previous_cpu_count;
	cpu_table.previous_cpu_count = cpu_table.cpu_count;

	size_t length = cpu_table.room * RECORD_SIZE;
	if (sysctl(cp_times_mib, 2, cpu_table.latest, &length, nullptr, 0) != 0 && errno != ENOMEM) {
		undo_cpu_table_read();
		return false;
	}
	cpu_table.cpu_count = length / RECORD_SIZE;
	return true;
}

void undo_cpu_table_read()
{
	if (cpu_table.room == 0)
		return;
	long *newer = cpu_table.latest;
	cpu_table.latest = cpu_table.previous;
	cpu_table.previous = newer;
	cpu_table.cpu_count = cpu_table.previous_cpu_count;
	cpu_table.previous_cpu_count = previous_count_before_read;
}
