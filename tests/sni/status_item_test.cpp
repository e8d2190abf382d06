// SPDX-License-Identifier: BSD-2-Clause
// The -sni icon against a small watcher of the test's own on a private bus: registration, properties, clicks, hostile calls and the bus's end.
//
// Each test starts a private dbus-daemon in its scratch directory and dovik
// -sni on it with no DISPLAY at all, so that any use of X would end the
// applet. The test plays the panel: a connection that owns
// org.kde.StatusNotifierWatcher, answers RegisterStatusNotifierItem and
// counts the item's signals, and plain calls on a second connection, as a
// host makes them. Every wait has a deadline and says what it waited for.
#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/harness/applet.h"
#include "tests/e2e/harness/child_process.h"
#include "tests/e2e/harness/counters.h"
#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/waiting.h"
#include "tests/e2e/harness/x_server.h"
#include "tests/sni/private_bus.h"

namespace {

constexpr int READY_MS = 5000;
constexpr const char ITEM[] = "org.kde.StatusNotifierItem";
constexpr const char WATCHER[] = "org.kde.StatusNotifierWatcher";
constexpr const char PROPERTIES[] = "org.freedesktop.DBus.Properties";

// A machine whose CPU did nothing but idle: every icon is the idle colour.
std::string idle_counters(uint64_t idle)
{
	const CpuTimes times = {0, 0, 0, idle, 0, 0, 0, 0, 0, 0};
	return stat_line("cpu", times) + stat_line("cpu0", times);
}

// The test's side of the bus: the watcher, and what it saw of the item.
struct Watcher {
	DBusConnection *connection = nullptr;
	std::vector<std::string> registered;  // the names RegisterStatusNotifierItem was called with
	int new_icons = 0;
	int new_tooltips = 0;
};

DBusConnection *open_bus(const std::string &address)
{
	DBusError error;
	dbus_error_init(&error);
	DBusConnection *connection = dbus_connection_open_private(address.c_str(), &error);
	if (connection == nullptr || !dbus_bus_register(connection, &error)) {
		ADD_FAILURE() << "can't join the test's bus: " << (dbus_error_is_set(&error) ? error.message : "?");
		dbus_error_free(&error);
		return nullptr;
	}
	dbus_connection_set_exit_on_disconnect(connection, FALSE);
	return connection;
}

void close_bus(DBusConnection **connection)
{
	if (*connection == nullptr)
		return;
	dbus_connection_close(*connection);
	dbus_connection_unref(*connection);
	*connection = nullptr;
}

// Handles what reached the watcher within ms: registrations and the question
// for a host are answered, signals counted.
void pump_watcher(Watcher *watcher, int ms)
{
	dbus_connection_read_write(watcher->connection, ms);
	while (DBusMessage *message = dbus_connection_pop_message(watcher->connection)) {
		if (dbus_message_is_method_call(message, WATCHER, "RegisterStatusNotifierItem")) {
			const char *name = "";
			dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
			watcher->registered.push_back(name);
			DBusMessage *reply = dbus_message_new_method_return(message);
			dbus_connection_send(watcher->connection, reply, nullptr);
			dbus_message_unref(reply);
		} else if (dbus_message_is_method_call(message, PROPERTIES, "Get")) {
			// The only property an item asks a watcher for: a host is there.
			DBusMessage *reply = dbus_message_new_method_return(message);
			DBusMessageIter iter, variant;
			const dbus_bool_t yes = TRUE;
			dbus_message_iter_init_append(reply, &iter);
			dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "b", &variant);
			dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &yes);
			dbus_message_iter_close_container(&iter, &variant);
			dbus_connection_send(watcher->connection, reply, nullptr);
			dbus_message_unref(reply);
		} else if (dbus_message_is_signal(message, ITEM, "NewIcon")) {
			watcher->new_icons += 1;
		} else if (dbus_message_is_signal(message, ITEM, "NewToolTip")) {
			watcher->new_tooltips += 1;
		}
		dbus_message_unref(message);
	}
	dbus_connection_flush(watcher->connection);
}

