// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick, which updates when the clock says so, drains the events and refreshes the windows.
#pragma once

// True while the X connection may hold something to read or send: after a
// tick, requests it drew still in Xlib's buffer; after the wait, input it saw,
// or events that sending those requests may have read into xcb's buffer.
extern bool drain_needed;

// Runs an update when update_interval seconds have passed, then drains the
// X events if any can be there and copies the pixmap into the windows if anything changed.
void tick();
