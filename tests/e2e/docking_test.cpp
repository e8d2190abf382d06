// Docking under real window managers: Window Maker and fluxbox swallow the withdrawn applet's icon window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

constexpr int WM_READY_MS = 20000;  // a window manager's first start in a fresh HOME writes its defaults
constexpr int SWALLOW_MS = 10000;

// The default sunken frame from background #303030 (48 per component):
// top and left edges 48 / 1.6 = 30 (#1e1e1e), bottom and right edges
// 48 x 2.8 = 134.4 -> 134 (#868686), the wells' face the background itself.
constexpr uint32_t DARK_EDGE = 0x1e1e1e;
constexpr uint32_t LIGHT_EDGE = 0x868686;
constexpr uint32_t FACE = 0x303030;
// User time: foreground #20b2aa darkened by 1.4 (0x20/1.4 = 22.9 -> 0x16,
// 0xb2/1.4 = 127.1 -> 0x7f, 0xaa/1.4 = 121.4 -> 0x79).
constexpr uint32_t USER = 0x167f79;

struct WindowManager {
	const char *name;
	std::vector<std::string> argv;  // after "env HOME=..."
};

// --static: nothing saved; no autolaunch or session restore: only our applet appears.
const WindowManager WINDOW_MAKER = {"wmaker", {"wmaker", "--static", "--no-autolaunch", "--dont-restore"}};
const WindowManager FLUXBOX = {"fluxbox", {"fluxbox"}};

// A session (scratch directory, private server, applet) with a window
// manager on the server, in a fresh HOME.
struct Desk {
	Session session;
	Process window_manager;
};

// Everything the processes said, for failure messages.
std::string desk_report(const Desk &desk)
{
	return process_report(desk.session.applet) + process_report(desk.window_manager);
}

