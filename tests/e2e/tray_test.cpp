// SPDX-License-Identifier: BSD-2-Clause
// The -tray icon in real panels: docked, embedded, sized and drawn as each host gives it, clicked, and docked again after the host is killed and started again.
#include "tests/e2e/dock_test.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A host's first start in a fresh HOME writes its settings and, for the GTK
// and Qt panels, starts services on the session bus: seconds, and more when
// many tests run at once. Once the tray is there, docking is quick.
constexpr int HOST_READY_MS = 60000;
constexpr int DOCK_MS = 2000;            // from dovik's start, with the tray there
constexpr int DOCK_AGAIN_MS = 3000;      // from the new tray's announcement
constexpr int HOST_END_MS = 10000;
constexpr int NOTICE_MS = 5000;          // for dovik to see that the tray went

struct TrayHost {
	const char *label;
	std::vector<std::string> argv;  // "$HOME" in an argument stands for the test's HOME
	std::vector<ConfigFile> files;
	// The size the host gives an icon that asks for 54x54, by its own rule.
	unsigned int width, height;
	bool argb;                    // the host asks for icons in a 32-bit visual
	const char *window_manager;   // started first, for a host that needs one; nullptr: none
	// For a host whose tray is a process of its own that outlives it (i3's
	// i3bar): that process's name, and the command that makes the host start
	// it again. Otherwise the host is ended and started again.
	const char *tray_process;
	std::vector<std::string> restart_argv;
	// True for a host whose helpers the bus starts and which can outlive it
	// (mate-panel's applets): they are ended with it. xfce4-panel's settings
	// service, started the same way, must live on for the next panel.
	bool helpers_on_the_bus = false;
	// For the tests of one host with options of their own: the options, and
	// the scale the icon is then drawn at.
	std::vector<std::string> applet_args = {};
	int drawn_scale = 1;
	// The host draws its icons off the screen and shows copies of their
	// pictures elsewhere (lxqt-panel).
	bool out_of_sight = false;
};

// What each host gives a 54x54 icon: trayer --height 24 is 22 rows high and
// takes the width the icon's hints ask for, as mate-panel does in its
// default 25-row panel; polybar's tray-maxsize and lxpanel's iconsize are
// 24 in their configs; xfce4-panel's notification area has an icon size of
// 48 in its config and a 48-row panel; tint2's 30-row panel less its
// systray padding of 4 above and below leaves 22 (under its cap of 24);
// i3bar's icons follow its font, 16 for 8 points; lxqt-panel holds every
// icon at 128x128 in a container of its own, draws it off the screen and
// shows its picture shrunk to its icon size elsewhere, so the icon is drawn
// in the look of 24 pixels enlarged: 128 / 24 gives 5, a 25x25 tile of
// 5-pixel blocks, and the 3 rows and columns left over show the icon's
// background. xfce4-panel, mate-panel and lxqt-panel offer a 32-bit visual
// (tint2 too, but not with the disable_transparency of its config here).
// tint2 draws no panel before a window manager runs.
const TrayHost TRAY_HOSTS[] = {
    {"trayer", {"trayer", "--edge", "top", "--height", "24", "--widthtype", "request"}, {}, 54, 22, false, nullptr,
     nullptr, {}},
    {"polybar", {"polybar", "-q", "-c", "$HOME/.config/polybar/config.ini", "main"},
     {{"polybar.ini", ".config/polybar/config.ini"}}, 24, 24, false, nullptr, nullptr, {}},
    {"lxpanel", {"lxpanel", "--profile", "dovik"}, {{"lxpanel-panel", ".config/lxpanel/dovik/panels/panel"}}, 24, 24,
     false, nullptr, nullptr, {}},
    {"xfce4panel", {"xfce4-panel", "--disable-wm-check"},
     {{"xfce4-panel.xml", ".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"}}, 48, 48, true, nullptr, nullptr,
     {}},
    {"tint2", {"tint2", "-c", "$HOME/.config/tint2/tint2rc"}, {{"tint2rc", ".config/tint2/tint2rc"}}, 22, 22, false,
     "openbox", nullptr, {}},
    {"i3bar", {"i3", "-c", "$HOME/.config/i3/config"}, {{"i3.conf", ".config/i3/config"}}, 16, 16, false, nullptr,
     "i3bar", {"i3-msg", "restart"}},
    {"matepanel", {"mate-panel"}, {}, 54, 25, true, nullptr, nullptr, {}, true},
    {"lxqtpanel", {"lxqt-panel", "--config", "$HOME/.config/lxqt/panel.conf"},
     {{"lxqt-panel.conf", ".config/lxqt/panel.conf"}}, 128, 128, true, nullptr, nullptr, {}, false, {}, 5, true},
};

void PrintTo(const TrayHost &host, std::ostream *out)
{
	*out << host.label;
}

std::string host_label(const ::testing::TestParamInfo<TrayHost> &param_info)
{
	return param_info.param.label;
}

// The counters of the fixture: half user time, half idle time since boot,
// and never more. The first update's history column (the boot column)
// splits the well's rows half and half, idle on top; every later column,
// one a second, shows intervals in which no time passed, as idle alone, and
// pushes the boot column one place to the left. The bar shows the last
// interval, as idle alone. -idle gives idle a colour apart from the wells'
// face. Updates once a second also repaint an icon that a tray cleared
// without telling (lxqt-panel does so now and then).
constexpr CpuTimes HALF_USER = {5000, 0, 0, 5000, 0, 0, 0, 0, 0, 0};
constexpr uint32_t IDLE_COLOUR = 0x4060ff;
const std::vector<std::string> APPLET_ARGS = {"-tray", "-idle", "#4060ff"};

// The frame's edges from background #303030 (pushed in): dark 48 / 1.6 = 30,
// light 48 x 2.8 = 134.4 -> 134.
constexpr uint32_t DARK_EDGE = 0x1e1e1e;
constexpr uint32_t LIGHT_EDGE = 0x868686;

// The tile's look for a size, by its smaller side: from 40 a bevel, a bar 3
// wide and a gap of 2 (the two edges between the wells); from 28 a bevel, a
// bar of 2 and a gap of 1; from 20 no bevel, a bar of 2 and a dark gap of 1;
// below that the history alone.
struct Look {
	bool framed;
	int bar, gap;
};

Look look_for(unsigned int width, unsigned int height)
{
	const unsigned int smaller = width < height ? width : height;
	if (smaller >= 40)
		return {true, 3, 2};
	if (smaller >= 28)
		return {true, 2, 1};
	if (smaller >= 20)
		return {false, 2, 1};
	return {false, 0, 0};
}

