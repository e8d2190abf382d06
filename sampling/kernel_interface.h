// SPDX-License-Identifier: BSD-2-Clause
// The kernel calls the counter code makes: FreeBSD's own, or our Linux stand-ins.
#pragma once
#include <cstddef>
#include <sys/types.h>

#if defined(__FreeBSD__)
#include <sys/resource.h>
#include <sys/sysctl.h>
#include <fcntl.h>
#include <kvm.h>
#include <limits.h>
#include <nlist.h>

// FreeBSD's calls ask the kernel afresh and cost little, so there is no
// reading to hold for the start-up (see the Linux declarations below).
inline void hold_counter_reading() {}
inline void release_counter_reading() {}
#else
// Linux has neither sysctl names for the CPU states nor libkvm. These calls
// mean what FreeBSD's mean, backed by the counter file at counter_file_path
// (see linux_counter_file.h) in /proc/stat's format: "kern.cp_time" and the
// symbol "_cp_time" are its "cpu" line, "kern.cp_times" its "cpuN" lines,
// CPUSTATES long slots per CPU, CPU N's record at N * CPUSTATES slots.

// The slots of one CPU-state record. The first five are FreeBSD's, in its
// order; the interrupt slot holds irq + softirq + steal and the idle slot
// idle + iowait. Two more, which FreeBSD lacks, say how much of those two
// is steal and how much iowait, so that whatever reads the first five reads
// them as it always did.
enum : int {
	CP_USER = 0,
	CP_NICE = 1,
	CP_SYS = 2,
	CP_INTR = 3,    // irq + softirq + steal
	CP_IDLE = 4,    // idle + iowait
	CP_STEAL = 5,   // the steal time within CP_INTR
	CP_IOWAIT = 6,  // the iowait time within CP_IDLE
	CPUSTATES = 7,
};

struct kvm_t;

struct nlist {
	const char *n_name;
	unsigned char n_type;   // non-zero once the symbol is found
	unsigned long n_value;  // its address
};

// Resolves "kern.cp_time" or "kern.cp_times" when the counter file has the
// lines they need; *sizep is the room of mibp in entries on entry and the
// length of the name on return. 0 on success, -1 with errno otherwise.
int sysctlnametomib(const char *name, int *mibp, size_t *sizep);

// Reads the array of a resolved name into oldp (*oldlenp bytes of room) and
// sets *oldlenp to its size; oldp null asks for the size alone. A buffer
// that is too short fails with ENOMEM. Nothing can be written. A file that
// has lost all its "cpuN" lines but keeps its "cpu" line gives
// "kern.cp_times" as an empty table. The
// file is read once for a "kern.cp_times" read and the "kern.cp_time" (or
// "_cp_time") read right after it: the second takes the "cpu" line the
// first found.
int sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen);

// Reads the counter file once to check that it can serve the total's
// symbol; returns null when it can't. It prints nothing, whatever errstr
// says: the reading that needs the symbol names the file and the reason.
kvm_t *kvm_open(const char *execfile, const char *corefile, const char *swapfile, int flags,
                const char *errstr);

// Fills in the entries of nl that the counter file can serve ("_cp_time");
// returns the number it could not, or -1 for a bad descriptor.
int kvm_nlist(kvm_t *kd, struct nlist *nl);

// Reads nbytes of the symbol at addr; returns the count read (at most the
// symbol's CPUSTATES slots) or -1.
ssize_t kvm_read(kvm_t *kd, unsigned long addr, void *buf, size_t nbytes);

// From hold_counter_reading() to release_counter_reading(), every call above
// answers from one reading of the counter file, the first that any of them
// makes (a failure included), so that the start-up's binding and first
// reading open the file once instead of once for each call.
void hold_counter_reading();
void release_counter_reading();
#endif

// Writes the message of a failed read into text (room bytes). FreeBSD's
// calls leave nothing more to say than kernel_words, the call that failed
// ("dovik: cannot sysctl cp_time"); the Linux layer names its counter file
// and the reason instead.
void word_counter_failure(const char *kernel_words, char *text, size_t room);

// Writes the message for a start without the per-CPU table that -cores
// shows: FreeBSD names its sysctl, the Linux layer its counter file.
void word_missing_cpu_table(char *text, size_t room);
