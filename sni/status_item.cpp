// SPDX-License-Identifier: BSD-2-Clause
// The StatusNotifierItem front over libdbus-1: the item's name and object, its properties and methods, and its registration.
//
// Panels of today (KDE Plasma, GNOME with the AppIndicator extension,
// waybar and swaybar, LXQt, Xfce, MATE) show icons that live on the D-Bus
// session bus: an item owns the name org.kde.StatusNotifierItem-PID-1,
// exports the object /StatusNotifierItem with the properties a host reads
// (the icon as ARGB32 pixmaps, the tooltip, the status) and the methods a
// host calls on a click, and registers with the watcher that a panel or
// kded5 runs, org.kde.StatusNotifierWatcher. A host re-reads the icon when
// the item sends NewIcon, and the tooltip on NewToolTip.
//
// The library reads and writes the connection; the loop waits on its
// descriptor through the wait list: libdbus hands out "watches" (the
// descriptor for reading and, while output is queued, for writing) and
// "timeouts", through functions it calls back. Those registrations only
// copy what they are given into fixed tables and the wait list. Messages
// are taken one by one with dbus_connection_pop_message() and handled by a
// switch on their kind and name, with no object-path handler: replies to
// our own calls come in as messages too, so no pending call is kept.
//
// Everything here is made once at start-up; per message the library alone
// allocates (the message and its reply). Nothing can make the applet queue
// without bound: while the outgoing queue is long, icon and tooltip signals
// are held back and sent once as one when it shrinks, and past a larger
// bound no more calls are taken in until it shrinks, so that what callers
// send waits in the socket and the bus rather than in the applet.
#include "sni/status_item.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <dbus/dbus.h>

#include "waiting/wait_list.h"

StatusLook status_look = {};

