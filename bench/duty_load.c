// SPDX-License-Identifier: BSD-2-Clause
/* A machine in use, for the rounds: one core busy every other second of the wall clock.
 *
 *   duty_load   spins from each even second boundary to the next odd one and sleeps from
 *               each odd one to the next even one, until it is killed.
 *
 * A CPU monitor that reads its counters at each second boundary then sees a busy second
 * and an idle one in turn, so its figures move and its history changes pixels at every
 * update, which an idle machine never makes it do. The boundaries are those of the wall
 * clock (an absolute, periodic CLOCK_REALTIME timerfd), the same that the monitors wake
 * at, so every program of a round sees the same load at the same moments. */
#define _GNU_SOURCE
#include <stdint.h>
#include <time.h>
#include <unistd.h>

#include "second_timer.h"

int main(void)
{
	int timer = open_second_timer();
	if (timer < 0)
		return 1;
	struct timespec now;
	for (;;) {
		uint64_t expirations;
		if (read(timer, &expirations, sizeof expirations) < 0)
			return 1;
		clock_gettime(CLOCK_REALTIME, &now);
		if (now.tv_sec % 2 != 0)
			continue;
		/* Busy until the wall clock reaches the next second; the timer then
		   stays unread for that second, and the next read returns at once
		   with the odd second's expiration, which is slept through above. */
		time_t busy_second = now.tv_sec;
		while (now.tv_sec == busy_second)
			clock_gettime(CLOCK_REALTIME, &now);
	}
}
