// SPDX-License-Identifier: BSD-2-Clause
// The C library's cdefs plus FreeBSD's __BSD_VISIBLE, for the FreeBSD compile check only.
#pragma once
#include_next <sys/cdefs.h>

// FreeBSD's headers show its own interfaces (the BSD ones: u_int, the CPU
// states, setresuid, close_range and the like) by default, and hide them
// when a program asks for a strict standard such as _POSIX_C_SOURCE, unless
// it sets __BSD_VISIBLE itself. This C library's counterpart of that default
// is _DEFAULT_SOURCE, which sets __USE_MISC; a strict standard clears it.
#ifndef __BSD_VISIBLE
#ifdef __USE_MISC
#define __BSD_VISIBLE 1
#else
#define __BSD_VISIBLE 0
#endif
#endif
