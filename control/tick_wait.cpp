// SPDX-License-Identifier: BSD-2-Clause
// The clock: when an update is due, and the sleep between two ticks (10 ms, or with -wait until the X server or the clock has work).
#include "control/tick_wait.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <X11/Xlib.h>
#ifdef __linux__
#include <sys/timerfd.h>
#endif

#include "control/main_loop.h"
#include "control/settings.h"
#include "display/dock_surface.h"

// Every sleep here is relative (nanosleep, poll and sigtimedwait are given a
// length, not an end time): libfaketime, under which the clock tests run,
// mishandles sleeps until an absolute time. Only the -wait timer is set for a
// moment of the wall clock; what a faked clock does to it is bounded below,
// under "Clocks set in silence".

// When an update is due.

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

bool take_due_update()
{
	const time_t now = time(nullptr);
	if (seconds_until_due(now) != 0)
		return false;
	updated_once = true;
	last_update_time = now;
	return true;
}

// The sleep between two ticks.

namespace {

constexpr int TICK_MS = 10;
constexpr int64_t NS_PER_MS = 1000000;
constexpr int64_t NS_PER_S = 1000000000;
// The longest wait aimed at one second boundary; past it the wait is renewed.
constexpr int64_t LONGEST_AIM_S = 3600;

struct WaitState {
	pollfd fds[2];                  // the X connection; with -wait on Linux, the clock timer
	nfds_t fd_count;
	bool io_signal;                 // the 10 ms sleep waits for SIGIO from the X connection
	sigset_t io_signals;            // SIGIO alone, blocked for good
	int64_t second_lag_ns;          // how long after a second begins time() may still show the last
	bool clock_told;                // a set clock makes the timer readable
};

WaitState wait_state = {};

int64_t to_ns(const timespec &t)
{
	return static_cast<int64_t>(t.tv_sec) * NS_PER_S + t.tv_nsec;
}

timespec clock_now(clockid_t clock)
{
	timespec now = {};
	clock_gettime(clock, &now);
	return now;
}

// time() reads a clock that moves on at the timer interrupt after the true
// second: aim that much past the boundary, so that one wake-up sees the new second.
int64_t read_second_lag_ns()
{
#ifdef CLOCK_REALTIME_COARSE
	timespec resolution = {};
	if (clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0 && to_ns(resolution) > 0)
		return to_ns(resolution);
#endif
	return 10 * NS_PER_MS;  // a timer interrupt of 100 Hz or faster
}

// True when the timer reports that the wall clock was set; reading it clears the report.
bool clock_set_reported()
{
#ifdef __linux__
	uint64_t expirations = 0;
	if (wait_state.clock_told && (wait_state.fds[1].revents & POLLIN) != 0)
		return read(wait_state.fds[1].fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
#endif
	return false;
}

// Clocks set in silence. The kernel tells of a set wall clock through the
// -wait timer, but a clock faked inside the process, as libfaketime fakes it
// for the clock tests, moves without telling anyone. Once such a move has been
// seen, no wait lasts longer than SILENT_CLOCK_BOUND_MS, so that the next
// move is seen within a second.
struct SilentClockWatch {
	bool moves_seen;  // the wall clock was seen to move against the monotonic one without notice
};

SilentClockWatch silent_clock = {};

// Where no notice of a set clock can come, a wait ends after this long at most.
constexpr int SILENT_CLOCK_BOUND_MS = 1000;
// How far the wall clock may drift from the monotonic one during a wait before
// it counts as set: far above what NTP's slewing (at most 500 ppm) can do.
constexpr int64_t DRIFT_ALLOWED_NS = 50 * NS_PER_MS;
constexpr int64_t DRIFT_ALLOWED_PER = 500;  // plus 1/500 of the time waited

// Notes a silent move of the wall clock: one that moved against the monotonic
// clock during a wait of waited_ns, by more than drift allows, with no notice
// from the timer.
void watch_for_silent_moves(int64_t offset_before, int64_t waited_ns)
{
	const int64_t offset_after = to_ns(clock_now(CLOCK_REALTIME)) - to_ns(clock_now(CLOCK_MONOTONIC));
	int64_t drift = offset_after - offset_before;
	drift = drift < 0 ? -drift : drift;
	if (drift > DRIFT_ALLOWED_NS + waited_ns / DRIFT_ALLOWED_PER && !clock_set_reported())
		silent_clock.moves_seen = true;
}

// Arms the clock timer for aim; returns the poll timeout: none when the timer
// wakes the wait, else the milliseconds to the aim within the bound.
int arm_wake_up(const timespec &aim, const timespec &wall)
{
#ifdef __linux__
	if (wait_state.clock_told) {
		itimerspec setting = {};
		setting.it_value = aim;
		if (timerfd_settime(wait_state.fds[1].fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting,
		                    nullptr) != 0)
			wait_state.clock_told = false;  // from now on the poll timeout alone ends the wait
		else if (!silent_clock.moves_seen)
			return -1;
		else
			return SILENT_CLOCK_BOUND_MS;
	}
#endif
	const int64_t ms = (to_ns(aim) - to_ns(wall) + NS_PER_MS - 1) / NS_PER_MS;
	return ms < SILENT_CLOCK_BOUND_MS ? static_cast<int>(ms) : SILENT_CLOCK_BOUND_MS;
}

// A connection set O_ASYNC raises SIGIO when input arrives; with SIGIO blocked
// and no handler it only waits to be taken by sigtimedwait. Of the sleeps that
// see input, this one costs the least on a wake-up (about a 10 ms sleep alone;
// poll() costs more, by the wait queue it joins and leaves each time). The
// click command starts with the mask emptied (control/launch.cpp).
void prepare_io_signal()
{
	sigemptyset(&wait_state.io_signals);
	sigaddset(&wait_state.io_signals, SIGIO);
	// Blocked before the connection can raise it: unblocked, SIGIO would end the process.
	if (sigprocmask(SIG_BLOCK, &wait_state.io_signals, nullptr) != 0)
		return;
	const int fd = wait_state.fds[0].fd;
	const int flags = fcntl(fd, F_GETFL);
	if (flags < 0 || fcntl(fd, F_SETOWN, getpid()) != 0 || fcntl(fd, F_SETFL, flags | O_ASYNC) != 0)
		return;  // poll() then
	wait_state.io_signal = true;
}

// Sleeps up to ms; true when X input, the connection's end or a signal cut it short.
bool input_cut_sleep(int ms)
{
	if (wait_state.io_signal) {
		const timespec period = {0, ms * NS_PER_MS};
		return sigtimedwait(&wait_state.io_signals, nullptr, &period) >= 0 || errno != EAGAIN;
	}
	return poll(wait_state.fds, 1, ms) != 0;
}

}  // namespace

timespec aim_wake_up(time_t now, int64_t seconds, const timespec &wall, int64_t second_lag_ns)
{
	timespec aim = {};
	aim.tv_sec = now + (seconds < LONGEST_AIM_S ? seconds : LONGEST_AIM_S);
	aim.tv_nsec = second_lag_ns;
	if (to_ns(aim) <= to_ns(wall)) {
		// The fine clock is past the aim but time() has not moved on yet: look again shortly.
		const int64_t step = second_lag_ns > NS_PER_MS ? second_lag_ns : NS_PER_MS;
		const int64_t later = to_ns(wall) + step;
		aim.tv_sec = later / NS_PER_S;
		aim.tv_nsec = later % NS_PER_S;
	}
	return aim;
}

void prepare_waiting()
{
	wait_state.fds[0].fd = ConnectionNumber(dock.display);
	wait_state.fds[0].events = POLLIN;
	wait_state.fd_count = 1;
	if (settings.wait_for_events == 0) {
		prepare_io_signal();
		return;
	}
	wait_state.second_lag_ns = read_second_lag_ns();
#ifdef __linux__
	const int timer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
	if (timer >= 0) {
		wait_state.fds[1].fd = timer;
		wait_state.fds[1].events = POLLIN;
		wait_state.fd_count = 2;
		wait_state.clock_told = true;
	}
#endif
}

void sleep_one_tick()
{
	// What the tick drew goes out now, so that the tile changes in this tick;
	// the next tick drains, for what sending may have read.
	if (drain_needed)
		XFlush(dock.display);
	const timespec start = clock_now(CLOCK_MONOTONIC);
	if (!input_cut_sleep(TICK_MS))
		return;  // the whole 10 ms passed and nothing arrived
	// Input, a closed connection or a signal: the next tick drains, after the
	// rest of the 10 ms, as it would have after a plain sleep.
	drain_needed = true;
	const int64_t end_ns = to_ns(start) + TICK_MS * NS_PER_MS;
	for (int64_t rest = end_ns - to_ns(clock_now(CLOCK_MONOTONIC)); rest > 0;
	     rest = end_ns - to_ns(clock_now(CLOCK_MONOTONIC))) {
		const timespec pause = {0, static_cast<long>(rest)};
		if (nanosleep(&pause, nullptr) == 0)
			break;
	}
}

void wait_for_next_tick()
{
	// Sending the last tick's requests may read events into xcb's buffer,
	// where poll() can't see them: XPending sends and then looks there too.
	if (drain_needed) {
		if (XPending(dock.display) != 0)
			return;
		drain_needed = false;
	}
	if (XEventsQueued(dock.display, QueuedAlready) != 0) {
		drain_needed = true;
		return;
	}
	const time_t now = time(nullptr);
	const int64_t seconds = seconds_until_due(now);
	if (seconds == 0)
		return;  // the second changed while the tick ran
	const timespec wall = clock_now(CLOCK_REALTIME);
	const int64_t offset_before = to_ns(wall) - to_ns(clock_now(CLOCK_MONOTONIC));
	const timespec aim = aim_wake_up(now, seconds, wall, wait_state.second_lag_ns);
	const int timeout_ms = arm_wake_up(aim, wall);
	const int64_t started = to_ns(clock_now(CLOCK_MONOTONIC));
	const int ready = poll(wait_state.fds, wait_state.fd_count, timeout_ms);
	if (ready < 0)
		return;  // a signal: the next tick looks at everything
	if (wait_state.fds[0].revents != 0)
		drain_needed = true;
	watch_for_silent_moves(offset_before, to_ns(clock_now(CLOCK_MONOTONIC)) - started);
}
