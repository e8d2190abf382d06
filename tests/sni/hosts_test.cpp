// SPDX-License-Identifier: BSD-2-Clause
// The -sni icon in real panels: shown at the size each draws, clicked through the panel, back after the panel restarts.
//
// Each test gives a panel its own Xvfb (the harness's), HOME and session
// bus, and starts dovik -sni on that bus with no DISPLAY: the panel draws
// the icon from the pixmaps it reads over the bus. The icon is found on the
// screen by its colour: the counters of the fixture never move, so every
// update shows idle time alone, and -idle gives idle a colour no panel
// uses. A real pointer click (XTest) on the icon must reach the panel, which
// calls Activate, which runs the command.
#include "tests/e2e/harness/session.h"

#include <dbus/dbus.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness/applet.h"
#include "tests/e2e/harness/child_process.h"
#include "tests/e2e/harness/counters.h"
#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/input.h"
#include "tests/e2e/harness/pixels.h"
#include "tests/e2e/harness/process_state.h"
#include "tests/e2e/harness/waiting.h"
#include "tests/sni/idle_icon.h"
#include "tests/sni/private_bus.h"

namespace {

constexpr int HOST_READY_MS = 30000;   // a panel's start, watcher included (xfce4-panel's takes 5 s)
// How long the icon may take to show: from the item's start, from the
// watcher's, from a restarted panel's watcher. The goals are 2 s and 5 s on
// a quiet machine; the tests print how long it took (figures), and fail only
// well beyond, as a panel under a busy machine's load takes longer.
constexpr int SHOWN_MS = 15000;
constexpr int BACK_MS = 15000;
constexpr int COMMAND_MS = 5000;
constexpr int GONE_MS = 10000;

struct SniHost {
	const char *label;
	std::vector<std::string> argv;
	std::vector<ConfigFile> files;
	int drawn_side;  // the icon's side on the screen, by the panel's own rule
	// True for a panel whose helpers the bus starts and which outlive it
	// (mate-panel's applets, its notification area among them): they are
	// ended with it.
	bool helpers_on_the_bus;
};

// Which size each panel draws, of the 16, 22 and 24 it is offered: lxqt-panel
// the nearest to its iconSize of 22; mate-panel the nearest to 24 in its
// default panel; xfce4-panel the largest, held to its fixed icon size of 24.
const SniHost SNI_HOSTS[] = {
    {"xfce4panel", {"xfce4-panel", "--disable-wm-check"},
     {{"xfce4-panel.xml", ".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"}}, 24, false},
    {"lxqtpanel", {"lxqt-panel", "--config", "$HOME/.config/lxqt/panel.conf"},
     {{"lxqt-panel.conf", ".config/lxqt/panel.conf"}}, 22, false},
    {"matepanel", {"mate-panel"}, {}, 24, true},
};

void PrintTo(const SniHost &host, std::ostream *out)
{
	*out << host.label;
}

std::string host_label(const ::testing::TestParamInfo<SniHost> &param_info)
{
	return param_info.param.label;
}

class SniHostTest : public ::testing::TestWithParam<SniHost> {
protected:
	Session session;
	std::string home;
	std::string bus_address;
	Process bus;
	Process host;
	Process second_item;
	DBusConnection *look = nullptr;  // the test's connection, to ask who owns the watcher
	int host_starts = 0;

	void SetUp() override
	{
		ASSERT_TRUE(begin_session(&session, nullptr, "1024x300x24"));
		home = session.work_dir + "/home";
		ASSERT_TRUE(make_host_home(home, GetParam().files, DOVIK_SNI_HOSTS_DIR));
		ASSERT_TRUE(start_private_bus(&bus, session.work_dir, host_environment(), session.server.name, &bus_address));
		DBusError error;
		dbus_error_init(&error);
		look = dbus_connection_open_private(bus_address.c_str(), &error);
		ASSERT_TRUE(look != nullptr && dbus_bus_register(look, &error)) << "can't join the test's bus";
		dbus_connection_set_exit_on_disconnect(look, FALSE);
		const CpuTimes idle = {0, 0, 0, 1000, 0, 0, 0, 0, 0, 0};
		ASSERT_TRUE(replace_file(session.work_dir + "/stat", stat_line("cpu", idle) + stat_line("cpu0", idle)));
	}