bool start_watcher(Watcher *watcher, const std::string &address)
{
	watcher->connection = open_bus(address);
	if (watcher->connection == nullptr)
		return false;
	DBusError error;
	dbus_error_init(&error);
	const int owned = dbus_bus_request_name(watcher->connection, WATCHER, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
	dbus_bus_add_match(watcher->connection, "type='signal',interface='org.kde.StatusNotifierItem'", &error);
	const bool ready = owned == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && !dbus_error_is_set(&error);
	dbus_error_free(&error);
	return ready;
}

// A call as a host makes it; the reply, or the error as a message, or null when none came.
DBusMessage *call_item(DBusConnection *connection, const std::string &destination, const char *path,
                       const char *interface, const char *member, const std::vector<const char *> &strings = {},
                       const std::vector<dbus_int32_t> &numbers = {})
{
	DBusMessage *call = dbus_message_new_method_call(destination.c_str(), path, interface, member);
	for (dbus_int32_t number : numbers)
		dbus_message_append_args(call, DBUS_TYPE_INT32, &number, DBUS_TYPE_INVALID);
	for (const char *text : strings)
		dbus_message_append_args(call, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
	DBusPendingCall *pending = nullptr;
	DBusMessage *reply = nullptr;
	if (dbus_connection_send_with_reply(connection, call, &pending, READY_MS) && pending != nullptr) {
		dbus_pending_call_block(pending);
		reply = dbus_pending_call_steal_reply(pending);
		dbus_pending_call_unref(pending);
	}
	dbus_message_unref(call);
	return reply;
}

// The error name of a reply, or "" for a plain return.
std::string error_of(DBusMessage *reply)
{
	if (reply == nullptr)
		return "(no reply)";
	const char *name = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR ? dbus_message_get_error_name(reply)
	                                                                             : "";
	return name != nullptr ? name : "";
}

// The signature and the string of a Get's variant, for the properties of one basic value.
struct Variant {
	std::string signature;
	std::string text;   // a string or object path
	int64_t number = 0; // a boolean or an integer
};

Variant variant_of(DBusMessage *reply)
{
	Variant value;
	DBusMessageIter iter, inner;
	if (reply == nullptr || !dbus_message_iter_init(reply, &iter) ||
	    dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
		return value;
	dbus_message_iter_recurse(&iter, &inner);
	char *signature = dbus_message_iter_get_signature(&inner);
	value.signature = signature;
	dbus_free(signature);
	const int type = dbus_message_iter_get_arg_type(&inner);
	if (type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH) {
		const char *text = nullptr;
		dbus_message_iter_get_basic(&inner, &text);
		value.text = text;
	} else if (type == DBUS_TYPE_BOOLEAN) {
		dbus_bool_t flag = FALSE;
		dbus_message_iter_get_basic(&inner, &flag);
		value.number = flag;
	} else if (type == DBUS_TYPE_INT32) {
		dbus_int32_t number = 0;
		dbus_message_iter_get_basic(&inner, &number);
		value.number = number;
	}
	return value;
}

// One icon of IconPixmap: its sides and its bytes.
struct Icon {
	int width = 0;
	int height = 0;
	std::vector<uint8_t> bytes;
};

std::vector<Icon> icons_of(DBusMessage *reply)
{
	std::vector<Icon> icons;
	DBusMessageIter iter, variant, array;
	if (reply == nullptr || !dbus_message_iter_init(reply, &iter) ||
	    dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
		return icons;
	dbus_message_iter_recurse(&iter, &variant);
	if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
		return icons;
	for (dbus_message_iter_recurse(&variant, &array); dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT;
	     dbus_message_iter_next(&array)) {
		DBusMessageIter image, pixels;
		Icon icon;
		dbus_int32_t side = 0;
		dbus_message_iter_recurse(&array, &image);
		dbus_message_iter_get_basic(&image, &side);
		icon.width = side;
		dbus_message_iter_next(&image);
		dbus_message_iter_get_basic(&image, &side);
		icon.height = side;
		dbus_message_iter_next(&image);
		dbus_message_iter_recurse(&image, &pixels);
		const uint8_t *bytes = nullptr;
		int count = 0;
		dbus_message_iter_get_fixed_array(&pixels, &bytes, &count);
		icon.bytes.assign(bytes, bytes + count);
		icons.push_back(icon);
	}
	return icons;
}

// The names of a GetAll reply's dict.
std::vector<std::string> names_of(DBusMessage *reply)
{
	std::vector<std::string> names;
	DBusMessageIter iter, dict;
	if (reply == nullptr || !dbus_message_iter_init(reply, &iter) ||
	    dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
		return names;
	for (dbus_message_iter_recurse(&iter, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
	     dbus_message_iter_next(&dict)) {
		DBusMessageIter pair;
		const char *name = nullptr;
		dbus_message_iter_recurse(&dict, &pair);
		dbus_message_iter_get_basic(&pair, &name);
		names.push_back(name);
	}
	return names;
}

class StatusItemTest : public ::testing::Test {
protected:
	std::string work_dir;
	std::string address;
	Process bus;
	Process applet;
	Watcher watcher;
	DBusConnection *host = nullptr;

	void SetUp() override
	{
		work_dir = make_work_dir();
		ASSERT_FALSE(work_dir.empty());
		ASSERT_TRUE(replace_file(work_dir + "/stat", idle_counters(1000)));
		start_bus();
	}

	void TearDown() override
	{
		close_bus(&host);
		close_bus(&watcher.connection);
		const bool failed = HasFailure();
		if (failed && applet.pid > 0)
			printf("dovik:\n%s\n", process_report(applet).c_str());
		stop_process(&applet);
		signal_session(&bus, SIGKILL);
		stop_process(&bus);
		if (!failed)
			remove_work_dir(work_dir);
	}

	void start_bus()
	{
		ASSERT_TRUE(start_private_bus(&bus, work_dir, {}, "", &address));
		host = open_bus(address);
		ASSERT_NE(host, nullptr);
	}

	// Starts dovik with -sni and more, or with more alone when sni is false,
	// on display_name (empty: no DISPLAY at all).
	void start_item(const std::vector<std::string> &more = {}, bool sni = true, const std::string &display_name = "")
	{
		std::vector<std::string> args = {"-dev", work_dir + "/stat"};
		if (sni)
			args.insert(args.begin(), "-sni");
		args.insert(args.end(), more.begin(), more.end());
		ASSERT_TRUE(start_applet_with_environment(&applet, args, {"DBUS_SESSION_BUS_ADDRESS=" + address},
		                                          display_name, work_dir));
	}

	std::string item_name() const
	{
		return std::string(ITEM) + "-" + std::to_string(applet.pid) + "-1";
	}

	// Waits until the watcher has had count registrations and count NewIcon after them.
	void await_registrations(size_t count)
	{
		Wait wait = begin_wait(READY_MS);
		while (watcher.registered.size() < count || watcher.new_icons < static_cast<int>(count)) {
			pump_watcher(&watcher, 10);
			ASSERT_TRUE(process_running(&applet) && keep_waiting(&wait))
			    << "registrations " << watcher.registered.size() << " and NewIcon " << watcher.new_icons
			    << ", waiting for " << count << " of each\n" << process_report(applet);
		}
	}

	// Waits until the item owns its name on the bus.
	void await_item_name()
	{
		Wait wait = begin_wait(READY_MS);
		while (!dbus_bus_name_has_owner(host, item_name().c_str(), nullptr))
			ASSERT_TRUE(process_running(&applet) && keep_waiting(&wait))
			    << "the item never owned " << item_name() << "\n" << process_report(applet);
	}

	DBusMessage *get(const char *property)
	{
		return call_item(host, item_name(), "/StatusNotifierItem", PROPERTIES, "Get", {ITEM, property});
	}

	void expect_alive()
	{
		DBusMessage *reply = get("Status");
		EXPECT_EQ(variant_of(reply).text, "Active") << "the item no longer answers";
		if (reply != nullptr)
			dbus_message_unref(reply);
	}
};

TEST_F(StatusItemTest, RegistersWithTheWatcherAndAnswersEveryPropertyWithNoDisplay)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item({"-title", "load", "-name", "cpu-icon", "-bg", "#102030"});
	await_registrations(1);
	// By its object path: the watcher takes the caller's unique name with it.
	EXPECT_EQ(watcher.registered[0], "/StatusNotifierItem");

	struct Expected {
		const char *property;
		const char *signature;
		const char *text;
		int64_t number;
	};
	const Expected expected[] = {
		{"Category", "s", "Hardware", 0},     {"Id", "s", "cpu-icon", 0},  {"Title", "s", "load", 0},
		{"Status", "s", "Active", 0},         {"IconName", "s", "", 0},    {"ItemIsMenu", "b", "", 0},
		{"Menu", "o", "/NO_DBUSMENU", 0},     {"WindowId", "i", "", 0},
	};
	for (const Expected &want : expected) {
		DBusMessage *reply = get(want.property);
		const Variant value = variant_of(reply);
		EXPECT_EQ(value.signature, want.signature) << want.property << ": " << error_of(reply);
		EXPECT_EQ(value.text, want.text) << want.property;
		EXPECT_EQ(value.number, want.number) << want.property;
		if (reply != nullptr)
			dbus_message_unref(reply);
	}

	// Every size hosts draw unscaled, each whole, ARGB in network byte order
	// (A, R, G, B), opaque. An idle machine shows the tile of each size all in
	// the idle colour, which is the background #102030, but for the dark line
	// between the bar and the history from 20 pixels on, x = 2: the background
	// divided by 1.6, #0a141e.
	DBusMessage *reply = get("IconPixmap");
	const std::vector<Icon> icons = icons_of(reply);
	ASSERT_EQ(icons.size(), 3u) << error_of(reply);
	const int sides[] = {16, 22, 24};
	for (size_t index = 0; index < icons.size(); ++index) {
		const int side = sides[index];
		EXPECT_EQ(icons[index].width, side);
		EXPECT_EQ(icons[index].height, side);
		ASSERT_EQ(icons[index].bytes.size(), static_cast<size_t>(side * side * 4));
		int wrong = 0;
		for (int y = 0; y < side; ++y)
			for (int x = 0; x < side; ++x) {
				const bool line = side >= 20 && x == 2;
				const uint8_t want[] = {0xff, static_cast<uint8_t>(line ? 0x0a : 0x10),
				                        static_cast<uint8_t>(line ? 0x14 : 0x20), static_cast<uint8_t>(line ? 0x1e : 0x30)};
				wrong += memcmp(icons[index].bytes.data() + (y * side + x) * 4, want, 4) != 0;
			}
		EXPECT_EQ(wrong, 0) << "pixels unlike the idle tile at " << side;
	}
	dbus_message_unref(reply);

	// GetAll has the same ten; another interface has none.
	reply = call_item(host, item_name(), "/StatusNotifierItem", PROPERTIES, "GetAll", {ITEM});
	EXPECT_EQ(names_of(reply), (std::vector<std::string>{"Category", "Id", "Title", "Status", "IconName",
	                                                       "IconPixmap", "ToolTip", "ItemIsMenu", "Menu", "WindowId"}));
	dbus_message_unref(reply);
	reply = call_item(host, item_name(), "/StatusNotifierItem", PROPERTIES, "GetAll", {PROPERTIES});
	EXPECT_EQ(error_of(reply), "");
	EXPECT_TRUE(names_of(reply).empty());
	dbus_message_unref(reply);

	// Introspection of the item, of the root that leads to it and of the menu's path.
	for (const char *path : {"/StatusNotifierItem", "/", "/NO_DBUSMENU"}) {
		reply = call_item(host, item_name(), path, "org.freedesktop.DBus.Introspectable", "Introspect");
		const char *xml = "";
		ASSERT_TRUE(reply != nullptr && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID))
		    << path << ": " << error_of(reply);
		if (strcmp(path, "/StatusNotifierItem") == 0) {
			EXPECT_NE(std::string(xml).find("<interface name=\"org.kde.StatusNotifierItem\">"), std::string::npos);
		} else if (strcmp(path, "/") == 0) {
			EXPECT_NE(std::string(xml).find("<node name=\"StatusNotifierItem\"/>"), std::string::npos);
		}
		dbus_message_unref(reply);
	}
	EXPECT_EQ(process_stdout(applet), "");
}

TEST_F(StatusItemTest, WinsOverTheTrayAndTheDockOptionsWithNoDisplay)
{
	// -tray, -withdrawn, -iconic and a display that does not exist change
	// nothing: no X connection is tried, and the item registers.
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item({"-tray", "-withdrawn", "-iconic", "-display", "nowhere:99", "-position", "+5+5"});
	await_registrations(1);
	expect_alive();
	EXPECT_EQ(process_stdout(applet), "");
}

TEST_F(StatusItemTest, TheSniResourceTurnsTheTileIntoTheItemAndLeavesNoWindow)
{
	// Read only where a display is there to read resources from: the
	// connection that read it is closed before the item starts.
	XServer server;
	ASSERT_TRUE(start_xserver(&server, work_dir));
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item({"-xrm", "dovik.sni: true"}, false, server.name);
	await_registrations(1);
	EXPECT_EQ(watcher.registered[0], "/StatusNotifierItem");
	// No client but the test's own is left on the server.
	Window root = 0, parent = 0, *children = nullptr;
	unsigned int count = 0;
	XQueryTree(server.display, DefaultRootWindow(server.display), &root, &parent, &children, &count);
	EXPECT_EQ(count, 0u) << "windows are left on the display";
	if (children != nullptr)
		XFree(children);
	expect_alive();
	stop_process(&applet);
	EXPECT_TRUE(stop_xserver(&server));
}

TEST_F(StatusItemTest, ScaleOffersEachSizeTimesTheScaleEachPixelABlock)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item({"-scale", "2", "-bg", "#102030"});
	await_registrations(1);
	DBusMessage *reply = get("IconPixmap");
	const std::vector<Icon> icons = icons_of(reply);
	ASSERT_EQ(icons.size(), 3u) << error_of(reply);
	const int sides[] = {32, 44, 48};
	for (size_t index = 0; index < icons.size(); ++index) {
		const int side = sides[index];
		EXPECT_EQ(icons[index].width, side);
		ASSERT_EQ(icons[index].bytes.size(), static_cast<size_t>(side * side * 4));
		// The dark line of the 22- and 24-pixel tiles, x = 2, is columns 4 and 5.
		for (int x = 0; x < 8; ++x) {
			const bool line = side > 32 && (x == 4 || x == 5);
			EXPECT_EQ(icons[index].bytes[static_cast<size_t>((side * (side - 1) + x) * 4 + 1)], line ? 0x0a : 0x10)
			    << "x " << x << " of the last row at " << side;
		}
	}
	dbus_message_unref(reply);
}

TEST_F(StatusItemTest, HostileCallsGetTheStandardErrorsAndTheItemGoesOn)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item();
	await_registrations(1);
	struct Case {
		const char *path;
		const char *interface;
		const char *member;
		std::vector<const char *> strings;
		std::vector<dbus_int32_t> numbers;
		const char *error;
	};
	const Case cases[] = {
		{"/StatusNotifierItem", PROPERTIES, "Get", {ITEM}, {}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", PROPERTIES, "Get", {ITEM, "Status", "more"}, {}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", PROPERTIES, "Get", {}, {1, 2}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", PROPERTIES, "Get", {ITEM, "Colour"}, {}, DBUS_ERROR_UNKNOWN_PROPERTY},
		{"/StatusNotifierItem", PROPERTIES, "Get", {"org.example.Other", "Status"}, {}, DBUS_ERROR_UNKNOWN_INTERFACE},
		{"/StatusNotifierItem", PROPERTIES, "GetAll", {}, {}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", PROPERTIES, "Set", {ITEM, "Status", "Passive"}, {}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", PROPERTIES, "Frob", {}, {}, DBUS_ERROR_UNKNOWN_METHOD},
		{"/StatusNotifierItem", ITEM, "Activate", {"x"}, {}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", ITEM, "Activate", {}, {1}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", ITEM, "Scroll", {}, {1, 2}, DBUS_ERROR_INVALID_ARGS},
		{"/StatusNotifierItem", ITEM, "Explode", {}, {}, DBUS_ERROR_UNKNOWN_METHOD},
		{"/StatusNotifierItem", "org.example.Other", "Activate", {}, {1, 2}, DBUS_ERROR_UNKNOWN_INTERFACE},
		{"/Elsewhere", PROPERTIES, "Get", {ITEM, "Status"}, {}, DBUS_ERROR_UNKNOWN_OBJECT},
		{"/StatusNotifierItem", "org.freedesktop.DBus.Peer", "Ping", {}, {}, ""},
		{"/StatusNotifierItem", "org.freedesktop.DBus.Introspectable", "Introspect", {"x"}, {}, DBUS_ERROR_INVALID_ARGS},
	};
	for (const Case &c : cases) {
		DBusMessage *reply = call_item(host, item_name(), c.path, c.interface, c.member, c.strings, c.numbers);
		EXPECT_EQ(error_of(reply), c.error) << c.path << " " << c.interface << "." << c.member;
		if (reply != nullptr)
			dbus_message_unref(reply);
	}

	// A Set of a real property with a value of the right form is refused too.
	DBusMessage *set = dbus_message_new_method_call(item_name().c_str(), "/StatusNotifierItem", PROPERTIES, "Set");
	DBusMessageIter iter, variant;
	const char *interface = ITEM, *property = "Status", *value = "Passive";
	dbus_message_iter_init_append(set, &iter);
	dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &interface);
	dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &property);
	dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "s", &variant);
	dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
	dbus_message_iter_close_container(&iter, &variant);
	DBusMessage *reply = dbus_connection_send_with_reply_and_block(host, set, READY_MS, nullptr);
	EXPECT_EQ(reply, nullptr) << "Set was taken";
	DBusError error;
	dbus_error_init(&error);
	reply = dbus_connection_send_with_reply_and_block(host, set, READY_MS, &error);
	EXPECT_STREQ(error.name, DBUS_ERROR_PROPERTY_READ_ONLY);
	dbus_error_free(&error);
	dbus_message_unref(set);
	expect_alive();
	EXPECT_EQ(process_stdout(applet), "");
}

