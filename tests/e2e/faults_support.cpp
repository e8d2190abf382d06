// SPDX-License-Identifier: BSD-2-Clause
// Shared ground of the fault tests: the clock file, the open counter, the drawn columns, the X-Resource query.
#include "tests/e2e/faults.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#if DOVIK_E2E_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

// Runs the applet under a wall clock kept in a file and watches it from outside, through opens of
// that file, pixels on the screen and the resources the X server holds for it. ClockTest::SetUp
// makes the clock file and starts the open counter; launch_on_clock then writes the counter file,
// starts the applet and finds its tile, and start_on_clock also waits for the first column. From
// there a test moves the clock with set_fake_clock and calls ticks_passed to know the applet has
// read it since. Timings here come from the monotonic clock, which moving the wall clock leaves
// alone.
long now_ms()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// ---- A wall clock the test moves ----------------------------------------------

std::string libfaketime_path()
{
#ifdef DOVIK_LIBFAKETIME
	return DOVIK_LIBFAKETIME;
#else
	return "";
#endif
}

// "YYYY-MM-DD HH:MM:SS" in UTC, the form libfaketime reads.
static std::string clock_text(time_t when)
{
	tm fields;
	// UTC here has to agree with the TZ=UTC given to the applet, or the text would be read as
	// another instant.
	gmtime_r(&when, &fields);
	char text[32];
	strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
	return text;
}

::testing::AssertionResult make_fake_clock(FakeClock *clock, const std::string &path, std::string *error)
{
	clock->path = path;
	clock->start = 1767225600;  // 2026-01-01 00:00:00 UTC
	return set_fake_clock(*clock, 0, error);
}

::testing::AssertionResult set_fake_clock(const FakeClock &clock, long seconds, std::string *error)
{
	// Counted from clock.start, not from the last setting: with the 2026 start, -3 writes
	// 2025-12-31 23:59:57 and a following -2 moves the clock on by one second. Without a leading
	// "@" libfaketime holds the clock still at that time.
	return replace_file(clock.path, clock_text(clock.start + seconds) + "\n", error);
}

::testing::AssertionResult run_fake_clock(const FakeClock &clock, long seconds, int rate, std::string *error)
{
	// The "@" makes the time a starting point from which the clock runs on, and "x10" would make
	// it run ten times as fast.
	return replace_file(clock.path, "@" + clock_text(clock.start + seconds) + " x" + std::to_string(rate) + "\n",
	                    error);
}

std::vector<std::string> fake_clock_environment(const FakeClock &clock)
{
	// With its cache off, libfaketime reads the file anew when asked for the time. So a move is
	// seen at the next reading, and opens of the file stand for readings of the clock, which
	// ticks_passed counts on.
	return {"LD_PRELOAD=" + libfaketime_path(), "FAKETIME_TIMESTAMP_FILE=" + clock.path, "FAKETIME_NO_CACHE=1",
	        // Only the wall clock moves: Xlib and the sanitizers keep their own time.
	        "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC"};
}

// ---- Counting opens of a file -------------------------------------------------

::testing::AssertionResult count_opens(OpenCounter *counter, const std::string &dir, const std::string &name,
                                       std::string *error)
{
	*counter = OpenCounter{};
	// The watch is on the directory and events are matched by name, so counting goes on after the
	// name has come to stand for a new file.
	counter->name = name;
	// Non-blocking, so that the loop in opens_so_far ends on an empty queue instead of hanging.
	counter->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	// The kernel merges an event into an identical one still unread; with the
	// closes watched too, two opens are never next to each other in the queue.
	if (counter->fd < 0 || inotify_add_watch(counter->fd, dir.c_str(), IN_OPEN | IN_CLOSE) < 0)
		return failed("can't watch " + dir + ": " + strerror(errno), error);
	return ::testing::AssertionSuccess();
}

