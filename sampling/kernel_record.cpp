// SPDX-License-Identifier: BSD-2-Clause
// The check that the fold of a kernel CPU-state record names the kernel's slots as the kernel numbers them.
#include "sampling/kernel_record.h"

#include "sampling/kernel_interface.h"

bool nice_as_idle = false;

// The kernel's names are plain numbers on FreeBSD and an enumeration of ours on Linux.
constexpr bool same_slot(KernelSlot ours, int kernels)
{
	return static_cast<int>(ours) == kernels;
}

static_assert(same_slot(SLOT_USER, CP_USER) && same_slot(SLOT_NICE, CP_NICE) && same_slot(SLOT_SYSTEM, CP_SYS) &&
                  same_slot(SLOT_INTERRUPT, CP_INTR) && same_slot(SLOT_IDLE, CP_IDLE) &&
                  same_slot(KERNEL_SLOT_COUNT, CPUSTATES),
              "the fold's slots are the kernel's CP_USER to CP_IDLE");
#if !defined(__FreeBSD__)
static_assert(same_slot(SLOT_STEAL, CP_STEAL) && same_slot(SLOT_IOWAIT, CP_IOWAIT),
              "the Linux layer's steal and iowait slots follow CP_IDLE");
#endif
