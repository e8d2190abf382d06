// SPDX-License-Identifier: BSD-2-Clause
/* A timer that fires at every second boundary of the wall clock, for the bench's floors and loads.
 *
 * An absolute, periodic CLOCK_REALTIME timerfd, read with a blocking read: the
 * moments a 1 Hz monitor wakes at, so that a floor wakes when the monitors do
 * and a load starts and stops where their readings fall. */
#ifndef DOVIK_BENCH_SECOND_TIMER_H
#define DOVIK_BENCH_SECOND_TIMER_H
#include <sys/timerfd.h>
#include <time.h>

/* The timer's descriptor, first firing at the next second boundary; -1 on failure. */
static inline int open_second_timer(void)
{
	int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
	if (timer < 0)
		return -1;
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	struct itimerspec every_second = {{1, 0}, {now.tv_sec + 1, 0}};
	if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &every_second, NULL) != 0)
		return -1;
	return timer;
}
#endif