// Drains the queue into a running total, so the result counts from count_opens on, not from the
// previous call.
long opens_so_far(OpenCounter *counter)
{
	alignas(inotify_event) char buffer[64 * 1024];
	for (;;) {
		ssize_t got = read(counter->fd, buffer, sizeof buffer);
		if (got <= 0)
			break;
		// Events vary in length: each is a header followed by len bytes of padded name, and one
		// read can return many.
		for (ssize_t at = 0; at < got;) {
			const inotify_event *event = reinterpret_cast<const inotify_event *>(buffer + at);
			// After an overflow the kernel has dropped events, so the total may be too low and
			// only the flag tells. Events without a name concern the directory itself.
			if (event->mask & IN_Q_OVERFLOW)
				counter->overflowed = true;
			else if ((event->mask & IN_OPEN) && event->len > 0 && counter->name == event->name)
				++counter->opens;
			at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
		}
	}
	return counter->opens;
}

bool wait_for_more_opens(OpenCounter *counter, long more, int timeout_ms)
{
	// Opens already queued are taken in first and don't count as new: with 12 counted, 3 waiting
	// and 5 more wanted, the target is 20.
	const long target = opens_so_far(counter) + more;
	Wait wait = begin_wait(timeout_ms);
	while (opens_so_far(counter) < target)
		if (!keep_waiting(&wait))
			return false;
	return true;
}

void stop_counting(OpenCounter *counter)
{
	if (counter->fd >= 0)
		close(counter->fd);
	// A second call then can't close a descriptor number that has since been given to something
	// else.
	counter->fd = -1;
}

// ---- The tile -----------------------------------------------------------------

int drawn_columns(const Pixels &pixels)
{
	// A column counts as drawn when it differs anywhere from bare FACE, so one drawn wholly in
	// that colour would be missed.
	int drawn = 0;
	for (int x = FIRST_HISTORY_COLUMN; x <= NEWEST_COLUMN; ++x)
		if (column_runs(pixels, x, FIRST_ROW, LAST_ROW) != plain_runs(FACE))
			++drawn;
	return drawn;
}

::testing::AssertionResult launch_with_environment(DockTest *test, const std::vector<std::string> &args,
                                                   const std::vector<std::string> &environment)
{
	std::vector<std::string> all_args = {"-dev", counter_path(test->session)};
	all_args.insert(all_args.end(), args.begin(), args.end());
	::testing::AssertionResult started = start_applet_with_environment(
	    &test->session.applet, all_args, environment, test->session.server.name, test->session.work_dir);
	if (!started)
		return started;
	return wait_for_main_window(test->session.server.display, &test->session.applet, SLOW_READY_MS,
	                            &test->main_window);
}

::testing::AssertionResult read_tile(ClockTest *test, Pixels *pixels, std::string *error)
{
	// The place comes from test->tile, which launch_on_clock fills in, so that must have succeeded
	// first.
	return read_screen_area(test->session.server.display, test->tile.x, test->tile.y,
	                        static_cast<int>(test->tile.width), static_cast<int>(test->tile.height), pixels, error);
}

::testing::AssertionResult wait_for_drawn_columns(ClockTest *test, int columns, int timeout_ms, Pixels *seen)
{
	Wait wait = begin_wait(timeout_ms);
	// Stays -1 until a read succeeds, which tells "never read" from "no columns" in the failure
	// text.
	int drawn = -1;
	std::string error = "nothing read";
	for (;;) {
		::testing::AssertionResult read = read_tile(test, seen);
		if (read) {
			drawn = drawn_columns(*seen);
			error = "the last read saw them";
			// The match is exact: a tile already showing 3 columns when 2 are wanted waits out the
			// timeout and fails.
			if (drawn == columns)
				return ::testing::AssertionSuccess();
		} else {
			error = read.message();
		}
		// Checked after the read, so a last good frame still passes, while an applet that has
		// ended fails at once with its report.
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended with " << drawn << " history columns drawn, not "
			                                     << columns << "\n"
			                                     << process_report(test->session.applet);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << drawn << " history columns drawn after " << timeout_ms
			                                     << " ms, not " << columns << " (" << error << ")";
	}
}