// The user rows of the fixture's newest column in a well of rows rows:
// half, and for an odd number the half below. User and idle time are
// equal, so their products round alike: both down, and the missing row
// goes to idle, or both up, and the row too many comes out of user.
int user_rows(int rows)
{
	return rows / 2;
}

// The boot column's place in a picture of the look of its size: the first
// column of the history well whose bottom row shows user time, else the
// first whose bottom row a window above the icon covers (where the boot
// column may be, unseen); -1 for none.
int boot_column(const Pixels &seen, const std::vector<char> &shown, unsigned int width, unsigned int height)
{
	const Look look = look_for(width, height);
	const int edge = look.framed ? 1 : 0;
	const int history_x = edge + look.bar + look.gap;
	const int bottom = static_cast<int>(height) - 1 - edge;
	int covered = -1;
	for (int x = history_x; x <= static_cast<int>(width) - 1 - edge; ++x) {
		const bool visible = shown[static_cast<size_t>(bottom) * width + static_cast<size_t>(x)] != 0;
		if (visible && pixel_at(seen, x, bottom) == DEFAULT_COLOURS.user)
			return x;
		if (!visible && covered < 0)
			covered = x;
	}
	return covered;
}

// What an icon of width x height must show under the fixture with its boot
// column at boot_x: the look of its size with the bar all idle, the boot
// column idle above and user below, the columns after it idle, those
// before it the wells' face. Framed, the wells' face is the background; the
// edges are dark at the top and left of the tile and of the history's well,
// light at the bottom and right of the tile and of the bar's well (the
// light ones run through the top row). Without a frame the wells' face is
// the idle colour and the gap is dark.
Pixels expected_icon(unsigned int width, unsigned int height, int boot_x)
{
	const Look look = look_for(width, height);
	const int w = static_cast<int>(width), h = static_cast<int>(height);
	const int edge = look.framed ? 1 : 0;
	const int bar_end = edge + look.bar;  // the first column after the bar
	const int history_x = bar_end + look.gap;
	const int rows = h - 2 * edge;
	const int first_user_row = edge + rows - user_rows(rows);
	Pixels picture;
	picture.width = w;
	picture.height = h;
	picture.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			uint32_t colour;
			if (look.framed && (y == h - 1 || x == w - 1 || x == bar_end))
				colour = LIGHT_EDGE;
			else if (look.framed && (y == 0 || x == 0 || x == history_x - 1))
				colour = DARK_EDGE;
			else if (!look.framed && x >= bar_end && x < history_x)
				colour = DARK_EDGE;
			else if (x == boot_x)
				colour = y >= first_user_row ? DEFAULT_COLOURS.user : IDLE_COLOUR;
			else if (x < bar_end || !look.framed || x > boot_x)
				colour = IDLE_COLOUR;
			else
				colour = FACE;
			picture.rgb[static_cast<size_t>(y * w + x)] = colour;
		}
	return picture;
}

// "" when the pictures match where shown holds 1 (and that is most of it),
// else the first differences.
std::string picture_faults(const Pixels &seen, const Pixels &expected, const std::vector<char> &shown)
{
	if (seen.width != expected.width || seen.height != expected.height)
		return "a " + std::to_string(seen.width) + "x" + std::to_string(seen.height) + " picture, expected " +
		       std::to_string(expected.width) + "x" + std::to_string(expected.height);
	size_t shown_count = 0;
	for (char pixel_shown : shown)
		shown_count += pixel_shown != 0;
	if (shown_count * 2 < shown.size())
		return "windows above the icon cover " + std::to_string(shown.size() - shown_count) + " of its " +
		       std::to_string(shown.size()) + " pixels";
	std::string faults;
	int count = 0;
	for (int y = 0; y < seen.height; ++y)
		for (int x = 0; x < seen.width; ++x)
			if (shown[static_cast<size_t>(y * seen.width + x)] != 0 && pixel_at(seen, x, y) != pixel_at(expected, x, y) &&
			    count++ < 6)
				faults += " " + std::to_string(x) + "," + std::to_string(y) + " " + colour_text(pixel_at(seen, x, y)) +
				          " (expected " + colour_text(pixel_at(expected, x, y)) + ")";
	if (count > 6)
		faults += " ... " + std::to_string(count) + " in all";
	return faults;
}

// The icon as the server has it, read in one grab of the server so that
// nothing changes (or goes) between the questions.
struct IconView {
	int icons = 0;             // windows of dovik's class that carry _XEMBED_INFO: tray icons
	Window icon = 0;           // the one of them, when there is one
	bool viewable = false;     // mapped, and every window above it too
	bool in_tray = false;      // some window above it belongs to the client that owns the tray selection
	unsigned int width = 0, height = 0;
	int depth = 0;
	int root_x = 0, root_y = 0;
	bool opaque = true;        // at depth 32: every pixel's alpha is 0xff
	std::string see_through;   // otherwise where the first pixels that are not are, and how many
	Pixels pixels;             // read when viewable and wholly on the screen
	// 1 where the icon is on top, 0 where a window stacked above it (one of
	// the host's, overlapping it) covers it: the image shows that one there.
	std::vector<char> shown;
	std::string strays;        // other viewable windows of dovik's class, described
};

bool has_dovik_class(Display *display, Window window)
{
	XClassHint hint = {nullptr, nullptr};
	if (!XGetClassHint(display, window, &hint))
		return false;
	const bool dovik = hint.res_class != nullptr && std::string(hint.res_class) == "DOVIK";
	XFree(hint.res_name);
	XFree(hint.res_class);
	return dovik;
}

// The client (as X resource base) that made window.
XID client_base(const std::vector<XResClient> &clients, XID window)
{
	for (const XResClient &client : clients)
		if ((window & ~client.resource_mask) == client.resource_base)
			return client.resource_base;
	return 0;
}

struct TreeWalk {
	Display *display;
	Atom xembed_info;
	XID tray_client;
	std::vector<XResClient> clients;
	IconView *view;
};

