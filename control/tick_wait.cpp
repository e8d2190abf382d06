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
#include <X11/Xlibint.h>
#ifdef __linux__
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#endif

#include "control/main_loop.h"
#include "control/settings.h"
#include "display/dock_surface.h"

// Every sleep here is relative (nanosleep, poll, epoll_wait and sigtimedwait
// are given a length, not an end time): libfaketime, under which the clock
// tests run, mishandles sleeps until an absolute time. Only the -wait timer is
// set for a moment of the wall clock; what a faked clock does to it is bounded
// below, under "Clocks set in silence".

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
	bool io_signal;                 // input on the X connection raises SIGIO
	sigset_t io_signals;            // SIGIO alone, blocked for good
	bool clock_told;                // a set clock makes the timer readable
	// With -wait on Linux, one epoll set watches a signalfd that is readable
	// while SIGIO is pending, the timer and the connection's end; -1 where
	// the poll() of the X connection and the timer serves instead.
	int watch_fd;
	int signal_fd;
	bool notice_armed;              // the timer is set to tell of a set clock alone
};

WaitState wait_state = {{}, 0, false, {}, false, -1, -1, false};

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

// True when the wall clock moved against the monotonic clock during a wait of
// waited_ns by more than drift allows; offset_before is how far apart they were.
bool clock_drifted(int64_t offset_before, int64_t waited_ns)
{
	const int64_t offset_after = to_ns(clock_now(CLOCK_REALTIME)) - to_ns(clock_now(CLOCK_MONOTONIC));
	int64_t drift = offset_after - offset_before;
	drift = drift < 0 ? -drift : drift;
	return drift > DRIFT_ALLOWED_NS + waited_ns / DRIFT_ALLOWED_PER;
}

