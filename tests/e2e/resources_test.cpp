// SPDX-License-Identifier: BSD-2-Clause
// X resources on a private server (loaded with xrdb), -xrm over them, the command line over both, and -name.
#include "tests/e2e/dock_test.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fstream>

namespace {

// Loads text into the server's RESOURCE_MANAGER string (or, with on_screen,
// the screen's SCREEN_RESOURCES) as a user's xrdb would; -nocpp, since the
// text needs no preprocessor. The test's own connection keeps the server
// from resetting, and with it the properties.
::testing::AssertionResult load_resources(Session *session, const std::string &text, bool on_screen)
{
	const std::string path = session->work_dir + (on_screen ? "/screen.ad" : "/server.ad");
	std::ofstream(path) << text;
	std::vector<std::string> argv = {"xrdb", "-nocpp"};
	if (on_screen)
		argv.push_back("-screen");
	argv.insert(argv.end(), {"-load", path});
	Process xrdb;
	std::string error;
	if (!start_process(&xrdb, on_screen ? "xrdb-screen" : "xrdb", argv, session->server.name, session->work_dir,
	                   &error))
		return ::testing::AssertionFailure() << error;
	if (!wait_for_exit(&xrdb, READY_MS) || !exited_with(xrdb, 0))
		return ::testing::AssertionFailure() << "xrdb failed: " << process_report(xrdb);
	return ::testing::AssertionSuccess();
}

// Starts dovik on the boot counters and waits for the window of WM_CLASS
// instance/DOVIK to show its first column: then every property is set.
::testing::AssertionResult start_named(DockTest *test, const std::vector<std::string> &args, const char *instance)
{
	std::string error;
	if (!replace_file(counter_path(test->session), all_cpus_file(BOOT), &error))
		return ::testing::AssertionFailure() << error;
	std::vector<std::string> all_args = {"-dev", counter_path(test->session), "-u", "1000"};
	all_args.insert(all_args.end(), args.begin(), args.end());
	Session &session = test->session;
	if (!start_applet(&session.applet, all_args, session.server.name, session.work_dir, &error))
		return ::testing::AssertionFailure() << error;
	Wait wait = begin_wait(READY_MS);
	while ((test->main_window = find_window_by_class(session.server.display, instance, "DOVIK")) == 0)
		if (!process_running(&session.applet) || !keep_waiting(&wait))
			return ::testing::AssertionFailure() << "no window of class " << instance << "/DOVIK\n"
			                                     << process_report(session.applet);
	Pixels seen;
	if (!wait_for_column(&session, test->main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
	                     stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS), READY_MS, &seen, &error))
		return ::testing::AssertionFailure() << error << "\n" << process_report(session.applet);
	return ::testing::AssertionSuccess();
}

std::string wm_name(Display *display, Window window)
{
	Property property = read_property(display, window, "WM_NAME");
	return property.type == XA_STRING ? property.bytes : "(no WM_NAME)";
}

// ---- Which value wins ------------------------------------------------------------

struct OrderCase {
	const char *label;
	std::string server;  // the RESOURCE_MANAGER text, "" for none
	std::string screen;  // the SCREEN_RESOURCES text, "" for none
	std::vector<std::string> args;
	const char *instance;  // the WM_CLASS instance dovik must show
	std::string title;     // the WM_NAME it must show
};

using ResourceOrder = DockTestWith<OrderCase>;

TEST_P(ResourceOrder, TheTitleComesFromTheLastSourceThatGivesIt)
{
	const OrderCase &c = GetParam();
	if (!c.server.empty()) {
		ASSERT_TRUE(load_resources(&session, c.server, false));
	}
	if (!c.screen.empty()) {
		ASSERT_TRUE(load_resources(&session, c.screen, true));
	}
	ASSERT_TRUE(start_named(this, c.args, c.instance));
	Display *display = session.server.display;
	EXPECT_EQ(wm_name(display, main_window), c.title);
	EXPECT_EQ(read_property(display, main_window, "WM_CLASS").bytes, std::string(c.instance) + '\0' + "DOVIK" + '\0');
	EXPECT_EQ(process_stdout(session.applet), "");
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
}

const char *const SIXTY = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";