void walk_below(TreeWalk *walk, Window window, const std::vector<Window> &above)
{
	Window root, parent, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(walk->display, window, &root, &parent, &children, &count))
		return;
	std::vector<Window> chain = above;
	chain.push_back(window);
	for (unsigned int i = 0; i < count; ++i) {
		const Window child = children[i];
		if (has_dovik_class(walk->display, child)) {
			XWindowAttributes attributes;
			XGetWindowAttributes(walk->display, child, &attributes);
			Property info = read_property(walk->display, child, "_XEMBED_INFO");
			if (info.exists) {
				IconView &view = *walk->view;
				view.icons += 1;
				view.icon = child;
				view.viewable = attributes.map_state == IsViewable;
				view.width = static_cast<unsigned int>(attributes.width);
				view.height = static_cast<unsigned int>(attributes.height);
				view.depth = attributes.depth;
				Window ignored;
				XTranslateCoordinates(walk->display, child, attributes.root, 0, 0, &view.root_x, &view.root_y,
				                      &ignored);
				view.in_tray = false;
				for (size_t up = 1; up < chain.size(); ++up)  // chain[0] is the root
					if (client_base(walk->clients, chain[up]) == walk->tray_client && walk->tray_client != 0)
						view.in_tray = true;
			} else if (attributes.map_state == IsViewable) {
				walk->view->strays += " a viewable window of class DOVIK, " + std::to_string(attributes.width) +
				                      "x" + std::to_string(attributes.height) +
				                      (parent == root ? " on the root;" : " below the root;");
			}
		}
		walk_below(walk, child, chain);
	}
	if (children != nullptr)
		XFree(children);
}

// Marks in view->shown where the viewable windows stacked above the icon and
// above each window it lies in cover it (their rectangles; no shapes), and
// where the icon reaches out of a window it lies in, which cuts it off there
// (mate-panel now and then gives its tray less room than its icons ask).
void mark_covered_pixels(Display *display, IconView *view)
{
	view->shown.assign(static_cast<size_t>(view->width) * view->height, 1);
	const Window root = DefaultRootWindow(display);
	Window parent = root;
	for (Window window = view->icon; window != root; window = parent) {
		Window root_return, *children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(display, window, &root_return, &parent, &children, &count))
			return;
		if (children != nullptr)
			XFree(children);
		XWindowAttributes parent_attributes;
		int parent_x = 0, parent_y = 0;
		Window ignored;
		if (parent != root && XGetWindowAttributes(display, parent, &parent_attributes) &&
		    XTranslateCoordinates(display, parent, root, 0, 0, &parent_x, &parent_y, &ignored))
			for (int row = 0; row < static_cast<int>(view->height); ++row)
				for (int column = 0; column < static_cast<int>(view->width); ++column) {
					const int at_x = view->root_x + column, at_y = view->root_y + row;
					if (at_x < parent_x || at_x >= parent_x + parent_attributes.width || at_y < parent_y ||
					    at_y >= parent_y + parent_attributes.height)
						view->shown[static_cast<size_t>(row) * view->width + static_cast<size_t>(column)] = 0;
				}
		Window grandparent;
		if (!XQueryTree(display, parent, &root_return, &grandparent, &children, &count))
			return;
		// Children come bottom first: those after window lie above it.
		bool above = false;
		for (unsigned int i = 0; i < count; ++i) {
			if (children[i] == window) {
				above = true;
				continue;
			}
			XWindowAttributes attributes;
			int x = 0, y = 0;
			Window child;
			if (!above || !XGetWindowAttributes(display, children[i], &attributes) ||
			    attributes.map_state != IsViewable || attributes.c_class == InputOnly ||
			    !XTranslateCoordinates(display, children[i], root, -attributes.border_width,
			                           -attributes.border_width, &x, &y, &child))
				continue;
			const int outer_width = attributes.width + 2 * attributes.border_width;
			const int outer_height = attributes.height + 2 * attributes.border_width;
			for (int row = 0; row < static_cast<int>(view->height); ++row)
				for (int column = 0; column < static_cast<int>(view->width); ++column) {
					const int at_x = view->root_x + column, at_y = view->root_y + row;
					if (at_x >= x && at_x < x + outer_width && at_y >= y && at_y < y + outer_height)
						view->shown[static_cast<size_t>(row) * view->width + static_cast<size_t>(column)] = 0;
				}
		}
		if (children != nullptr)
			XFree(children);
	}
}

// The picture of a viewable icon wholly on the screen, and whether its
// alpha channel (at depth 32) is opaque throughout where it is shown.
void read_icon_pixels(Display *display, IconView *view)
{
	const Screen *screen = DefaultScreenOfDisplay(display);
	if (!view->viewable || view->root_x < 0 || view->root_y < 0 ||
	    view->root_x + static_cast<int>(view->width) > WidthOfScreen(screen) ||
	    view->root_y + static_cast<int>(view->height) > HeightOfScreen(screen))
		return;
	mark_covered_pixels(display, view);
	XImage *image = XGetImage(display, view->icon, 0, 0, view->width, view->height, AllPlanes, ZPixmap);
	if (image == nullptr)
		return;
	view->pixels.width = static_cast<int>(view->width);
	view->pixels.height = static_cast<int>(view->height);
	view->pixels.rgb.assign(static_cast<size_t>(view->width) * view->height, 0);
	for (int y = 0; y < view->pixels.height; ++y)
		for (int x = 0; x < view->pixels.width; ++x) {
			const unsigned long pixel = XGetPixel(image, x, y);
			view->pixels.rgb[static_cast<size_t>(y * view->pixels.width + x)] = static_cast<uint32_t>(pixel & 0xffffff);
			const bool shown = view->shown[static_cast<size_t>(y) * view->width + static_cast<size_t>(x)] != 0;
			if (shown && view->depth == 32 && (pixel >> 24) != 0xff) {
				if (view->opaque)
					view->see_through = "first at " + std::to_string(x) + "," + std::to_string(y) + " (alpha " +
					                    std::to_string(pixel >> 24) + ")";
				view->opaque = false;
			}
		}
	XDestroyImage(image);
}

// Set while the tree is walked: a host's window may go under a query even
// while the server is grabbed (the server still ends a client whose
// connection broke), which is an X error, and Xlib's default handler would
// end the test runner. Such an error makes the walk one to do again.
bool tree_changed = false;

int note_vanished_window(Display *, XErrorEvent *error)
{
	if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) {
		tree_changed = true;
		return 0;
	}
	ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " of request "
	              << static_cast<int>(error->request_code) << " while looking for the icon";
	return 0;
}

IconView look_once(Display *display);

// The icon as the server has it, from a walk that saw no window go.
IconView look_at_icon(Display *display)
{
	IconView view;
	for (int attempt = 0; attempt < 100; ++attempt) {
		tree_changed = false;
		int (*replaced)(Display *, XErrorEvent *) = XSetErrorHandler(note_vanished_window);
		view = look_once(display);
		XSync(display, False);
		XSetErrorHandler(replaced);
		if (!tree_changed)
			break;
	}
	return view;
}

