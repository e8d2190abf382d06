// SPDX-License-Identifier: BSD-2-Clause
// The -sni icon in the bars of a Wayland session with no X at all: waybar and swaybar on a headless sway.
//
// sway refuses to run as root, and the tests may run as root: the desk
// (sway, its bar) runs as the unprivileged user nobody, in a folder of the
// test's own that nobody owns, on a session bus that every user may join so
// that dovik and the test, whoever they run as, reach the bar. sway runs
// with its headless backend and software rendering, with Xwayland off, and
// dovik gets neither DISPLAY nor WAYLAND_DISPLAY. The screen is read back
// with grim, as a PPM image. The icon is found by its colour, as in the X
// panels' tests: the counters never move, so it shows the idle tile. The
// seat has no pointer of its own, so the click comes through a virtual
// pointer that a small client of the test adds to it.
#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/harness/applet.h"
#include "tests/e2e/harness/child_process.h"
#include "tests/e2e/harness/counters.h"
#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/pixels.h"
#include "tests/e2e/harness/waiting.h"
#include "tests/sni/idle_icon.h"
#include "tests/sni/private_bus.h"

namespace {

constexpr int HOST_READY_MS = 30000;
// How long the icon may take to show; the goals (2 s, 5 s after a restart)
// are for a quiet machine: the figures printed say how long it took.
constexpr int SHOWN_MS = 15000;
constexpr int BACK_MS = 15000;
constexpr int GONE_MS = 10000;
constexpr uid_t NOBODY = 65534;

struct WaylandHost {
	const char *label;
	const char *sway_config;            // under tests/sni/hosts
	std::vector<std::string> bar_argv;  // "$DESK" stands for the desk's folder
	std::vector<const char *> files;    // more files the bar reads, under tests/sni/hosts
	int drawn_side;
};

// waybar takes the largest size and scales it to its icon-size, 24 in its
// config; swaybar the nearest to its bar's height less its padding, 24.
const WaylandHost WAYLAND_HOSTS[] = {
    {"waybar", "sway.conf", {"waybar", "-c", "$DESK/waybar.json", "-s", "$DESK/waybar.css"},
     {"waybar.json", "waybar.css"}, 24},
    {"swaybar", "swaybar.conf", {"swaybar", "-b", "bar-0"}, {}, 24},
};

void PrintTo(const WaylandHost &host, std::ostream *out)
{
	*out << host.label;
}

std::string host_label(const ::testing::TestParamInfo<WaylandHost> &param_info)
{
	return param_info.param.label;
}

// A binary PPM (P6, maxval 255) as 0xRRGGBB pixels; empty when it is none.
Pixels read_ppm(const std::string &path)
{
	Pixels pixels;
	const std::string data = read_whole_file(path);
	int width = 0, height = 0, maxval = 0, used = 0;
	if (sscanf(data.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3 || maxval != 255)
		return pixels;
	const size_t start = static_cast<size_t>(used) + 1;  // one white-space byte ends the header
	if (width <= 0 || height <= 0 || data.size() < start + static_cast<size_t>(width * height * 3))
		return pixels;
	pixels.width = width;
	pixels.height = height;
	pixels.rgb.resize(static_cast<size_t>(width * height));
	for (size_t i = 0; i < pixels.rgb.size(); ++i) {
		const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(data[start + i * 3 + k])); };
		pixels.rgb[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
	}
	return pixels;
}

class WaylandHostTest : public ::testing::TestWithParam<WaylandHost> {
protected:
	std::string work_dir;
	std::string desk;
	std::string address;
	Process bus, sway, bar, item, second_item, pointer;
	DBusConnection *look = nullptr;
	int starts = 0;
	std::string sway_socket;  // sway's IPC socket, which swaybar asks for its bar's settings
	int screen_width = 0, screen_height = 0;  // of the last screenshot

	void SetUp() override
	{
		if (access("/usr/bin/sway", X_OK) != 0)
			GTEST_SKIP() << "sway is not installed";
		work_dir = make_work_dir();
		ASSERT_FALSE(work_dir.empty());
		// nobody passes through the test's folder to the desk, which is its own.
		ASSERT_EQ(chmod(work_dir.c_str(), 0711), 0);
		desk = work_dir + "/desk";
		for (const std::string &dir : {desk, desk + "/run"}) {
			ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << "can't make " << dir;
			ASSERT_EQ(chown(dir.c_str(), NOBODY, NOBODY), 0) << "can't give " << dir << " to nobody";
		}
		std::vector<const char *> files = GetParam().files;
		files.push_back(GetParam().sway_config);
		for (const char *file : files) {
			const std::string text = read_whole_file(std::string(DOVIK_SNI_HOSTS_DIR) + "/" + file);
			ASSERT_FALSE(text.empty()) << "can't read " << file;
			ASSERT_TRUE(replace_file(desk + "/" + file, text));
		}
		const CpuTimes idle = {0, 0, 0, 1000, 0, 0, 0, 0, 0, 0};
		ASSERT_TRUE(replace_file(work_dir + "/stat", stat_line("cpu", idle) + stat_line("cpu0", idle)));
		ASSERT_TRUE(start_private_bus(&bus, work_dir, {}, "", &address, true));
		DBusError error;
		dbus_error_init(&error);
		look = dbus_connection_open_private(address.c_str(), &error);
		ASSERT_TRUE(look != nullptr && dbus_bus_register(look, &error)) << "can't join the test's bus";
		dbus_connection_set_exit_on_disconnect(look, FALSE);
		start_sway();
	}