// Notes a silent move of the wall clock: one that drifted during a wait of
// waited_ns with no notice from the timer.
void watch_for_silent_moves(int64_t offset_before, int64_t waited_ns)
{
	if (clock_drifted(offset_before, waited_ns) && !clock_set_reported())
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

// Hands the requests in Xlib's buffer to the server. XFlush would read the
// connection after the write, a system call that finds nothing unless input
// came; where SIGIO tells of input, however it is read, the write is made
// alone, as XFlush makes it (Xlib's own send, under the display's lock).
void send_requests()
{
	requests_unsent = false;
	if (!wait_state.io_signal) {
		XFlush(dock.display);
		return;
	}
	Display *display = dock.display;
	LockDisplay(display);
	_XSend(display, nullptr, 0);
	UnlockDisplay(display);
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


#ifdef __linux__
// How far ahead the timer is set when all it has to tell is a set clock.
constexpr time_t NOTICE_AHEAD_S = 366 * 24 * 3600;

// The epoll set of -wait: SIGIO through a signalfd, so that input is heard
// of however it is read (sending requests may read it into xcb's buffer,
// where no look at the socket would find it, but the signal stays pending
// until the wait takes it); the timer, which tells of a set clock; and the
// connection, for its end alone. False, with nothing kept, where any part is
// missing: poll() serves then.
bool prepare_watch()
{
	if (!wait_state.io_signal || !wait_state.clock_told)
		return false;
	const int signal_fd = signalfd(-1, &wait_state.io_signals, SFD_NONBLOCK | SFD_CLOEXEC);
	const int watch_fd = epoll_create1(EPOLL_CLOEXEC);
	epoll_event signal_watch = {};
	signal_watch.events = EPOLLIN;
	signal_watch.data.fd = signal_fd;
	epoll_event timer_watch = {};
	timer_watch.events = EPOLLIN;
	timer_watch.data.fd = wait_state.fds[1].fd;
	epoll_event end_watch = {};  // EPOLLHUP and EPOLLERR come unasked
	end_watch.data.fd = wait_state.fds[0].fd;
	if (signal_fd < 0 || watch_fd < 0 || epoll_ctl(watch_fd, EPOLL_CTL_ADD, signal_fd, &signal_watch) != 0 ||
	    epoll_ctl(watch_fd, EPOLL_CTL_ADD, timer_watch.data.fd, &timer_watch) != 0 ||
	    epoll_ctl(watch_fd, EPOLL_CTL_ADD, end_watch.data.fd, &end_watch) != 0) {
		if (signal_fd >= 0)
			close(signal_fd);
		if (watch_fd >= 0)
			close(watch_fd);
		return false;
	}
	wait_state.signal_fd = signal_fd;
	wait_state.watch_fd = watch_fd;
	return true;
}

// Sets the timer a year ahead, with the notice of a set clock: from then on
// it wakes the wait only when the wall clock is set (or in a year).
void arm_clock_notice(const timespec &wall)
{
	itimerspec setting = {};
	setting.it_value.tv_sec = wall.tv_sec + NOTICE_AHEAD_S;
	if (timerfd_settime(wait_state.fds[1].fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) != 0)
		wait_state.clock_told = false;  // the bound on every wait then stands in for the notice
	else
		wait_state.notice_armed = true;
}

// Takes the pending SIGIO, so that input arriving from now on raises it again.
void take_io_signal()
{
	signalfd_siginfo taken;
	while (read(wait_state.signal_fd, &taken, sizeof taken) < 0 && errno == EINTR)
		continue;
}

// -wait's sleep on Linux, until the X server has something, the aim passes
// or the wall clock is set. The aim is the wait's timeout, not the timer: a
// timer set for each wait would cost a system call per update.
void watch_until_due(time_t now, int64_t seconds, const timespec &wall)
{
	if (wait_state.clock_told && !wait_state.notice_armed)
		arm_clock_notice(wall);
	const int64_t offset_before = to_ns(wall) - to_ns(clock_now(CLOCK_MONOTONIC));
	const timespec aim = aim_wake_up(now, seconds, wall, 0);
	int64_t ms = (to_ns(aim) - to_ns(wall) + NS_PER_MS - 1) / NS_PER_MS;
	if ((!wait_state.clock_told || silent_clock.moves_seen) && ms > SILENT_CLOCK_BOUND_MS)
		ms = SILENT_CLOCK_BOUND_MS;
	const int64_t started = to_ns(clock_now(CLOCK_MONOTONIC));
	epoll_event ready[3];
	const int count = epoll_wait(wait_state.watch_fd, ready, 3, static_cast<int>(ms));
	bool told = false;
	for (int i = 0; i < count; ++i) {
		if (ready[i].data.fd == wait_state.signal_fd) {
			take_io_signal();
			drain_needed = true;
		} else if (ready[i].data.fd == wait_state.fds[0].fd) {
			drain_needed = true;  // the connection's end: the drain reports it
		} else {
			// A set clock, or a year gone by: either way the notice is set anew.
			uint64_t expirations = 0;
			told = read(wait_state.fds[1].fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
			wait_state.notice_armed = false;
		}
	}
	if (clock_drifted(offset_before, to_ns(clock_now(CLOCK_MONOTONIC)) - started) && !told)
		silent_clock.moves_seen = true;
}
#endif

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
#ifdef __linux__
	const int timer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
	if (timer >= 0) {
		wait_state.fds[1].fd = timer;
		wait_state.fds[1].events = POLLIN;
		wait_state.fd_count = 2;
		wait_state.clock_told = true;
		prepare_io_signal();
		if (!prepare_watch())
			wait_state.io_signal = false;  // poll() watches the connection itself
	}
#endif
}

void sleep_one_tick()
{
	// What the tick drew goes out now, so that the tile changes in this tick.
	// Sending may read events into xcb's buffer, where no sleep sees them:
	// SIGIO still tells of them, or else the next tick drains.
	if (requests_unsent) {
		send_requests();
		if (!wait_state.io_signal)
			drain_needed = true;
	}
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
#ifdef __linux__
	if (wait_state.watch_fd >= 0) {
		// Sent plainly: SIGIO tells of whatever arrived, even what sending read.
		if (requests_unsent)
			send_requests();
		if (XEventsQueued(dock.display, QueuedAlready) != 0) {
			drain_needed = true;
			return;
		}
		const timespec wall = clock_now(CLOCK_REALTIME);
		const int64_t seconds = seconds_until_due(wall.tv_sec);
		if (seconds != 0)
			watch_until_due(wall.tv_sec, seconds, wall);
		return;
	}
#endif
	// Sending the last tick's requests may read events into xcb's buffer,
	// where poll() can't see them: XPending sends and then looks there too.
	if (requests_unsent) {
		requests_unsent = false;
		drain_needed = true;
	}
	if (drain_needed) {
		if (XPending(dock.display) != 0)
			return;
		drain_needed = false;
	}
	if (XEventsQueued(dock.display, QueuedAlready) != 0) {
		drain_needed = true;
		return;
	}
	const timespec wall = clock_now(CLOCK_REALTIME);
	const time_t now = wall.tv_sec;
	const int64_t seconds = seconds_until_due(now);
	if (seconds == 0)
		return;  // the second changed while the tick ran
	const int64_t offset_before = to_ns(wall) - to_ns(clock_now(CLOCK_MONOTONIC));
	const timespec aim = aim_wake_up(now, seconds, wall, 0);
	const int timeout_ms = arm_wake_up(aim, wall);
	const int64_t started = to_ns(clock_now(CLOCK_MONOTONIC));
	const int ready = poll(wait_state.fds, wait_state.fd_count, timeout_ms);
	if (ready < 0)
		return;  // a signal: the next tick looks at everything
	if (wait_state.fds[0].revents != 0)
		drain_needed = true;
	watch_for_silent_moves(offset_before, to_ns(clock_now(CLOCK_MONOTONIC)) - started);
}