TEST_F(StatusItemTest, ThreeHundredCallsAtOnceAreEachAnswered)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item();
	await_registrations(1);
	constexpr int CALLS = 300;
	std::vector<DBusPendingCall *> pending;
	for (int index = 0; index < CALLS; ++index) {
		const char *interface = ITEM;
		DBusMessage *call = dbus_message_new_method_call(item_name().c_str(), "/StatusNotifierItem", PROPERTIES,
		                                                 "GetAll");
		dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
		DBusPendingCall *one = nullptr;
		ASSERT_TRUE(dbus_connection_send_with_reply(host, call, &one, 3 * READY_MS));
		pending.push_back(one);
		dbus_message_unref(call);
	}
	int answered = 0;
	for (DBusPendingCall *one : pending) {
		dbus_pending_call_block(one);
		DBusMessage *reply = dbus_pending_call_steal_reply(one);
		if (error_of(reply).empty() && names_of(reply).size() == 10)
			answered += 1;
		if (reply != nullptr)
			dbus_message_unref(reply);
		dbus_pending_call_unref(one);
	}
	EXPECT_EQ(answered, CALLS);
	expect_alive();
}

TEST_F(StatusItemTest, EachMethodRunsItsButtonsCommandWithTheTokenGivenForIt)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	const std::string marks = work_dir + "/marks";
	auto command = [&](const char *what) {
		return std::string("echo ") + what + ":$XDG_ACTIVATION_TOKEN >> " + marks;
	};
	start_item({"-left", command("left"), "-middle", command("middle"), "-right", command("right"), "-exe",
	            command("wheel")});
	await_registrations(1);
	struct Step {
		const char *member;
		std::vector<const char *> strings;
		std::vector<dbus_int32_t> numbers;
		const char *line;  // what the command writes, or null when nothing runs
	};
	// The token goes to the next command alone; gnome-shell's
	// XAyatanaSecondaryActivate before SecondaryActivate runs nothing itself,
	// so the middle command runs once.
	const Step steps[] = {
		{"Activate", {}, {10, 20}, "left:"},
		{"ProvideXdgActivationToken", {"gnome-shell/dovik/1"}, {}, nullptr},
		{"Activate", {}, {0, 25}, "left:gnome-shell/dovik/1"},
		{"ContextMenu", {}, {-5, 99999}, "right:"},
		{"Scroll", {"vertical"}, {-2}, "wheel:"},
		{"Scroll", {"Horizontal"}, {120}, "wheel:"},
	};
	std::vector<std::string> lines;
	for (const Step &step : steps) {
		DBusMessage *call = dbus_message_new_method_call(item_name().c_str(), "/StatusNotifierItem", ITEM,
		                                                 step.member);
		for (dbus_int32_t number : step.numbers)
			dbus_message_append_args(call, DBUS_TYPE_INT32, &number, DBUS_TYPE_INVALID);
		for (const char *text : step.strings)
			dbus_message_append_args(call, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
		DBusMessage *reply = dbus_connection_send_with_reply_and_block(host, call, READY_MS, nullptr);
		EXPECT_EQ(error_of(reply), "") << step.member;
		if (reply != nullptr)
			dbus_message_unref(reply);
		dbus_message_unref(call);
		if (step.line != nullptr) {
			lines.push_back(step.line);
			// One at a time, so that the lines keep the order of the calls.
			Wait wait = begin_wait(READY_MS);
			while (count_lines(marks) < static_cast<int>(lines.size()))
				ASSERT_TRUE(keep_waiting(&wait)) << step.member << " ran no command";
		}
	}
	// The middle button, as gnome-shell sends it.
	DBusMessage *ayatana = dbus_message_new_method_call(item_name().c_str(), "/StatusNotifierItem", ITEM,
	                                                    "XAyatanaSecondaryActivate");
	const dbus_uint32_t timestamp = 12345;
	dbus_message_append_args(ayatana, DBUS_TYPE_UINT32, &timestamp, DBUS_TYPE_INVALID);
	DBusMessage *reply = dbus_connection_send_with_reply_and_block(host, ayatana, READY_MS, nullptr);
	EXPECT_EQ(error_of(reply), "");
	if (reply != nullptr)
		dbus_message_unref(reply);
	dbus_message_unref(ayatana);
	reply = call_item(host, item_name(), "/StatusNotifierItem", ITEM, "SecondaryActivate", {}, {1, 1});
	EXPECT_EQ(error_of(reply), "");
	dbus_message_unref(reply);
	lines.push_back("middle:");
	Wait wait = begin_wait(READY_MS);
	while (count_lines(marks) < static_cast<int>(lines.size()))
		ASSERT_TRUE(keep_waiting(&wait)) << "SecondaryActivate ran no command";
	// Anything more would have come by the time a Ping has gone through the
	// item after the last call.
	expect_alive();
	std::string expected;
	for (const std::string &line : lines)
		expected += line + "\n";
	EXPECT_EQ(read_whole_file(marks), expected);
}