IconView look_once(Display *display)
{
	IconView view;
	XGrabServer(display);
	TreeWalk walk = {display, atom(display, "_XEMBED_INFO"), 0, {}, &view};
	int client_count = 0;
	XResClient *clients = nullptr;
	if (XResQueryClients(display, &client_count, &clients)) {
		walk.clients.assign(clients, clients + client_count);
		XFree(clients);
	}
	const Window owner = XGetSelectionOwner(display, atom(display, "_NET_SYSTEM_TRAY_S0"));
	walk.tray_client = owner != None ? client_base(walk.clients, owner) : 0;
	walk_below(&walk, DefaultRootWindow(display), {});
	if (view.icons == 1)
		read_icon_pixels(display, &view);
	XUngrabServer(display);
	XSync(display, False);
	return view;
}

std::string describe(const IconView &view)
{
	if (view.icons == 0)
		return "no tray icon window";
	std::string text = std::to_string(view.icons) + " icon window(s), the last " + std::to_string(view.width) + "x" +
	                   std::to_string(view.height) + " at depth " + std::to_string(view.depth) +
	                   (view.viewable ? ", viewable" : ", not viewable") +
	                   (view.in_tray ? ", inside the tray" : ", not inside the tray");
	return text + view.strays;
}

struct TrayTest : public DockTestWith<TrayHost> {
	Process bus;
	Process window_manager;
	Process host;
	std::vector<Process> ended_hosts;  // earlier instances, for the report
	std::string home;
	int host_starts = 0;

	void SetUp() override;
	void TearDown() override;
};

std::string desk_report(const TrayTest &test)
{
	std::string report =
	    process_report(test.session.applet) + process_report(test.bus) + process_report(test.window_manager);
	for (const Process &host : test.ended_hosts)
		report += process_report(host);
	return report + process_report(test.host);
}

std::vector<std::string> host_environment(const TrayTest &test);

// The test's HOME with the host's configuration, the runtime and config
// folders inside it, and a session bus of the test's own: nothing of the
// machine's own session is read or written.
void TrayTest::SetUp()
{
	DockTest::SetUp();
	if (HasFatalFailure())
		return;
	home = session.work_dir + "/home";
	ASSERT_TRUE(make_host_home(home, GetParam().files, DOVIK_TRAY_HOSTS_DIR));
	// The services the bus starts on demand (xfconfd, dconf) get its
	// environment: the test's HOME, so that they keep their settings there.
	const std::string bus_path = session.work_dir + "/bus";
	ASSERT_TRUE(start_process_with_environment(&bus, "dbus-daemon",
	                                           {"setsid", "dbus-daemon", "--session", "--nofork", "--nopidfile",
	                                            "--address=unix:path=" + bus_path},
	                                           host_environment(*this), session.server.name, session.work_dir));
	struct stat socket_state;
	Wait wait = begin_wait(HOST_READY_MS);
	while (stat(bus_path.c_str(), &socket_state) != 0)
		ASSERT_TRUE(process_running(&bus) && keep_waiting(&wait))
		    << "the session bus did not open " << bus_path << "\n" << process_report(bus);
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(HALF_USER)));
	if (GetParam().window_manager != nullptr) {
		ASSERT_TRUE(start_process(&window_manager, GetParam().window_manager,
		                          {"setsid", "env", "HOME=" + home, GetParam().window_manager}, session.server.name,
		                          session.work_dir));
		// Openbox takes over the root early in its start-up and drops the map
		// requests that come before its main loop runs: it is ready once it
		// has framed a probe window of the test's own, mapped again every half
		// second until then.
		Display *display = session.server.display;
		const Window root = DefaultRootWindow(display);
		const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
		WindowPlace place = {};
		wait = begin_wait(HOST_READY_MS);
		for (int polls = 0; !(window_place(display, probe, &place) && place.parent != root &&
		                      place.map_state == IsViewable);
		     ++polls) {
			if (polls % 50 == 0)
				XMapWindow(display, probe);
			ASSERT_TRUE(process_running(&window_manager) && keep_waiting(&wait))
			    << GetParam().window_manager << " did not frame a window\n" << process_report(window_manager);
		}
		XDestroyWindow(display, probe);
		XSync(display, False);
	}
}

