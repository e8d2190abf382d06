// SPDX-License-Identifier: BSD-2-Clause
// Binds the kernel's CPU-state counter sources once and reads them at each update.
#include "sampling/cpu_counters.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sampling/counter_sources.h"
#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"

CounterChoice counter_choice = {-1, false};
CpuCounters current_counters;
CpuCounters previous_counters;

int cp_times_mib[2];
int cp_time_mib[2];
kvm_t *kvm_handle;

namespace {

// FreeBSD's struct nlist has fields of its own, so the entries are built by field.
struct nlist nlist_entry(const char *name)
{
	struct nlist entry = {};
	entry.n_name = name;
	return entry;
}

}  // namespace

struct nlist cp_time_nlist[2] = {nlist_entry("_cp_time"), nlist_entry(nullptr)};

namespace {

// One CPU-state record: five long slots, 40 bytes on the 64-bit systems.
constexpr size_t RECORD_SIZE = CPUSTATES * sizeof(long);

// Room for MAX_CPUS records; a larger table gets one allocation at binding.
long static_records[MAX_CPUS * CPUSTATES];
long *per_cpu_records = static_records;
size_t per_cpu_room = sizeof static_records;

// Set by the start-up reading, which alone checks that the chosen CPU exists.
bool cpu_checked = false;

// An offline CPU's record is all zero (FreeBSD's absent CPUs); on Linux it has none.
bool is_zero_record(const long *record)
{
	for (int slot = 0; slot < CPUSTATES; slot++)
		if (record[slot] != 0)
			return false;
	return true;
}

CounterReading taken_reading()
{
	CounterReading reading;
	reading.outcome = READING_TAKEN;
	reading.fault[0] = '\0';
	return reading;
}

// A failed read of the kernel's calls, in the words of the platform.
CounterReading failed_reading(const char *kernel_words)
{
	CounterReading reading;
	reading.outcome = READING_FAILED;
	word_counter_failure(kernel_words, reading.fault, sizeof reading.fault);
	return reading;
}

// Gives back a per-CPU buffer that an earlier binding allocated. The program
// binds once; the tests and the benchmarks bind again for each case.
void release_per_cpu_buffer()
{
	if (per_cpu_records != static_records)
		free(per_cpu_records);
	per_cpu_records = static_records;
	per_cpu_room = sizeof static_records;
}

// Sizes the per-CPU buffer from the table size the kernel reports, so that a
// chosen CPU can be read on a machine with more than MAX_CPUS CPUs.
void size_per_cpu_buffer()
{
	release_per_cpu_buffer();
	if (cp_times_mib[0] == 0)
		return;
	size_t table_size = 0;
	if (sysctl(cp_times_mib, 2, nullptr, &table_size, nullptr, 0) != 0 || table_size <= per_cpu_room)
		return;
	void *room = malloc(table_size);
	if (room == nullptr)
		return;  // the first read then reports the short buffer
	per_cpu_records = static_cast<long *>(room);
	per_cpu_room = table_size;
}

}  // namespace

bool kernel_counts_steal_and_iowait()
{
#if defined(__FreeBSD__)
	return false;  // CPUSTATES has user, nice, system, interrupt and idle only
#else
	return true;  // /proc/stat's steal and iowait fields
#endif
}

void bind_counter_sources()
{
	// A name that does not resolve keeps its zero mib; that is all a failure does.
	size_t length = 2;
	(void)sysctlnametomib("kern.cp_times", cp_times_mib, &length);
	length = 2;
	(void)sysctlnametomib("kern.cp_time", cp_time_mib, &length);
	// libkvm is the fallback for the source the reads will choose (see
	// read_cpu_counters): opened only when that one did not resolve, so that
	// a user without group kmem sees no kvm_open complaint and a set-group-ID
	// copy does not hold the kernel's memory open for nothing.
	const bool chosen_resolved = counter_choice.cpu >= 0 ? cp_times_mib[0] != 0
	                                                     : counter_choice.cpu == -1 && cp_time_mib[0] != 0;
	kvm_handle = nullptr;
	cp_time_nlist[0].n_type = 0;
	cp_time_nlist[0].n_value = 0;
	if (!chosen_resolved) {
		kvm_handle = kvm_open(nullptr, nullptr, nullptr, O_RDONLY, "kvm_open");
		if (kvm_handle != nullptr)
			(void)kvm_nlist(kvm_handle, cp_time_nlist);
	}
	size_per_cpu_buffer();
	cpu_checked = false;
	if (counter_choice.cores)
		bind_cpu_table();
}