TEST_F(StatusItemTest, StartedBeforeTheWatcherItSaysSoAndRegistersWithEachNewOne)
{
	start_item();
	await_item_name();
	Wait wait = begin_wait(READY_MS);
	while (process_stdout(applet).empty())
		ASSERT_TRUE(keep_waiting(&wait)) << "no word of the missing watcher";
	EXPECT_EQ(process_stdout(applet),
	          "dovik: no StatusNotifierWatcher on the session bus yet; the icon appears when a panel starts one\n");
	ASSERT_TRUE(start_watcher(&watcher, address));
	await_registrations(1);

	// The watcher ends and a new one starts, as a panel restarting: the
	// item registers with it, and sends NewIcon for it.
	close_bus(&watcher.connection);
	watcher = Watcher{};
	ASSERT_TRUE(start_watcher(&watcher, address));
	await_registrations(1);
	EXPECT_EQ(watcher.registered[0], "/StatusNotifierItem");
	expect_alive();
}

TEST_F(StatusItemTest, TheBusEndingEndsTheItemWithOneLineAndStatusOne)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item();
	await_registrations(1);
	close_bus(&host);
	close_bus(&watcher.connection);
	kill(bus.pid, SIGKILL);
	ASSERT_TRUE(wait_for_exit(&applet, READY_MS)) << "still running without its bus";
	EXPECT_TRUE(exited_with(applet, 1)) << describe_end(applet);
	EXPECT_EQ(process_stdout(applet), "dovik: the D-Bus session bus connection ended\n");
}