// The host's own tray process (i3bar, which i3 starts in a session of its
// own): the one of that name whose command line names the test's HOME, as
// the path of the host's socket does; 0 when there is none.
pid_t tray_process_of(const TrayTest &test)
{
	DIR *listing = opendir("/proc");
	if (listing == nullptr)
		return 0;
	pid_t found = 0;
	while (dirent *entry = readdir(listing)) {
		if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
			continue;
		const std::string dir = std::string("/proc/") + entry->d_name;
		const std::string stat = read_whole_file(dir + "/stat");
		const size_t close = stat.rfind(')');
		if (read_whole_file(dir + "/comm") != std::string(test.GetParam().tray_process) + "\n" ||
		    close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
			continue;
		if (read_whole_file(dir + "/cmdline").find(test.home) != std::string::npos)
			found = static_cast<pid_t>(atol(entry->d_name));
	}
	closedir(listing);
	return found;
}

void TrayTest::TearDown()
{
	stop_process(&session.applet);
	const pid_t tray = GetParam().tray_process != nullptr ? tray_process_of(*this) : 0;
	if (tray > 0)
		kill(tray, SIGKILL);
	for (Process *process : {&host, &window_manager, &bus}) {
		signal_session(process, SIGKILL);
		stop_process(process);
	}
	if (HasFailure())
		fprintf(stderr, "%s", desk_report(*this).c_str());
	DockTest::TearDown();
}

Window tray_owner(Display *display)
{
	return XGetSelectionOwner(display, atom(display, "_NET_SYSTEM_TRAY_S0"));
}

// The host's world: the test's HOME and its folders, the test's bus, no
// accessibility bus, settings kept in memory only.
std::vector<std::string> host_environment(const TrayTest &test)
{
	return {"HOME=" + test.home, "XDG_CONFIG_HOME=" + test.home + "/.config", "XDG_CACHE_HOME=" + test.home + "/.cache",
	        "XDG_DATA_HOME=" + test.home + "/.local/share", "XDG_RUNTIME_DIR=" + test.home + "/run",
	        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + test.session.work_dir + "/bus", "NO_AT_BRIDGE=1",
	        "GSETTINGS_BACKEND=memory"};
}

// Starts the host in a session of its own (so that ending it reaches every
// process it forks) with the test's HOME and bus.
::testing::AssertionResult start_host(TrayTest *test)
{
	std::vector<std::string> argv = {"setsid"};
	for (std::string argument : test->GetParam().argv) {
		const size_t at = argument.find("$HOME");
		if (at != std::string::npos)
			argument.replace(at, 5, test->home);
		argv.push_back(argument);
	}
	const std::string name = std::string(test->GetParam().label) + "-" + std::to_string(++test->host_starts);
	return start_process_with_environment(&test->host, name, argv, host_environment(*test), test->session.server.name,
	                                      test->session.work_dir);
}

// Has the host start its tray again: its restart command, or a new start.
::testing::AssertionResult start_tray_again(TrayTest *test)
{
	if (test->GetParam().restart_argv.empty())
		return start_host(test);
	Process command;
	::testing::AssertionResult started =
	    start_process_with_environment(&command, "restart-" + std::to_string(++test->host_starts),
	                                   test->GetParam().restart_argv, host_environment(*test),
	                                   test->session.server.name, test->session.work_dir);
	if (started && !wait_for_exit(&command, HOST_END_MS))
		started = ::testing::AssertionFailure() << "the restart command still runs after " << HOST_END_MS << " ms";
	stop_process(&command);
	return started;
}

// Waits until some client owns the tray selection.
::testing::AssertionResult wait_for_tray(TrayTest *test)
{
	Display *display = test->session.server.display;
	Wait wait = begin_wait(HOST_READY_MS);
	while (tray_owner(display) == None) {
		if (!process_running(&test->host))
			return ::testing::AssertionFailure() << test->GetParam().label << " ended before it had a tray\n"
			                                     << desk_report(*test);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << test->GetParam().label << " owned no tray selection within "
			                                     << HOST_READY_MS << " ms\n" << desk_report(*test);
	}
	return ::testing::AssertionSuccess();
}

// Starts dovik with the fixture's counters and APPLET_ARGS, then extra.
::testing::AssertionResult start_tray_applet(TrayTest *test, const std::vector<std::string> &extra)
{
	std::vector<std::string> args = {"-dev", counter_path(test->session)};
	args.insert(args.end(), APPLET_ARGS.begin(), APPLET_ARGS.end());
	args.insert(args.end(), extra.begin(), extra.end());
	return start_applet(&test->session.applet, args, test->session.server.name, test->session.work_dir);
}

// Waits up to timeout_ms for one icon, in the tray, viewable, of the
// host's size, showing the fixture's picture (opaque, in a 32-bit visual).
// What lies on top at the icon's last column, for a message: a window that
// covers the icon makes its pixels that window's.
std::string covering_window(Display *display, const IconView &view)
{
	if (view.icons != 1 || !view.viewable)
		return "";
	const Window root = DefaultRootWindow(display);
	Window window = root, child = None;
	int x = 0, y = 0;
	int (*replaced)(Display *, XErrorEvent *) = XSetErrorHandler(note_vanished_window);
	while (XTranslateCoordinates(display, root, window, view.root_x + static_cast<int>(view.width) - 1, view.root_y,
	                             &x, &y, &child) &&
	       child != None)
		window = child;
	XSync(display, False);
	XSetErrorHandler(replaced);
	char text[96];
	snprintf(text, sizeof text, "; on top at its last column: window 0x%lx (the icon is 0x%lx)", window, view.icon);
	return text;
}

// The picture of an icon drawn with each tile pixel a block of scale x
// scale, one pixel a block, in *tile and *tile_shown (a block is shown where
// any of its pixels is); "" when every block is of one colour where shown
// and the rows and columns that no whole block fills, at the right and the
// bottom, show the icon window's background (the frame's face), else where
// the first pixel that does not is.
std::string shrink_blocks(const IconView &view, int scale, Pixels *tile, std::vector<char> *tile_shown)
{
	const int width = view.pixels.width, height = view.pixels.height;
	tile->width = width / scale;
	tile->height = height / scale;
	tile->rgb.assign(static_cast<size_t>(tile->width) * static_cast<size_t>(tile->height), 0);
	tile_shown->assign(tile->rgb.size(), 0);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x) {
			if (view.shown[static_cast<size_t>(y * width + x)] == 0)
				continue;
			const uint32_t colour = pixel_at(view.pixels, x, y);
			if (x >= tile->width * scale || y >= tile->height * scale) {
				if (colour != FACE)
					return "the pixel at " + std::to_string(x) + "," + std::to_string(y) + " beyond the " +
					       std::to_string(tile->width * scale) + "x" + std::to_string(tile->height * scale) +
					       " blocks is " + colour_text(colour) + ", not the background";
				continue;
			}
			const size_t block = static_cast<size_t>((y / scale) * tile->width + x / scale);
			if ((*tile_shown)[block] != 0 && tile->rgb[block] != colour)
				return "the block at " + std::to_string(x / scale * scale) + "," + std::to_string(y / scale * scale) +
				       " holds " + colour_text(tile->rgb[block]) + " and " + colour_text(colour) + " (at " +
				       std::to_string(x) + "," + std::to_string(y) + ")";
			tile->rgb[block] = colour;
			(*tile_shown)[block] = 1;
		}
	return "";
}

// With scale above 1 the icon must show the picture of a tile of
// width / scale x height / scale, each of its pixels a block.
::testing::AssertionResult wait_until_docked_at(TrayTest *test, unsigned int width, unsigned int height,
                                                int timeout_ms, const char *when, IconView *view, int scale = 1)
{
	const TrayHost &host = test->GetParam();
	std::string faults;
	Wait wait = begin_wait(timeout_ms);
	for (;;) {
		*view = look_at_icon(test->session.server.display);
		faults = "";
		Pixels tile;
		std::vector<char> tile_shown;
		if (view->icons != 1 || !view->viewable || !view->in_tray || !view->strays.empty())
			faults = describe(*view);
		else if (view->width != width || view->height != height)
			faults = "the icon is " + std::to_string(view->width) + "x" + std::to_string(view->height) + ", not " +
			         std::to_string(width) + "x" + std::to_string(height);
		else if (host.argb && view->depth != 32)
			faults = "the icon is not in the tray's 32-bit visual: depth " + std::to_string(view->depth);
		else if (!view->opaque)
			faults = "some pixels of the 32-bit icon are not opaque, " + view->see_through;
		else if (view->pixels.width != static_cast<int>(width) || view->pixels.height != static_cast<int>(height) ||
		         view->shown.size() != static_cast<size_t>(width) * height)
			faults = "the icon's picture was not read: it is not wholly on the screen";
		else if (!(faults = shrink_blocks(*view, scale, &tile, &tile_shown)).empty()) {
		} else if (boot_column(tile, tile_shown, width / scale, height / scale) < 0)
			faults = "no column of the history shows the boot column's user time";
		else
			faults = picture_faults(tile,
			                        expected_icon(width / scale, height / scale,
			                                      boot_column(tile, tile_shown, width / scale, height / scale)),
			                        tile_shown);
		if (faults.empty())
			return ::testing::AssertionSuccess();
		if (!process_running(&test->session.applet))
			return ::testing::AssertionFailure() << "dovik ended " << when << "\n" << desk_report(*test);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "not docked with the right picture within " << timeout_ms
			                                     << " ms " << when << ": " << faults
			                                     << covering_window(test->session.server.display, *view);
	}
}

