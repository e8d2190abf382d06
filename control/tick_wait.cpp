// SPDX-License-Identifier: BSD-2-Clause
// The sleep between two ticks: 10 ms, or with -wait until an entry of the wait list or the clock has work.
#include "control/tick_wait.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <csignal>
#include <unistd.h>
#ifdef __linux__
#include <sys/epoll.h>
#include <sys/timerfd.h>
#endif

#include "control/fronts.h"
#include "control/remote_reading.h"
#include "control/settings.h"
#include "control/update_clock.h"
#include "waiting/wait_list.h"

// Every sleep here is relative (nanosleep, poll, epoll_wait and sigtimedwait
// are given a length, not an end time): libfaketime, under which the clock
// tests run, mishandles sleeps until an absolute time. Only the -wait timer is
// set for a moment of the wall clock; what a faked clock does to it is bounded
// below, under "Clocks set in silence".

// The sleep between two ticks.
//
// The loop waits on the wait list as it stands: every descriptor a front or
// a counter source put there, and with -wait the clock timer, which is the
// clock's own entry. The 10 ms tick sleeps in sigtimedwait while every entry
// tells of its input by SIGIO, else in poll() over the list; -wait sleeps in
// an epoll set kept like the list on Linux, else in poll() over the list.
// Each wait leaves in each entry what arrived for it, and the entries are
// then handed to their owners by kind (hand_over_arrivals). Adding a
// descriptor to the list needs nothing here.