// ---- X resources --------------------------------------------------------------

::testing::AssertionResult client_resources(Display *display, Window window, XResources *resources,
                                            std::string *error)
{
#if DOVIK_E2E_HAVE_XRES
	int event_base, error_base;
	if (!XResQueryExtension(display, &event_base, &error_base))
		return failed("the X server has no X-Resource extension", error);
	int type_count = 0;
	// The extension takes any ID a client owns as naming that client, so the window stands for its
	// whole connection.
	XResType *types = nullptr;
	if (!XResQueryClientResources(display, window, &type_count, &types))
		return failed("XResQueryClientResources failed", error);
	std::vector<std::string> entries;
	for (int i = 0; i < type_count; ++i)
		entries.push_back(atom_name(display, types[i].resource_type) + " " + std::to_string(types[i].count));
	XFree(types);
	// Sorted so that two queries can be compared as text, whatever order the server lists the
	// types in.
	std::sort(entries.begin(), entries.end());
	resources->counts.clear();
	for (const std::string &entry : entries)
		resources->counts += (resources->counts.empty() ? "" : ", ") + entry;
	if (!XResQueryClientPixmapBytes(display, window, &resources->pixmap_bytes))
		return failed("XResQueryClientPixmapBytes failed", error);
	return ::testing::AssertionSuccess();
#else
	(void)display;
	(void)window;
	(void)resources;
	return failed("built without libXRes (Debian: libxres-dev), so X resources can't be counted", error);
#endif
}

// ---- A test on the clock ----------------------------------------------------------

void ClockTest::SetUp()
{
	DockTest::SetUp();
	// A failed ASSERT in the base SetUp returns only from that function; going on would use a
	// session that isn't ready.
	if (HasFatalFailure())
		return;
	ASSERT_NE(libfaketime_path(), "") << "libfaketime.so.1 not found (Debian: faketime)";
	const std::string dir = session.work_dir + "/clock";
	ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
	// The file is made before the watch begins, so making it isn't counted as a reading.
	ASSERT_TRUE(make_fake_clock(&clock, dir + "/now"));
	ASSERT_TRUE(count_opens(&clock_readings, dir, "now"));
}

void ClockTest::TearDown()
{
	stop_counting(&clock_readings);
	DockTest::TearDown();
}

::testing::AssertionResult launch_on_clock(ClockTest *test, const std::string &counters,
                                           const std::vector<std::string> &args)
{
	::testing::AssertionResult written = replace_file(counter_path(test->session), counters);
	if (!written)
		return written;
	// An update over no elapsed time draws a column all in the idle colour. It needs a colour
	// other than FACE, or drawn_columns wouldn't see it.
	std::vector<std::string> all_args = {"-idle", colour_text(OWN_IDLE)};
	all_args.insert(all_args.end(), args.begin(), args.end());
	::testing::AssertionResult launched = launch_with_environment(test, all_args, fake_clock_environment(test->clock));
	if (!launched)
		return launched;
	if (!window_place(test->session.server.display, test->main_window, &test->tile))
		return ::testing::AssertionFailure() << "the main window went at once\n" << process_report(test->session.applet);
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult start_on_clock(ClockTest *test, const std::string &counters,
                                          const std::vector<std::string> &args)
{
	::testing::AssertionResult launched = launch_on_clock(test, counters, args);
	if (!launched)
		return launched;
	Pixels seen;
	// The clock stands still unless the test set it running, so the count stays at 1 until the
	// first move.
	return wait_for_drawn_columns(test, 1, SLOW_READY_MS, &seen);
}

::testing::AssertionResult ticks_passed(ClockTest *test)
{
	// Only opens after this call count, so success shows the applet still reading its clock after
	// the test's last move.
	if (wait_for_more_opens(&test->clock_readings, 5, SLOW_READY_MS))
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "dovik stopped reading its clock ("
	                                     << describe_end(test->session.applet) << ")";
}