// The deepest window under the pointer.
Window window_under_pointer(Display *display)
{
	Window window = DefaultRootWindow(display);
	for (;;) {
		Window root, child;
		int root_x, root_y, x, y;
		unsigned int mask;
		if (!XQueryPointer(display, window, &root, &child, &root_x, &root_y, &x, &y, &mask) || child == None)
			return window;
		window = child;
	}
}

// wait_until_docked_at the size the host gives, at the scale it is drawn at there.
::testing::AssertionResult wait_until_docked(TrayTest *test, int timeout_ms, const char *when, IconView *view)
{
	return wait_until_docked_at(test, test->GetParam().width, test->GetParam().height, timeout_ms, when, view,
	                            test->GetParam().drawn_scale);
}

// Puts the pointer on the icon's middle until the server says the icon is
// under it; a panel may still be laying its items out after the icon shows.
::testing::AssertionResult put_pointer_on_icon(TrayTest *test, IconView *view)
{
	Display *display = test->session.server.display;
	Wait wait = begin_wait(READY_MS);
	for (;;) {
		XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0,
		             view->root_x + static_cast<int>(view->width) / 2, view->root_y + static_cast<int>(view->height) / 2);
		XSync(display, False);
		if (window_under_pointer(display) == view->icon)
			return ::testing::AssertionSuccess();
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the icon was not under the pointer at its middle within "
			                                     << READY_MS << " ms";
		*view = look_at_icon(display);
	}
}

// Clicks the middle of the icon and waits for the command's mark. A panel
// may still be laying its items out after the icon shows: the pointer is
// put on the icon's middle until the server says the icon is under it.
::testing::AssertionResult click_runs_command(TrayTest *test, IconView view)
{
	::testing::AssertionResult on_icon = put_pointer_on_icon(test, &view);
	if (!on_icon)
		return on_icon;
	click_at(test->session.server.display, view.root_x + static_cast<int>(view.width) / 2,
	         view.root_y + static_cast<int>(view.height) / 2, Button1);
	const std::string mark = test->session.work_dir + "/clicked";
	struct stat state;
	Wait wait = begin_wait(READY_MS);
	while (stat(mark.c_str(), &state) != 0)
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "a click on the icon ran no command within " << READY_MS << " ms";
	return ::testing::AssertionSuccess();
}

// Watches the root for the tray announcements of new hosts.
void watch_announcements(Display *display)
{
	XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
	XSync(display, False);
}

// Waits for a tray announcement on the root.
::testing::AssertionResult wait_for_announcement(TrayTest *test)
{
	Display *display = test->session.server.display;
	const Atom manager = atom(display, "MANAGER");
	const Atom selection = atom(display, "_NET_SYSTEM_TRAY_S0");
	Wait wait = begin_wait(HOST_READY_MS);
	for (;;) {
		XEvent event;
		XSync(display, False);
		while (XCheckTypedEvent(display, ClientMessage, &event))
			if (event.xclient.message_type == manager && static_cast<Atom>(event.xclient.data.l[1]) == selection)
				return ::testing::AssertionSuccess();
		if (!process_running(&test->host))
			return ::testing::AssertionFailure() << test->GetParam().label << " ended before it announced a tray\n"
			                                     << desk_report(*test);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << test->GetParam().label << " announced no tray within "
			                                     << HOST_READY_MS << " ms\n" << desk_report(*test);
	}
}

// Ends the host's whole session with signal_number, waits until the server
// has let its tray go, and until dovik has let its icon go: no icon window
// left (it must not live on, on the root or in a window manager's frame),
// nothing of dovik on show, dovik still running.
::testing::AssertionResult kill_host(TrayTest *test, int signal_number)
{
	Display *display = test->session.server.display;
	const std::string what = std::string(test->GetParam().label) + " ended by signal " + std::to_string(signal_number);
	Wait wait = begin_wait(HOST_END_MS);
	if (test->GetParam().tray_process != nullptr) {
		const pid_t tray = tray_process_of(*test);
		if (tray == 0)
			return ::testing::AssertionFailure() << "no " << test->GetParam().tray_process << " runs";
		kill(tray, signal_number);
		while (tray_process_of(*test) == tray)
			if (!keep_waiting(&wait))
				return ::testing::AssertionFailure() << what << ": it still runs after " << HOST_END_MS << " ms";
	} else {
		signal_session(&test->host, signal_number);
		if (!wait_for_exit(&test->host, HOST_END_MS))
			return ::testing::AssertionFailure() << what << ": it still runs after " << HOST_END_MS << " ms";
		// The host's helpers in its session go with it; the leader's end does not wait for them.
		signal_session(&test->host, SIGKILL);
		test->ended_hosts.push_back(test->host);
		// The helpers the bus started for it go too: mate-panel's applets can
		// outlive the panel, their windows left on the root over the next
		// panel's. They are ended at once, whatever ended the panel.
		if (test->GetParam().helpers_on_the_bus) {
			for (pid_t service : session_members(test->bus.pid))
				kill(service, SIGKILL);
			while (!session_members(test->bus.pid).empty())
				if (!keep_waiting(&wait))
					return ::testing::AssertionFailure() << what << ": the services its bus started still run after "
					                                     << HOST_END_MS << " ms";
		}
	}
	wait = begin_wait(HOST_END_MS);
	while (tray_owner(display) != None)
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the tray selection still has an owner after " << what;
	IconView view;
	wait = begin_wait(NOTICE_MS);
	for (;;) {
		view = look_at_icon(display);
		if (view.icons == 0 && view.strays.empty())
			break;
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << NOTICE_MS << " ms after " << what << " dovik still has "
			                                     << describe(view);
	}
	if (!process_running(&test->session.applet))
		return ::testing::AssertionFailure() << "dovik ended with the tray: " << what << "\n" << desk_report(*test);
	return ::testing::AssertionSuccess();
}

using TrayHosts = TrayTest;

// Sends the announcement of the tray that owns the selection again, as
// polybar does at its start.
void announce_tray_again(Display *display)
{
	const Window root = DefaultRootWindow(display);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = root;
	event.xclient.message_type = atom(display, "MANAGER");
	event.xclient.format = 32;
	event.xclient.data.l[0] = CurrentTime;
	event.xclient.data.l[1] = static_cast<long>(atom(display, "_NET_SYSTEM_TRAY_S0"));
	event.xclient.data.l[2] = static_cast<long>(tray_owner(display));
	XSendEvent(display, root, False, StructureNotifyMask, &event);
	XSync(display, False);
}

