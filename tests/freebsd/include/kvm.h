// SPDX-License-Identifier: BSD-2-Clause
// FreeBSD's libkvm calls, as kvm_open(3), kvm_nlist(3) and kvm_read(3) give them, for the FreeBSD compile check only.
#pragma once
#include <sys/types.h>

// The descriptor is opaque to its users.
typedef struct __kvm kvm_t;
struct nlist;

extern "C" {
kvm_t *kvm_open(const char *execfile, const char *corefile, const char *swapfile, int flags,
                const char *errstr);
int kvm_close(kvm_t *kd);
int kvm_nlist(kvm_t *kd, struct nlist *nl);
ssize_t kvm_read(kvm_t *kd, unsigned long addr, void *buf, size_t nbytes);
char *kvm_geterr(kvm_t *kd);
}