// Ten thousand -xrm lines, each a title of its own, between other options:
// the last one must win, and reading them must not take the start-up past
// the usual wait (once it took 9 s).
std::vector<std::string> many_xrm_lines()
{
	std::vector<std::string> args;
	for (int line = 1; line <= 10000; ++line) {
		args.insert(args.end(), {"-xrm", "dovik.title: line " + std::to_string(line)});
		if (line % 1000 == 0)
			args.insert(args.end(), {"-samples", "5"});
	}
	return args;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ResourceOrder,
    ::testing::Values(
        OrderCase{"none", "", "", {}, "dovik", "dovik"},
        OrderCase{"server", "dovik.title: from the server\n", "", {}, "dovik", "from the server"},
        // The screen's string over the server's.
        OrderCase{"screen", "dovik.title: from the server\n", "dovik.title: from the screen\n", {}, "dovik",
                  "from the screen"},
        // -xrm over both, the later of two -xrm lines over the earlier.
        OrderCase{"xrm", "dovik.title: from the server\n", "dovik.title: from the screen\n",
                  {"-xrm", "dovik.title: from -xrm"}, "dovik", "from -xrm"},
        OrderCase{"laterXrm", "", "", {"-xrm", "dovik.title: first", "-xrm", "dovik.title: second"}, "dovik",
                  "second"},
        OrderCase{"manyXrm", "", "", many_xrm_lines(), "dovik", "line 10000"},
        // A value that reads like -xrm is a value: the line is the argument after the real option.
        OrderCase{"xrmAsAValue", "", "", {"-exe", "-xrm", "-xrm", "dovik.title: the real line"}, "dovik",
                  "the real line"},
        // The command line over everything, wherever it stands.
        OrderCase{"commandLine", "dovik.title: from the server\n", "dovik.title: from the screen\n",
                  {"-title", "from the command line", "-xrm", "dovik.title: from -xrm"}, "dovik",
                  "from the command line"},
        // A loose binding, and the class DOVIK for any instance name.
        OrderCase{"looseBinding", "*title: loose\n", "", {}, "dovik", "loose"},
        OrderCase{"className", "DOVIK.title: by class\n", "", {"-name", "cpu0"}, "cpu0", "by class"},
        // -name chooses the set; the name itself is no resource.
        OrderCase{"otherName", "dovik.title: dovik's\ncpu0.title: cpu0's\n", "", {"-name", "cpu0"}, "cpu0",
                  "cpu0's"},
        // A name with a dot, or none, can't be a part of a resource line: the
        // class still applies, and a line spelt with the name's parts does not.
        OrderCase{"dottedName", "DOVIK.title: by class\ncpu.0.title: by the name's parts\n", "",
                  {"-name", "cpu.0"}, "cpu.0", "by class"},
        OrderCase{"emptyName", "DOVIK.title: by class\n", "", {"-name", ""}, "", "by class"},
        OrderCase{"nameUnchangedByResources", "dovik.name: other\nother.title: other's\n", "", {}, "dovik",
                  "dovik"},
        OrderCase{"nameViaXrmIgnored", "", "", {"-xrm", "dovik.name: other"}, "dovik", "dovik"},
        // Cut to 49 characters like the option's value.
        OrderCase{"cutLikeTheOption", std::string("dovik.title: ") + SIXTY + "\n", "", {},
                  "dovik", std::string(SIXTY).substr(0, 49)},
        OrderCase{"nameCut", "", "", {"-name", SIXTY}, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW",
                  "dovik"}),
    case_label<OrderCase>);

// ---- Flags ------------------------------------------------------------------------

struct FlagCase {
	const char *label;
	const char *value;
	unsigned long hints_flags;  // WM_HINTS flags: withdrawn 0x5a, normal 0xa
};

using FlagResource = DockTestWith<FlagCase>;

TEST_P(FlagResource, IsSetByTrueOnYesOrOneInAnyCaseAndByNothingElse)
{
	ASSERT_TRUE(load_resources(&session, std::string("dovik.withdrawn: ") + GetParam().value + "\n", false));
	ASSERT_TRUE(start_named(this, {}, "dovik"));
	Property hints = read_property(session.server.display, main_window, "WM_HINTS");
	ASSERT_FALSE(hints.items.empty()) << "no WM_HINTS";
	EXPECT_EQ(hints.items[0], GetParam().hints_flags);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
}

INSTANTIATE_TEST_SUITE_P(Values, FlagResource,
                         ::testing::Values(FlagCase{"true", "true", 0x5a}, FlagCase{"On", "On", 0x5a},
                                           FlagCase{"YES", "YES", 0x5a}, FlagCase{"one", "1", 0x5a},
                                           FlagCase{"false", "false", 0xa}, FlagCase{"zero", "0", 0xa},
                                           FlagCase{"off", "off", 0xa}, FlagCase{"enabled", "enabled", 0xa},
                                           FlagCase{"truely", "truely", 0xa}, FlagCase{"empty", "", 0xa}),
                         case_label<FlagCase>);

// ---- Values read as the command line reads them -------------------------------------

struct ValueCase {
	const char *label;
	std::string server;  // the RESOURCE_MANAGER text
	std::vector<std::string> args;
	std::string output;  // what dovik writes on standard output
	int status;          // its exit status, or -1 when it must run
	unsigned int width;  // the main window's width and height when it runs: the size times the scale
};

using ValueResource = DockTestWith<ValueCase>;

