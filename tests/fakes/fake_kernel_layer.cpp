// SPDX-License-Identifier: BSD-2-Clause
// Scripted sysctl and libkvm calls that behave as FreeBSD documents them.
#include "fakes/fake_kernel_layer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Answers the counter code's sysctl and libkvm calls from one shared record, fake_kernel, which a
// test fills in beforehand and reads afterwards to see what was asked. Names resolve to fixed
// numeric pairs that sysctl then recognises, and kvm_nlist gives out the one address kvm_read
// accepts. After a reset nothing resolves or opens, so a test switches on just the sources it
// wants.
FakeKernel fake_kernel;

namespace {

// Any object will do: the counter code only hands the pointer back.
struct HandleStore {
	int unused;
} the_handle;

kvm_t *fake_handle() { return reinterpret_cast<kvm_t *>(&the_handle); }

bool same_name(const int *name, unsigned int namelen, const int *mib)
{
	return namelen == 2 && name[0] == mib[0] && name[1] == mib[1];
}

int fail_with(int error)
{
	errno = error;
	return -1;
}

// sysctl(3): copy what fits; a short buffer gets ENOMEM and the count copied.
int answer(const void *data, size_t size, void *oldp, size_t *oldlenp)
{
	if (oldlenp == nullptr)
		return 0;
	// A null buffer asks only for the size, so the caller can allocate before it reads.
	if (oldp == nullptr) {
		++fake_kernel.size_queries;
		*oldlenp = size;
		return 0;
	}
	// Noted before *oldlenp is overwritten with the count copied.
	fake_kernel.last_room = *oldlenp;
	// With 160 bytes of data and room for 40, 40 are copied, *oldlenp becomes 40 and the call
	// fails with ENOMEM.
	const size_t copied = *oldlenp < size ? *oldlenp : size;
	memcpy(oldp, data, copied);
	*oldlenp = copied;
	return copied < size ? fail_with(ENOMEM) : 0;
}

}  // namespace

void reset_fake_kernel() { fake_kernel = FakeKernel{}; }

int sysctlnametomib(const char *name, int *mibp, size_t *sizep)
{
	const int *mib = nullptr;
	if (strcmp(name, "kern.cp_times") == 0 && fake_kernel.cp_times_resolves)
		mib = FAKE_CP_TIMES_MIB;
	else if (strcmp(name, "kern.cp_time") == 0 && fake_kernel.cp_time_resolves)
		mib = FAKE_CP_TIME_MIB;
	if (mib == nullptr)
		return fail_with(ENOENT);
	if (*sizep < 2)
		return fail_with(ENOMEM);
	mibp[0] = mib[0];
	mibp[1] = mib[1];
	*sizep = 2;
	return 0;
}

int sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen)
{
	++fake_kernel.sysctl_calls;
	if (newp != nullptr || newlen != 0)
		return fail_with(EPERM);
	if (same_name(name, namelen, FAKE_CP_TIMES_MIB) && fake_kernel.cp_times_resolves) {
		// Only reads fail here: a size query still succeeds, which lets a test reach the failure
		// after the buffer has been sized.
		if (fake_kernel.cp_times_fails && oldp != nullptr)
			return fail_with(EIO);
		// The size follows the scripted CPU count: 4 CPUs of 5 states with 8-byte longs give 160
		// bytes. cpus must not exceed FAKE_MAX_CPUS, or the copy would run past the table.
		return answer(fake_kernel.cp_times,
		              static_cast<size_t>(fake_kernel.cpus) * CPUSTATES * sizeof(long), oldp,
		              oldlenp);
	}
	if (same_name(name, namelen, FAKE_CP_TIME_MIB) && fake_kernel.cp_time_resolves) {
		if (fake_kernel.cp_time_fails && oldp != nullptr)
			return fail_with(EIO);
		return answer(fake_kernel.cp_time, sizeof fake_kernel.cp_time, oldp, oldlenp);
	}
	return fail_with(ENOENT);
}

kvm_t *kvm_open(const char *execfile, const char *corefile, const char *swapfile, int flags,
                const char *errstr)
{
	++fake_kernel.kvm_open_calls;
	fake_kernel.kvm_errstr = errstr;
	fake_kernel.kvm_flags = flags;
	fake_kernel.kvm_files_null = execfile == nullptr && corefile == nullptr && swapfile == nullptr;
	return fake_kernel.kvm_opens ? fake_handle() : nullptr;
}

int kvm_nlist(kvm_t *kd, struct nlist *nl)
{
	++fake_kernel.nlist_calls;
	if (kd != fake_handle())
		return -1;
	int missing = 0;
	// The list ends at an entry with a null name. The result counts the symbols not found, so 0
	// means that all were resolved.
	for (; nl->n_name != nullptr; ++nl) {
		if (fake_kernel.nlist_finds && strcmp(nl->n_name, "_cp_time") == 0) {
			nl->n_type = 1;
			nl->n_value = FAKE_CP_TIME_ADDRESS;
		} else {
			++missing;
		}
	}
	return missing;
}

ssize_t kvm_read(kvm_t *kd, unsigned long addr, void *buf, size_t nbytes)
{
	++fake_kernel.kvm_read_calls;
	fake_kernel.last_kvm_bytes = nbytes;
	if (kd != fake_handle() || addr != FAKE_CP_TIME_ADDRESS)
		return -1;
	size_t count = sizeof fake_kernel.kvm_cp_time;
	if (nbytes < count)
		count = nbytes;
	// The count is the smallest of the variable's size, the request and a positive scripted
	// result: a result of 16 against a request of 40 copies and returns 16. A negative result
	// turns into a huge size_t and shortens nothing, so the buffer is filled although the call
	// returns -1.
	if (fake_kernel.kvm_read_result != 0 && static_cast<size_t>(fake_kernel.kvm_read_result) < count)
		count = static_cast<size_t>(fake_kernel.kvm_read_result);
	memcpy(buf, fake_kernel.kvm_cp_time, count);
	return fake_kernel.kvm_read_result < 0 ? -1 : static_cast<ssize_t>(count);
}

// FreeBSD asks the kernel afresh at every call; there is nothing to hold.
void hold_counter_reading() { ++fake_kernel.holds; }
void release_counter_reading() {}

// FreeBSD's calls say no more than which of them failed.
void word_counter_failure(const char *kernel_words, char *text, size_t room)
{
	snprintf(text, room, "%s", kernel_words);
}

void word_missing_cpu_table(char *text, size_t room)
{
	snprintf(text, room, "dovik: no per-CPU counters (kern.cp_times), so -cores shows no CPU");
}
