// SPDX-License-Identifier: BSD-2-Clause
// What a window manager reads from dovik's two windows: names, class, command, size and start hints, protocols.
#include "tests/e2e/dock_test.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>

#include <cstring>

namespace {

// Flags of WM_NORMAL_HINTS: USPosition 0x1, USSize 0x2, PMinSize 0x10, PMaxSize 0x20, PWinGravity 0x200.
constexpr unsigned long SIZE_FLAGS = 0x233;
// Flags of WM_HINTS: StateHint 0x2, IconWindowHint 0x8, IconPositionHint 0x10, WindowGroupHint 0x40.
constexpr unsigned long NORMAL_FLAGS = 0xa;
constexpr unsigned long ICONIC_FLAGS = 0x1a;
constexpr unsigned long WITHDRAWN_FLAGS = 0x5a;

// The first history column with the default colours: set-up is over once it shows.
std::string default_first_column()
{
	return stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS);
}

// A 32-bit item of a property, read as the signed value it stands for.
long signed_item(const Property &property, size_t index)
{
	if (index >= property.items.size())
		return -999999;
	return static_cast<int32_t>(static_cast<uint32_t>(property.items[index]));
}

// A text property of type STRING, or a note of what was there instead.
std::string string_property(Display *display, Window window, const char *name)
{
	Property property = read_property(display, window, name);
	if (!property.exists)
		return "(no " + std::string(name) + ")";
	if (property.type != XA_STRING || property.format != 8)
		return "(" + std::string(name) + " of type " + atom_name(display, property.type) + ")";
	return property.bytes;
}

// ---- Names, class, command, protocols --------------------------------------

struct NamesCase {
	const char *label;
	std::vector<std::string> title_args;
	std::string title;  // what every kind of name holds
	bool utf8;          // the title is UTF-8, so the _NET_WM names are there too
};

using Names = DockTestWith<NamesCase>;

// The names for window managers that read UTF-8: both windows' _NET_WM_NAME
// and the main window's _NET_WM_ICON_NAME (like WM_ICON_NAME), or none of
// them for a title that is not UTF-8.
void expect_utf8_names(Display *display, Window main_window, Window icon, const NamesCase &c)
{
	const struct {
		Window window;
		const char *name;
		bool wanted;
	} names[] = {
		{main_window, "_NET_WM_NAME", c.utf8},
		{icon, "_NET_WM_NAME", c.utf8},
		{main_window, "_NET_WM_ICON_NAME", c.utf8},
		{icon, "_NET_WM_ICON_NAME", false},
	};
	for (const auto &n : names) {
		SCOPED_TRACE(std::string(n.name) + (n.window == icon ? " of the icon window" : " of the main window"));
		Property property = read_property(display, n.window, n.name);
		EXPECT_EQ(property.exists, n.wanted);
		if (n.wanted) {
			EXPECT_EQ(atom_name(display, property.type), "UTF8_STRING");
			EXPECT_EQ(property.format, 8);
			EXPECT_EQ(property.bytes, c.title);
		}
	}
}

// 25 two-byte characters (a-umlaut, c3 a4) are 50 bytes: 24 fit the 49 a title keeps.
std::string umlauts(int count)
{
	std::string text;
	for (int i = 0; i < count; ++i)
		text += "\xc3\xa4";
	return text;
}