#if defined(__FreeBSD__)
void word_counter_failure(const char *kernel_words, char *text, size_t room)
{
	snprintf(text, room, "%s", kernel_words);
}
#endif

const char *fault_reason(const CounterReading &reading)
{
	// Each message begins with "dovik: " or "dovik : ".
	const char *text = reading.fault;
	if (strncmp(text, "dovik", 5) == 0) {
		text += 5;
		text += strspn(text, " ");
		if (*text == ':')
			++text;
		text += strspn(text, " ");
	}
	return text;
}

namespace {

// One reading of the kernel's calls into fresh; the counters themselves are
// moved only once the whole reading has worked.
CounterReading read_kernel_counters(CpuCounters *fresh)
{
	const int cpu = counter_choice.cpu;
	if (cpu >= 0 && cp_times_mib[0] != 0) {
		// With -cores the whole table has been read already, so one read serves the update.
		const long *records = cpu_table.latest;
		size_t cpus = cpu_table.cpu_count;
		if (!counter_choice.cores || cpu_table.room == 0) {
			size_t length = per_cpu_room;
			if (sysctl(cp_times_mib, 2, per_cpu_records, &length, nullptr, 0) != 0)
				return failed_reading("dovik: cannot sysctl cp_times");
			records = per_cpu_records;
			cpus = length / RECORD_SIZE;
		}
		// Past the table's end there is no record, only stale bytes.
		const bool present = static_cast<size_t>(cpu) < cpus;
		if (!present && !cpu_checked) {
			CounterReading reading;
			reading.outcome = READING_FAILED;
			snprintf(reading.fault, sizeof reading.fault, "dovik: there is no CPU %d: the system reports %zu CPU%s",
			         cpu, cpus, cpus == 1 ? "" : "s");
			return reading;
		}
		cpu_checked = true;
		// A CPU that went offline later keeps its last counters, so its time
		// stands still and it shows none; when it comes back it goes on from there.
		const long *record = records + static_cast<size_t>(cpu) * CPUSTATES;
		if (present && !is_zero_record(record))
			*fresh = fold_kernel_record(record, INTERRUPT_COUNTED);
	} else if (cpu == -1 && cp_time_mib[0] != 0) {
		long slots[CPUSTATES] = {};
		size_t length = sizeof slots;
		if (sysctl(cp_time_mib, 2, slots, &length, nullptr, 0) != 0)
			return failed_reading("dovik: cannot sysctl cp_time");
		*fresh = fold_kernel_record(slots, INTERRUPT_COUNTED);
	} else {
		if (cp_time_nlist[0].n_type == 0)
			return failed_reading("dovik : cannot get nlist");
		long slots[CPUSTATES] = {};
		if (kvm_read(kvm_handle, cp_time_nlist[0].n_value, slots, sizeof slots) !=
		    static_cast<ssize_t>(sizeof slots))
			return failed_reading("dovik : cannot read kvm");
		*fresh = fold_kernel_record(slots, INTERRUPT_LEFT_OUT);
	}
	return taken_reading();
}

}  // namespace

CounterReading read_cpu_counters()
{
	if (counter_choice.cores && !read_cpu_table())
		return failed_reading("dovik: cannot sysctl cp_times");
	CpuCounters fresh = current_counters;
	const CounterReading reading = read_kernel_counters(&fresh);
	if (reading.outcome != READING_TAKEN) {
		// The table read with it belongs to no reading.
		if (counter_choice.cores)
			undo_cpu_table_read();
		return reading;
	}
	previous_counters = current_counters;
	current_counters = fresh;
	return reading;
}

CounterReading start_counter_sources()
{
	hold_counter_reading();
	bind_counter_sources();
	const CounterReading reading = read_cpu_counters();
	release_counter_reading();
	// Said only once the counters read, so that a start that fails has its
	// one message, and this one never reads as if the program went on.
	if (reading.outcome == READING_TAKEN && counter_choice.cores && cpu_table.unbound_reason != nullptr)
		puts(cpu_table.unbound_reason);
	return reading;
}
