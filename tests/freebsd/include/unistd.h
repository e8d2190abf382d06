// SPDX-License-Identifier: BSD-2-Clause
// The C library's unistd.h plus what FreeBSD's declares by default and this one only with _GNU_SOURCE, for the FreeBSD compile check only.
#pragma once
#include_next <unistd.h>
#include <sys/types.h>

// From FreeBSD's manual pages of the calls the program makes, setresuid(2)
// (which gives getresuid and getresgid too) and close_range(2): BSD
// interfaces, hidden under a strict standard. A call the program starts to
// use that fails the check must be looked up there before it is added.
#if __BSD_VISIBLE && !defined(__USE_GNU)
extern "C" {
int getresgid(gid_t *rgid, gid_t *egid, gid_t *sgid);
int getresuid(uid_t *ruid, uid_t *euid, uid_t *suid);
int setresgid(gid_t rgid, gid_t egid, gid_t sgid);
int setresuid(uid_t ruid, uid_t euid, uid_t suid);
int close_range(u_int lowfd, u_int highfd, int flags);
}
#endif
