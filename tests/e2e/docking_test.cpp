// SPDX-License-Identifier: BSD-2-Clause
// Docking under real window managers: each one swallows the withdrawn applet's icon window, frames a plain start, and docks the applet again after its own restart.
#include "tests/e2e/dock_test.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Timeouts, not pauses: every wait ends as soon as the server shows what it
// waits for. A window manager's first start in a fresh HOME writes its
// defaults, which takes seconds when many tests run at once.
constexpr int WM_READY_MS = 30000;
constexpr int SWALLOW_MS = 20000;

// How a window manager is made to restart while the applet is docked.
enum class Restart {
	SIGNAL_CHILD,  // a signal to the real window manager below a watchdog parent
	COMMAND,       // a command that asks the running window manager to restart itself
	START_AGAIN,   // no restart of its own: ended with SIGTERM and started again
};

struct WindowManager {
	const char *label;
	std::vector<std::string> argv;  // run as "setsid env HOME=... argv"
	bool probe;                     // ready only once it has framed a window of the test's own
	const char *config_path;        // under HOME, written before the first start; nullptr: none
	const char *config_text;
	Restart restart;
	int restart_signal;                      // SIGNAL_CHILD
	std::vector<std::string> restart_argv;   // COMMAND
	int scale = 1;                           // the applet's -scale: a tile scale x side pixels square
	int side = TILE;                         // the applet's -size, at least 40: the classic look, larger
};

// The hosts the manual and the README promise, with what each needs to start
// bare in a fresh HOME and to restart itself.
const WindowManager WINDOW_MANAGERS[] = {
    // --static: nothing saved; no autolaunch or session restore: only our
    // applet appears. SIGHUP would end 0.95.9; SIGUSR1 restarts it.
    {"wmaker", {"wmaker", "--static", "--no-autolaunch", "--dont-restore"}, false, nullptr, nullptr,
     Restart::SIGNAL_CHILD, SIGUSR1, {}},
    // The toolbar covers the lower rows of a tile in the default bottom-right
    // slit; the README's cure puts the slit at the right edge's middle.
    // Remote actions let fluxbox-remote ask for the restart.
    {"fluxbox", {"fluxbox"}, false, ".fluxbox/init",
     "session.screen0.allowRemoteActions: true\nsession.screen0.slit.placement: RightCenter\n",
     Restart::COMMAND, 0, {"fluxbox-remote", "Restart"}},
    {"openbox", {"openbox"}, true, nullptr, nullptr, Restart::COMMAND, 0, {"openbox", "--restart"}},
    // blackbox 0.70 only rereads its configuration on SIGHUP; a restart is its
    // root menu's item, which a test can't reach, so it is ended and started again.
    {"blackbox", {"blackbox"}, false, nullptr, nullptr, Restart::START_AGAIN, 0, {}},
    // pekwm restarts from its menu or keys only, and its --replace now and
    // then finds the root still held by the instance it replaced ("root
    // window unavailable, can't start!"): it is ended and started again.
    {"pekwm", {"pekwm"}, false, nullptr, nullptr, Restart::START_AGAIN, 0, {}},
    {"icewm", {"icewm"}, false, nullptr, nullptr, Restart::COMMAND, 0, {"icewm", "--restart"}},
    // The 108-pixel tile of -scale 2: in Window Maker with 128-pixel dock
    // tiles, as on a HiDPI screen, and in fluxbox's slit, which takes any size.
    {"wmakerIconSize128AtScale2", {"wmaker", "--static", "--no-autolaunch", "--dont-restore"}, false,
     "GNUstep/Defaults/WindowMaker", "{\n  IconSize = 128;\n}\n", Restart::SIGNAL_CHILD, SIGUSR1, {}, 2},
    {"fluxboxAtScale2", {"fluxbox"}, false, ".fluxbox/init",
     "session.screen0.allowRemoteActions: true\nsession.screen0.slit.placement: RightCenter\n",
     Restart::COMMAND, 0, {"fluxbox-remote", "Restart"}, 2},
    // Tiles drawn at another size: IceWM's 64-pixel dock slot, and a tile
    // larger than the 100 pixels that fluxbox's parking of the main window hides.
    {"icewmAtSize64", {"icewm"}, false, nullptr, nullptr, Restart::COMMAND, 0, {"icewm", "--restart"}, 1, 64},
    {"fluxboxAtSize128", {"fluxbox"}, false, ".fluxbox/init",
     "session.screen0.allowRemoteActions: true\nsession.screen0.slit.placement: RightCenter\n",
     Restart::COMMAND, 0, {"fluxbox-remote", "Restart"}, 1, 128},
};

