// SPDX-License-Identifier: BSD-2-Clause
// FreeBSD's sysctl calls, as sysctl(3) gives them, for the FreeBSD compile check only.
#pragma once

// As sysctl(3) says, <sys/types.h> comes first: this header includes
// nothing, and its u_int and size_t are that header's.
extern "C" {
int sysctl(const int *name, u_int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen);
int sysctlbyname(const char *name, void *oldp, size_t *oldlenp, const void *newp, size_t newlen);
int sysctlnametomib(const char *name, int *mibp, size_t *sizep);
}