// Depth-first search below parent for the window with WM_CLASS dovik/DOVIK.
Window find_client_below(Display *display, Window parent)
{
	Window root_return, parent_return;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; ++i) {
		XClassHint hint = {nullptr, nullptr};
		if (XGetClassHint(display, children[i], &hint)) {
			if (hint.res_name != nullptr && hint.res_class != nullptr && strcmp(hint.res_name, "dovik") == 0 &&
			    strcmp(hint.res_class, "DOVIK") == 0)
				found = children[i];
			XFree(hint.res_name);
			XFree(hint.res_class);
		}
		if (found == 0)
			found = find_client_below(display, children[i]);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

// The applet's main window wherever it is: under a window manager it may sit
// inside a frame. The tree is held still while it is walked, since a window
// that vanishes under a query would end the test with BadWindow.
Window find_client(Display *display)
{
	XGrabServer(display);
	Window found = find_client_below(display, DefaultRootWindow(display));
	XUngrabServer(display);
	XSync(display, False);
	return found;
}

// A window manager announces itself on the root window with
// _NET_SUPPORTING_WM_CHECK once it has taken over the root's redirection.
bool wait_for_window_manager(Desk *desk, std::string *error)
{
	Display *display = desk->session.server.display;
	Wait wait = begin_wait(WM_READY_MS);
	for (;;) {
		Property check = read_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
		WindowPlace place;
		if (check.exists && check.items.size() == 1 && window_place(display, check.items[0], &place))
			return true;
		if (!process_running(&desk->window_manager)) {
			*error = desk->window_manager.name + " ended before it managed the screen\n" +
			         process_report(desk->window_manager);
			return false;
		}
		if (!keep_waiting(&wait)) {
			*error = desk->window_manager.name + " set no _NET_SUPPORTING_WM_CHECK on the root within " +
			         std::to_string(WM_READY_MS) + " ms\n" + process_report(desk->window_manager);
			return false;
		}
	}
}

// Xvfb, then the window manager in a HOME of its own with no configuration,
// then the applet with the given arguments on a counter file of user time.
bool open_desk(Desk *desk, const WindowManager &manager, const std::vector<std::string> &args, std::string *error)
{
	if (!begin_session(&desk->session, error))
		return false;
	const std::string &work_dir = desk->session.work_dir;
	std::string home = work_dir + "/home";
	if (mkdir(home.c_str(), 0700) != 0) {
		*error = "can't make " + home;
		return false;
	}
	// Its own session, so that stopping it reaches every process it forks
	// (wmaker runs as a watchdog parent and the real window manager below it).
	std::vector<std::string> argv = {"setsid", "env", "HOME=" + home};
	argv.insert(argv.end(), manager.argv.begin(), manager.argv.end());
	if (!start_process(&desk->window_manager, manager.name, argv, desk->session.server.name, work_dir, error))
		return false;
	if (!wait_for_window_manager(desk, error))
		return false;
	// User time alone since boot: the first history column is user colour from top to bottom.
	CpuTimes busy = {5000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	std::string counters = work_dir + "/stat";
	if (!replace_file(counters, stat_line("cpu", busy) + stat_line("cpu0", busy), error))
		return false;
	std::vector<std::string> applet_args = {"-dev", counters};
	applet_args.insert(applet_args.end(), args.begin(), args.end());
	return start_applet(&desk->session.applet, applet_args, desk->session.server.name, work_dir, error);
}

// Ends the applet through the delete request (status 0), then the window
// manager's session, then the server; true when the applet and the server
// ended cleanly. After a failure the output is echoed and the files kept.
bool close_desk(Desk *desk, Window main_window, bool failed_before, std::string *error)
{
	bool clean = true;
	Display *display = desk->session.server.display;
	Process *applet = &desk->session.applet;
	if (display != nullptr && main_window != 0 && process_running(applet)) {
		send_client_message(display, main_window, atom(display, "WM_PROTOCOLS"),
		                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
		if (!wait_for_exit(applet, 5000) || !exited_with(*applet, 0)) {
			*error += "dovik did not end with status 0 on the delete request (" + describe_end(*applet) + ")\n";
			clean = false;
		}
	}
	// The window manager is not under test and is stopped without ceremony,
	// its whole session at once: both fluxbox and Window Maker's real window
	// manager (the child of its watchdog) now and then deadlock in their
	// SIGTERM handlers and would outlive the test. The leader is not reaped
	// yet, so the group's id is still ours.
	if (desk->window_manager.pid > 0 && !desk->window_manager.ended)
		kill(-desk->window_manager.pid, SIGKILL);
	stop_process(&desk->window_manager);
	bool echo = failed_before || !clean;
	if (echo && desk->window_manager.pid > 0)
		fprintf(stderr, "%s", process_report(desk->window_manager).c_str());
	std::string server_error;
	if (!end_session(&desk->session, echo, &server_error)) {
		*error += server_error + "\n";
		clean = false;
	}
	return clean;
}

// Waits until the window manager has taken the window in: reparented away
// from the root and viewable.
bool wait_until_reparented(Desk *desk, Window window, WindowPlace *place, std::string *error)
{
	Display *display = desk->session.server.display;
	Window root = DefaultRootWindow(display);
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		bool known = window_place(display, window, place);
		if (known && place->parent != root && place->map_state == IsViewable)
			return true;
		if (!process_running(&desk->session.applet) || !process_running(&desk->window_manager)) {
			*error = "a process ended while waiting for the window to be taken in\n" + desk_report(*desk);
			return false;
		}
		if (!keep_waiting(&wait)) {
			*error = "within " + std::to_string(SWALLOW_MS) + " ms the window was " +
			         (!known                        ? std::string("gone")
			          : place->parent == root        ? std::string("still a child of the root")
			          : std::string("reparented but map state ") + std::to_string(place->map_state));
			return false;
		}
	}
}

// Waits until the window's parent is the root window.
bool wait_until_child_of_root(Desk *desk, Window window, std::string *error)
{
	Display *display = desk->session.server.display;
	WindowPlace place = {};
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		if (window_place(display, window, &place) && place.parent == DefaultRootWindow(display))
			return true;
		if (!keep_waiting(&wait)) {
			char parent[32];
			snprintf(parent, sizeof parent, "0x%lx", place.parent);
			*error = "after " + std::to_string(SWALLOW_MS) + " ms its parent is still " + parent;
			return false;
		}
	}
}

// The colours at the points that tell the frame (top-left edge, the light
// right edges of the frame and of the bar's well, the history well), and
// whether the history shows the column of the counters since boot. That
// column is drawn by the first update, so once it shows the set-up is over
// and the applet handles events. It moves left one place a second, since
// the counters stand still and every later column is all idle: the face.
std::string tile_points(const Pixels &pixels)
{
	int user_columns = 0, face_columns = 0;
	for (int x = 6; x <= 52; ++x) {
		user_columns += pixel_at(pixels, x, 5) == USER;
		face_columns += pixel_at(pixels, x, 5) == FACE;
	}
	return "(0,0) " + colour_text(pixel_at(pixels, 0, 0)) + ", (53,0) " + colour_text(pixel_at(pixels, 53, 0)) +
	       ", (4,10) " + colour_text(pixel_at(pixels, 4, 10)) + ", history row 5: " +
	       std::to_string(user_columns) + " user and " + std::to_string(face_columns) + " face of 47";
}

// Only the top rows are checked: fluxbox's toolbar covers the lower part of its slit.
std::string expected_tile_points()
{
	Pixels tile;
	tile.width = 54;
	tile.height = 54;
	tile.rgb.assign(54 * 54, FACE);
	tile.rgb[0] = DARK_EDGE;
	tile.rgb[53] = LIGHT_EDGE;
	tile.rgb[10 * 54 + 4] = LIGHT_EDGE;
	tile.rgb[5 * 54 + 52] = USER;
	return tile_points(tile);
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

// Waits until the window shows the sunken tile with the boot column.
bool wait_for_tile(Desk *desk, Window window, std::string *error)
{
	const std::string wanted = expected_tile_points();
	std::string seen = "nothing readable";
	Wait wait = begin_wait(SWALLOW_MS);
	for (;;) {
		Pixels pixels;
		std::string read_error;
		if (read_pixels_on_screen(desk->session.server.display, window, &pixels, &read_error)) {
			seen = tile_points(pixels);
			if (seen == wanted)
				return true;
		} else {
			seen = read_error;
		}
		if (!keep_waiting(&wait)) {
			*error = "the window did not show the tile within " + std::to_string(SWALLOW_MS) + " ms\n  wanted " +
			         wanted + "\n  saw    " + seen;
			return false;
		}
	}
}

// A -withdrawn applet under the window manager: its icon window ends up in
// the dock (reparented, viewable) and shows the tile.
void expect_icon_window_swallowed(const WindowManager &manager)
{
	Desk desk;
	std::string error;
	Window main_window = 0;
	bool ok = open_desk(&desk, manager, {"-withdrawn"}, &error);
	EXPECT_TRUE(ok) << error;
	if (ok) {
		ok = wait_for_main_window(desk.session.server.display, &desk.session.applet, SWALLOW_MS, &main_window, &error);
		EXPECT_TRUE(ok) << error;
	}
	// WM_CLASS comes before WM_HINTS in the set-up: wait for the hints too.
	Window icon = 0;
	if (ok) {
		Wait wait = begin_wait(SWALLOW_MS);
		while ((icon = icon_window_of(desk.session.server.display, main_window)) == 0 && keep_waiting(&wait)) {
		}
		EXPECT_NE(icon, 0u) << "the main window's WM_HINTS name no icon window";
		ok = icon != 0;
	}
	if (ok) {
		WindowPlace place;
		ok = wait_until_reparented(&desk, icon, &place, &error);
		EXPECT_TRUE(ok) << manager.name << " did not swallow the icon window: " << error;
		if (ok) {
			EXPECT_EQ(place.width, 54u);
			EXPECT_EQ(place.height, 54u);
		}
	}
	// A dock applet has no frame of its own: the main window ends up a child
	// of the root (Window Maker frames it for a moment while it looks at the
	// hints, then puts it back unmapped; fluxbox moves it off the screen).
	if (ok) {
		EXPECT_TRUE(wait_until_child_of_root(&desk, main_window, &error))
		    << manager.name << " keeps the main window of a withdrawn start in a frame, like a normal client: "
		    << error;
	}
	if (ok) {
		EXPECT_TRUE(wait_for_tile(&desk, icon, &error)) << "the swallowed icon window under " << manager.name
		                                                << ": " << error;
	}
	std::string close_error;
	EXPECT_TRUE(close_desk(&desk, main_window, ::testing::Test::HasFailure(), &close_error)) << close_error;
}

TEST(Docking, WindowMakerSwallowsTheWithdrawnIconWindow)
{
	expect_icon_window_swallowed(WINDOW_MAKER);
}

TEST(Docking, FluxboxSwallowsTheWithdrawnIconWindowIntoItsSlit)
{
	expect_icon_window_swallowed(FLUXBOX);
}

// Started normally, the main window is managed like any client: framed and
// given WM_STATE NormalState by the window manager.
TEST(Docking, FluxboxFramesTheMainWindowOfANormalStart)
{
	Desk desk;
	std::string error;
	Window main_window = 0;
	bool ok = open_desk(&desk, FLUXBOX, {}, &error);
	EXPECT_TRUE(ok) << error;
	if (ok) {
		Wait wait = begin_wait(SWALLOW_MS);
		while ((main_window = find_client(desk.session.server.display)) == 0 && process_running(&desk.session.applet) &&
		       keep_waiting(&wait)) {
		}
		ok = main_window != 0;
		EXPECT_TRUE(ok) << "no window with WM_CLASS dovik/DOVIK within " << SWALLOW_MS << " ms";
	}
	if (ok) {
		WindowPlace place;
		ok = wait_until_reparented(&desk, main_window, &place, &error);
		EXPECT_TRUE(ok) << "fluxbox did not frame the main window: " << error;
	}
	if (ok) {
		Property state = read_property(desk.session.server.display, main_window, "WM_STATE");
		EXPECT_TRUE(state.exists && !state.items.empty()) << "fluxbox set no WM_STATE on the main window";
		if (state.exists && !state.items.empty()) {
			EXPECT_EQ(state.items[0], static_cast<unsigned long>(NormalState)) << "WM_STATE is not NormalState";
		}
		EXPECT_TRUE(wait_for_tile(&desk, main_window, &error)) << error;
	}
	std::string close_error;
	EXPECT_TRUE(close_desk(&desk, main_window, ::testing::Test::HasFailure(), &close_error)) << close_error;
}

}  // namespace