namespace {

constexpr const char ITEM_PATH[] = "/StatusNotifierItem";
constexpr const char ITEM_INTERFACE[] = "org.kde.StatusNotifierItem";
constexpr const char WATCHER_NAME[] = "org.kde.StatusNotifierWatcher";
constexpr const char WATCHER_PATH[] = "/StatusNotifierWatcher";
// No menu is exported, but gnome-shell drops an item whose Menu it can't read.
constexpr const char MENU_PATH[] = "/NO_DBUSMENU";
constexpr const char PROPERTIES_INTERFACE[] = "org.freedesktop.DBus.Properties";
constexpr const char INTROSPECTABLE_INTERFACE[] = "org.freedesktop.DBus.Introspectable";
constexpr const char PEER_INTERFACE[] = "org.freedesktop.DBus.Peer";

// Past this many bytes waiting to go out, icon and tooltip signals wait
// (one of each is owed, however many updates pass): a host that reads
// nothing can't make the queue grow with every update.
constexpr long SIGNAL_QUEUE_LIMIT = 64 * 1024;
// Past this many, the calls that came in wait to be answered until the
// queue is shorter again.
constexpr long CALL_QUEUE_LIMIT = 1024 * 1024;
// The calls read but not yet answered are held to this many bytes: past it
// the library stops reading the connection.
constexpr long INCOMING_LIMIT = 256 * 1024;

// Clicks waiting for the loop to run them; more come in only from a flood of
// calls, and those past the room are dropped like presses on a busy tile.
constexpr int CLICK_ROOM = 8;

// A connection has a read watch and a write watch, and the library may
// replace them: room for a few of each.
constexpr int WATCH_ROOM = 4;
constexpr int TIMEOUT_ROOM = 4;

struct BusTimeout {
	DBusTimeout *timeout;
	int64_t due_ms;  // CLOCK_MONOTONIC
};

struct StatusItem {
	DBusConnection *connection;
	char bus_name[64];            // org.kde.StatusNotifierItem-PID-1
	DBusWatch *watches[WATCH_ROOM];
	BusTimeout timeouts[TIMEOUT_ROOM];
	dbus_uint32_t register_serial;  // the RegisterStatusNotifierItem call waiting for its reply, 0 for none
	dbus_uint32_t host_serial;      // the question whether the watcher has a host, waiting for its answer, 0 for none
	bool icon_owed;               // a NewIcon waits for the outgoing queue to shrink
	bool tooltip_owed;
	bool presented;               // present_status_item() has run once: the sent look is the one to compare with
	char activation_token[256];   // the token of the last ProvideXdgActivationToken, for the next click
	StatusClick clicks[CLICK_ROOM];
	int click_count;
	uint16_t arrived;             // what the waits found on the connection since it was last handled
	StatusNames names;            // the Id and the Title, as control handed them over
};

StatusItem item = {};

// What the hosts were last told of: the icons and text they read until the next signal.
StatusLook sent_look = {};

int64_t monotonic_ms()
{
	timespec now = {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The wait list's view of the bus: one entry for the connection's
// descriptor, waiting for what its enabled watches want, and one without a
// descriptor whose deadline is the soonest enabled timeout.
void sync_bus_descriptor(int fd)
{
	uint16_t wanted = 0;
	bool any = false;
	for (DBusWatch *watch : item.watches) {
		if (watch == nullptr || dbus_watch_get_unix_fd(watch) != fd)
			continue;
		any = true;
		if (!dbus_watch_get_enabled(watch))
			continue;
		const unsigned int flags = dbus_watch_get_flags(watch);
		if ((flags & DBUS_WATCH_READABLE) != 0)
			wanted |= WAIT_READABLE;
		if ((flags & DBUS_WATCH_WRITABLE) != 0)
			wanted |= WAIT_WRITABLE;
	}
	if (any)
		watch_descriptor(WAIT_BUS, fd, wanted);
	else
		unwatch_descriptor(WAIT_BUS, fd);
}

void sync_bus_deadline()
{
	int64_t soonest = NO_DEADLINE;
	for (const BusTimeout &slot : item.timeouts)
		if (slot.timeout != nullptr && dbus_timeout_get_enabled(slot.timeout) &&
		    (soonest == NO_DEADLINE || slot.due_ms < soonest))
			soonest = slot.due_ms;
	if (soonest == NO_DEADLINE) {
		unwatch_descriptor(WAIT_BUS, -1);
		return;
	}
	WaitEntry *entry = watch_descriptor(WAIT_BUS, -1, 0);
	if (entry != nullptr)
		entry->deadline_ms = soonest;
}

// The registrations libdbus demands: each copies what it is given into the
// tables above and brings the wait list up to date, nothing more.
dbus_bool_t add_watch(DBusWatch *watch, void *)
{
	for (DBusWatch *&slot : item.watches) {
		if (slot == nullptr) {
			slot = watch;
			sync_bus_descriptor(dbus_watch_get_unix_fd(watch));
			return TRUE;
		}
	}
	return FALSE;
}

void remove_watch(DBusWatch *watch, void *)
{
	for (DBusWatch *&slot : item.watches)
		if (slot == watch)
			slot = nullptr;
	sync_bus_descriptor(dbus_watch_get_unix_fd(watch));
}

void toggle_watch(DBusWatch *watch, void *)
{
	sync_bus_descriptor(dbus_watch_get_unix_fd(watch));
}

dbus_bool_t add_timeout(DBusTimeout *timeout, void *)
{
	for (BusTimeout &slot : item.timeouts) {
		if (slot.timeout == nullptr) {
			slot = BusTimeout{timeout, monotonic_ms() + dbus_timeout_get_interval(timeout)};
			sync_bus_deadline();
			return TRUE;
		}
	}
	return FALSE;
}

void remove_timeout(DBusTimeout *timeout, void *)
{
	for (BusTimeout &slot : item.timeouts)
		if (slot.timeout == timeout)
			slot = BusTimeout{};
	sync_bus_deadline();
}

void toggle_timeout(DBusTimeout *timeout, void *)
{
	for (BusTimeout &slot : item.timeouts)
		if (slot.timeout == timeout)
			slot.due_ms = monotonic_ms() + dbus_timeout_get_interval(timeout);
	sync_bus_deadline();
}

// The library's messages may span lines; the applet's diagnostics are one line each.
void print_one_line(const char *prefix, const char *text)
{
	fputs(prefix, stdout);
	for (const char *c = text; *c != '\0'; ++c)
		putchar(*c == '\n' || *c == '\r' ? ' ' : *c);
	putchar('\n');
}

[[noreturn]] void end_with_bus()
{
	puts("dovik: the D-Bus session bus connection ended");
	exit(1);
}

// Replies always go out: the calls are taken in only while the queue is short.
void send_reply(DBusMessage *call, DBusMessage *reply)
{
	if (reply == nullptr)
		return;
	if (!dbus_message_get_no_reply(call))
		dbus_connection_send(item.connection, reply, nullptr);
	dbus_message_unref(reply);
}

void reply_error(DBusMessage *call, const char *name, const char *text)
{
	send_reply(call, dbus_message_new_error(call, name, text));
}

void reply_empty(DBusMessage *call)
{
	send_reply(call, dbus_message_new_method_return(call));
}

// The properties.

enum Property {
	PROPERTY_CATEGORY,
	PROPERTY_ID,
	PROPERTY_TITLE,
	PROPERTY_STATUS,
	PROPERTY_ICON_NAME,
	PROPERTY_ICON_PIXMAP,
	PROPERTY_TOOLTIP,
	PROPERTY_ITEM_IS_MENU,
	PROPERTY_MENU,
	PROPERTY_WINDOW_ID,
	PROPERTY_COUNT,
};

struct PropertyEntry {
	const char *name;
	const char *signature;
};

constexpr PropertyEntry PROPERTIES[PROPERTY_COUNT] = {
	{"Category", "s"},
	{"Id", "s"},
	{"Title", "s"},
	{"Status", "s"},
	{"IconName", "s"},
	{"IconPixmap", "a(iiay)"},
	{"ToolTip", "(sa(iiay)ss)"},
	{"ItemIsMenu", "b"},
	{"Menu", "o"},
	{"WindowId", "i"},
};

int find_property(const char *name)
{
	for (int index = 0; index < PROPERTY_COUNT; ++index)
		if (strcmp(PROPERTIES[index].name, name) == 0)
			return index;
	return -1;
}

bool append_string(DBusMessageIter *iter, int type, const char *text)
{
	return dbus_message_iter_append_basic(iter, type, &text) != 0;
}

// The icons as a(iiay): every size at once, as every host reads them all.
bool append_pixmaps(DBusMessageIter *iter, bool with_icons)
{
	DBusMessageIter array;
	if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "(iiay)", &array))
		return false;
	for (int index = 0; with_icons && index < STATUS_ICON_COUNT; ++index) {
		const dbus_int32_t side = sent_look.sides[index];
		const uint8_t *bytes = reinterpret_cast<const uint8_t *>(sent_look.icons[index]);
		DBusMessageIter image, pixels;
		if (!dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &image) ||
		    !dbus_message_iter_append_basic(&image, DBUS_TYPE_INT32, &side) ||
		    !dbus_message_iter_append_basic(&image, DBUS_TYPE_INT32, &side) ||
		    !dbus_message_iter_open_container(&image, DBUS_TYPE_ARRAY, "y", &pixels) ||
		    !dbus_message_iter_append_fixed_array(&pixels, DBUS_TYPE_BYTE, &bytes, side * side * 4) ||
		    !dbus_message_iter_close_container(&image, &pixels) ||
		    !dbus_message_iter_close_container(&array, &image))
			return false;
	}
	return dbus_message_iter_close_container(iter, &array) != 0;
}

