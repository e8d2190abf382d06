// SPDX-License-Identifier: BSD-2-Clause
// The -sni icon in the two desktop shells: KDE's plasmashell with kded5, and gnome-shell with its AppIndicator extension.
//
// Each test gives the shell its own Xvfb (the harness's), HOME and session
// bus, and starts dovik -sni on that bus with no DISPLAY, as the lighter
// panels' tests do. The two shells differ from those panels, and from each
// other, in who keeps the list of items:
//   - Under KDE the watcher is a module of kded5, which runs before the shell
//     and outlives it: a restarted plasmashell shows the items kded5 kept,
//     with no new registration.
//   - In GNOME the watcher is the extension inside gnome-shell, so a restart
//     forgets every item; dovik registers again when the name gets its new
//     owner. An item that registers in the shell's first seconds is shown as
//     a placeholder until its next NewIcon, and dovik only sends one when a
//     pixel changes: once the watcher lists the item, the test changes the
//     picture with one update of user time (or of idle time after that) and
//     finds the icon drawn anew.
// Both shells cost far more per update than the panels (plasmashell draws
// with software GL), so the counters stand still but for those changes, and
// the shells have few updates to draw.
#include "tests/e2e/harness/session.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/harness/applet.h"
#include "tests/e2e/harness/child_process.h"
#include "tests/e2e/harness/counters.h"
#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/input.h"
#include "tests/e2e/harness/pixels.h"
#include "tests/e2e/harness/waiting.h"
#include "tests/sni/idle_icon.h"
#include "tests/sni/private_bus.h"

