// SPDX-License-Identifier: BSD-2-Clause
// Deadlines on the monotonic clock, polled every 10 ms.
#include "tests/e2e/harness/waiting.h"

static constexpr long POLL_INTERVAL_NS = 10 * 1000 * 1000;

Wait begin_wait(int timeout_ms)
{
	Wait wait;
	clock_gettime(CLOCK_MONOTONIC, &wait.deadline);
	wait.deadline.tv_sec += timeout_ms / 1000;
	wait.deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
	// With 700000000 ns on the clock, 2500 ms adds 2 s and 500000000 ns; the sum 1200000000
	// carries to 3 s and 200000000 ns. Both parts are below a second, so one carry is enough.
	if (wait.deadline.tv_nsec >= 1000000000L) {
		wait.deadline.tv_sec += 1;
		wait.deadline.tv_nsec -= 1000000000L;
	}
	wait.timeout_ms = timeout_ms;
	return wait;
}

bool keep_waiting(Wait *wait)
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	if (now.tv_sec > wait->deadline.tv_sec ||
	    (now.tv_sec == wait->deadline.tv_sec && now.tv_nsec >= wait->deadline.tv_nsec))
		return false;
	timespec pause = {0, POLL_INTERVAL_NS};
	// A signal may cut the sleep short, which only brings the next poll forward.
	nanosleep(&pause, nullptr);
	return true;
}
