// The update cycle: the tick with its clock rule.
#pragma once
#include <cstdint>
#include <ctime>

extern time_t last_update_time;

// True while the X connection may hold something to read or send: after a
// tick, requests it drew still in Xlib's buffer; after the wait, input it saw,
// or events that sending those requests may have read into xcb's buffer.
extern bool drain_needed;

// Whole seconds of a normally running clock from now until an update is due
// by the clock rule; 0 when one is due now.
int64_t seconds_until_due(time_t now);

// Runs an update when update_interval seconds have passed, then drains the
// X events if any can be there and copies the pixmap into the windows if anything changed.
void tick();