TEST_P(Names, BothWindowsCarryTheirNamesAndOnlyTheMainWindowTheRest)
{
	const NamesCase &c = GetParam();
	std::vector<std::string> args = c.title_args;
	args.insert(args.end(), {"-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, default_first_column(), &seen));
	Display *display = session.server.display;
	Window icon = icon_window_of(display, main_window);
	ASSERT_NE(icon, 0u) << "WM_HINTS of the main window name no icon window";

	EXPECT_EQ(read_property(display, main_window, "WM_CLASS").bytes, std::string("dovik\0DOVIK\0", 12));
	EXPECT_EQ(string_property(display, main_window, "WM_NAME"), c.title);
	EXPECT_EQ(string_property(display, icon, "WM_NAME"), c.title);
	EXPECT_EQ(string_property(display, main_window, "WM_ICON_NAME"), c.title);
	expect_utf8_names(display, main_window, icon, c);

	// WM_COMMAND: the argument vector as the process got it, each argument NUL-terminated.
	std::vector<std::string> started_with = {"-dev", counter_path(session)};
	started_with.insert(started_with.end(), args.begin(), args.end());
	std::string command;
	for (const std::string &arg : applet_command(dovik_binary(), started_with))
		command += arg + '\0';
	EXPECT_EQ(string_property(display, main_window, "WM_COMMAND"), command);

	// Both windows take part in WM_DELETE_WINDOW and in nothing else.
	Atom delete_window = atom(display, "WM_DELETE_WINDOW");
	for (Window window : {main_window, icon}) {
		Property protocols = read_property(display, window, "WM_PROTOCOLS");
		EXPECT_TRUE(protocols.exists) << "window " << window;
		EXPECT_EQ(protocols.type, XA_ATOM);
		EXPECT_EQ(protocols.items, std::vector<unsigned long>{delete_window}) << "window " << window;
	}

	// The icon window is only a picture: the window manager must not take it for an application.
	for (const char *name : {"WM_CLASS", "WM_COMMAND", "WM_NORMAL_HINTS", "WM_HINTS", "WM_ICON_NAME"})
		EXPECT_FALSE(read_property(display, icon, name).exists) << "the icon window has " << name;

	// Two top-level windows of the tile's size; only the main one is mapped.
	WindowPlace main_place, icon_place;
	ASSERT_TRUE(window_place(display, main_window, &main_place));
	ASSERT_TRUE(window_place(display, icon, &icon_place));
	EXPECT_EQ(main_place.parent, DefaultRootWindow(display));
	EXPECT_EQ(icon_place.parent, DefaultRootWindow(display));
	EXPECT_EQ(main_place.width, 54u);
	EXPECT_EQ(main_place.height, 54u);
	EXPECT_EQ(icon_place.width, 54u);
	EXPECT_EQ(icon_place.height, 54u);
	EXPECT_EQ(main_place.map_state, IsViewable);
	EXPECT_EQ(icon_place.map_state, IsUnmapped);
}

INSTANTIATE_TEST_SUITE_P(Titles, Names,
                         ::testing::Values(NamesCase{"default", {}, "dovik", true},
                                           NamesCase{"given", {"-title", "Load meter"}, "Load meter", true},
                                           NamesCase{"umlautsCutWhole", {"-title", umlauts(25)}, umlauts(24), true},
                                           NamesCase{"latin1", {"-title", "Last \xe4"}, "Last \xe4", false}),
                         case_label<NamesCase>);


// ---- WM_NORMAL_HINTS and where the windows go -------------------------------

struct PositionCase {
	const char *label;
	std::vector<std::string> position_args;
	int x, y;
	int gravity;
};

using Positions = DockTestWith<PositionCase>;

// The size hints carry the place and the gravity, and with no window manager
// the server puts both windows at that place.
void expect_placed(Display *display, Window main_window, const PositionCase &c)
{
	// flags, x, y, width, height, min w/h, max w/h, increments, aspects, base w/h, gravity.
	Property hints = read_property(display, main_window, "WM_NORMAL_HINTS");
	ASSERT_TRUE(hints.exists);
	EXPECT_EQ(hints.type, XA_WM_SIZE_HINTS);
	ASSERT_GE(hints.items.size(), 18u);
	EXPECT_EQ(hints.items[0], SIZE_FLAGS);
	EXPECT_EQ(signed_item(hints, 1), c.x);
	EXPECT_EQ(signed_item(hints, 2), c.y);
	for (size_t size_field : {3, 4, 5, 6, 7, 8})  // width, height, min, max
		EXPECT_EQ(signed_item(hints, size_field), 54) << "size field " << size_field;
	EXPECT_EQ(signed_item(hints, 17), c.gravity);

	Window icon = icon_window_of(display, main_window);
	for (Window window : {main_window, icon}) {
		WindowPlace place;
		ASSERT_TRUE(window_place(display, window, &place)) << "window " << window;
		EXPECT_EQ(place.x, c.x) << "window " << window;
		EXPECT_EQ(place.y, c.y) << "window " << window;
	}
}

TEST_P(Positions, SizeIsFixedAndPositionAndGravityFollowTheGeometry)
{
	const PositionCase &c = GetParam();
	std::vector<std::string> args = c.position_args;
	args.insert(args.end(), {"-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, default_first_column(), &seen));
	expect_placed(session.server.display, main_window, c);
}

// On the 1280x1024 screen a negative offset is counted from the far edge to
// the tile's far side, the tile being 54x54 with no border, whatever size the
// text names: -0 gives 1280-54 = 1226 and 1024-54 = 970; -10 across gives
// 1280-54-10 = 1216; -20 down gives 1024-54-20 = 950.
const PositionCase GEOMETRIES[] = {
	{"none", {}, 0, 0, NorthWestGravity},
	{"empty", {"-position", ""}, 0, 0, NorthWestGravity},
	{"plus0plus0", {"-position", "+0+0"}, 0, 0, NorthWestGravity},
	{"plus10plus20", {"-position", "+10+20"}, 10, 20, NorthWestGravity},
	{"minus0minus0", {"-position", "-0-0"}, 1226, 970, SouthEastGravity},
	{"minus10plus20", {"-position", "-10+20"}, 1216, 20, NorthEastGravity},
	{"plus0minus0", {"-position", "+0-0"}, 0, 970, SouthWestGravity},
	{"plus10minus20", {"-position", "+10-20"}, 10, 950, SouthWestGravity},
	{"sized64minus0minus0", {"-position", "64x64-0-0"}, 1226, 970, SouthEastGravity},
};

INSTANTIATE_TEST_SUITE_P(Geometries, Positions, ::testing::ValuesIn(GEOMETRIES), case_label<PositionCase>);

// Off the screen the tile can't be read back, so these wait for the map alone.
using FarPositions = Positions;

TEST_P(FarPositions, OffsetsAreClampedToWhatXCoordinatesHold)
{
	const PositionCase &c = GetParam();
	std::vector<std::string> args = c.position_args;
	args.insert(args.end(), {"-dev", counter_path(session), "-u", "1000"});
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT)));
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	Display *display = session.server.display;
	Wait wait = begin_wait(READY_MS);
	WindowPlace place = {};
	while (!window_place(display, main_window, &place) || place.map_state != IsViewable)
		ASSERT_TRUE(process_running(&session.applet) && keep_waiting(&wait)) << process_report(session.applet);
	expect_placed(display, main_window, c);
}

// X carries coordinates as signed 16-bit numbers: the tile's far edge stops
// at 32767, so its corner at 32767-54 = 32713, and its near edge at -32768
// (1280-54-99999 = -98773 and 1024-54-99999 = -98029 are beyond it). Offsets
// past what an int holds, and leading zeros, are read the same way.
const PositionCase FAR_GEOMETRIES[] = {
	{"beyond16Bits", {"-position", "+99999+99999"}, 32713, 32713, NorthWestGravity},
	{"int32Max", {"-position", "+2147483647+0"}, 32713, 0, NorthWestGravity},
	{"beyondInt32", {"-position", "+99999999999+40000"}, 32713, 32713, NorthWestGravity},
	{"farNegative", {"-position", "-99999-99999"}, -32768, -32768, SouthEastGravity},
	{"leadingZeros", {"-position", "+000000000010+0000000000000020"}, 10, 20, NorthWestGravity},
};

INSTANTIATE_TEST_SUITE_P(Geometries, FarPositions, ::testing::ValuesIn(FAR_GEOMETRIES), case_label<PositionCase>);

// The same table under a window manager that keeps to the hints: Openbox
// honours USPosition and the window gravity, so the corner of its frame that
// the gravity names lies where the tile's own corner lies without a frame.
struct PositionsUnderAManager : public DockTestWith<PositionCase> {
	Process manager;

	void TearDown() override
	{
		stop_process(&manager);
		DockTest::TearDown();
	}
};

// The window manager's frame: the ancestor of window that is a child of the root.
Window frame_of(Display *display, Window window)
{
	for (;;) {
		Window root, parent, *children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(display, window, &root, &parent, &children, &count))
			return 0;
		if (children != nullptr)
			XFree(children);
		if (parent == root)
			return window;
		window = parent;
	}
}

