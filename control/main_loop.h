// SPDX-License-Identifier: BSD-2-Clause
// The update cycle: the tick, which updates when the clock says so, drains the events and refreshes the windows.
#pragma once

// True while the X connection may hold something to read: after the wait,
// input it saw, or, where no signal tells of input, events that sending the
// last requests may have read into xcb's buffer.
extern bool drain_needed;

// True while requests the tick made wait in Xlib's buffer for the wait
// between ticks to send them.
extern bool requests_unsent;

struct TooltipFigures;

// The tooltip's figures of the last update: the bar's split and, with -cores, the busiest CPU.
TooltipFigures tooltip_figures();

// One update: reads the counters, adds them to the history (or, with -cores,
// to the per-CPU view) and the bar, and hands the tooltip its figures.
void run_update();

// Runs an update when update_interval seconds have passed, then drains the
// X events if any can be there and brings the windows to the tile's picture if anything changed.
void tick();