// Names the case in gtest's messages.
void PrintTo(const WindowManager &manager, std::ostream *out)
{
	*out << manager.label;
}

std::string manager_label(const ::testing::TestParamInfo<WindowManager> &param_info)
{
	return param_info.param.label;
}

// The shared fixture (scratch directory, private server, applet) with a
// window manager on the server, in a HOME of its own.
struct Docking : public DockTestWith<WindowManager> {
	Process window_manager;
	Process previous_manager;  // the first instance, once a restart replaced it
	std::string home;

	void TearDown() override;
};

// Everything the processes said, for failure messages.
std::string desk_report(const Docking &test)
{
	return process_report(test.session.applet) + process_report(test.previous_manager) +
	       process_report(test.window_manager);
}

// True while some client holds SubstructureRedirect on the root: a window
// manager is in charge. It goes only once the server has dropped the old
// manager's connection, not when its process has ended.
bool root_redirected(Display *display)
{
	XWindowAttributes attributes;
	return XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) &&
	       (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// A window manager is in charge once it redirects the root and names its
// check window in _NET_SUPPORTING_WM_CHECK.
bool window_manager_in_charge(Display *display)
{
	if (!root_redirected(display))
		return false;
	XGrabServer(display);  // the check window must not go between the read and the query
	Property check = read_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
	WindowPlace place;
	bool named = check.exists && check.items.size() == 1 && window_place(display, check.items[0], &place);
	XUngrabServer(display);
	XSync(display, False);
	return named;
}

// A window manager is ready once it redirects the root and names its check
// window. Openbox does both early in its start-up and drops the map requests
// that come before its main loop runs: it is ready only once it has framed a
// probe window of the test's own, mapped again every half second until then.
// (Window Maker, given a probe that goes at once, now and then keeps the
// server grabbed for good.)
::testing::AssertionResult wait_until_manager_takes_windows(Docking *test)
{
	const char *label = test->GetParam().label;
	Display *display = test->session.server.display;
	Window root = DefaultRootWindow(display);
	Wait wait = begin_wait(WM_READY_MS);
	while (!window_manager_in_charge(display)) {
		if (!process_running(&test->window_manager))
			return ::testing::AssertionFailure() << label << " ended before it managed the screen\n"
			                                     << process_report(test->window_manager);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << label << " did not take over the root within " << WM_READY_MS
			                                     << " ms\n" << process_report(test->window_manager);
	}
	if (!test->GetParam().probe)
		return ::testing::AssertionSuccess();
	Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
	WindowPlace place = {};
	for (int polls = 0; !(window_place(display, probe, &place) && place.parent != root && place.map_state == IsViewable);
	     ++polls) {
		if (polls % 50 == 0)
			XMapWindow(display, probe);
		if (!process_running(&test->window_manager))
			return ::testing::AssertionFailure() << label << " ended before it took in a window\n"
			                                     << process_report(test->window_manager);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << label << " did not frame a plain window within " << WM_READY_MS
			                                     << " ms\n" << process_report(test->window_manager);
	}
	XDestroyWindow(display, probe);
	XSync(display, False);
	return ::testing::AssertionSuccess();
}

// Starts the manager in the test's HOME, in a session of its own so that
// ending it reaches every process it forks (wmaker runs as a watchdog parent
// with the real window manager below it).
::testing::AssertionResult start_window_manager(Docking *test, Process *process,
                                                const std::vector<std::string> &manager_argv)
{
	std::vector<std::string> argv = {"setsid", "env", "HOME=" + test->home};
	argv.insert(argv.end(), manager_argv.begin(), manager_argv.end());
	return start_process(process, test->GetParam().label, argv, test->session.server.name, test->session.work_dir);
}

// The window manager in a fresh HOME (with its configuration, if it needs
// one), then the applet with args on a counter file of user time alone.
::testing::AssertionResult open_desk(Docking *test, const std::vector<std::string> &args)
{
	const WindowManager &manager = test->GetParam();
	test->home = test->session.work_dir + "/home";
	if (mkdir(test->home.c_str(), 0700) != 0)
		return ::testing::AssertionFailure() << "can't make " << test->home;
	if (manager.config_path != nullptr) {
		std::string path = test->home + "/" + manager.config_path;
		for (size_t slash = path.find('/', test->home.size() + 1); slash != std::string::npos;
		     slash = path.find('/', slash + 1))
			mkdir(path.substr(0, slash).c_str(), 0700);
		::testing::AssertionResult written = replace_file(path, manager.config_text);
		if (!written)
			return written;
	}
	::testing::AssertionResult started = start_window_manager(test, &test->window_manager, manager.argv);
	if (!started)
		return started;
	started = wait_until_manager_takes_windows(test);
	if (!started)
		return started;
	// User time alone since boot: the first history column is user colour from top to bottom.
	CpuTimes busy = {5000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	started = replace_file(counter_path(test->session), stat_line("cpu", busy) + stat_line("cpu0", busy));
	if (!started)
		return started;
	std::vector<std::string> applet_args = {"-dev", counter_path(test->session)};
	applet_args.insert(applet_args.end(), args.begin(), args.end());
	if (manager.scale != 1)
		applet_args.insert(applet_args.end(), {"-scale", std::to_string(manager.scale)});
	if (manager.side != TILE)
		applet_args.insert(applet_args.end(), {"-size", std::to_string(manager.side)});
	return start_applet(&test->session.applet, applet_args, test->session.server.name, test->session.work_dir);
}

// Ends the applet through the delete request (it must end with status 0),
// then the window manager; the shared fixture then stops the server.
void Docking::TearDown()
{
	Display *display = session.server.display;
	if (display != nullptr && main_window != 0 && process_running(&session.applet)) {
		send_client_message(display, main_window, atom(display, "WM_PROTOCOLS"),
		                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
		EXPECT_TRUE(wait_for_exit(&session.applet, SWALLOW_MS) && exited_with(session.applet, 0))
		    << "dovik did not end with status 0 on the delete request (" << describe_end(session.applet) << ")";
	}
	// The window manager is not under test and is stopped without ceremony,
	// its whole session at once: fluxbox and Window Maker's real window
	// manager now and then deadlock in their SIGTERM handlers and would
	// outlive the test. The leader is not reaped yet, so the group's id is still ours.
	for (Process *manager : {&previous_manager, &window_manager}) {
		signal_session(manager, SIGKILL);
		stop_process(manager);
	}
	if (HasFailure())
		fprintf(stderr, "%s%s", process_report(previous_manager).c_str(), process_report(window_manager).c_str());
	DockTest::TearDown();
}

// Waits for the icon window named in the main window's WM_HINTS (WM_CLASS
// comes first in the set-up, so the hints may not be there yet).
::testing::AssertionResult wait_for_icon_window(Docking *test, Window *icon)
{
	Wait wait = begin_wait(SWALLOW_MS);
	while ((*icon = icon_window_of(test->session.server.display, test->main_window)) == 0) {
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the main window's WM_HINTS name no icon window within "
			                                     << SWALLOW_MS << " ms";
	}
	return ::testing::AssertionSuccess();
}

// Waits until the window manager has taken the window in: reparented away
// from the root and viewable.
::testing::AssertionResult wait_until_taken_in(Docking *test, Window window, WindowPlace *place)
{
	Display *display = test->session.server.display;
	Window root = DefaultRootWindow(display);
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		if (!process_running(&test->session.applet) || !process_running(&test->window_manager))
			return ::testing::AssertionFailure() << "a process ended while waiting for the window to be taken in\n"
			                                     << desk_report(*test);
		bool known = window_place(display, window, place);
		if (known && place->parent != root && place->map_state == IsViewable)
			return ::testing::AssertionSuccess();
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure()
			       << test->GetParam().label << " did not take the window in: within " << SWALLOW_MS
			       << " ms it was "
			       << (!known                  ? std::string("gone")
			           : place->parent == root ? std::string("still a child of the root")
			                                   : "reparented but in map state " + std::to_string(place->map_state));
	}
}

// True when nothing of the window shows: unmapped, or wholly off the screen.
bool hidden(Display *display, Window window, std::string *where)
{
	XWindowAttributes attributes;
	int x = 0, y = 0;
	Window child;
	if (!XGetWindowAttributes(display, window, &attributes) ||
	    !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child))
		return false;
	*where = std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + " at " +
	         std::to_string(x) + "," + std::to_string(y) + " in map state " + std::to_string(attributes.map_state);
	return attributes.map_state != IsViewable || x + attributes.width <= 0 || y + attributes.height <= 0 ||
	       x >= WidthOfScreen(attributes.screen) || y >= HeightOfScreen(attributes.screen);
}

// A dock applet shows its icon window only. Each manager puts the withdrawn
// main window away its own way: Window Maker frames it for a moment while it
// reads the hints, then leaves it unmapped; fluxbox and blackbox move it off
// the screen; Openbox keeps it inside the dock, outside the dock's area.
::testing::AssertionResult wait_until_main_window_hidden(Docking *test)
{
	std::string where;
	Wait wait = begin_wait(SWALLOW_MS);
	while (!hidden(test->session.server.display, test->main_window, &where)) {
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << test->GetParam().label
			                                     << " shows the main window of a withdrawn start, like a normal "
			                                        "client: after "
			                                     << SWALLOW_MS << " ms it is " << where;
	}
	return ::testing::AssertionSuccess();
}

// The tile as two sunken wells side by side, the bar's (columns 0-4) and the
// history's (columns 5-53), rows 0-53: in each, the right column and the
// bottom row take the light edge, the rest of the left column and the top
// row the dark one. From background #303030 (48 a component): dark 48 / 1.6
// = 30 (#1e1e1e), light 48 x 2.8 = 134.4 -> 134 (#868686).
constexpr uint32_t DARK_EDGE = 0x1e1e1e;
constexpr uint32_t LIGHT_EDGE = 0x868686;
constexpr int BAR_WELL_RIGHT = 4;
constexpr int HISTORY_WELL_LEFT = 5;

// The colour a tile side pixels square (the classic look) must have at x, y
// with the counters' boot column at history column boot_x; false where the
// picture is not fixed (the bar's face, which shows the latest interval).
bool tile_colour(int x, int y, int boot_x, int side, uint32_t *colour)
{
	bool in_bar = x <= BAR_WELL_RIGHT;
	int left = in_bar ? 0 : HISTORY_WELL_LEFT;
	int right = in_bar ? BAR_WELL_RIGHT : side - 1;
	if (x == right || y == side - 1)
		*colour = LIGHT_EDGE;
	else if (x == left || y == 0)
		*colour = DARK_EDGE;
	else if (in_bar)
		return false;
	else
		*colour = x == boot_x ? DEFAULT_COLOURS.user : FACE;
	return true;
}

// "" when the pixels show the sunken tile with the column of the counters
// since boot somewhere in the history (it moves left one place a second, as
// the counters stand still and every later column is all idle: the face);
// otherwise what differs. That column is drawn by the first update, so once
// it shows, the set-up is over and the applet handles events.
std::string tile_faults(const Pixels &window_pixels, int scale, int side)
{
	if (window_pixels.width != side * scale || window_pixels.height != side * scale)
		return "a " + std::to_string(window_pixels.width) + "x" + std::to_string(window_pixels.height) + " window";
	// An enlarged tile is judged as the tile it enlarges, block by block.
	std::string blocks;
	const Pixels pixels = shrunk_picture(window_pixels, scale, &blocks);
	if (!blocks.empty())
		return blocks;
	int boot_x = 0;
	for (int x = FIRST_HISTORY_COLUMN; x <= side - 2 && boot_x == 0; ++x)
		if (pixel_at(pixels, x, side - 2) == DEFAULT_COLOURS.user)
			boot_x = x;
	std::string faults = boot_x == 0 ? "no user column in the history;" : "";
	int count = 0;
	for (int y = 0; y < side; ++y)
		for (int x = 0; x < side; ++x) {
			uint32_t expected;
			if (tile_colour(x, y, boot_x, side, &expected) && pixel_at(pixels, x, y) != expected && count++ < 6)
				faults += " " + std::to_string(x) + "," + std::to_string(y) + " " +
				          colour_text(pixel_at(pixels, x, y)) + " (expected " + colour_text(expected) + ")";
		}
	if (count > 6)
		faults += " ... " + std::to_string(count) + " in all";
	return faults;
}

// Reads the window only while all of it lies on the screen: a window
// manager may still be moving its dock into place, and XGetImage of a
// window that reaches off the screen fails with BadMatch, which ends the
// test. The server is held still between the check and the read.
bool read_pixels_on_screen(Display *display, Window window, Pixels *pixels, std::string *error)
{
	XGrabServer(display);
	XWindowAttributes attributes;
	int x = 0, y = 0;
	Window child;
	bool on_screen = XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
	                 XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) && x >= 0 &&
	                 y >= 0 && x + attributes.width <= WidthOfScreen(attributes.screen) &&
	                 y + attributes.height <= HeightOfScreen(attributes.screen);
	bool read = on_screen && read_pixels(display, window, pixels, error);
	if (!on_screen)
		*error = "the window is not wholly on the screen";
	XUngrabServer(display);
	XSync(display, False);
	return read;
}

