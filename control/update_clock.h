// SPDX-License-Identifier: BSD-2-Clause
// When an update is due: the clock rule over the wall clock's whole seconds.
#pragma once
#include <cstdint>
#include <ctime>

// The wall clock's whole seconds at the last update; 0 before the first.
extern time_t last_update_time;

// The clock rule: whole seconds of a normally running clock from now until
// the low 32 bits of the clock are interval (>= 1) or more away from those of
// last, either way; 0 when they are already.
int64_t seconds_to_due(time_t now, time_t last, int64_t interval);

// seconds_to_due from the last update at update_interval; 0 before the first update.
int64_t seconds_until_due(time_t now);

// Reads the clock and, when an update is due by the clock rule, takes the
// time as that of the last update and returns true.
bool take_due_update();

// True when, after the first update, the next is due by the clock rule now;
// reads the clock and takes nothing.
bool update_due_now();

// Forgets the last update, for a second start-up in one process.
void reset_update_clock();
