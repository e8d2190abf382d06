// SPDX-License-Identifier: BSD-2-Clause
// The sleep between two ticks: 10 ms, or with -wait until an entry of the wait list or the clock has work.
#pragma once
#include <cstdint>
#include <ctime>

#include "control/update_clock.h"

// Has the fronts put their descriptors into the wait list and, with -wait,
// makes the clock timer, the clock's own entry; after set-up, before the
// first tick.
void prepare_waiting();

// Has the fronts send what the last tick made, then sleeps 10 ms from now
// over the wait list. Input of the X connection that arrives meanwhile only
// marks it for the next tick's drain, so the ticks keep their 10 ms cadence;
// input of any other entry ends the sleep at once. Then hands each entry
// that something arrived for to its owner.
void sleep_one_tick();

// Has the fronts send what the last tick made, then sleeps over the wait
// list until an entry has something or its deadline comes, the next update
// is due by the clock rule, or the wall clock is set; then hands each entry
// that something arrived for to its owner. Returns at once when an update is
// already due or a front holds input already. On Linux X input is heard of
// through SIGIO, so sending needs no read after it.
void wait_for_next_tick();

// Closes the timer and the epoll set and puts the clock and the waits back
// to their start: no update yet. For a second start-up in one process.
void reset_waiting();

// When -wait wakes for an update due seconds (>= 1) after now, the whole
// seconds of the wall clock, given its fine value: the due second plus
// second_lag_ns (0 for the fine clock, which shows a new second as it begins;
// a clock such as time() on Linux lags by up to its resolution), at most an
// hour ahead; when the fine clock is already past that, a short step (the
// lag, at least 1 ms) after it.
timespec aim_wake_up(time_t now, int64_t seconds, const timespec &wall, int64_t second_lag_ns);
