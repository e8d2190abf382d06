// SPDX-License-Identifier: BSD-2-Clause
// When an update is due: the clock rule over the wall clock's whole seconds.
//
// The event drain asks it whether an update came due while it ran, and the
// waits ask it how long they may sleep; it asks nothing of either, so that
// the drain does not reach back up to the waits.
#include "control/update_clock.h"

#include <cstdint>

#include "control/settings.h"

time_t last_update_time = 0;

// Set by the first update. last_update_time at 0 alone would hold the first
// update back while the low 32 bits of the clock are within update_interval
// of 0: the first seconds of 1970 (a machine without a clock chip) or of 2106.
static bool updated_once = false;

// Seconds from then to now as the low 32 bits of the clock count them,
// wrapping: a clock set back gives a negative distance.
static int32_t clock_distance(time_t now, time_t then)
{
	return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

int64_t seconds_to_due(time_t now, time_t last, int64_t interval)
{
	const int32_t distance = clock_distance(now, last);
	// As a magnitude, so that -2^31 is 2^31 and a clock set back counts too.
	const uint32_t magnitude = distance < 0 ? 0u - static_cast<uint32_t>(distance) : static_cast<uint32_t>(distance);
	if (static_cast<int64_t>(magnitude) >= interval)
		return 0;
	// The clock runs forward, so the distance grows until it reaches the
	// interval; from a clock set back it has that much further to go.
	return interval - distance;
}

int64_t seconds_until_due(time_t now)
{
	return updated_once ? seconds_to_due(now, last_update_time, settings.update_interval) : 0;
}

// The wall clock's whole seconds. Not time(): on Linux it reads a copy of the
// clock that moves on only at the timer interrupt after the second begins, and
// on an idle machine that can come many milliseconds late, after the moment a
// wait was aimed at, which then had to wait again.
static time_t wall_clock_seconds()
{
	timespec now = {};
	clock_gettime(CLOCK_REALTIME, &now);
	return now.tv_sec;
}

bool update_due_now()
{
	return updated_once && seconds_until_due(wall_clock_seconds()) == 0;
}

bool take_due_update()
{
	const time_t now = wall_clock_seconds();
	if (seconds_until_due(now) != 0)
		return false;
	updated_once = true;
	last_update_time = now;
	return true;
}

void reset_update_clock()
{
	last_update_time = 0;
	updated_once = false;
}