bool append_tooltip(DBusMessageIter *iter)
{
	DBusMessageIter tooltip;
	return dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &tooltip) &&
	       append_string(&tooltip, DBUS_TYPE_STRING, "") && append_pixmaps(&tooltip, false) &&
	       append_string(&tooltip, DBUS_TYPE_STRING, item.names.title) &&
	       append_string(&tooltip, DBUS_TYPE_STRING, sent_look.tooltip_text) &&
	       dbus_message_iter_close_container(iter, &tooltip);
}

bool append_value(DBusMessageIter *iter, int property)
{
	const dbus_bool_t no = FALSE;
	const dbus_int32_t no_window = 0;
	switch (property) {
	case PROPERTY_CATEGORY:
		return append_string(iter, DBUS_TYPE_STRING, "Hardware");
	case PROPERTY_ID:
		return append_string(iter, DBUS_TYPE_STRING, item.names.id);
	case PROPERTY_TITLE:
		return append_string(iter, DBUS_TYPE_STRING, item.names.title);
	case PROPERTY_STATUS:
		// Passive takes the icon off the panel in five of the hosts.
		return append_string(iter, DBUS_TYPE_STRING, "Active");
	case PROPERTY_ICON_NAME:
		// Any name would win over the pixmap in every host.
		return append_string(iter, DBUS_TYPE_STRING, "");
	case PROPERTY_ICON_PIXMAP:
		return append_pixmaps(iter, true);
	case PROPERTY_TOOLTIP:
		return append_tooltip(iter);
	case PROPERTY_ITEM_IS_MENU:
		// True would make some hosts send ContextMenu on a left click.
		return dbus_message_iter_append_basic(iter, DBUS_TYPE_BOOLEAN, &no) != 0;
	case PROPERTY_MENU:
		return append_string(iter, DBUS_TYPE_OBJECT_PATH, MENU_PATH);
	case PROPERTY_WINDOW_ID:
		return dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &no_window) != 0;
	default:
		return false;
	}
}