// The window of this class that a window manager has put in a frame of its
// own (a child of a child of the root, or deeper), or 0.
Window find_framed_client(Display *display, const char *res_name, const char *res_class)
{
	Window root, parent, *frames = nullptr;
	unsigned int frame_count = 0;
	Window found = 0;
	XGrabServer(display);  // the tree must not change while it is walked
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &frames, &frame_count)) {
		for (unsigned int i = 0; i < frame_count && found == 0; ++i) {
			std::vector<Window> below = {frames[i]};
			while (!below.empty() && found == 0) {
				const Window window = below.back();
				below.pop_back();
				Window *children = nullptr;
				unsigned int count = 0;
				if (!XQueryTree(display, window, &root, &parent, &children, &count))
					continue;
				for (unsigned int k = 0; k < count; ++k) {
					XClassHint hint = {nullptr, nullptr};
					if (XGetClassHint(display, children[k], &hint)) {
						if (strcmp(hint.res_name, res_name) == 0 && strcmp(hint.res_class, res_class) == 0)
							found = children[k];
						XFree(hint.res_name);
						XFree(hint.res_class);
					}
					below.push_back(children[k]);
				}
				if (children != nullptr)
					XFree(children);
			}
		}
		if (frames != nullptr)
			XFree(frames);
	}
	XUngrabServer(display);
	XSync(display, False);
	return found;
}