	void TearDown() override
	{
		end_panel_test(&look, HasFailure(), GetParam().label, &host, &second_item, &session.applet, {&host, &bus});
		EXPECT_TRUE(end_session(&session, HasFailure()));
	}

	// The panel's world: the test's HOME and its folders, the test's bus, no
	// accessibility bus, settings kept in memory only.
	std::vector<std::string> host_environment() const
	{
		return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
		        "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + home + "/run",
		        "DBUS_SESSION_BUS_ADDRESS=" + bus_address, "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"};
	}

	void start_host()
	{
		std::vector<std::string> argv = {"setsid"};
		for (std::string argument : GetParam().argv) {
			const size_t at = argument.find("$HOME");
			if (at != std::string::npos)
				argument.replace(at, 5, home);
			argv.push_back(argument);
		}
		const std::string name = std::string(GetParam().label) + "-" + std::to_string(++host_starts);
		ASSERT_TRUE(start_process_with_environment(&host, name, argv, host_environment(), session.server.name,
		                                           session.work_dir));
	}

	// Waits until the panel's watcher owns its name on the bus.
	void await_watcher()
	{
		Wait wait = begin_wait(HOST_READY_MS);
		while (!dbus_bus_name_has_owner(look, "org.kde.StatusNotifierWatcher", nullptr))
			ASSERT_TRUE(process_running(&host) && keep_waiting(&wait))
			    << GetParam().label << " started no StatusNotifierWatcher within " << HOST_READY_MS << " ms";
	}

	void start_item(Process *item, uint32_t idle_colour, const std::vector<std::string> &more = {})
	{
		std::vector<std::string> args = {"-sni", "-dev", session.work_dir + "/stat", "-idle", colour_text(idle_colour)};
		args.insert(args.end(), more.begin(), more.end());
		ASSERT_TRUE(start_applet_with_environment(item, args, {"DBUS_SESSION_BUS_ADDRESS=" + bus_address}, "",
		                                          session.work_dir));
	}

	Found look_for(uint32_t colour)
	{
		Pixels screen;
		Display *display = session.server.display;
		if (!read_screen_area(display, 0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0), &screen))
			return Found{};
		return find_colour(screen, colour);
	}

	// The screen's pixels where the icon of that colour is, at the panel's size.
	Pixels icon_pixels(const Found &found)
	{
		Pixels seen;
		const int side = GetParam().drawn_side;
		if (found.pixels > 0)
			read_screen_area(session.server.display, found.x, found.y, side, side, &seen);
		return seen;
	}

	// Waits up to ms for the idle icon of that colour, whole and at the
	// panel's size: the box of its idle pixels is the icon, and every pixel
	// in it must be the tile's at that size.
	Found await_icon(uint32_t colour, int ms, const char *when)
	{
		const int side = GetParam().drawn_side;
		const Pixels expected = expected_idle_icon(side, colour);
		Found found;
		std::string differences = "none of its colour";
		const auto started = std::chrono::steady_clock::now();
		Wait wait = begin_wait(ms);
		for (;;) {
			found = look_for(colour);
			if (found.width == side && found.height == side) {
				differences = picture_differences(icon_pixels(found), expected);
				if (differences.empty()) {
					print_shown_after(GetParam().label, when, started);
					return found;
				}
			}
			if (!keep_waiting(&wait))
				break;
		}
		ADD_FAILURE() << when << ": no " << side << "x" << side << " icon of " << colour_text(colour) << " within "
		              << ms << " ms; its colour spans " << found.width << "x" << found.height << " at " << found.x
		              << "," << found.y << ": " << differences;
		return found;
	}

	// Puts the pointer on the icon's middle and clicks once the icon has
	// stayed in one place for a while: a panel may still be laying its items
	// out after the icon first shows, and a click on the place it left
	// reaches nothing.
	void click_icon(Found icon)
	{
		Display *display = session.server.display;
		const int side = GetParam().drawn_side;
		Wait wait = begin_wait(SHOWN_MS);
		for (int steady = 0; steady < 5;) {
			XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, icon.x + side / 2, icon.y + side / 2);
			XSync(display, False);
			ASSERT_TRUE(keep_waiting(&wait)) << "the icon never stayed in one place";
			const Found now = look_for(IDLE_COLOUR);
			steady = now.x == icon.x && now.y == icon.y && now.width == side && now.height == side ? steady + 1 : 0;
			icon = now;
		}
		click_at(display, icon.x + side / 2, icon.y + side / 2, Button1);
	}

	void await_icon_gone(uint32_t colour)
	{
		Wait wait = begin_wait(GONE_MS);
		while (look_for(colour).pixels != 0)
			ASSERT_TRUE(keep_waiting(&wait)) << "the icon stayed on the screen after the panel ended";
	}
};

