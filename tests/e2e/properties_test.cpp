// What a window manager reads from dovik's two windows: names, class, command, size and start hints, protocols.
#include "tests/e2e/dock_test.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>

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
	const char *title;
};

using Names = DockTestWith<NamesCase>;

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

	// WM_COMMAND: the argument vector as the process got it, each argument NUL-terminated.
	std::string command = dovik_binary() + '\0' + "-dev" + '\0' + counter_path(session) + '\0';
	for (const std::string &arg : args)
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
                         ::testing::Values(NamesCase{"default", {}, "dovik"},
                                           NamesCase{"given", {"-title", "Load meter"}, "Load meter"}),
                         case_label<NamesCase>);

// ---- WM_NORMAL_HINTS and where the windows go -------------------------------

struct PositionCase {
	const char *label;
	std::vector<std::string> position_args;
	int x, y;
	int gravity;
};

using Positions = DockTestWith<PositionCase>;

TEST_P(Positions, SizeIsFixedAndPositionAndGravityFollowTheGeometry)
{
	const PositionCase &c = GetParam();
	std::vector<std::string> args = c.position_args;
	args.insert(args.end(), {"-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, default_first_column(), &seen));
	Display *display = session.server.display;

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

	// With no window manager the server puts both windows where the hints say.
	Window icon = icon_window_of(display, main_window);
	for (Window window : {main_window, icon}) {
		WindowPlace place;
		ASSERT_TRUE(window_place(display, window, &place)) << "window " << window;
		EXPECT_EQ(place.x, c.x) << "window " << window;
		EXPECT_EQ(place.y, c.y) << "window " << window;
	}
}

// On the 1280x1024 screen Xlib places a negative offset against a 1x1 window
// with border 1 (a size in the text replaces the 1x1), and dovik then moves
// back by its 54 pixels: -0-0 gives 1280-1-2-54 = 1223, 1024-1-2-54 = 967;
// -10+20 gives 1280-10-3-54 = 1213; +10-20 gives 1024-20-3-54 = 947;
// 64x64-0-0 gives 1280-64-2-54 = 1160 and 1024-64-2-54 = 904.
INSTANTIATE_TEST_SUITE_P(
    Geometries, Positions,
    ::testing::Values(PositionCase{"none", {}, 0, 0, NorthWestGravity},
                      PositionCase{"empty", {"-position", ""}, 0, 0, NorthWestGravity},
                      PositionCase{"plus10plus20", {"-position", "+10+20"}, 10, 20, NorthWestGravity},
                      PositionCase{"minus0minus0", {"-position", "-0-0"}, 1223, 967, SouthEastGravity},
                      PositionCase{"minus10plus20", {"-position", "-10+20"}, 1213, 20, NorthEastGravity},
                      PositionCase{"plus10minus20", {"-position", "+10-20"}, 10, 947, SouthWestGravity},
                      PositionCase{"sized64minus0minus0", {"-position", "64x64-0-0"}, 1160, 904,
                                   SouthEastGravity}),
    case_label<PositionCase>);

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