bool append_variant(DBusMessageIter *iter, int property)
{
	DBusMessageIter variant;
	return dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, PROPERTIES[property].signature, &variant) &&
	       append_value(&variant, property) && dbus_message_iter_close_container(iter, &variant);
}

void answer_get(DBusMessage *call)
{
	const char *interface = nullptr;
	const char *name = nullptr;
	if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
	                           DBUS_TYPE_INVALID) ||
	    !dbus_message_has_signature(call, "ss")) {
		reply_error(call, DBUS_ERROR_INVALID_ARGS, "Get takes (ss): an interface and a property name");
		return;
	}
	if (strcmp(interface, ITEM_INTERFACE) != 0) {
		reply_error(call, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface");
		return;
	}
	const int property = find_property(name);
	if (property < 0) {
		reply_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
		return;
	}
	DBusMessage *reply = dbus_message_new_method_return(call);
	DBusMessageIter iter;
	if (reply == nullptr)
		return;
	dbus_message_iter_init_append(reply, &iter);
	if (!append_variant(&iter, property)) {
		dbus_message_unref(reply);
		return;
	}
	send_reply(call, reply);
}

void answer_get_all(DBusMessage *call)
{
	const char *interface = nullptr;
	if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID) ||
	    !dbus_message_has_signature(call, "s")) {
		reply_error(call, DBUS_ERROR_INVALID_ARGS, "GetAll takes (s): an interface");
		return;
	}
	DBusMessage *reply = dbus_message_new_method_return(call);
	if (reply == nullptr)
		return;
	DBusMessageIter iter, dict;
	dbus_message_iter_init_append(reply, &iter);
	bool made = dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict) != 0;
	// Another interface has no properties here: an empty dict, which xfce4-panel asks for.
	const bool ours = strcmp(interface, ITEM_INTERFACE) == 0;
	for (int property = 0; made && ours && property < PROPERTY_COUNT; ++property) {
		DBusMessageIter pair;
		made = dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &pair) &&
		       append_string(&pair, DBUS_TYPE_STRING, PROPERTIES[property].name) &&
		       append_variant(&pair, property) && dbus_message_iter_close_container(&dict, &pair);
	}
	if (!made || !dbus_message_iter_close_container(&iter, &dict)) {
		dbus_message_unref(reply);
		return;
	}
	send_reply(call, reply);
}

void answer_set(DBusMessage *call)
{
	const char *interface = nullptr;
	const char *name = nullptr;
	if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
	                           DBUS_TYPE_INVALID) ||
	    !dbus_message_has_signature(call, "ssv")) {
		reply_error(call, DBUS_ERROR_INVALID_ARGS, "Set takes (ssv): an interface, a name and a value");
		return;
	}
	if (strcmp(interface, ITEM_INTERFACE) != 0)
		reply_error(call, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface");
	else if (find_property(name) < 0)
		reply_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
	else
		reply_error(call, DBUS_ERROR_PROPERTY_READ_ONLY, "the item's properties are read-only");
}

// Introspection: the item's object, the root that leads to it, and any other
// path (the Menu's among them, which gnome-shell asks about) as an empty node.
constexpr const char ITEM_XML[] =
	DBUS_INTROSPECT_1_0_XML_DOCTYPE_DECL_NODE
	"<node>\n"
	" <interface name=\"org.kde.StatusNotifierItem\">\n"
	"  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
	"  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
	"  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
	"  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
	"  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
	"  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
	"  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
	"  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
	"  <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
	"  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
	"  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
	"<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
	"  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
	"<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
	"  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
	"<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
	"  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
	"<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
	"  <method name=\"ProvideXdgActivationToken\"><arg name=\"token\" type=\"s\" direction=\"in\"/></method>\n"
	"  <method name=\"XAyatanaSecondaryActivate\"><arg name=\"timestamp\" type=\"u\" direction=\"in\"/></method>\n"
	"  <signal name=\"NewIcon\"/>\n"
	"  <signal name=\"NewToolTip\"/>\n"
	" </interface>\n"
	" <interface name=\"org.freedesktop.DBus.Properties\">\n"
	"  <method name=\"Get\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
	"<arg name=\"name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
	"  <method name=\"GetAll\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
	"<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
	"  <method name=\"Set\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
	"<arg name=\"name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
	" </interface>\n"
	" <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
	"  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
	" </interface>\n"
	" <interface name=\"org.freedesktop.DBus.Peer\">\n"
	"  <method name=\"Ping\"/>\n"
	"  <method name=\"GetMachineId\"><arg name=\"id\" type=\"s\" direction=\"out\"/></method>\n"
	" </interface>\n"
	"</node>\n";