TEST_P(SniHostTest, ShownAtThePanelsSizeAndAPointerClickRunsTheCommand)
{
	start_host();
	await_watcher();
	const std::string marks = session.work_dir + "/marks";
	start_item(&session.applet, IDLE_COLOUR, {"-exe", "echo click >> " + marks});
	const Found icon = await_icon(IDLE_COLOUR, SHOWN_MS, "started after the panel");
	ASSERT_FALSE(HasFailure());
	click_icon(icon);
	Wait wait = begin_wait(COMMAND_MS);
	while (count_lines(marks) < 1)
		ASSERT_TRUE(keep_waiting(&wait)) << "a click on the icon ran no command";
	EXPECT_EQ(read_whole_file(marks), "click\n");
}

TEST_P(SniHostTest, BackAfterThePanelIsEndedAndStartedAgain)
{
	start_host();
	await_watcher();
	start_item(&session.applet, IDLE_COLOUR);
	await_icon(IDLE_COLOUR, SHOWN_MS, "at the start");
	ASSERT_FALSE(HasFailure());
	for (int signal_number : {SIGTERM, SIGKILL}) {
		SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
		signal_session(&host, signal_number);
		if (GetParam().helpers_on_the_bus)
			for (pid_t helper : session_members(bus.pid))
				kill(helper, signal_number);
		ASSERT_TRUE(wait_for_exit(&host, GONE_MS)) << GetParam().label << " did not end";
		// The panel's helpers that the bus started may hold the watcher a while longer.
		Wait wait = begin_wait(GONE_MS);
		while (dbus_bus_name_has_owner(look, "org.kde.StatusNotifierWatcher", nullptr))
			ASSERT_TRUE(keep_waiting(&wait)) << "the watcher outlived the panel";
		await_icon_gone(IDLE_COLOUR);
		start_host();
		await_watcher();
		await_icon(IDLE_COLOUR, BACK_MS, "after the panel's restart");
		ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	}
}

TEST_P(SniHostTest, StartedBeforeThePanelAndTwoItemsInIt)
{
	start_item(&session.applet, IDLE_COLOUR);
	start_host();
	await_watcher();
	await_icon(IDLE_COLOUR, SHOWN_MS, "started before the panel");
	start_item(&second_item, OTHER_IDLE_COLOUR);
	await_icon(OTHER_IDLE_COLOUR, SHOWN_MS, "the second item");
	await_icon(IDLE_COLOUR, SHOWN_MS, "the first item beside the second");
}

INSTANTIATE_TEST_SUITE_P(Hosts, SniHostTest, ::testing::ValuesIn(SNI_HOSTS), host_label);

} // namespace
