// The update cycle: one tick every 10 ms, and the program's one orderly end.
#pragma once
#include <ctime>

extern time_t last_update_time;

// Runs an update when update_interval seconds have passed, then drains the
// X events and copies the pixmap into the windows if anything changed.
void tick();

// Closes the display, frees the average ring and exits with exit_status.
[[noreturn]] void shutdown(int exit_status);
