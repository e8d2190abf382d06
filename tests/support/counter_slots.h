// SPDX-License-Identifier: BSD-2-Clause
// The slots of a CPU-state record as the tests write them by hand (FreeBSD's five), and their check.
#pragma once
#include <gtest/gtest.h>

#include "sampling/kernel_interface.h"

// The bytes of one record: FreeBSD's five slots, and on Linux the two that
// say how much of the interrupt and idle slots is steal and iowait time.
constexpr size_t RECORD_BYTES = CPUSTATES * sizeof(long);

struct Slots {
	long user, nice, sys, intr, idle;
};

inline void expect_slots(const long *got, Slots want)
{
	EXPECT_EQ(got[CP_USER], want.user);
	EXPECT_EQ(got[CP_NICE], want.nice);
	EXPECT_EQ(got[CP_SYS], want.sys);
	EXPECT_EQ(got[CP_INTR], want.intr);
	EXPECT_EQ(got[CP_IDLE], want.idle);
}
