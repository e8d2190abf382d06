// SPDX-License-Identifier: BSD-2-Clause
// The -cores view: the split of the last interval for each CPU, side by side across the history's columns.
#include "stats/cores.h"

#include <cstdio>
#include <cstdlib>

#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"
#include "stats/deltas.h"

CoresView cores_view = {LOOK_EMPTY, nullptr, 0, 0, -1, 0.0f};

// An offline CPU's record is all zero (the kernel's and the Linux layer's alike).
static bool is_offline(const long *record)
{
	for (size_t slot = 0; slot < KERNEL_SLOT_COUNT; slot++)
		if (record[slot] != 0)
			return false;
	return true;
}

// The deltas of CPU cpu; none for a CPU that is offline in either reading,
// so that one coming online does not show all its time since boot.
static CpuDeltas cpu_deltas(size_t cpu)
{
	if (cpu >= cpu_table.cpu_count || cpu >= cpu_table.previous_cpu_count)
		return CpuDeltas{};
	const long *latest = cpu_table.latest + cpu * KERNEL_SLOT_COUNT;
	const long *previous = cpu_table.previous + cpu * KERNEL_SLOT_COUNT;
	if (is_offline(latest) || is_offline(previous))
		return CpuDeltas{};
	return counter_deltas(fold_kernel_record(latest, INTERRUPT_COUNTED),
	                      fold_kernel_record(previous, INTERRUPT_COUNTED));
}

// Whether the CPU kept as the busiest had any time in the interval.
static bool busiest_had_time = false;

// Keeps the CPU whose interval was busiest; the first of equals stays. A CPU
// with no time in the interval (offline in either reading) is kept only
// until one with time comes, so that an idle machine names a CPU that ran.
static void note_busy_share(size_t cpu, const CpuDeltas &deltas)
{
	// Every state but idle and iowait (an idle CPU waiting for I/O) is busy
	// time, added in single precision, first to last.
	float busy = 0.0f;
	for (int state = 0; state < STATE_COUNT; state++)
		if (state != STATE_IDLE && state != STATE_IOWAIT)
			busy += static_cast<float>(deltas.ticks[state]);
	const float waiting = static_cast<float>(deltas.ticks[STATE_IOWAIT]) + static_cast<float>(deltas.ticks[STATE_IDLE]);
	const float total = busy + waiting;
	const float percentage = total > 0.0f ? busy / total * 100.0f : 0.0f;
	const bool has_time = total > 0.0f;
	if (cores_view.busiest_cpu < 0 || (has_time && !busiest_had_time) ||
	    (has_time && percentage > cores_view.busiest_percentage)) {
		cores_view.busiest_cpu = static_cast<int>(cpu);
		cores_view.busiest_percentage = percentage;
		busiest_had_time = has_time;
	}
}

void allocate_cpu_amounts(size_t room)
{
	cores_view.cpu_amounts = static_cast<CpuDeltas *>(calloc(room, sizeof(CpuDeltas)));
	cores_view.room = cores_view.cpu_amounts != nullptr ? room : 0;
	if (cores_view.cpu_amounts == nullptr && room > 0)
		puts("dovik: no room for the per-CPU intervals, so -cores shows no CPU");
}

void update_cores()
{
	cores_view.look = LOOK_STACK;
	const size_t cpu_count = cpu_table.cpu_count < cores_view.room ? cpu_table.cpu_count : cores_view.room;
	cores_view.cpu_count = cpu_count;
	cores_view.busiest_cpu = -1;
	cores_view.busiest_percentage = 0.0f;
	busiest_had_time = false;
	for (size_t cpu = 0; cpu < cpu_count; cpu++) {
		cores_view.cpu_amounts[cpu] = cpu_deltas(cpu);
		note_busy_share(cpu, cores_view.cpu_amounts[cpu]);
	}
}

void cores_without_reading()
{
	cores_view.look = LOOK_NO_READING;
}

void reset_cores()
{
	free(cores_view.cpu_amounts);
	cores_view = CoresView{LOOK_EMPTY, nullptr, 0, 0, -1, 0.0f};
	busiest_had_time = false;
}
