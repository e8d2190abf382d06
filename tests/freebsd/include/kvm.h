// SPDX-License-Identifier: BSD-2-Clause
// FreeBSD's libkvm calls, as kvm_open(3), kvm_nlist(3) and kvm_read(3) give them, for the FreeBSD compile check only.
#pragma once
// FreeBSD's <kvm.h> brings the name list entry along, and of the basic
// types only the ones its calls take: size_t and ssize_t, not all of
// <sys/types.h>. This C library's own headers get ssize_t the same way.
#include <bits/types.h>
#include <nlist.h>
#include <stddef.h>

#ifndef __ssize_t_defined
typedef __ssize_t ssize_t;
#define __ssize_t_defined
#endif

// The descriptor is opaque to its users.
typedef struct __kvm kvm_t;

extern "C" {
kvm_t *kvm_open(const char *execfile, const char *corefile, const char *swapfile, int flags,
                const char *errstr);
int kvm_close(kvm_t *kd);
int kvm_nlist(kvm_t *kd, struct nlist *nl);
ssize_t kvm_read(kvm_t *kd, unsigned long addr, void *buf, size_t nbytes);
char *kvm_geterr(kvm_t *kd);
}