namespace {

constexpr int HOST_READY_MS = 40000;   // a shell's start under software GL, on a loaded machine
constexpr int SHOWN_MS = 2000;         // from the item's start, or its NewIcon, to the icon on the screen
constexpr int BACK_MS = 5000;          // from a restarted shell's readiness to the icon
constexpr int COMMAND_MS = 5000;
// plasmashell lays its panel out again as its other applets come up, and
// moves the tray with it; on a busy machine that may go on for seconds.
constexpr int STEADY_MS = 15000;
constexpr int GONE_MS = 10000;
// gnome-shell's extension reads the item's Id and Menu again 1, 2 and 3 s
// after it registers; an item it then finds wanting leaves the panel.
constexpr int RECHECKED_MS = 4000;
constexpr int UPDATE_MS = 1000;  // dovik's default update interval

// The colours of an item: its idle time, and its user time, which the
// test gives it one update of when gnome-shell needs a NewIcon. Colours no
// shell uses, so that the icon is found by them.
struct ItemColours {
	uint32_t idle;
	uint32_t user;
};
constexpr ItemColours FIRST_ITEM = {IDLE_COLOUR, 0x5f8c3a};
constexpr ItemColours SECOND_ITEM = {OTHER_IDLE_COLOUR, 0x8c8c3a};

enum HostKind { HOST_PLASMASHELL, HOST_GNOME_SHELL };

struct HeavyHost {
	const char *label;
	HostKind kind;
	const char *binary;  // the test skips when it is not installed
	int drawn_side;      // the icon's side on the screen, by the shell's own rule
};

// plasmashell takes the nearest size of at least 22 and draws 22; gnome-shell
// the smallest of at least 16, and draws 16.
const HeavyHost HEAVY_HOSTS[] = {
    {"plasmashell", HOST_PLASMASHELL, "plasmashell", 22},
    {"gnomeshell", HOST_GNOME_SHELL, "gnome-shell", 16},
};

void PrintTo(const HeavyHost &host, std::ostream *out)
{
	*out << host.label;
}

std::string host_label(const ::testing::TestParamInfo<HeavyHost> &param_info)
{
	return param_info.param.label;
}

bool installed(const char *program)
{
	const char *path = getenv("PATH");
	std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
	for (size_t start = 0; start <= dirs.size();) {
		size_t end = dirs.find(':', start);
		if (end == std::string::npos)
			end = dirs.size();
		if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

// What the icon must show, from what the screen shows in its place: the
// idle icon of its size, but that a column of the bar or the history may
// show user time, stacked from the bottom as the tile stacks the states.
// The test's counters change by all user or all idle time, and nothing
// averages updates (-samples 1 for the bar, -history 1 for the history's
// columns), so such a column is all user time; only a column of a reading
// since boot shows part of it. The height is taken from the column seen,
// the order and the colours are not.
Pixels expected_icon(const Pixels &seen, const ItemColours &colours)
{
	Pixels picture = expected_idle_icon(seen.width, colours.idle);
	for (int x = 0; x < seen.width; ++x) {
		if (pixel_at(picture, x, 0) != colours.idle)
			continue;
		int user_rows = 0;
		for (int y = 0; y < seen.height; ++y)
			user_rows += pixel_at(seen, x, y) == colours.user ? 1 : 0;
		for (int y = seen.height - user_rows; y < seen.height; ++y)
			picture.rgb[static_cast<size_t>(y * seen.width + x)] = colours.user;
	}
	return picture;
}

// Where the pixels of one colour are on the whole screen.
Found look_for(Display *display, uint32_t colour)
{
	Pixels screen;
	if (!read_screen_area(display, 0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0), &screen))
		return Found{};
	return find_colour(screen, colour);
}

// The box round both colours of an item on the screen.
Found look_for_item(Display *display, const ItemColours &colours)
{
	const Found idle = look_for(display, colours.idle);
	const Found user = look_for(display, colours.user);
	if (user.pixels == 0 || idle.pixels == 0)
		return idle.pixels != 0 ? idle : user;
	Found both;
	both.x = std::min(idle.x, user.x);
	both.y = std::min(idle.y, user.y);
	both.width = std::max(idle.x + idle.width, user.x + user.width) - both.x;
	both.height = std::max(idle.y + idle.height, user.y + user.height) - both.y;
	both.pixels = idle.pixels + user.pixels;
	return both;
}

// True when some name on the bus begins with prefix.
bool name_with_prefix(DBusConnection *connection, const char *prefix)
{
	DBusMessage *call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
	                                                 "ListNames");
	DBusMessage *reply = dbus_connection_send_with_reply_and_block(connection, call, 5000, nullptr);
	dbus_message_unref(call);
	if (reply == nullptr)
		return false;
	char **names = nullptr;
	int count = 0;
	bool found = false;
	if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &names, &count,
	                          DBUS_TYPE_INVALID)) {
		for (int i = 0; i < count && !found; ++i)
			found = strncmp(names[i], prefix, strlen(prefix)) == 0;
		dbus_free_string_array(names);
	}
	dbus_message_unref(reply);
	return found;
}

class HeavyHostTest : public ::testing::TestWithParam<HeavyHost> {
protected:
	Session session;
	std::string home;
	std::string bus_address;
	std::string system_bus_address;
	Process bus;
	Process system_bus;  // gnome-shell's: it will not start without a system bus
	Process kded;        // KDE's watcher
	Process host;
	Process second_item;
	DBusConnection *look = nullptr;  // the test's connection, to ask who is on the bus
	int host_starts = 0;
	CpuTimes counters = {0, 0, 0, 1000, 0, 0, 0, 0, 0, 0};
	bool busy_next = true;  // whether the next change of the counters is user time or idle time

