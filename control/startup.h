// SPDX-License-Identifier: BSD-2-Clause
// Start-up after the command line: the fronts, the statistics and the counters, made ready in a fixed order.
#pragma once

// Builds everything the main loop needs, in this order: the fronts'
// connection (the display) and the resources it holds, the choice of the
// fronts and their start (the frame and its colours, the windows with their
// hints, the segment colours, the tooltip, the tray icon), the average ring,
// the counter sources with a first reading, and the fronts' first picture
// (the frame shown in the window in sight after the first event). Ends the
// process on failure.
void start_up(int argc, char **argv);

// Hands sampling and the statistics what they need of the settings, once the
// command line and the resources have both had their say.
void hand_out_settings();

// Binds the counter sources and takes the first reading; a start without
// counters ends here, with status 1 and one line that says why.
void take_first_reading();