TEST_P(ValueResource, IsReadClampedAndRefusedLikeTheOption)
{
	const ValueCase &c = GetParam();
	ASSERT_TRUE(load_resources(&session, c.server, false));
	std::string error;
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT), &error)) << error;
	std::vector<std::string> args = {"-dev", counter_path(session), "-u", "1000"};
	args.insert(args.end(), c.args.begin(), c.args.end());
	ASSERT_TRUE(start_applet(&session.applet, args, session.server.name, session.work_dir, &error)) << error;
	Display *display = session.server.display;
	if (c.status >= 0) {
		ASSERT_TRUE(wait_for_exit(&session.applet, READY_MS)) << "dovik still runs";
		EXPECT_TRUE(exited_with(session.applet, c.status)) << process_report(session.applet);
		EXPECT_EQ(process_stdout(session.applet), c.output);
		return;
	}
	// WM_HINTS are the last property before the window is mapped.
	Wait wait = begin_wait(READY_MS);
	WindowPlace place = {};
	for (;;) {
		main_window = find_window_by_class(display, "dovik", "DOVIK");
		if (main_window != 0 && read_property(display, main_window, "WM_HINTS").exists &&
		    window_place(display, main_window, &place) && place.map_state == IsViewable)
			break;
		ASSERT_TRUE(process_running(&session.applet) && keep_waiting(&wait)) << process_report(session.applet);
	}
	EXPECT_EQ(place.width, c.width);
	EXPECT_EQ(place.height, c.width);
	EXPECT_EQ(process_stdout(session.applet), c.output);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
}

const std::string TOO_LONG(252, 'x');

INSTANTIATE_TEST_SUITE_P(
    Values, ValueResource,
    ::testing::Values(
        ValueCase{"numberAsGiven", "dovik.scale: 3\n", {}, "", -1, 162},
        ValueCase{"numberClampedUp", "dovik.scale: 9\n", {}, "", -1, 216},
        ValueCase{"numberReadUpToJunk", "dovik.scale: 2x\n", {}, "", -1, 108},
        ValueCase{"numberClampedDown", "dovik.scale: -3\n", {}, "", -1, 54},
        ValueCase{"commandLineNumberWins", "dovik.scale: 3\n", {"-scale", "1"}, "", -1, 54},
        ValueCase{"sizeAsGiven", "dovik.size: 64\n", {}, "", -1, 64},
        ValueCase{"sizeTimesTheScale", "DOVIK.size: 30x30\ndovik.scale: 2\n", {}, "", -1, 60},
        ValueCase{"sizeClamped", "*size: 1000\n", {}, "", -1, 256},
        ValueCase{"commandLineSizeWins", "dovik.size: 64\n", {"-size", "40"}, "", -1, 40},
        ValueCase{"sizeTypo", "dovik.size: 64x\n", {},
                  "dovik: the size \"64x\" is neither W nor WxH; the default 54x54 stands\n", -1, 54},
        ValueCase{"cpuPastTheLimit", "dovik.cpu: 1024\n", {},
                  "dovik: The maximum number of CPUs supported was restricted to 1024 at compilation\n", -1, 54},
        ValueCase{"commandTooLong", "dovik.exe: " + TOO_LONG + "\n", {},
                  "dovik: the -exe command is longer than 251 characters\n", 1, 0},
        ValueCase{"buttonCommandTooLongViaXrm", "", {"-xrm", "dovik.right: " + TOO_LONG},
                  "dovik: the -right command is longer than 251 characters\n", 1, 0},
        ValueCase{"unknownPalette", "dovik.palette: pastel\n", {},
                  "dovik: there is no palette called pastel; the default colours stand\n", -1, 54},
        // The command line gave -exe, so the resource is never read.
        ValueCase{"commandLineCommandWins", "dovik.exe: " + TOO_LONG + "\n", {"-exe", "true"}, "", -1, 54}),
    case_label<ValueCase>);

// ---- Two instances ------------------------------------------------------------------

// Two tiles told apart by their instance names, as xprop shows them.
TEST_F(DockTest, TwoInstancesWithTheirOwnNamesAreToldApartByWmClass)
{
	ASSERT_TRUE(start_named(this, {"-name", "cpu0"}, "cpu0"));
	Process second;
	std::string error;
	ASSERT_TRUE(start_applet(&second, {"-dev", counter_path(session), "-u", "1000", "-name", "cpu1"},
	                         session.server.name, session.work_dir, &error))
	    << error;
	Display *display = session.server.display;
	Window second_window = 0;
	Wait wait = begin_wait(READY_MS);
	while ((second_window = find_window_by_class(display, "cpu1", "DOVIK")) == 0)
		ASSERT_TRUE(process_running(&second) && keep_waiting(&wait)) << process_report(second);
	const struct {
		Window window;
		const char *shown;
	} expected[] = {{main_window, "WM_CLASS(STRING) = \"cpu0\", \"DOVIK\"\n"},
	                {second_window, "WM_CLASS(STRING) = \"cpu1\", \"DOVIK\"\n"}};
	for (const auto &tile : expected) {
		Process xprop;
		ASSERT_TRUE(start_process(&xprop, "xprop", {"xprop", "-id", std::to_string(tile.window), "WM_CLASS"},
		                          session.server.name, session.work_dir, &error))
		    << error;
		ASSERT_TRUE(wait_for_exit(&xprop, READY_MS));
		EXPECT_EQ(process_stdout(xprop), tile.shown);
	}
	stop_process(&second);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
}

}  // namespace
