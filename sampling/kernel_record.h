// SPDX-License-Identifier: BSD-2-Clause
// The fold of one kernel CPU-state record into the counters of the shown states.
#pragma once
#include <cstdint>

#include "sampling/cpu_counters.h"
#include "states/shown_states.h"

// The slots of one kernel CPU-state record in the kernel's order, its CP_USER
// to CP_IDLE, named here so that the readers of the per-CPU table need no
// kernel header; kernel_record.cpp checks them against the kernel's.
enum KernelSlot : int {
	SLOT_USER,
	SLOT_NICE,
	SLOT_SYSTEM,
	SLOT_INTERRUPT,  // on Linux irq + softirq + steal
	SLOT_IDLE,       // on Linux idle + iowait
#if !defined(__FreeBSD__)
	// The Linux layer's two more: how much of the interrupt slot is steal
	// time and how much of the idle slot iowait. FreeBSD keeps neither.
	SLOT_STEAL,
	SLOT_IOWAIT,
#endif
	KERNEL_SLOT_COUNT,
};

// What a source does with a record's interrupt time.
enum InterruptTime {
	INTERRUPT_COUNTED,   // the sysctl sources count it: as system time, or as irq time with -irq
	INTERRUPT_LEFT_OUT,  // the kernel variable read through libkvm shows it nowhere
};

// True when nice time counts as idle time (-nonice); control sets it once at start-up.
extern bool nice_as_idle;

// One slot as the unsigned counter it is: a 32-bit long past LONG_MAX has
// counted past 2^31 and is not a negative number to widen with its sign.
inline uint64_t slot_count(long slot)
{
	return static_cast<unsigned long>(slot);
}

// The state a part of a record is shown as: its own when shown, else the one it belongs to.
inline CpuState shown_or(CpuState own, CpuState otherwise)
{
	return shown_states.shown[own] ? own : otherwise;
}

// The counters of one record of the kernel's CPU-state slots: each slot added
// to the state it is shown as (interrupt time to irq, steal time to steal and
// iowait time to iowait when those are shown, else to system, system and
// idle), and with -nonice nice time moved to idle time. The additions are
// plain 64-bit sums of the slots read as unsigned counters of their width;
// differences between readings are taken modulo that width (clamped_delta). Defined here, so that the -cores view, which folds two
// records for every CPU at each update, pays no call for it.
inline CpuCounters fold_kernel_record(const long *slots, InterruptTime interrupt_time)
{
	const uint64_t interrupt = interrupt_time == INTERRUPT_COUNTED ? slot_count(slots[SLOT_INTERRUPT]) : 0;
	uint64_t steal = 0;
	uint64_t iowait = 0;
#if !defined(__FreeBSD__)
	if (interrupt_time == INTERRUPT_COUNTED)
		steal = slot_count(slots[SLOT_STEAL]);
	iowait = slot_count(slots[SLOT_IOWAIT]);
#endif
	CpuCounters counters = {};
	counters.ticks[STATE_USER] += slot_count(slots[SLOT_USER]);
	counters.ticks[STATE_NICE] += slot_count(slots[SLOT_NICE]);
	counters.ticks[STATE_SYSTEM] += slot_count(slots[SLOT_SYSTEM]);
	counters.ticks[shown_or(STATE_IRQ, STATE_SYSTEM)] += interrupt - steal;
	counters.ticks[shown_or(STATE_STEAL, STATE_SYSTEM)] += steal;
	counters.ticks[shown_or(STATE_IOWAIT, STATE_IDLE)] += iowait;
	counters.ticks[STATE_IDLE] += slot_count(slots[SLOT_IDLE]) - iowait;
	if (nice_as_idle) {
		counters.ticks[STATE_IDLE] += counters.ticks[STATE_NICE];
		counters.ticks[STATE_NICE] = 0;
	}
	return counters;
}
