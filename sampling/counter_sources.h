// SPDX-License-Identifier: BSD-2-Clause
// The binding state of the counter sources, written once at start-up; open to tests.
#pragma once
#include "sampling/kernel_interface.h"

// Numeric names of "kern.cp_times" and "kern.cp_time"; a first entry of 0
// means the name did not resolve and the source is not available.
extern int cp_times_mib[2];
extern int cp_time_mib[2];

// The libkvm descriptor, or null when kvm_open failed.
extern kvm_t *kvm_handle;

// Name list for kvm_nlist: "_cp_time" and the terminating entry. The symbol
// is found when the first entry's n_type is non-zero.
extern struct nlist cp_time_nlist[2];
