// SPDX-License-Identifier: BSD-2-Clause
// Start-up after the command line: the display, the statistics and the counters, made ready in a fixed order.
#pragma once

// Opens the display and builds everything the main loop needs, in this
// order: the resources, the frame and its colours, the windows with their
// hints, the segment colours, the average ring, the counter sources with a
// first reading, and the frame shown in both windows after the first event.
// Ends the process on failure.
void start_up(int argc, char **argv);

// Hands sampling and the statistics what they need of the settings, once the
// command line and the resources have both had their say.
void hand_out_settings();