// Openbox drops the map requests that come while it starts, and it owns the
// screen's selection before that is over: only a window of the test's own
// that it has framed shows that it manages new windows. The request is made
// again at every look, since an early one may have been dropped.
::testing::AssertionResult wait_until_managing(Display *display, Process *manager)
{
	const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
	Wait wait = begin_wait(READY_MS);
	for (;;) {
		XMapWindow(display, probe);
		XSync(display, False);
		if (frame_of(display, probe) != probe)
			break;
		if (!process_running(manager) || !keep_waiting(&wait))
			return ::testing::AssertionFailure() << "openbox framed no window within " << READY_MS << " ms\n"
			                                     << process_report(*manager);
	}
	XDestroyWindow(display, probe);
	XSync(display, False);
	return ::testing::AssertionSuccess();
}

// The frame's corner that gravity names, border included, as "x,y".
std::string gravity_corner(Display *display, Window frame, int gravity)
{
	Window root;
	int x, y;
	unsigned int width, height, border, depth;
	if (frame == 0 || !XGetGeometry(display, frame, &root, &x, &y, &width, &height, &border, &depth))
		return "(no frame)";
	const int outer_width = static_cast<int>(width + 2 * border);
	const int outer_height = static_cast<int>(height + 2 * border);
	const bool east = gravity == NorthEastGravity || gravity == SouthEastGravity;
	const bool south = gravity == SouthWestGravity || gravity == SouthEastGravity;
	return std::to_string(east ? x + outer_width : x) + "," + std::to_string(south ? y + outer_height : y);
}

TEST_P(PositionsUnderAManager, TheFrameCornerOfTheGravityIsWhereTheHintsPutTheTile)
{
	const PositionCase &c = GetParam();
	Display *display = session.server.display;
	std::string error;
	ASSERT_TRUE(start_process_with_environment(&manager, "openbox", {"openbox", "--sm-disable"},
	                                           {"HOME=" + session.work_dir}, session.server.name,
	                                           session.work_dir, &error))
	    << error;
	ASSERT_TRUE(wait_until_managing(display, &manager));

	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT), &error)) << error;
	std::vector<std::string> args = {"-dev", counter_path(session), "-u", "1000"};
	args.insert(args.end(), c.position_args.begin(), c.position_args.end());
	ASSERT_TRUE(start_applet(&session.applet, args, session.server.name, session.work_dir, &error)) << error;

	const bool east = c.gravity == NorthEastGravity || c.gravity == SouthEastGravity;
	const bool south = c.gravity == SouthWestGravity || c.gravity == SouthEastGravity;
	const std::string expected = std::to_string(east ? c.x + 54 : c.x) + "," + std::to_string(south ? c.y + 54 : c.y);
	std::string corner;
	Wait placed = begin_wait(READY_MS);
	for (;;) {
		main_window = main_window != 0 ? main_window : find_framed_client(display, "dovik", "DOVIK");
		const Window frame = main_window != 0 ? frame_of(display, main_window) : 0;
		corner = frame != 0 ? gravity_corner(display, frame, c.gravity) : "(not framed yet)";
		if (corner == expected || !process_running(&session.applet) || !keep_waiting(&placed))
			break;
	}
	EXPECT_EQ(corner, expected) << process_report(session.applet);
}

