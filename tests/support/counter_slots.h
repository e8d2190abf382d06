// SPDX-License-Identifier: BSD-2-Clause
// The five slots of a CPU-state record as the tests write them by hand, and their check.
#pragma once
#include <gtest/gtest.h>

#include "sampling/kernel_interface.h"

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