	void SetUp() override
	{
		if (!installed(GetParam().binary)) {
			GTEST_SKIP() << GetParam().binary << " is not installed (scripts/install-deps.sh installs it)";
		}
		ASSERT_TRUE(begin_session(&session, nullptr, "1280x720x24"));
		home = session.work_dir + "/home";
		// gnome-shell's extension is enabled in a settings file, read through the keyfile backend.
		std::vector<ConfigFile> files;
		if (GetParam().kind == HOST_GNOME_SHELL)
			files.push_back({"gnome-shell.keyfile", ".config/glib-2.0/settings/keyfile"});
		ASSERT_TRUE(make_host_home(home, files, DOVIK_SNI_HOSTS_DIR));
		const std::string system_dir = session.work_dir + "/system";
		ASSERT_EQ(mkdir(system_dir.c_str(), 0700), 0) << "can't make " << system_dir;
		if (GetParam().kind == HOST_GNOME_SHELL) {
			ASSERT_TRUE(start_private_bus(&system_bus, system_dir, {}, "", &system_bus_address));
		}
		// The session bus knows the display: it starts KDE's services, which need it.
		ASSERT_TRUE(start_private_bus(&bus, session.work_dir, host_environment(), session.server.name, &bus_address));
		DBusError error;
		dbus_error_init(&error);
		look = dbus_connection_open_private(bus_address.c_str(), &error);
		ASSERT_TRUE(look != nullptr && dbus_bus_register(look, &error)) << "can't join the test's bus";
		dbus_connection_set_exit_on_disconnect(look, FALSE);
		write_counters();
		if (GetParam().kind == HOST_PLASMASHELL) {
			ASSERT_TRUE(start_process_with_environment(&kded, "kded5", {"setsid", "kded5"}, host_environment(),
			                                           session.server.name, session.work_dir));
			await_watcher(&kded);
		}
	}

	void TearDown() override
	{
		end_panel_test(&look, HasFailure(), GetParam().label, &host, &second_item, &session.applet,
		               {&host, &kded, &bus, &system_bus});
		// A skipped test began no session.
		if (!session.work_dir.empty()) {
			EXPECT_TRUE(end_session(&session, HasFailure()));
		}
	}