INSTANTIATE_TEST_SUITE_P(Geometries, PositionsUnderAManager, ::testing::ValuesIn(GEOMETRIES), case_label<PositionCase>);

// ---- WM_HINTS by start mode -------------------------------------------------

struct StartModeCase {
	const char *label;
	std::vector<std::string> mode_args;
	unsigned long flags;
	long initial_state;
};

using StartModes = DockTestWith<StartModeCase>;

TEST_P(StartModes, HintsNameTheIconWindowAndTheStartState)
{
	const StartModeCase &c = GetParam();
	std::vector<std::string> args = c.mode_args;
	args.insert(args.end(), {"-position", "+10+20", "-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, default_first_column(), &seen));
	Display *display = session.server.display;

	// flags, input, initial_state, icon_pixmap, icon_window, icon_x, icon_y, icon_mask, window_group.
	Property hints = read_property(display, main_window, "WM_HINTS");
	ASSERT_TRUE(hints.exists);
	EXPECT_EQ(hints.type, XA_WM_HINTS);
	ASSERT_GE(hints.items.size(), 9u);
	EXPECT_EQ(hints.items[0], c.flags);
	EXPECT_EQ(signed_item(hints, 2), c.initial_state);

	// The icon window is the other top-level window of the tile's size.
	Window icon = hints.items[4];
	WindowPlace place;
	ASSERT_NE(icon, main_window);
	ASSERT_TRUE(window_place(display, icon, &place)) << "the icon window " << icon << " does not exist";
	EXPECT_EQ(place.parent, DefaultRootWindow(display));
	EXPECT_EQ(place.width, 54u);
	EXPECT_EQ(place.height, 54u);

	if (c.flags & IconPositionHint) {
		EXPECT_EQ(signed_item(hints, 5), 10) << "icon x is the window's x";
		EXPECT_EQ(signed_item(hints, 6), 20) << "icon y is the window's y";
	}
	if (c.flags & WindowGroupHint) {
		EXPECT_EQ(hints.items[8], main_window) << "the window group is the main window";
	}
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StartModes,
    ::testing::Values(StartModeCase{"normal", {}, NORMAL_FLAGS, NormalState},
                      StartModeCase{"iconic", {"-iconic"}, ICONIC_FLAGS, IconicState},
                      StartModeCase{"withdrawn", {"-withdrawn"}, WITHDRAWN_FLAGS, WithdrawnState},
                      StartModeCase{"withdrawnAndIconic", {"-iconic", "-withdrawn"}, WITHDRAWN_FLAGS,
                                    WithdrawnState}),
    case_label<StartModeCase>);

// ---- The machine and the process ------------------------------------------------

// What pagers and wmctrl -l -p read: the host (the node name, as uname gives
// it here, the same machine) and the pid of the process behind the main
// window; the icon window names neither.
TEST_F(DockTest, MainWindowNamesItsHostAndItsProcessAndTheIconWindowNeither)
{
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), {"-u", "1000"}, default_first_column(),
	                                            &seen));
	Display *display = session.server.display;
	utsname names;
	ASSERT_EQ(uname(&names), 0);
	EXPECT_EQ(string_property(display, main_window, "WM_CLIENT_MACHINE"), names.nodename);

	Property pid = read_property(display, main_window, "_NET_WM_PID");
	ASSERT_TRUE(pid.exists) << "no _NET_WM_PID";
	EXPECT_EQ(atom_name(display, pid.type), "CARDINAL");
	EXPECT_EQ(pid.format, 32);
	EXPECT_EQ(pid.items, std::vector<unsigned long>{static_cast<unsigned long>(session.applet.pid)});

	Window icon = icon_window_of(display, main_window);
	ASSERT_NE(icon, 0u);
	for (const char *name : {"WM_CLIENT_MACHINE", "_NET_WM_PID"})
		EXPECT_FALSE(read_property(display, icon, name).exists) << "the icon window has " << name;
}

}  // namespace