constexpr const char ROOT_XML[] =
	DBUS_INTROSPECT_1_0_XML_DOCTYPE_DECL_NODE
	"<node>\n"
	" <node name=\"StatusNotifierItem\"/>\n"
	"</node>\n";

constexpr const char EMPTY_XML[] = DBUS_INTROSPECT_1_0_XML_DOCTYPE_DECL_NODE "<node/>\n";

void answer_introspect(DBusMessage *call, const char *path)
{
	if (!dbus_message_has_signature(call, "")) {
		reply_error(call, DBUS_ERROR_INVALID_ARGS, "Introspect takes no arguments");
		return;
	}
	const char *xml = strcmp(path, ITEM_PATH) == 0 ? ITEM_XML : strcmp(path, "/") == 0 ? ROOT_XML : EMPTY_XML;
	DBusMessage *reply = dbus_message_new_method_return(call);
	if (reply != nullptr && !dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID)) {
		dbus_message_unref(reply);
		return;
	}
	send_reply(call, reply);
}

void answer_peer(DBusMessage *call, const char *member)
{
	if (strcmp(member, "Ping") == 0 && dbus_message_has_signature(call, "")) {
		reply_empty(call);
	} else if (strcmp(member, "GetMachineId") == 0 && dbus_message_has_signature(call, "")) {
		char *id = dbus_try_get_local_machine_id(nullptr);
		DBusMessage *reply = id != nullptr ? dbus_message_new_method_return(call) : nullptr;
		if (reply != nullptr && dbus_message_append_args(reply, DBUS_TYPE_STRING, &id, DBUS_TYPE_INVALID))
			send_reply(call, reply);
		else if (reply != nullptr)
			dbus_message_unref(reply);
		else
			reply_error(call, DBUS_ERROR_FAILED, "no machine id");
		dbus_free(id);
	} else if (strcmp(member, "Ping") == 0 || strcmp(member, "GetMachineId") == 0) {
		reply_error(call, DBUS_ERROR_INVALID_ARGS, "no arguments are taken");
	} else {
		reply_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
	}
}

// The methods a host calls on a click or a scroll.

void queue_click(unsigned int button)
{
	if (item.click_count < CLICK_ROOM) {
		StatusClick &click = item.clicks[item.click_count++];
		click.button = button;
		memcpy(click.activation_token, item.activation_token, sizeof click.activation_token);
	}
	// A token is for one command: a later click without one gets none.
	item.activation_token[0] = '\0';
}

struct ItemMethod {
	const char *name;
	const char *signature;
	unsigned int button;  // 0: runs nothing
};

// The coordinates are not looked at (three hosts send other things than the
// screen position), nor the scroll's sign and orientation, which the hosts
// spell and count each their own way: any scroll is the wheel.
constexpr ItemMethod ITEM_METHODS[] = {
	{"Activate", "ii", 1},
	{"SecondaryActivate", "ii", 2},
	{"ContextMenu", "ii", 3},
	{"Scroll", "is", 4},
	{"ProvideXdgActivationToken", "s", 0},
	// gnome-shell sends it just before SecondaryActivate, which runs the command.
	{"XAyatanaSecondaryActivate", "u", 0},
};

void answer_item_method(DBusMessage *call, const char *member)
{
	for (const ItemMethod &method : ITEM_METHODS) {
		if (strcmp(method.name, member) != 0)
			continue;
		if (!dbus_message_has_signature(call, method.signature)) {
			reply_error(call, DBUS_ERROR_INVALID_ARGS, "wrong arguments for this method");
			return;
		}
		if (strcmp(member, "ProvideXdgActivationToken") == 0) {
			const char *token = "";
			dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &token, DBUS_TYPE_INVALID);
			snprintf(item.activation_token, sizeof item.activation_token, "%s", token);
		} else if (method.button != 0) {
			queue_click(method.button);
		}
		reply_empty(call);
		return;
	}
	reply_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
}