// Waits until the window shows the tile.
::testing::AssertionResult wait_for_tile(Docking *test, Window window)
{
	std::string seen = "nothing readable";
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		Pixels pixels;
		if (read_pixels_on_screen(test->session.server.display, window, &pixels, &seen)) {
			seen = tile_faults(pixels, test->GetParam().scale, test->GetParam().side);
			if (seen.empty())
				return ::testing::AssertionSuccess();
		}
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended while waiting for the tile\n" << desk_report(*test);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the window did not show the tile within " << SWALLOW_MS
			                                     << " ms:" << seen;
	}
}

// Starts withdrawn and waits until the icon window is in the dock and shows
// the tile, and the main window shows nowhere.
::testing::AssertionResult dock_withdrawn(Docking *test, Window *icon)
{
	::testing::AssertionResult step = open_desk(test, {"-withdrawn"});
	if (step)
		step = wait_for_main_window(test->session.server.display, &test->session.applet, SWALLOW_MS,
		                            &test->main_window);
	if (step)
		step = wait_for_icon_window(test, icon);
	WindowPlace place;
	if (step)
		step = wait_until_taken_in(test, *icon, &place);
	const unsigned int size = static_cast<unsigned int>(test->GetParam().side * test->GetParam().scale);
	if (step && (place.width != size || place.height != size))
		step = ::testing::AssertionFailure() << "the docked icon window is " << place.width << "x" << place.height;
	if (step)
		step = wait_until_main_window_hidden(test);
	if (step)
		step = wait_for_tile(test, *icon);
	return step;
}