// Docked within 2 s in the host's own size, drawn at it, and clicked; a
// second announcement of the same tray (sent before the click, so handled
// before it) leaves the icon as it was. Then the host is ended by SIGTERM and
// by SIGKILL and started again, and each time the icon docks in the new
// tray within 3 s of its announcement.
TEST_P(TrayHosts, DocksDrawsClicksAndDocksAgainAfterTheHostEnds)
{
	Display *display = session.server.display;
	watch_announcements(display);
	ASSERT_TRUE(start_host(this));
	ASSERT_TRUE(wait_for_tray(this));
	ASSERT_TRUE(start_tray_applet(this, {"-exe", "touch " + session.work_dir + "/clicked"}));
	IconView view;
	ASSERT_TRUE(wait_until_docked(this, DOCK_MS, "after the start", &view));
	const Window first_icon = view.icon;
	announce_tray_again(display);
	ASSERT_TRUE(click_runs_command(this, view));
	ASSERT_TRUE(wait_until_docked(this, DOCK_MS, "after the tray's second announcement", &view));
	EXPECT_EQ(view.icon, first_icon) << "a second announcement of the same tray made a new icon";
	for (int signal_number : {SIGTERM, SIGKILL}) {
		SCOPED_TRACE("after signal " + std::to_string(signal_number));
		ASSERT_TRUE(kill_host(this, signal_number));
		XEvent stale;
		while (XCheckTypedEvent(display, ClientMessage, &stale)) {
		}
		ASSERT_TRUE(start_tray_again(this));
		ASSERT_TRUE(wait_for_announcement(this));
		ASSERT_TRUE(wait_until_docked(this, DOCK_AGAIN_MS, "after the host started again", &view));
	}
}

// Started with no tray, dovik says so once and shows nothing; it docks when
// a tray starts.
TEST_P(TrayHosts, WaitsForATrayAndDocksWhenOneStarts)
{
	Display *display = session.server.display;
	watch_announcements(display);
	ASSERT_TRUE(start_tray_applet(this, {}));
	const std::string line = "dovik: no system tray yet; the icon docks when one starts\n";
	Wait wait = begin_wait(READY_MS);
	while (process_stdout(session.applet) != line)
		ASSERT_TRUE(keep_waiting(&wait)) << "dovik did not say that it waits: its output was\n"
		                                 << process_stdout(session.applet);
	const IconView alone = look_at_icon(display);
	EXPECT_TRUE(alone.strays.empty() && !alone.viewable) << describe(alone);
	ASSERT_TRUE(start_host(this));
	ASSERT_TRUE(wait_for_announcement(this));
	IconView view;
	ASSERT_TRUE(wait_until_docked(this, DOCK_AGAIN_MS, "after the tray started", &view));
	EXPECT_EQ(process_stdout(session.applet), line);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrayHosts, ::testing::ValuesIn(TRAY_HOSTS), host_label);

using TrayResize = TrayTest;

// xfce4-panel resizes its icons while it runs: its panel made 32 rows high
// gives the 48-pixel icon 32 pixels, and the tile is drawn again at that
// size, in the look of 32, with the history it had (its one column, the
// newest).
TEST_P(TrayResize, DrawsTheTileAgainAtTheNewSizeWithItsHistory)
{
	ASSERT_TRUE(start_host(this));
	ASSERT_TRUE(wait_for_tray(this));
	ASSERT_TRUE(start_tray_applet(this, {}));
	IconView view;
	ASSERT_TRUE(wait_until_docked(this, DOCK_MS, "after the start", &view));
	Process query;
	ASSERT_TRUE(start_process_with_environment(
	    &query, "xfconf-query", {"xfconf-query", "-c", "xfce4-panel", "-p", "/panels/panel-1/size", "-s", "32"},
	    host_environment(*this), session.server.name, session.work_dir));
	ASSERT_TRUE(wait_for_exit(&query, HOST_END_MS) && exited_with(query, 0)) << process_report(query);
	ASSERT_TRUE(wait_until_docked_at(this, 32, 32, DOCK_AGAIN_MS, "after the panel became 32 rows high", &view));
}

INSTANTIATE_TEST_SUITE_P(Xfce, TrayResize, ::testing::Values(TRAY_HOSTS[3]), host_label);

// trayer along each edge of the screen: 24 pixels thick, its icons 2 less
// across the panel and as long as they ask along it.
const TrayHost TRAYER_EDGES[] = {
    {"top", {"trayer", "--edge", "top", "--height", "24", "--widthtype", "request"}, {}, 54, 22, false, nullptr,
     nullptr, {}},
    {"bottom", {"trayer", "--edge", "bottom", "--height", "24", "--widthtype", "request"}, {}, 54, 22, false,
     nullptr, nullptr, {}},
    {"left",
     {"trayer", "--edge", "left", "--width", "24", "--height", "24", "--widthtype", "request", "--heighttype",
      "request"},
     {}, 22, 54, false, nullptr, nullptr, {}},
    {"right",
     {"trayer", "--edge", "right", "--width", "24", "--height", "24", "--widthtype", "request", "--heighttype",
      "request"},
     {}, 22, 54, false, nullptr, nullptr, {}},
};

// A window's place on the screen with its border: x, y, outer width and height.
struct Outline {
	int x, y, width, height;
};

bool outline_of(Display *display, Window window, Outline *outline, bool *viewable)
{
	XWindowAttributes attributes;
	Window child;
	if (!XGetWindowAttributes(display, window, &attributes) ||
	    !XTranslateCoordinates(display, window, attributes.root, -attributes.border_width, -attributes.border_width,
	                           &outline->x, &outline->y, &child))
		return false;
	outline->width = attributes.width + 2 * attributes.border_width;
	outline->height = attributes.height + 2 * attributes.border_width;
	*viewable = attributes.map_state == IsViewable;
	return true;
}

std::string describe(const Outline &outline)
{
	return std::to_string(outline.width) + "x" + std::to_string(outline.height) + "+" + std::to_string(outline.x) +
	       "+" + std::to_string(outline.y);
}

using TrayScale = TrayTest;

// What -scale does in a tray that gives the icon too little room for it:
// the icon still shows a whole tile in what the tray gives, at the largest
// scale up to the one asked for that leaves the tile 8 pixels or more a
// side. trayer gives 22 rows and the width asked for, 54 x the scale:
// 22 / 4 and 22 / 3 leave less than 8 rows, 22 / 2 leaves 11, so both are
// drawn at 2, a 108 x 11 and an 81 x 11 tile of 2-pixel blocks.
TEST_P(TrayScale, ShowsAWholeTileAtTheLargestScaleThatLeavesOne)
{
	ASSERT_TRUE(start_host(this));
	ASSERT_TRUE(wait_for_tray(this));
	ASSERT_TRUE(start_tray_applet(this, GetParam().applet_args));
	IconView view;
	ASSERT_TRUE(wait_until_docked_at(this, GetParam().width, GetParam().height, DOCK_MS, "after the start", &view,
	                                 GetParam().drawn_scale));
}