	// The shell's world: the test's HOME and its folders, the test's buses,
	// no accessibility bus, and what each shell needs to believe it runs
	// in its own desktop session.
	std::vector<std::string> host_environment() const
	{
		std::vector<std::string> environment = {
		    "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
		    "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + home + "/run", "NO_AT_BRIDGE=1"};
		if (!bus_address.empty())
			environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_address);
		switch (GetParam().kind) {
		case HOST_PLASMASHELL:
			environment.insert(environment.end(), {"QT_QPA_PLATFORM=xcb", "XDG_CURRENT_DESKTOP=KDE",
			                                       "KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5"});
			break;
		case HOST_GNOME_SHELL:
			environment.insert(environment.end(),
			                   {"GSETTINGS_BACKEND=keyfile", "XDG_SESSION_TYPE=x11", "XDG_CURRENT_DESKTOP=GNOME",
			                    "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus_address});
			break;
		}
		return environment;
	}

	void write_counters()
	{
		ASSERT_TRUE(
		    replace_file(session.work_dir + "/stat", stat_line("cpu", counters) + stat_line("cpu0", counters)));
	}

	void start_host()
	{
		std::vector<std::string> argv = {"setsid"};
		switch (GetParam().kind) {
		case HOST_PLASMASHELL:
			// Without --no-respawn it starts itself again when killed, out of the test's reach.
			argv.insert(argv.end(), {"plasmashell", "--no-respawn"});
			break;
		case HOST_GNOME_SHELL:
			argv.insert(argv.end(), {"gnome-shell", "--x11", "--sm-disable"});
			break;
		}
		const std::string name = std::string(GetParam().label) + "-" + std::to_string(++host_starts);
		ASSERT_TRUE(start_process_with_environment(&host, name, argv, host_environment(), session.server.name,
		                                           session.work_dir));
	}

	// Waits until the watcher owns its name on the bus, while owner runs.
	void await_watcher(Process *owner)
	{
		Wait wait = begin_wait(HOST_READY_MS);
		while (!dbus_bus_name_has_owner(look, "org.kde.StatusNotifierWatcher", nullptr))
			ASSERT_TRUE(process_running(owner) && keep_waiting(&wait))
			    << owner->name << " started no StatusNotifierWatcher within " << HOST_READY_MS << " ms\n"
			    << process_report(*owner);
	}

	// Waits until the shell can show items: plasmashell's tray once it is a
	// host of kded5's watcher, gnome-shell once its extension is the watcher.
	void await_host_ready()
	{
		switch (GetParam().kind) {
		case HOST_PLASMASHELL: {
			Wait wait = begin_wait(HOST_READY_MS);
			while (!name_with_prefix(look, "org.kde.StatusNotifierHost-"))
				ASSERT_TRUE(process_running(&host) && keep_waiting(&wait))
				    << "plasmashell's tray became no StatusNotifierHost within " << HOST_READY_MS << " ms";
			break;
		}
		case HOST_GNOME_SHELL:
			await_watcher(&host);
			break;
		}
	}

	void start_item(Process *item, const ItemColours &colours, const std::vector<std::string> &more = {})
	{
		std::vector<std::string> args = {"-sni", "-dev", session.work_dir + "/stat", "-idle", colour_text(colours.idle),
		                                 "-user", colour_text(colours.user), "-samples", "1", "-history", "1"};
		args.insert(args.end(), more.begin(), more.end());
		ASSERT_TRUE(start_applet_with_environment(item, args, {"DBUS_SESSION_BUS_ADDRESS=" + bus_address}, "",
		                                          session.work_dir));
	}

	// The screen's pixels where the icon of that colour is, at the shell's size.
	Pixels icon_pixels(const Found &found)
	{
		Pixels seen;
		const int side = GetParam().drawn_side;
		if (found.pixels > 0)
			read_screen_area(session.server.display, found.x, found.y, side, side, &seen);
		return seen;
	}

	// Waits up to ms for the icon of that item, whole and at the shell's
	// size: the box of its colours is the icon, and every pixel in it must
	// be the tile's at that size.
	Found await_icon(const ItemColours &colours, int ms, const char *when)
	{
		const int side = GetParam().drawn_side;
		Found found;
		std::string differences = "none of its colours";
		Wait wait = begin_wait(ms);
		for (;;) {
			found = look_for_item(session.server.display, colours);
			if (found.width == side && found.height == side) {
				const Pixels seen = icon_pixels(found);
				differences = picture_differences(seen, expected_icon(seen, colours));
				if (differences.empty())
					return found;
			}
			if (!keep_waiting(&wait))
				break;
		}
		ADD_FAILURE() << when << ": no " << side << "x" << side << " icon of " << colour_text(colours.idle)
		              << " and " << colour_text(colours.user) << " within " << ms << " ms; its colours span "
		              << found.width << "x" << found.height << " at " << found.x << "," << found.y << ": "
		              << differences;
		return found;
	}

	// How many items the watcher lists, or -1 when it can't be asked.
	int registered_items()
	{
		DBusMessage *call = dbus_message_new_method_call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
		                                                 DBUS_INTERFACE_PROPERTIES, "Get");
		const char *interface = "org.kde.StatusNotifierWatcher", *property = "RegisteredStatusNotifierItems";
		dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
		DBusMessage *reply = dbus_connection_send_with_reply_and_block(look, call, 5000, nullptr);
		dbus_message_unref(call);
		if (reply == nullptr)
			return -1;
		int count = -1;
		DBusMessageIter variant, names;
		if (dbus_message_iter_init(reply, &variant) && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_VARIANT) {
			dbus_message_iter_recurse(&variant, &names);
			if (dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_ARRAY)
				count = dbus_message_iter_get_element_count(&names);
		}
		dbus_message_unref(reply);
		return count;
	}

	// Waits for the icon of an item just registered, the items-th in the
	// shell, whole within ms. gnome-shell's extension puts an item in its
	// panel only once the shell has finished starting, and lists it only
	// then; until the item's next NewIcon it shows a placeholder, and dovik
	// sends one only when a pixel changes. So in GNOME the test waits for the
	// list, then changes the picture with one update of all user time (or
	// of all idle time after one of user time), and the icon must be there
	// within ms of the update after that. plasmashell shows an item at once.
	Found await_new_icon(const ItemColours &colours, int items, int ms, const char *when)
	{
		std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
		if (GetParam().kind == HOST_GNOME_SHELL) {
			Wait wait = begin_wait(HOST_READY_MS);
			while (registered_items() < items)
				if (!keep_waiting(&wait)) {
					ADD_FAILURE() << when << ": gnome-shell listed " << registered_items() << " items, not " << items
					              << ", within " << HOST_READY_MS << " ms";
					return Found{};
				}
			(busy_next ? counters.user : counters.idle) += 100;
			busy_next = !busy_next;
			write_counters();
			started = std::chrono::steady_clock::now();
			ms += UPDATE_MS;
		}
		const Found found = await_icon(colours, ms, when);
		if (!HasFailure())
			print_shown_after(GetParam().label, when, started);
		return found;
	}

	void await_icon_gone(const ItemColours &colours)
	{
		Wait wait = begin_wait(GONE_MS);
		while (look_for_item(session.server.display, colours).pixels != 0)
			ASSERT_TRUE(keep_waiting(&wait)) << "the icon stayed on the screen after the shell ended";
	}
};

TEST_P(HeavyHostTest, ShownAtTheShellsSizeAndAPointerClickRunsTheCommand)
{
	start_host();
	await_host_ready();
	const std::string marks = session.work_dir + "/marks";
	start_item(&session.applet, FIRST_ITEM, {"-exe", "echo click >> " + marks});
	Found icon = await_new_icon(FIRST_ITEM, 1, SHOWN_MS, "started after the shell");
	ASSERT_FALSE(HasFailure());
	// The shell may still be laying out its panel after the icon first
	// shows: the click waits until the icon has stayed in one place. The
	// pointer stays off it meanwhile, since plasmashell's tooltip on a
	// hovered item shows the icon once more, larger.
	Display *display = session.server.display;
	const int side = GetParam().drawn_side;
	XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, 0) / 2,
	             DisplayHeight(display, 0) / 2);
	Wait steady_wait = begin_wait(STEADY_MS);
	for (int steady = 0; steady < 5;) {
		ASSERT_TRUE(keep_waiting(&steady_wait)) << "the icon never stayed in one place";
		const Found now = look_for_item(display, FIRST_ITEM);
		steady = now.x == icon.x && now.y == icon.y && now.width == side && now.height == side ? steady + 1 : 0;
		icon = now;
	}
	click_at(display, icon.x + side / 2, icon.y + side / 2, Button1);
	Wait wait = begin_wait(COMMAND_MS);
	while (count_lines(marks) < 1)
		ASSERT_TRUE(keep_waiting(&wait)) << "a click on the icon ran no command";
	EXPECT_EQ(read_whole_file(marks), "click\n");
	// Still there once the shell has had the time to look at the item
	// again, with the pointer, and so any tooltip, away from it.
	XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, 0) / 2,
	             DisplayHeight(display, 0) / 2);
	XSync(display, False);
	Wait later = begin_wait(RECHECKED_MS);
	while (keep_waiting(&later)) {
	}
	await_icon(FIRST_ITEM, SHOWN_MS, "after the shell's second look");
}

