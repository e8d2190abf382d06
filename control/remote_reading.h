// SPDX-License-Identifier: BSD-2-Clause
// The counters of another machine or a fleet in the program's cycle: started with the others, read at each update, served at each tick.
#pragma once

#include "sampling/cpu_counters.h"

// Sets up the remote source at start-up and waits for its first answer,
// once. A source that can't be set up ends the program with status 1; a
// first answer that does not come is one line on standard output, and the
// program goes on waiting for it: then it returns true, the failure told.
bool start_remote_counters();

// The update's reading: taken when new counters came; pending when no new
// answer came, or the counters went back (a restart); failed with the
// message "dovik: URL: REASON" when the last fetch failed.
CounterReading read_remote_update();

// The tooltip's line of the remote source, as the last update left it.
const char *remote_tooltip_line();

// True when the remote source's last finished fetch gave a reading.
bool remote_answering();

// Hands the fetch what the loop's wait saw on its entries (WAIT_FETCH), or
// that its deadline has come.
void serve_remote_counters();