TEST_P(Docking, SwallowsTheWithdrawnIconWindowAndShowsTheTile)
{
	Window icon = 0;
	ASSERT_TRUE(dock_withdrawn(this, &icon));
}

// Waits until the window manager has set WM_STATE NormalState on the main
// window. A manager may set it only after it has mapped the frame (Openbox
// does), so a window already seen framed and viewable may not have it yet.
::testing::AssertionResult wait_for_normal_state(Docking *test)
{
	std::string seen = "no WM_STATE";
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		Property state = read_property(test->session.server.display, test->main_window, "WM_STATE");
		if (state.exists && !state.items.empty()) {
			if (state.items[0] == static_cast<unsigned long>(NormalState))
				return ::testing::AssertionSuccess();
			seen = "WM_STATE " + std::to_string(state.items[0]);
		}
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << test->GetParam().label << " did not set WM_STATE NormalState ("
			                                     << NormalState << ") on the main window within " << SWALLOW_MS
			                                     << " ms: " << seen;
	}
}

// Started normally, the main window is managed like any client: framed,
// given WM_STATE NormalState, and drawn.
TEST_P(Docking, FramesAndDrawsTheMainWindowOfANormalStart)
{
	ASSERT_TRUE(open_desk(this, {}));
	ASSERT_TRUE(wait_for_main_window(session.server.display, &session.applet, SWALLOW_MS, &main_window));
	WindowPlace place;
	ASSERT_TRUE(wait_until_taken_in(this, main_window, &place));
	EXPECT_TRUE(wait_for_normal_state(this));
	EXPECT_TRUE(wait_for_tile(this, main_window));
}

