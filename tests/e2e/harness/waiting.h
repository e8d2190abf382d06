// SPDX-License-Identifier: BSD-2-Clause
// Deadlines for the polling loops of the end-to-end tests.
#pragma once
#include <ctime>

// A deadline for a polling loop:
//   Wait wait = begin_wait(5000);
//   while (!condition()) if (!keep_waiting(&wait)) break;
struct Wait {
	timespec deadline;
	int timeout_ms;
};

// Starts a wait that lasts timeout_ms milliseconds.
Wait begin_wait(int timeout_ms);

// Sleeps one short poll interval; false once the deadline has passed.
bool keep_waiting(Wait *wait);