TEST_P(HeavyHostTest, BackAfterTheShellIsEndedAndStartedAgain)
{
	start_host();
	await_host_ready();
	start_item(&session.applet, FIRST_ITEM);
	await_new_icon(FIRST_ITEM, 1, SHOWN_MS, "at the start");
	ASSERT_FALSE(HasFailure());
	for (int signal_number : {SIGTERM, SIGKILL}) {
		SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
		signal_session(&host, signal_number);
		ASSERT_TRUE(wait_for_exit(&host, GONE_MS)) << GetParam().label << " did not end";
		await_icon_gone(FIRST_ITEM);
		start_host();
		await_host_ready();
		await_new_icon(FIRST_ITEM, 1, BACK_MS, "after the shell's restart");
		ASSERT_TRUE(process_running(&session.applet)) << process_report(session.applet);
	}
}

TEST_P(HeavyHostTest, StartedBeforeTheShellAndTwoItemsInIt)
{
	start_item(&session.applet, FIRST_ITEM);
	start_host();
	await_host_ready();
	await_new_icon(FIRST_ITEM, 1, SHOWN_MS, "started before the shell");
	start_item(&second_item, SECOND_ITEM);
	await_new_icon(SECOND_ITEM, 2, SHOWN_MS, "the second item");
	await_icon(FIRST_ITEM, SHOWN_MS, "the first item beside the second");
}

INSTANTIATE_TEST_SUITE_P(Hosts, HeavyHostTest, ::testing::ValuesIn(HEAVY_HOSTS), host_label);

} // namespace