	void TearDown() override
	{
		if (look != nullptr) {
			dbus_connection_close(look);
			dbus_connection_unref(look);
		}
		if (HasFailure())
			for (Process *process : {&sway, &bar, &item, &second_item, &pointer})
				if (process->pid > 0)
					printf("%s\n", process_report(*process).c_str());
		for (Process *process : {&second_item, &item, &pointer, &bar, &sway, &bus}) {
			signal_session(process, SIGKILL);
			stop_process(process);
		}
		if (!HasFailure() && !work_dir.empty())
			remove_work_dir(work_dir);
	}

	// What the desk's programs run with: nobody's own folders, the bus, sway's display once there is one.
	std::vector<std::string> desk_environment() const
	{
		std::vector<std::string> environment = {
		    "HOME=" + desk, "XDG_RUNTIME_DIR=" + desk + "/run", "XDG_CONFIG_HOME=" + desk + "/config",
		    "DBUS_SESSION_BUS_ADDRESS=" + address, "WAYLAND_DISPLAY=wayland-1", "WLR_BACKENDS=headless",
		    "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "NO_AT_BRIDGE=1"};
		// sway itself falls over an empty one.
		if (!sway_socket.empty())
			environment.push_back("SWAYSOCK=" + sway_socket);
		return environment;
	}

	// Starts a program of the desk as nobody, in a session of its own.
	void start_as_nobody(Process *process, const std::string &name, const std::vector<std::string> &argv)
	{
		std::vector<std::string> full = {"setsid", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
		for (std::string argument : argv) {
			const size_t at = argument.find("$DESK");
			if (at != std::string::npos)
				argument.replace(at, 5, desk);
			full.push_back(argument);
		}
		ASSERT_TRUE(start_process_with_environment(process, name, full, desk_environment(), "", work_dir));
	}

	void start_sway()
	{
		start_as_nobody(&sway, "sway", {"sway", "-c", desk + "/" + GetParam().sway_config});
		struct stat socket_state;
		Wait wait = begin_wait(HOST_READY_MS);
		while (stat((desk + "/run/wayland-1").c_str(), &socket_state) != 0 || sway_socket.empty()) {
			ASSERT_TRUE(process_running(&sway) && keep_waiting(&wait)) << "sway made no wayland-1 and IPC socket";
			sway_socket = ipc_socket();
		}
	}

	// The path of sway's IPC socket in the runtime folder, sway-ipc.UID.PID.sock; empty until it is there.
	std::string ipc_socket() const
	{
		std::string found;
		DIR *listing = opendir((desk + "/run").c_str());
		if (listing == nullptr)
			return found;
		while (dirent *entry = readdir(listing))
			if (strncmp(entry->d_name, "sway-ipc.", 9) == 0)
				found = desk + "/run/" + entry->d_name;
		closedir(listing);
		return found;
	}

	void start_bar()
	{
		start_as_nobody(&bar, std::string(GetParam().label) + "-" + std::to_string(++starts), GetParam().bar_argv);
		Wait wait = begin_wait(HOST_READY_MS);
		while (!dbus_bus_name_has_owner(look, "org.kde.StatusNotifierWatcher", nullptr))
			ASSERT_TRUE(process_running(&bar) && keep_waiting(&wait)) << GetParam().label << " started no watcher";
	}

	void start_item(Process *process, uint32_t idle_colour, const std::vector<std::string> &more = {})
	{
		std::vector<std::string> argv = {"-sni", "-dev", work_dir + "/stat", "-idle", colour_text(idle_colour)};
		argv.insert(argv.end(), more.begin(), more.end());
		ASSERT_TRUE(start_applet_with_environment(process, argv, {"DBUS_SESSION_BUS_ADDRESS=" + address}, "",
		                                          work_dir));
	}

	Pixels screenshot()
	{
		Process grim;
		const std::string shot = desk + "/shot.ppm";
		unlink(shot.c_str());
		start_as_nobody(&grim, "grim", {"grim", "-t", "ppm", shot});
		wait_for_exit(&grim, GONE_MS);
		stop_process(&grim);
		const Pixels pixels = read_ppm(shot);
		screen_width = pixels.width;
		screen_height = pixels.height;
		return pixels;
	}

	// Waits up to ms for the idle icon of that colour, whole and at the bar's size.
	Found await_icon(uint32_t colour, int ms, const char *when)
	{
		const int side = GetParam().drawn_side;
		const Pixels expected = expected_idle_icon(side, colour);
		std::string differences = "none of its colour";
		Found box;
		const auto started = std::chrono::steady_clock::now();
		Wait wait = begin_wait(ms);
		for (;;) {
			const Pixels screen = screenshot();
			box = find_colour(screen, colour);
			if (box.width == side && box.height == side) {
				differences = picture_differences(cut_out(screen, box), expected);
				if (differences.empty()) {
					print_shown_after(GetParam().label, when, started);
					return box;
				}
			}
			if (!keep_waiting(&wait))
				break;
		}
		ADD_FAILURE() << when << ": no " << side << "x" << side << " icon of " << colour_text(colour) << " within "
		              << ms << " ms; its colour spans " << box.width << "x" << box.height << " at " << box.x << ","
		              << box.y << ": " << differences;
		return box;
	}

#ifdef DOVIK_VIRTUAL_POINTER
	// Gives the seat a pointer before the bar starts, as a bar listens only
	// to a pointer the seat had when it looked.
	void start_pointer()
	{
		start_as_nobody(&pointer, "pointer", {DOVIK_VIRTUAL_POINTER});
		Wait wait = begin_wait(HOST_READY_MS);
		while (process_stdout(pointer) != "ready\n")
			ASSERT_TRUE(process_running(&pointer) && keep_waiting(&wait)) << "sway gave no virtual pointer";
	}

	// Clicks the icon's middle once it has stayed in one place for a few
	// screenshots: a bar may still be laying its items out after the icon
	// first shows, and a click on the place it left reaches nothing.
	void click_icon(Found icon)
	{
		const int side = GetParam().drawn_side;
		Wait wait = begin_wait(SHOWN_MS);
		for (int steady = 0; steady < 3;) {
			ASSERT_TRUE(keep_waiting(&wait)) << "the icon never stayed in one place";
			const Found now = find_colour(screenshot(), IDLE_COLOUR);
			steady = now.x == icon.x && now.y == icon.y && now.width == side && now.height == side ? steady + 1 : 0;
			icon = now;
		}
		Process click;
		start_as_nobody(&click, "click",
		                {DOVIK_VIRTUAL_POINTER, std::to_string(icon.x + side / 2), std::to_string(icon.y + side / 2),
		                 std::to_string(screen_width), std::to_string(screen_height)});
		const bool ended = wait_for_exit(&click, GONE_MS);
		stop_process(&click);
		ASSERT_TRUE(ended && exited_with(click, 0)) << "the click did not go through: " << process_report(click);
	}
#endif
};

TEST_P(WaylandHostTest, ShownWithNoXAndBackAfterTheBarIsEndedAndStartedAgain)
{
	start_bar();
	start_item(&item, IDLE_COLOUR);
	await_icon(IDLE_COLOUR, SHOWN_MS, "started after the bar");
	ASSERT_FALSE(HasFailure());
	for (int signal_number : {SIGTERM, SIGKILL}) {
		SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
		signal_session(&bar, signal_number);
		ASSERT_TRUE(wait_for_exit(&bar, GONE_MS)) << GetParam().label << " did not end";
		Wait wait = begin_wait(GONE_MS);
		while (dbus_bus_name_has_owner(look, "org.kde.StatusNotifierWatcher", nullptr))
			ASSERT_TRUE(keep_waiting(&wait)) << "the watcher outlived the bar";
		start_bar();
		await_icon(IDLE_COLOUR, BACK_MS, "after the bar's restart");
		ASSERT_TRUE(process_running(&item)) << process_report(item);
	}
	EXPECT_EQ(process_stdout(item), "");
}

TEST_P(WaylandHostTest, StartedBeforeTheBarAndTwoItemsInIt)
{
	start_item(&item, IDLE_COLOUR);
	start_bar();
	await_icon(IDLE_COLOUR, SHOWN_MS, "started before the bar");
	start_item(&second_item, OTHER_IDLE_COLOUR);
	await_icon(OTHER_IDLE_COLOUR, SHOWN_MS, "the second item");
	await_icon(IDLE_COLOUR, SHOWN_MS, "the first item beside the second");
}

#ifdef DOVIK_VIRTUAL_POINTER
TEST_P(WaylandHostTest, APointerClickOnTheIconRunsTheCommand)
{
	start_pointer();
	start_bar();
	const std::string marks = work_dir + "/marks";
	start_item(&item, IDLE_COLOUR, {"-exe", "echo click >> " + marks});
	const Found icon = await_icon(IDLE_COLOUR, SHOWN_MS, "before the click");
	ASSERT_FALSE(HasFailure());
	click_icon(icon);
	Wait wait = begin_wait(SHOWN_MS);
	while (count_lines(marks) < 1)
		ASSERT_TRUE(keep_waiting(&wait)) << "a click on the icon ran no command";
	EXPECT_EQ(read_whole_file(marks), "click\n");
}
#endif

INSTANTIATE_TEST_SUITE_P(Bars, WaylandHostTest, ::testing::ValuesIn(WAYLAND_HOSTS), host_label);

} // namespace
