// SPDX-License-Identifier: BSD-2-Clause
// The fold of one kernel CPU-state record into the counters of the shown states.
#pragma once
#include <cstdint>

#include "control/settings.h"
#include "sampling/cpu_counters.h"

// The slots of one kernel CPU-state record in the kernel's order, its CP_USER
// to CP_IDLE, named here so that the readers of the per-CPU table need no
// kernel header; kernel_record.cpp checks them against the kernel's.
enum KernelSlot : int {
	SLOT_USER,
	SLOT_NICE,
	SLOT_SYSTEM,
	SLOT_INTERRUPT,
	SLOT_IDLE,
	KERNEL_SLOT_COUNT,
};

// What a source does with a record's interrupt time.
enum InterruptTime {
	INTERRUPT_AS_SYSTEM,  // the sysctl sources count it as system time
	INTERRUPT_LEFT_OUT,   // the kernel variable read through libkvm shows it nowhere
};

// Which shown state one of the kernel's slots adds to.
struct SlotFold {
	KernelSlot slot;
	CpuState state;
};

inline constexpr SlotFold SLOT_FOLDS[] = {
	{SLOT_USER, STATE_USER},
	{SLOT_NICE, STATE_NICE},
	{SLOT_SYSTEM, STATE_SYSTEM},
	{SLOT_INTERRUPT, STATE_SYSTEM},
	{SLOT_IDLE, STATE_IDLE},
};

static_assert(sizeof SLOT_FOLDS / sizeof SLOT_FOLDS[0] == KERNEL_SLOT_COUNT, "every slot of a record is folded");

// The counters of one record of the kernel's CPU-state slots: each slot added
// to the state it is shown as, and with -nonice nice time moved to idle time.
// The additions are plain 64-bit sums. Defined here, so that the -cores view,
// which folds two records for every CPU at each update, pays no call for it.
inline CpuCounters fold_kernel_record(const long *slots, InterruptTime interrupt_time)
{
	CpuCounters counters = {};
	for (const SlotFold &fold : SLOT_FOLDS) {
		if (fold.slot == SLOT_INTERRUPT && interrupt_time == INTERRUPT_LEFT_OUT)
			continue;
		counters.ticks[fold.state] += static_cast<uint64_t>(slots[fold.slot]);
	}
	if (settings.nonice) {
		counters.ticks[STATE_IDLE] += counters.ticks[STATE_NICE];
		counters.ticks[STATE_NICE] = 0;
	}
	return counters;
}
