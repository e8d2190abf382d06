// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick with its clock rule.
#pragma once
#include <cstdint>
#include <ctime>

extern time_t last_update_time;

// True while the X connection may hold something to read or send: after a
// tick, requests it drew still in Xlib's buffer; after the wait, input it saw,
// or events that sending those requests may have read into xcb's buffer.
extern bool drain_needed;

// The clock rule: whole seconds of a normally running clock from now until
// the low 32 bits of the clock are interval (>= 1) or more away from those of
// last, either way; 0 when they are already.
int64_t seconds_to_due(time_t now, time_t last, int64_t interval);

// seconds_to_due from the last update at update_interval; 0 before the first update.
int64_t seconds_until_due(time_t now);

// Runs an update when update_interval seconds have passed, then drains the
// X events if any can be there and copies the pixmap into the windows if anything changed.
void tick();