const TrayHost TRAYER_SCALES[] = {
    {"scale4", {"trayer", "--edge", "top", "--height", "24", "--widthtype", "request"}, {}, 216, 22, false, nullptr,
     nullptr, {}, false, {"-scale", "4"}, 2},
    {"scale3", {"trayer", "--edge", "top", "--height", "24", "--widthtype", "request"}, {}, 162, 22, false, nullptr,
     nullptr, {}, false, {"-scale", "3"}, 2},
};

INSTANTIATE_TEST_SUITE_P(Trayer, TrayScale, ::testing::ValuesIn(TRAYER_SCALES), host_label);

using TrayTooltip = TrayTest;

// With the pointer on the icon the popup opens beside it, on the side away
// from the panel's edge (so over neither the icon nor the panel), and wholly
// on the screen.
TEST_P(TrayTooltip, OpensAwayFromThePanelsEdgeAndOnTheScreen)
{
	Display *display = session.server.display;
	ASSERT_TRUE(start_host(this));
	ASSERT_TRUE(wait_for_tray(this));
	ASSERT_TRUE(start_tray_applet(this, {"-tooltip"}));
	IconView view;
	ASSERT_TRUE(wait_until_docked(this, DOCK_MS, "after the start", &view));
	// trayer may still move its icons as it lays itself out: the pointer is
	// put on the icon's middle until the server says the icon is under it.
	Outline icon = {};
	Wait wait = begin_wait(READY_MS);
	for (;;) {
		icon = {view.root_x, view.root_y, static_cast<int>(view.width), static_cast<int>(view.height)};
		XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, icon.x + icon.width / 2,
		             icon.y + icon.height / 2);
		XSync(display, False);
		if (window_under_pointer(display) == view.icon)
			break;
		ASSERT_TRUE(keep_waiting(&wait)) << "the icon was not under the pointer at its middle within " << READY_MS
		                                 << " ms";
		view = look_at_icon(display);
	}
	Outline popup = {};
	bool viewable = false;
	wait = begin_wait(READY_MS);
	for (;;) {
		// The popup is dovik's own and is never destroyed, only unmapped.
		const Window window = find_window_by_class(display, "dovik-tooltip", "DOVIK");
		const bool known = window != 0 && outline_of(display, window, &popup, &viewable);
		if (known && viewable)
			break;
		// An icon that moved away from the pointer meanwhile is followed.
		if (window_under_pointer(display) != view.icon) {
			view = look_at_icon(display);
			icon = {view.root_x, view.root_y, static_cast<int>(view.width), static_cast<int>(view.height)};
			XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, icon.x + icon.width / 2,
			             icon.y + icon.height / 2);
			XSync(display, False);
		}
		ASSERT_TRUE(keep_waiting(&wait)) << "no popup on show within " << READY_MS << " ms with the pointer on the "
		                                 << describe(icon) << " icon";
	}
	const std::string places = "popup " + describe(popup) + ", icon " + describe(icon);
	const Screen *root_screen = DefaultScreenOfDisplay(display);
	EXPECT_TRUE(popup.x >= 0 && popup.y >= 0 && popup.x + popup.width <= WidthOfScreen(root_screen) &&
	            popup.y + popup.height <= HeightOfScreen(root_screen))
	    << "off the screen: " << places;
	const std::string edge = GetParam().label;
	const bool away = edge == "top"      ? popup.y >= icon.y + icon.height
	                  : edge == "bottom" ? popup.y + popup.height <= icon.y
	                  : edge == "left"   ? popup.x >= icon.x + icon.width
	                                     : popup.x + popup.width <= icon.x;
	EXPECT_TRUE(away) << "not on the side away from the " << edge << " edge: " << places;
}

INSTANTIATE_TEST_SUITE_P(TrayerAtEachEdge, TrayTooltip, ::testing::ValuesIn(TRAYER_EDGES), host_label);

using TrayTooltipInSight = TrayTest;

// The popup opens only beside an icon that the screen really shows. The
// panels that draw their icons on the screen get it (xfce4-panel and
// mate-panel embed them in 32-bit windows of their own, which a test of the
// other hosts does not cover). lxqt-panel holds its icons at 128x128 in the
// screen's top-left corner, drawn off the screen, and shows a copy of their
// pictures in the panel: a pointer in that corner is over nothing of the
// applet's that the user sees, and gets no popup. The popup is looked for
// by its MapNotify, which the test sees even for a popup unmapped again at
// once; a click with a command that leaves a mark comes after the pointer's
// crossing, so once the mark is there the applet has answered the crossing.
TEST_P(TrayTooltipInSight, OpensOnlyBesideAnIconOnTheScreen)
{
	Display *display = session.server.display;
	ASSERT_TRUE(start_host(this));
	ASSERT_TRUE(wait_for_tray(this));
	ASSERT_TRUE(start_tray_applet(this, {"-tooltip", "-exe", "touch " + session.work_dir + "/clicked"}));
	IconView view;
	ASSERT_TRUE(wait_until_docked(this, DOCK_MS, "after the start", &view));
	const Window popup = find_window_by_class(display, "dovik-tooltip", "DOVIK");
	ASSERT_NE(popup, 0u) << "no popup window (class dovik-tooltip)";
	XSelectInput(display, popup, StructureNotifyMask);
	ASSERT_TRUE(put_pointer_on_icon(this, &view));
	if (!GetParam().out_of_sight) {
		XEvent mapped;
		Wait wait = begin_wait(READY_MS);
		while (!XCheckTypedWindowEvent(display, popup, MapNotify, &mapped))
			ASSERT_TRUE(keep_waiting(&wait)) << "no popup beside the icon within " << READY_MS << " ms";
		return;
	}
	ASSERT_TRUE(click_runs_command(this, view));
	XSync(display, False);
	XEvent mapped;
	EXPECT_FALSE(XCheckTypedWindowEvent(display, popup, MapNotify, &mapped))
	    << "the popup opened for the icon that lxqt-panel holds out of sight, at " << view.width << "x"
	    << view.height << "+" << view.root_x << "+" << view.root_y;
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrayTooltipInSight,
                         ::testing::Values(TRAY_HOSTS[3], TRAY_HOSTS[6], TRAY_HOSTS[7]), host_label);


} // namespace