namespace {

constexpr int TICK_MS = 10;
constexpr int64_t NS_PER_MS = 1000000;
constexpr int64_t NS_PER_S = 1000000000;
// The longest wait aimed at one second boundary; past it the wait is renewed.
constexpr int64_t LONGEST_AIM_S = 3600;

struct WaitState {
	sigset_t io_signals;            // SIGIO alone, which the entries marked WAIT_SIGNALLED raise
	int timer_fd;                   // with -wait on Linux, the clock timer (in the list too); -1 without
	bool clock_told;                // a set clock makes the timer readable
	bool notice_armed;              // the timer is set to tell of a set clock alone
	// With -wait on Linux, an epoll set that holds the list's descriptors;
	// -1 where poll() over the list serves instead.
	int watch_fd;
	WaitEntry watched[MAX_WAIT_ENTRIES];  // what the epoll set holds: each entry as it was given to it
	int watched_count;
	pollfd fds[MAX_WAIT_ENTRIES];   // the list as poll() takes it, made afresh for each poll
	int polled[MAX_WAIT_ENTRIES];   // the list's index of each of fds
};

const WaitState WAIT_START = {{}, -1, false, false, -1, {}, 0, {}, {}};

WaitState wait_state = WAIT_START;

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

// The list: what each entry waits for in poll()'s terms, and what arrived.

short poll_events(uint16_t wanted)
{
	short events = 0;
	if ((wanted & WAIT_READABLE) != 0)
		events |= POLLIN;
	if ((wanted & WAIT_WRITABLE) != 0)
		events |= POLLOUT;
	return events;
}

uint16_t polled_arrival(short revents)
{
	uint16_t arrived = 0;
	if ((revents & POLLIN) != 0)
		arrived |= WAIT_READABLE;
	if ((revents & POLLOUT) != 0)
		arrived |= WAIT_WRITABLE;
	if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
		arrived |= WAIT_HANGUP;
	return arrived;
}

void clear_arrivals()
{
	for (int index = 0; index < wait_list.count; index++)
		wait_list.entries[index].arrived = 0;
}

// True when every descriptor of the list tells of its input by SIGIO and
// waits for nothing else, so that a sleep on the signal sees all there is.
bool signal_tells_all()
{
	for (int index = 0; index < wait_list.count; index++) {
		const WaitEntry &entry = wait_list.entries[index];
		if (entry.fd >= 0 && (entry.wanted & (WAIT_SIGNALLED | WAIT_WRITABLE)) != WAIT_SIGNALLED)
			return false;
	}
	return true;
}

// After a wait that a signal cut short: every entry that waits for input
// gets it as arrived, and its owner looks (with a read that finds nothing if
// nothing came).
void note_input_everywhere(uint16_t told_by)
{
	for (int index = 0; index < wait_list.count; index++) {
		WaitEntry &entry = wait_list.entries[index];
		if ((entry.wanted & told_by) != 0)
			entry.arrived |= WAIT_READABLE;
	}
}

// True when an entry tells of its input by SIGIO.
bool signal_tells_some()
{
	for (int index = 0; index < wait_list.count; index++)
		if ((wait_list.entries[index].wanted & WAIT_SIGNALLED) != 0)
			return true;
	return false;
}

// Takes a pending SIGIO without waiting; true when there was one.
bool take_pending_io_signal()
{
	const timespec none = {0, 0};
	return sigtimedwait(&wait_state.io_signals, nullptr, &none) >= 0;
}

// The poll() of the list, for up to ms (-1: no end); its result.
int poll_list(int ms)
{
	nfds_t count = 0;
	for (int index = 0; index < wait_list.count; index++) {
		const WaitEntry &entry = wait_list.entries[index];
		if (entry.fd < 0)
			continue;
		wait_state.fds[count] = pollfd{entry.fd, poll_events(entry.wanted), 0};
		wait_state.polled[count] = index;
		count++;
	}
	const int ready = poll(wait_state.fds, count, ms);
	for (nfds_t i = 0; ready > 0 && i < count; i++)
		wait_list.entries[wait_state.polled[i]].arrived = polled_arrival(wait_state.fds[i].revents);
	return ready;
}

// ms, or less when an entry's deadline comes sooner (-1 stands for no end).
int within_deadlines(int ms)
{
	const int64_t soonest = soonest_wait_deadline();
	if (soonest == NO_DEADLINE)
		return ms;
	int64_t left = soonest - to_ns(clock_now(CLOCK_MONOTONIC)) / NS_PER_MS;
	left = left < 0 ? 0 : left;
	return ms >= 0 && ms < left ? ms : static_cast<int>(left < INT_MAX ? left : INT_MAX);
}

// The entries of the kinds that keep the 10 ms cadence when they cut a tick's
// sleep short: the X connection and its signal, whose input the next tick
// drains after the rest of the 10 ms, as after a plain sleep. Input of any
// other kind (a bus message, a fetch's answer) is handled at once.
bool keeps_tick_cadence(WaitKind kind)
{
	return kind == WAIT_X_CONNECTION || kind == WAIT_SIGNALS;
}

bool arrivals_keep_cadence()
{
	for (int index = 0; index < wait_list.count; index++) {
		const WaitEntry &entry = wait_list.entries[index];
		if (entry.arrived != 0 && !keeps_tick_cadence(entry.kind))
			return false;
	}
	return true;
}

// Sleeps up to ms over the list; true when input, an end or a signal cut it short.
bool input_cut_sleep(int ms)
{
	if (signal_tells_all()) {
		const timespec period = {0, ms * NS_PER_MS};
		const bool cut = sigtimedwait(&wait_state.io_signals, nullptr, &period) >= 0 || errno != EAGAIN;
		if (cut)
			note_input_everywhere(WAIT_SIGNALLED);
		return cut;
	}
	// SIGIO may tell of input that sending read into a library's buffer,
	// where poll() can't see it.
	if (signal_tells_some() && take_pending_io_signal()) {
		note_input_everywhere(WAIT_SIGNALLED);
		return true;
	}
	const int ready = poll_list(ms);
	if (ready < 0)
		note_input_everywhere(WAIT_READABLE | WAIT_SIGNALLED);
	return ready != 0;
}

#ifdef __linux__
// True when the last wait saw the clock timer readable.
bool timer_arrived()
{
	const WaitEntry *entry = find_wait_entry(WAIT_CLOCK_TIMER, wait_state.timer_fd);
	return entry != nullptr && (entry->arrived & WAIT_READABLE) != 0;
}
#endif

// True when the timer reports that the wall clock was set; reading it clears the report.
bool clock_set_reported()
{
#ifdef __linux__
	uint64_t expirations = 0;
	if (wait_state.clock_told && timer_arrived())
		return read(wait_state.timer_fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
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
		if (timerfd_settime(wait_state.timer_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting,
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

// -wait's sleep over poll(), until an entry has something, the aim passes or
// the wall clock is set; the timer, where there is one, is set for the aim.
void poll_until_due(time_t now, int64_t seconds, const timespec &wall)
{
	const int64_t offset_before = to_ns(wall) - to_ns(clock_now(CLOCK_MONOTONIC));
	const timespec aim = aim_wake_up(now, seconds, wall, 0);
	const int timeout_ms = within_deadlines(arm_wake_up(aim, wall));
	const int64_t started = to_ns(clock_now(CLOCK_MONOTONIC));
	if (poll_list(timeout_ms) < 0)
		return;  // a signal: the next tick looks at everything
	watch_for_silent_moves(offset_before, to_ns(clock_now(CLOCK_MONOTONIC)) - started);
}

#ifdef __linux__
// How far ahead the timer is set when all it has to tell is a set clock.
constexpr time_t NOTICE_AHEAD_S = 366 * 24 * 3600;

// Sets the timer a year ahead, with the notice of a set clock: from then on
// it wakes the wait only when the wall clock is set (or in a year).
void arm_clock_notice(const timespec &wall)
{
	itimerspec setting = {};
	setting.it_value.tv_sec = wall.tv_sec + NOTICE_AHEAD_S;
	if (timerfd_settime(wait_state.timer_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) != 0)
		wait_state.clock_told = false;  // the bound on every wait then stands in for the notice
	else
		wait_state.notice_armed = true;
}

// epoll's bits have the values of poll()'s, so one translation serves both.
static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLHUP == POLLHUP && EPOLLERR == POLLERR,
              "epoll's event bits are poll()'s");

// Gives the epoll set an entry's descriptor with what it waits for, under
// operation; the entry's kind and descriptor travel with each event.
void tell_watch_set(int operation, const WaitEntry &entry)
{
	epoll_event watch = {};
	watch.events = static_cast<uint16_t>(poll_events(entry.wanted));  // EPOLLHUP and EPOLLERR come unasked
	watch.data.u64 = static_cast<uint64_t>(entry.kind) << 32 | static_cast<uint32_t>(entry.fd);
	epoll_ctl(wait_state.watch_fd, operation, entry.fd, &watch);
}

// Brings the epoll set to the list: an entry removed since the last wait is
// taken out, one added or changed is given to it. Costs no system call while
// the list stays as it was.
void follow_wait_list()
{
	int kept = 0;
	for (int index = 0; index < wait_state.watched_count; index++) {
		const WaitEntry &watched = wait_state.watched[index];
		const WaitEntry *entry = find_wait_entry(watched.kind, watched.fd);
		if (entry == nullptr) {
			epoll_ctl(wait_state.watch_fd, EPOLL_CTL_DEL, watched.fd, nullptr);
			continue;
		}
		if (entry->wanted != watched.wanted)
			tell_watch_set(EPOLL_CTL_MOD, *entry);
		wait_state.watched[kept++] = *entry;
	}
	wait_state.watched_count = kept;
	for (int index = 0; index < wait_list.count; index++) {
		const WaitEntry &entry = wait_list.entries[index];
		bool known = entry.fd < 0;
		for (int w = 0; !known && w < wait_state.watched_count; w++)
			known = wait_state.watched[w].kind == entry.kind && wait_state.watched[w].fd == entry.fd;
		if (known)
			continue;
		tell_watch_set(EPOLL_CTL_ADD, entry);
		wait_state.watched[wait_state.watched_count++] = entry;
	}
}

// -wait's sleep on Linux, until an entry has something, the aim passes or
// the wall clock is set. The aim is the wait's timeout, not the timer: a
// timer set for each wait would cost a system call per update.
void watch_until_due(time_t now, int64_t seconds, const timespec &wall)
{
	if (wait_state.clock_told && !wait_state.notice_armed)
		arm_clock_notice(wall);
	follow_wait_list();
	const int64_t offset_before = to_ns(wall) - to_ns(clock_now(CLOCK_MONOTONIC));
	const timespec aim = aim_wake_up(now, seconds, wall, 0);
	int64_t ms = (to_ns(aim) - to_ns(wall) + NS_PER_MS - 1) / NS_PER_MS;
	if ((!wait_state.clock_told || silent_clock.moves_seen) && ms > SILENT_CLOCK_BOUND_MS)
		ms = SILENT_CLOCK_BOUND_MS;
	const int64_t started = to_ns(clock_now(CLOCK_MONOTONIC));
	epoll_event ready[MAX_WAIT_ENTRIES];
	const int count = epoll_wait(wait_state.watch_fd, ready, MAX_WAIT_ENTRIES, within_deadlines(static_cast<int>(ms)));
	for (int i = 0; i < count; ++i) {
		const WaitKind kind = static_cast<WaitKind>(ready[i].data.u64 >> 32);
		const int fd = static_cast<int>(static_cast<uint32_t>(ready[i].data.u64));
		WaitEntry *entry = find_wait_entry(kind, fd);
		if (entry != nullptr)
			entry->arrived = polled_arrival(static_cast<short>(ready[i].events & 0xffff));
	}
	bool told = false;
	if (timer_arrived()) {
		// A set clock, or a year gone by: either way the notice is set anew.
		uint64_t expirations = 0;
		told = read(wait_state.timer_fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
		wait_state.notice_armed = false;
	}
	if (clock_drifted(offset_before, to_ns(clock_now(CLOCK_MONOTONIC)) - started) && !told)
		silent_clock.moves_seen = true;
}
#endif

// Hands every entry that something arrived for, or whose deadline has
// passed, to its owner by kind. The clock timer is the clock's own, and the
// wait that saw it has taken it already.
void hand_over_arrivals()
{
	const bool deadlines = soonest_wait_deadline() != NO_DEADLINE;
	const int64_t now_ms = deadlines ? to_ns(clock_now(CLOCK_MONOTONIC)) / NS_PER_MS : 0;
	bool fetch_news = false;
	for (int index = 0; index < wait_list.count; index++) {
		const WaitEntry &entry = wait_list.entries[index];
		const bool due = entry.deadline_ms != NO_DEADLINE && entry.deadline_ms <= now_ms;
		if (entry.arrived == 0 && !due)
			continue;
		switch (entry.kind) {
		case WAIT_X_CONNECTION:
		case WAIT_SIGNALS:
		case WAIT_BUS:
			take_front_arrival(entry);
			break;
		case WAIT_FETCH:
			fetch_news = true;
			break;
		case WAIT_CLOCK_TIMER:
		case WAIT_KIND_COUNT:
			break;
		}
	}
	// Once, after the walk: the fetch adds and removes its entries as it runs.
	if (fetch_news)
		serve_remote_counters();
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
	sigemptyset(&wait_state.io_signals);
	sigaddset(&wait_state.io_signals, SIGIO);
	watch_fronts();
	if (settings.wait_for_events == 0)
		return;
#ifdef __linux__
	const int timer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
	if (timer < 0)
		return;
	wait_state.timer_fd = timer;
	wait_state.clock_told = true;
	watch_descriptor(WAIT_CLOCK_TIMER, timer, WAIT_READABLE);
	wait_state.watch_fd = epoll_create1(EPOLL_CLOEXEC);  // poll() over the list where it fails
#endif
}

void sleep_one_tick()
{
	clear_arrivals();
	if (!prepare_fronts_for_sleep()) {
		const timespec start = clock_now(CLOCK_MONOTONIC);
		// Input that keeps the cadence is drained by the next tick after the
		// rest of the 10 ms, as it would have been after a plain sleep.
		if (input_cut_sleep(TICK_MS) && arrivals_keep_cadence()) {
			const int64_t end_ns = to_ns(start) + TICK_MS * NS_PER_MS;
			for (int64_t rest = end_ns - to_ns(clock_now(CLOCK_MONOTONIC)); rest > 0;
			     rest = end_ns - to_ns(clock_now(CLOCK_MONOTONIC))) {
				const timespec pause = {0, static_cast<long>(rest)};
				if (nanosleep(&pause, nullptr) == 0)
					break;
			}
		}
	}
	hand_over_arrivals();
}

void wait_for_next_tick()
{
	clear_arrivals();
	if (!prepare_fronts_for_sleep()) {
		const timespec wall = clock_now(CLOCK_REALTIME);
		const int64_t seconds = seconds_until_due(wall.tv_sec);
		// Zero when the second changed while the tick ran.
		if (seconds != 0) {
#ifdef __linux__
			if (wait_state.watch_fd >= 0)
				watch_until_due(wall.tv_sec, seconds, wall);
			else
#endif
				poll_until_due(wall.tv_sec, seconds, wall);
		}
	}
	hand_over_arrivals();
}

void reset_waiting()
{
	if (wait_state.timer_fd >= 0)
		close(wait_state.timer_fd);
	if (wait_state.watch_fd >= 0)
		close(wait_state.watch_fd);
	wait_state = WAIT_START;
	silent_clock = SilentClockWatch{};
	reset_update_clock();
}
