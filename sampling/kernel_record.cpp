// SPDX-License-Identifier: BSD-2-Clause
// The fold of one kernel CPU-state record into the counters of the shown states.
#include "sampling/kernel_record.h"

#include "control/settings.h"
#include "sampling/kernel_interface.h"

namespace {

// Which shown state one of the kernel's slots adds to.
struct SlotFold {
	int slot;
	CpuState state;
};

constexpr SlotFold SLOT_FOLDS[] = {
	{CP_USER, STATE_USER},
	{CP_NICE, STATE_NICE},
	{CP_SYS, STATE_SYSTEM},
	{CP_INTR, STATE_SYSTEM},
	{CP_IDLE, STATE_IDLE},
};

static_assert(sizeof SLOT_FOLDS / sizeof SLOT_FOLDS[0] == CPUSTATES, "every slot of a record is folded");

}  // namespace

CpuCounters fold_kernel_record(const long *slots, InterruptTime interrupt_time)
{
	CpuCounters counters = {};
	for (const SlotFold &fold : SLOT_FOLDS) {
		if (fold.slot == CP_INTR && interrupt_time == INTERRUPT_LEFT_OUT)
			continue;
		counters.ticks[fold.state] += static_cast<uint64_t>(slots[fold.slot]);
	}
	if (settings.nonice) {
		counters.ticks[STATE_IDLE] += counters.ticks[STATE_NICE];
		counters.ticks[STATE_NICE] = 0;
	}
	return counters;
}