// What the server has said about the icon window's moves since the last look.
enum class IconMove { NONE, TO_ROOT, INTO_A_WINDOW, DESTROYED };

IconMove next_icon_move(Display *display, Window icon)
{
	XSync(display, False);
	XEvent event;
	while (XCheckWindowEvent(display, icon, StructureNotifyMask, &event)) {
		if (event.type == DestroyNotify)
			return IconMove::DESTROYED;
		if (event.type == ReparentNotify)
			return event.xreparent.parent == DefaultRootWindow(display) ? IconMove::TO_ROOT : IconMove::INTO_A_WINDOW;
	}
	return IconMove::NONE;
}

// Waits for the next move of the icon window of this kind; what stands for
// the stage in messages.
::testing::AssertionResult wait_for_icon_move(Docking *test, Window icon, IconMove wanted, const char *what)
{
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		IconMove move = next_icon_move(test->session.server.display, icon);
		if (move == wanted)
			return ::testing::AssertionSuccess();
		if (move == IconMove::DESTROYED)
			return ::testing::AssertionFailure() << "the icon window was destroyed while waiting until " << what
			                                     << "\n" << desk_report(*test);
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended while waiting until " << what << "\n"
			                                     << desk_report(*test);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "not within " << SWALLOW_MS << " ms: " << what << "\n"
			                                     << desk_report(*test);
	}
}

