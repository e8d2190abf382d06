// SPDX-License-Identifier: BSD-2-Clause
// The descriptors the main loop waits on, as a list of entries: each with its kind, what it waits for and a deadline.
#include "waiting/wait_list.h"

// Keeps the entries packed in the first count slots of one shared array, where a pair of kind and
// descriptor names at most one entry because adding looks for it first.
WaitList wait_list = {};

WaitEntry *find_wait_entry(WaitKind kind, int fd)
{
	for (int index = 0; index < wait_list.count; index++) {
		WaitEntry &entry = wait_list.entries[index];
		if (entry.kind == kind && entry.fd == fd)
			return &entry;
	}
	return nullptr;
}

WaitEntry *watch_descriptor(WaitKind kind, int fd, uint16_t wanted)
{
	WaitEntry *entry = find_wait_entry(kind, fd);
	if (entry == nullptr) {
		if (wait_list.count >= MAX_WAIT_ENTRIES)
			return nullptr;
		entry = &wait_list.entries[wait_list.count++];
		*entry = WaitEntry{kind, fd, 0, 0, NO_DEADLINE};
	}
	// An entry already there keeps its deadline and what arrived.
	entry->wanted = wanted;
	return entry;
}

void unwatch_descriptor(WaitKind kind, int fd)
{
	WaitEntry *entry = find_wait_entry(kind, fd);
	if (entry == nullptr)
		return;
	// Later entries move down one slot, so a pointer held to one of them then names its successor.
	WaitEntry *end = wait_list.entries + wait_list.count;
	for (WaitEntry *next = entry + 1; next < end; ++entry, ++next)
		*entry = *next;
	wait_list.count -= 1;
}

int64_t soonest_wait_deadline()
{
	int64_t soonest = NO_DEADLINE;
	for (int index = 0; index < wait_list.count; index++) {
		const int64_t deadline = wait_list.entries[index].deadline_ms;
		// NO_DEADLINE is -1 and would otherwise win as the smallest: -1, 500, 300 gives 300.
		if (deadline != NO_DEADLINE && (soonest == NO_DEADLINE || deadline < soonest))
			soonest = deadline;
	}
	return soonest;
}

void reset_wait_list()
{
	wait_list = WaitList{};
}