bool is_interface(const char *interface, const char *wanted)
{
	return interface != nullptr && strcmp(interface, wanted) == 0;
}

void answer_call(DBusMessage *call)
{
	const char *path = dbus_message_get_path(call);
	const char *interface = dbus_message_get_interface(call);
	const char *member = dbus_message_get_member(call);
	if (path == nullptr || member == nullptr)
		return;
	if (is_interface(interface, INTROSPECTABLE_INTERFACE) && strcmp(member, "Introspect") == 0) {
		answer_introspect(call, path);
		return;
	}
	if (is_interface(interface, PEER_INTERFACE)) {
		answer_peer(call, member);
		return;
	}
	if (strcmp(path, ITEM_PATH) != 0) {
		reply_error(call, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
		return;
	}
	if (is_interface(interface, PROPERTIES_INTERFACE)) {
		if (strcmp(member, "Get") == 0)
			answer_get(call);
		else if (strcmp(member, "GetAll") == 0)
			answer_get_all(call);
		else if (strcmp(member, "Set") == 0)
			answer_set(call);
		else
			reply_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
		return;
	}
	// A call may leave out the interface; the item's methods are then meant.
	if (interface == nullptr || is_interface(interface, ITEM_INTERFACE)) {
		answer_item_method(call, member);
		return;
	}
	reply_error(call, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface");
}

// Registration with the watcher.

void send_signal(const char *name)
{
	DBusMessage *signal = dbus_message_new_signal(ITEM_PATH, ITEM_INTERFACE, name);
	if (signal == nullptr)
		return;
	dbus_connection_send(item.connection, signal, nullptr);
	dbus_message_unref(signal);
}

// Signals held back while the queue was long go out once it is short again.
void send_owed_signals()
{
	if (dbus_connection_get_outgoing_size(item.connection) > SIGNAL_QUEUE_LIMIT)
		return;
	if (item.icon_owed) {
		item.icon_owed = false;
		send_signal("NewIcon");
	}
	if (item.tooltip_owed) {
		item.tooltip_owed = false;
		send_signal("NewToolTip");
	}
}

// Sends a call whose reply comes in as a message; its serial, for knowing
// the reply, or 0 when it could not be sent. Takes the reference.
dbus_uint32_t send_call(DBusMessage *call)
{
	dbus_uint32_t serial = 0;
	if (call == nullptr)
		return 0;
	if (!dbus_connection_send(item.connection, call, &serial))
		serial = 0;
	dbus_message_unref(call);
	return serial;
}

void register_with_watcher()
{
	DBusMessage *call =
		dbus_message_new_method_call(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem");
	// The object path alone, for which the watcher takes the sender's unique
	// name. Given the well-known name, gnome-shell's extension learns the
	// name's owner after it has read the properties, forgets the Id and Menu
	// it read, fails inside itself when it reads them again, and drops the
	// item a second after showing it, one registration in three or so.
	const char *name = ITEM_PATH;
	if (call != nullptr && !dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
		dbus_message_unref(call);
		call = nullptr;
	}
	item.register_serial = send_call(call);
}

// A new watcher is first asked whether a panel's host has registered with
// it: an item registered before its host may be missed by the host for good
// (waybar and mate-panel, started under load, showed no icon then, and took
// the item registered again later for one they had), so the item waits for
// the host's StatusNotifierHostRegistered when there is none yet.
void ask_watcher_for_host()
{
	DBusMessage *call = dbus_message_new_method_call(WATCHER_NAME, WATCHER_PATH, DBUS_INTERFACE_PROPERTIES, "Get");
	const char *interface = WATCHER_NAME;
	const char *property = "IsStatusNotifierHostRegistered";
	if (call != nullptr && !dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
	                                                 DBUS_TYPE_INVALID)) {
		dbus_message_unref(call);
		call = nullptr;
	}
	item.host_serial = send_call(call);
}

// True when a reply to the question says a host is there, or cannot say:
// a watcher that keeps no such property gets the item at once.
bool reply_tells_of_host(DBusMessage *reply)
{
	DBusMessageIter iter, variant;
	if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || !dbus_message_iter_init(reply, &iter) ||
	    dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
		return true;
	dbus_message_iter_recurse(&iter, &variant);
	if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
		return true;
	dbus_bool_t registered = TRUE;
	dbus_message_iter_get_basic(&variant, &registered);
	return registered != FALSE;
}

// The watcher answered the registration: the host reads the item now, and
// gnome-shell shows a placeholder until the first NewIcon after it. Or it
// answered whether it has a host.
void note_reply(DBusMessage *reply)
{
	const dbus_uint32_t serial = dbus_message_get_reply_serial(reply);
	if (item.host_serial != 0 && serial == item.host_serial) {
		item.host_serial = 0;
		if (reply_tells_of_host(reply))
			register_with_watcher();
		return;
	}
	if (item.register_serial == 0 || serial != item.register_serial)
		return;
	item.register_serial = 0;
	if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
		item.icon_owed = true;
		send_owed_signals();
	}
	// A refusal, or a watcher that went away meanwhile: the next owner of
	// the watcher's name brings the next registration.
}

// The watcher's name changed hands; a new owner has an empty list (all
// hosts but KDE forget their items when they restart).
void note_signal(DBusMessage *signal)
{
	if (dbus_message_is_signal(signal, DBUS_INTERFACE_LOCAL, "Disconnected"))
		end_with_bus();
	// A host came: the item registers for it (a watcher keeps an item
	// registered twice once).
	if (dbus_message_is_signal(signal, WATCHER_NAME, "StatusNotifierHostRegistered")) {
		register_with_watcher();
		return;
	}
	if (!dbus_message_is_signal(signal, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
		return;
	const char *sender = dbus_message_get_sender(signal);
	if (sender == nullptr || strcmp(sender, DBUS_SERVICE_DBUS) != 0)
		return;
	const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
	if (!dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
	                           DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID))
		return;
	if (strcmp(name, WATCHER_NAME) == 0 && new_owner[0] != '\0')
		ask_watcher_for_host();
}

void handle_message(DBusMessage *message)
{
	switch (dbus_message_get_type(message)) {
	case DBUS_MESSAGE_TYPE_METHOD_CALL:
		answer_call(message);
		break;
	case DBUS_MESSAGE_TYPE_METHOD_RETURN:
	case DBUS_MESSAGE_TYPE_ERROR:
		note_reply(message);
		break;
	case DBUS_MESSAGE_TYPE_SIGNAL:
		note_signal(message);
		break;
	default:
		break;
	}
}

bool outgoing_queue_short()
{
	return dbus_connection_get_outgoing_size(item.connection) <= CALL_QUEUE_LIMIT;
}

void handle_queued_messages()
{
	while (outgoing_queue_short()) {
		DBusMessage *message = dbus_connection_pop_message(item.connection);
		if (message == nullptr)
			break;
		handle_message(message);
		dbus_message_unref(message);
	}
	if (!dbus_connection_get_is_connected(item.connection))
		end_with_bus();
}


[[noreturn]] void fail_on_bus(const char *what, DBusError *error)
{
	char prefix[160];
	snprintf(prefix, sizeof prefix, "dovik: %s: ", what);
	print_one_line(prefix, dbus_error_is_set(error) ? error->message : "refused");
	exit(1);
}

// Runs the library's timeouts that are due; the clock is read only while it has one.
void handle_due_timeouts()
{
	int64_t now = -1;
	for (BusTimeout &slot : item.timeouts) {
		if (slot.timeout == nullptr || !dbus_timeout_get_enabled(slot.timeout))
			continue;
		now = now < 0 ? monotonic_ms() : now;
		if (slot.due_ms <= now) {
			slot.due_ms = now + dbus_timeout_get_interval(slot.timeout);
			dbus_timeout_handle(slot.timeout);
			sync_bus_deadline();
		}
	}
}

} // namespace

bool status_item_built_in()
{
	return true;
}

void start_status_item(const StatusNames &names)
{
	item.names = names;
	DBusError error;
	dbus_error_init(&error);
	item.connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
	if (item.connection == nullptr) {
		const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
		char what[320];
		snprintf(what, sizeof what, "can't connect to the D-Bus session bus (%s)",
		         address != nullptr ? address : "DBUS_SESSION_BUS_ADDRESS is not set");
		fail_on_bus(what, &error);
	}
	// The bus ending is reported and ends the applet here, not in the library.
	dbus_connection_set_exit_on_disconnect(item.connection, FALSE);
	dbus_connection_set_max_received_size(item.connection, INCOMING_LIMIT);
	snprintf(item.bus_name, sizeof item.bus_name, "org.kde.StatusNotifierItem-%ld-1", static_cast<long>(getpid()));
	const int owned = dbus_bus_request_name(item.connection, item.bus_name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
	if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
		fail_on_bus("can't own the name org.kde.StatusNotifierItem-PID-1 on the session bus", &error);
	dbus_bus_add_match(item.connection,
	                   "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
	                   "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
	                   &error);
	if (!dbus_error_is_set(&error))
		dbus_bus_add_match(item.connection,
		                   "type='signal',interface='org.kde.StatusNotifierWatcher',"
		                   "member='StatusNotifierHostRegistered'",
		                   &error);
	if (dbus_error_is_set(&error))
		fail_on_bus("can't follow the StatusNotifierWatcher on the session bus", &error);
	if (!dbus_connection_set_watch_functions(item.connection, add_watch, remove_watch, toggle_watch, nullptr,
	                                         nullptr) ||
	    !dbus_connection_set_timeout_functions(item.connection, add_timeout, remove_timeout, toggle_timeout,
	                                           nullptr, nullptr))
		fail_on_bus("can't watch the session bus connection", &error);
	// Asked once, at start: from then on NameOwnerChanged tells.
	if (dbus_bus_name_has_owner(item.connection, WATCHER_NAME, nullptr))
		ask_watcher_for_host();
	else
		puts("dovik: no StatusNotifierWatcher on the session bus yet; the icon appears when a panel starts one");
}

void take_status_item_arrival(const WaitEntry &entry)
{
	if (entry.fd >= 0)
		item.arrived |= entry.arrived;
}

void handle_status_item_bus()
{
	unsigned int flags = 0;
	if ((item.arrived & WAIT_READABLE) != 0)
		flags |= DBUS_WATCH_READABLE;
	if ((item.arrived & WAIT_WRITABLE) != 0)
		flags |= DBUS_WATCH_WRITABLE;
	if ((item.arrived & WAIT_HANGUP) != 0)
		flags |= DBUS_WATCH_HANGUP;
	item.arrived = 0;
	// Each enabled watch takes what it waits for. Handling a watch may add,
	// remove or change watches, which only changes the table's slots.
	for (int index = 0; flags != 0 && index < WATCH_ROOM; ++index) {
		DBusWatch *watch = item.watches[index];
		if (watch == nullptr || !dbus_watch_get_enabled(watch))
			continue;
		const unsigned int wanted = dbus_watch_get_flags(watch) | DBUS_WATCH_HANGUP | DBUS_WATCH_ERROR;
		if ((flags & wanted) != 0)
			dbus_watch_handle(watch, flags & wanted);
	}
	handle_due_timeouts();
	// A tick in which nothing came and nothing waits in the library's queue
	// (the 10 ms tick's, mostly) asks the library nothing more.
	if (flags != 0 || status_item_messages_queued())
		handle_queued_messages();
	if (item.icon_owed || item.tooltip_owed)
		send_owed_signals();
}

bool status_item_messages_queued()
{
	// Messages held back for a long outgoing queue wait for the descriptor
	// to take more, which the wait hears of.
	return outgoing_queue_short() && dbus_connection_get_dispatch_status(item.connection) == DBUS_DISPATCH_DATA_REMAINS;
}

void present_status_item()
{
	bool icon_changed = !item.presented;
	for (int index = 0; index < STATUS_ICON_COUNT; ++index) {
		const int side = status_look.sides[index];
		if (side != sent_look.sides[index] ||
		    memcmp(status_look.icons[index], sent_look.icons[index], static_cast<size_t>(side * side * 4)) != 0) {
			sent_look.sides[index] = side;
			memcpy(sent_look.icons[index], status_look.icons[index], static_cast<size_t>(side * side * 4));
			icon_changed = true;
		}
	}
	const bool text_changed = !item.presented || strcmp(status_look.tooltip_text, sent_look.tooltip_text) != 0;
	if (text_changed)
		memcpy(sent_look.tooltip_text, status_look.tooltip_text, sizeof sent_look.tooltip_text);
	// The first look goes out with the NewIcon that follows the registration.
	if (!item.presented) {
		item.presented = true;
		return;
	}
	item.icon_owed = item.icon_owed || icon_changed;
	item.tooltip_owed = item.tooltip_owed || text_changed;
	send_owed_signals();
}

bool take_status_click(StatusClick *click)
{
	if (item.click_count == 0)
		return false;
	*click = item.clicks[0];
	item.click_count -= 1;
	for (int index = 0; index < item.click_count; ++index)
		item.clicks[index] = item.clicks[index + 1];
	return true;
}