// Runs a helper command (fluxbox-remote, openbox --restart) to its end.
::testing::AssertionResult run_to_end(Docking *test, const std::vector<std::string> &argv)
{
	Process command;
	::testing::AssertionResult started =
	    start_process(&command, argv[0], argv, test->session.server.name, test->session.work_dir);
	if (!started)
		return started;
	if (!wait_for_exit(&command, SWALLOW_MS) || !exited_with(command, 0)) {
		stop_process(&command);
		return ::testing::AssertionFailure() << argv[0] << " did not end with status 0\n" << process_report(command);
	}
	return ::testing::AssertionSuccess();
}

// True while the process sleeps in select, where Window Maker's main loop
// waits for its next event (the first field of /proc/PID/syscall is the
// system call it is in). Not poll: Xlib waits there for a reply, holding
// its lock, and a handler that calls Xlib then waits for ever.
bool waiting_for_events(pid_t pid)
{
	FILE *file = fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
	if (file == nullptr)
		return false;
	long number = -1;
	bool read = fscanf(file, "%ld", &number) == 1;
	fclose(file);
	if (!read)
		return false;
#ifdef SYS_select
	if (number == SYS_select)
		return true;
#endif
	return number == SYS_pselect6;
}

// Signals Window Maker's real window manager, the one live child of its
// watchdog, once it is idle: its handler calls Xlib, so a signal that lands
// while it waits for a reply (the test may be holding the server) deadlocks it.
::testing::AssertionResult signal_real_manager(Docking *test, int signal_number)
{
	std::vector<ChildProcess> children = children_of(test->window_manager.pid);
	std::vector<pid_t> live;
	for (const ChildProcess &child : children)
		if (child.state != 'Z')
			live.push_back(child.pid);
	if (live.size() != 1)
		return ::testing::AssertionFailure() << "wanted one live child of " << test->GetParam().label
		                                     << "'s watchdog, found: " << describe_children(children);
	Wait wait = begin_wait(SWALLOW_MS);
	while (!waiting_for_events(live[0]))
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << test->GetParam().label << " (" << live[0]
			                                     << ") did not wait in select within " << SWALLOW_MS
			                                     << " ms: /proc/PID/syscall unreadable, or it is always busy";
	kill(live[0], signal_number);
	return ::testing::AssertionSuccess();
}

