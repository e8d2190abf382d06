// SPDX-License-Identifier: BSD-2-Clause
// The -cores view: the split of the last interval for each CPU, side by side across the history's columns.
#include "stats/cores.h"

#include "display/render.h"
#include "display/tile_geometry.h"
#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"
#include "stats/deltas.h"

CoresView cores_view = {{0, 0, 0}, {}, -1, 0.0f};

static_assert(sizeof cores_view.heights / sizeof cores_view.heights[0] == MAX_HISTORY_COLUMNS,
              "a group for each column of the widest history well at most");

// a + b, held at the largest value instead of wrapping.
static uint64_t saturated_sum(uint64_t a, uint64_t b)
{
	return a + b < a ? UINT64_MAX : a + b;
}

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

// Nothing is shown in the view until the first update.
static bool cores_shown = false;

// Each column of the well with the heights of the group it belongs to.
static SegmentHeights column_heights[MAX_HISTORY_COLUMNS];

void redraw_cores()
{
	if (cores_shown)
		update_cores();
	else
		draw_cores(column_heights, 0);
}

void update_cores()
{
	cores_shown = true;
	const size_t cpu_count = cpu_table.cpu_count;
	cores_view.layout = cores_layout(static_cast<uint32_t>(cpu_count), static_cast<uint32_t>(tile.history_columns));
	cores_view.busiest_cpu = -1;
	cores_view.busiest_percentage = 0.0f;
	busiest_had_time = false;
	const CoresLayout &layout = cores_view.layout;
	for (uint32_t group = 0; group < layout.groups; group++) {
		CpuDeltas sum = {};
		const uint32_t end = group_first_cpu(layout, group + 1);
		for (uint32_t cpu = group_first_cpu(layout, group); cpu < end; cpu++) {
			const CpuDeltas deltas = cpu_deltas(cpu);
			note_busy_share(cpu, deltas);
			for (int state = 0; state < STATE_COUNT; state++)
				sum.ticks[state] = saturated_sum(sum.ticks[state], deltas.ticks[state]);
		}
		cores_view.heights[group] = split_deltas(sum, tile.usable_height);
		for (uint32_t column = group_first_column(layout, group); column < group_first_column(layout, group + 1);
		     column++)
			column_heights[column] = cores_view.heights[group];
	}
	draw_cores(column_heights, layout.groups > 0 ? layout.columns : 0);
}
