// SPDX-License-Identifier: BSD-2-Clause
// The C library's resource header plus FreeBSD's CPU-state slots, for the FreeBSD compile check only.
#pragma once
#include_next <sys/resource.h>

// The slots of a kern.cp_time record, in FreeBSD's order; a BSD interface,
// hidden under a strict standard.
#if __BSD_VISIBLE
#define CP_USER 0
#define CP_NICE 1
#define CP_SYS 2
#define CP_INTR 3
#define CP_IDLE 4
#define CPUSTATES 5
#endif