// Ends the manager and starts it again once the server has dropped its
// connection (a new manager can't take the root while the old one holds it).
::testing::AssertionResult start_again(Docking *test, Window icon)
{
	const char *label = test->GetParam().label;
	// blackbox now and then lets a SIGTERM pass (it was seen asleep in
	// select with the signal handled, still running), so the signal goes
	// again every half second until it has ended.
	Wait wait = begin_wait(SWALLOW_MS);
	for (int polls = 0; process_running(&test->window_manager); ++polls) {
		if (polls % 50 == 0)  // about every half second
			kill(test->window_manager.pid, SIGTERM);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << label << " still runs " << SWALLOW_MS << " ms after SIGTERM";
	}
	::testing::AssertionResult step =
	    wait_for_icon_move(test, icon, IconMove::TO_ROOT, "the manager lets go of the icon window as it ends");
	if (!step)
		return step;
	wait = begin_wait(SWALLOW_MS);
	while (root_redirected(test->session.server.display))
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the root is still redirected " << SWALLOW_MS << " ms after "
			                                     << label << " ended";
	test->previous_manager = test->window_manager;
	test->window_manager = Process();
	return start_window_manager(test, &test->window_manager, test->GetParam().argv);
}

// Restarts the window manager the way its users do, and waits until the old
// instance has let go of the icon window: reparented it to the root.
::testing::AssertionResult restart_manager(Docking *test, Window icon)
{
	const WindowManager &manager = test->GetParam();
	::testing::AssertionResult asked = ::testing::AssertionSuccess();
	switch (manager.restart) {
	case Restart::START_AGAIN:
		return start_again(test, icon);
	case Restart::SIGNAL_CHILD:
		asked = signal_real_manager(test, manager.restart_signal);
		break;
	case Restart::COMMAND:
		asked = run_to_end(test, manager.restart_argv);
		break;
	}
	if (!asked)
		return asked;
	return wait_for_icon_move(test, icon, IconMove::TO_ROOT, "the manager lets go of the icon window on its restart");
}

// A restart of the manager releases the icon window and the new instance
// swallows it again; the applet lives through it and keeps its tile.
TEST_P(Docking, DocksTheAppletAgainAfterTheManagerRestarts)
{
	Window icon = 0;
	ASSERT_TRUE(dock_withdrawn(this, &icon));
	// From here the server reports every reparenting of the icon window:
	// the ids of the new dock may be the old ones over again, the events can't.
	XSelectInput(session.server.display, icon, StructureNotifyMask);
	XSync(session.server.display, False);  // in force before the restart is asked for
	ASSERT_TRUE(restart_manager(this, icon));
	ASSERT_TRUE(wait_for_icon_move(this, icon, IconMove::INTO_A_WINDOW, "the restarted manager docks the icon window"));
	WindowPlace place;
	ASSERT_TRUE(wait_until_taken_in(this, icon, &place));
	EXPECT_TRUE(wait_until_main_window_hidden(this));
	EXPECT_TRUE(wait_for_tile(this, icon));
	EXPECT_TRUE(process_running(&session.applet)) << desk_report(*this);
}

INSTANTIATE_TEST_SUITE_P(Managers, Docking, ::testing::ValuesIn(WINDOW_MANAGERS), manager_label);

}  // namespace
