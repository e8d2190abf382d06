// SPDX-License-Identifier: BSD-2-Clause
// Between two ticks: the 10 ms sleep, or with -wait a sleep until the X server or the clock has work.
#pragma once
#include <cstdint>
#include <ctime>

// Notes the X connection and, with -wait, makes the clock timer; after set-up, before the first tick.
void prepare_waiting();

// Sleeps 10 ms from now. Input that arrives meanwhile only marks the connection
// for the next tick's drain: the ticks keep their 10 ms cadence.
void sleep_one_tick();

// Sends what the last tick drew, then sleeps until X input arrives, the next
// update is due by the clock rule, or the wall clock is set. Returns at once
// when an update is already due or an event is already queued.
void wait_for_next_tick();

// When -wait wakes for an update due seconds (>= 1) after now, the value of
// time(), given the fine wall clock: the due second plus second_lag_ns (time()
// shows a new second only that long after it begins), at most an hour ahead;
// when the fine clock is already past that, a short step (the lag, at least
// 1 ms) after it.
timespec aim_wake_up(time_t now, int64_t seconds, const timespec &wall, int64_t second_lag_ns);
