// SPDX-License-Identifier: BSD-2-Clause
// The fold of one kernel CPU-state record into the counters of the shown states.
#pragma once
#include "sampling/cpu_counters.h"

// What a source does with a record's interrupt time.
enum InterruptTime {
	INTERRUPT_AS_SYSTEM,  // the sysctl sources count it as system time
	INTERRUPT_LEFT_OUT,   // the kernel variable read through libkvm shows it nowhere
};

// The counters of one record of the kernel's CPU-state slots (CP_USER to
// CP_IDLE): each slot added to the state it is shown as, and with -nonice
// nice time moved to idle time. The additions are plain 64-bit sums.
CpuCounters fold_kernel_record(const long *slots, InterruptTime interrupt_time);
