// SPDX-License-Identifier: BSD-2-Clause
// The counters of another machine or a fleet in the program's cycle: started with the others, read at each update, served at each tick.
#pragma once

// True when -dev names a URL: the counters come from the remote source.
extern bool remote_counters;

// Sets up the remote source at start-up and waits for its first answer,
// once. A source that can't be set up ends the program with status 1; a
// first answer that does not come is one line on standard output, and the
// program goes on waiting for it.
void start_remote_counters();

// The update's reading: true when new counters were taken, false for an
// update without a reading (no answer, a failed one, or a restart).
bool read_remote_update();

// The tooltip's line of the remote source, as the last update left it.
const char *remote_tooltip_line();

// True when the remote source's last finished fetch gave a reading.
bool remote_answering();

// Hands the fetch what the loop's wait saw on its entries (WAIT_FETCH), or
// that its deadline has come.
void serve_remote_counters();
