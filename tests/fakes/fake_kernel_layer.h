// SPDX-License-Identifier: BSD-2-Clause
// A scripted stand-in for the kernel calls, so the counter code runs without a kernel.
#pragma once
#include "sampling/kernel_interface.h"

// Up to this many CPUs in the scripted per-CPU table.
constexpr int FAKE_MAX_CPUS = 2048;

// The numeric names and the symbol address the fake hands out.
constexpr int FAKE_CP_TIMES_MIB[2] = {1, 701};
constexpr int FAKE_CP_TIME_MIB[2] = {1, 702};
constexpr unsigned long FAKE_CP_TIME_ADDRESS = 0xc0ffee;

// What each call answers, and what the calls were asked.
struct FakeKernel {
	// Scripted answers.
	int cp_times_resolves;                      // sysctlnametomib("kern.cp_times") succeeds
	int cp_time_resolves;                       // sysctlnametomib("kern.cp_time") succeeds
	int cp_times_fails;                         // sysctl on kern.cp_times reads fail with EIO
	int cp_time_fails;                          // sysctl on kern.cp_time reads fail with EIO
	long cp_times[FAKE_MAX_CPUS * CPUSTATES];  // the per-CPU table
	int cpus;                                   // records in it
	long cp_time[CPUSTATES];                    // the all-CPU array
	int kvm_opens;                              // kvm_open returns a handle
	int nlist_finds;                            // kvm_nlist finds "_cp_time"
	long kvm_cp_time[CPUSTATES];                // the kernel variable
	ssize_t kvm_read_result;                    // kvm_read's count; 0 means the full request

	// What was asked.
	int sysctl_calls;         // every sysctl call, size queries included
	int size_queries;         // sysctl calls with a null buffer
	size_t last_room;         // *oldlenp of the last sysctl read
	int kvm_open_calls;
	const char *kvm_errstr;   // errstr of the last kvm_open
	int kvm_flags;            // flags of the last kvm_open
	int kvm_files_null;       // 1 when the last kvm_open named no files
	int nlist_calls;
	int kvm_read_calls;
	size_t last_kvm_bytes;    // nbytes of the last kvm_read
	int holds;                // hold_counter_reading calls
};

extern FakeKernel fake_kernel;

// Clears every answer and record: nothing resolves, kvm_open fails.
void reset_fake_kernel();
