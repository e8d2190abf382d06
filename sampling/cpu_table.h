// SPDX-License-Identifier: BSD-2-Clause
// The whole per-CPU counter table (kern.cp_times) for -cores: read once at each update, and the reading before kept.
#pragma once
#include <cstddef>

// Two blocks of CPU-state records (KERNEL_SLOT_COUNT long slots per CPU, CPU
// N's at N * KERNEL_SLOT_COUNT), the latest reading and the one before; they
// trade places at each reading, so nothing is copied or allocated after binding.
struct CpuTable {
	long *latest;
	long *previous;
	size_t room;               // CPUs each block holds
	size_t cpu_count;          // CPUs in the latest reading
	size_t previous_cpu_count; // CPUs in the reading before
	const char *unbound_reason; // why binding found no table, as a message; null when it found one
};

extern CpuTable cpu_table;

// Allocates both blocks once, at start-up, with room to spare over the table
// the kernel reports now (CPUs that come online later); runs after
// bind_counter_sources. Without a per-CPU table the count stays 0 and
// unbound_reason says why.
void bind_cpu_table();

// Reads the whole table into the latest block, the old latest becoming the
// previous one. A table grown past the room is read as far as it fits; any
// other failure leaves the blocks as they were and returns false.
bool read_cpu_table();

// Puts the blocks back as they were before the last read_cpu_table(), for a
// reading that failed after the table was read.
void undo_cpu_table_read();
