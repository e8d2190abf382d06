// The update cycle: one tick every 10 ms.
#pragma once
#include <ctime>

extern time_t last_update_time;

// Runs an update when update_interval seconds have passed, then drains the
// X events and copies the pixmap into the windows if anything changed.
void tick();