TEST_F(StatusItemTest, NoSessionBusIsOneLineNamingItAndStatusOne)
{
	const std::string nowhere = "unix:path=" + work_dir + "/no-bus-here";
	ASSERT_TRUE(start_applet_with_environment(&applet, {"-sni", "-dev", work_dir + "/stat"},
	                                          {"DBUS_SESSION_BUS_ADDRESS=" + nowhere}, "", work_dir));
	ASSERT_TRUE(wait_for_exit(&applet, READY_MS));
	EXPECT_TRUE(exited_with(applet, 1)) << describe_end(applet);
	const std::string out = process_stdout(applet);
	EXPECT_EQ(out.rfind("dovik: can't connect to the D-Bus session bus (" + nowhere + "): ", 0), 0u) << out;
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(StatusItemTest, UpdatesThatChangeNothingSendNothingAndNewFiguresSendBothSignals)
{
	ASSERT_TRUE(start_watcher(&watcher, address));
	start_item({"-samples", "1"});
	await_registrations(1);
	// Idle time alone grows: the same picture and the same figures at every update.
	for (uint64_t idle = 1100; idle <= 1400; idle += 100) {
		ASSERT_TRUE(replace_file(work_dir + "/stat", idle_counters(idle)));
		pump_watcher(&watcher, 1100);
	}
	EXPECT_EQ(watcher.new_icons, 1);
	EXPECT_EQ(watcher.new_tooltips, 0);
	// Half the next interval is user time.
	const CpuTimes busy = {100, 0, 0, 1500, 0, 0, 0, 0, 0, 0};
	ASSERT_TRUE(replace_file(work_dir + "/stat", stat_line("cpu", busy) + stat_line("cpu0", busy)));
	Wait wait = begin_wait(READY_MS);
	while (watcher.new_icons < 2 || watcher.new_tooltips < 1) {
		pump_watcher(&watcher, 10);
		ASSERT_TRUE(keep_waiting(&wait)) << "NewIcon " << watcher.new_icons << ", NewToolTip " << watcher.new_tooltips;
	}
	DBusMessage *reply = get("ToolTip");
	DBusMessageIter iter, variant, tooltip;
	ASSERT_TRUE(reply != nullptr && dbus_message_iter_init(reply, &iter)) << error_of(reply);
	dbus_message_iter_recurse(&iter, &variant);
	dbus_message_iter_recurse(&variant, &tooltip);
	dbus_message_iter_next(&tooltip);  // the icon name
	dbus_message_iter_next(&tooltip);  // the pixmaps
	const char *title = nullptr, *text = nullptr;
	dbus_message_iter_get_basic(&tooltip, &title);
	dbus_message_iter_next(&tooltip);
	dbus_message_iter_get_basic(&tooltip, &text);
	EXPECT_STREQ(title, "dovik");
	EXPECT_NE(std::string(text).find("50.0%"), std::string::npos) << text;
	dbus_message_unref(reply);
}

} // namespace
