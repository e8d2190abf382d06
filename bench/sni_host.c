// SPDX-License-Identifier: BSD-2-Clause
/* The least panel a StatusNotifierItem needs, for the rounds: the watcher and a host that reads each new icon.
 *
 *   sni_host   on the session bus of DBUS_SESSION_BUS_ADDRESS, owns
 *              org.kde.StatusNotifierWatcher, answers RegisterStatusNotifierItem and
 *              says a host is there; at each NewIcon signal it asks the item that sent
 *              it for its IconPixmap, and at each NewToolTip for its ToolTip, as a panel
 *              does to show them, and drops the answers unread.
 *
 * What it costs, and what the bus daemon costs between it and the item, is what an
 * icon on the bus makes the rest of the desktop do; a real panel also draws what it
 * read, which this one leaves out. */
#include <dbus/dbus.h>
#include <stdio.h>
#include <string.h>

static const char WATCHER[] = "org.kde.StatusNotifierWatcher";
static const char ITEM[] = "org.kde.StatusNotifierItem";

/* Asks the sender of a signal for one property of its item, and lets the reply come back unread. */
static void ask_property(DBusConnection *bus, const char *item, const char *path, const char *name)
{
	DBusMessage *call = dbus_message_new_method_call(item, path, DBUS_INTERFACE_PROPERTIES, "Get");
	const char *interface = ITEM;
	dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
	dbus_connection_send(bus, call, NULL);
	dbus_message_unref(call);
}

/* The watcher's one property that items look at: a host is there. */
static void answer_property(DBusConnection *bus, DBusMessage *call)
{
	DBusMessage *reply = dbus_message_new_method_return(call);
	DBusMessageIter args, variant;
	dbus_bool_t yes = TRUE;
	dbus_message_iter_init_append(reply, &args);
	dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "b", &variant);
	dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &yes);
	dbus_message_iter_close_container(&args, &variant);
	dbus_connection_send(bus, reply, NULL);
	dbus_message_unref(reply);
}

static void answer_empty(DBusConnection *bus, DBusMessage *call)
{
	DBusMessage *reply = dbus_message_new_method_return(call);
	dbus_connection_send(bus, reply, NULL);
	dbus_message_unref(reply);
}

static void handle(DBusConnection *bus, DBusMessage *message)
{
	const char *sender = dbus_message_get_sender(message);
	const char *path = dbus_message_get_path(message);
	if (dbus_message_is_method_call(message, WATCHER, "RegisterStatusNotifierItem")) {
		answer_empty(bus, message);
		ask_property(bus, sender, "/StatusNotifierItem", "IconPixmap");
	} else if (dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "Get")) {
		answer_property(bus, message);
	} else if (dbus_message_is_signal(message, ITEM, "NewIcon")) {
		ask_property(bus, sender, path, "IconPixmap");
	} else if (dbus_message_is_signal(message, ITEM, "NewToolTip")) {
		ask_property(bus, sender, path, "ToolTip");
	} else if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
		DBusMessage *reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not here");
		dbus_connection_send(bus, reply, NULL);
		dbus_message_unref(reply);
	}
}

int main(void)
{
	DBusError error;
	dbus_error_init(&error);
	DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
	if (bus == NULL) {
		fprintf(stderr, "sni_host: %s\n", error.message);
		return 1;
	}
	dbus_connection_set_exit_on_disconnect(bus, FALSE);
	if (dbus_bus_request_name(bus, WATCHER, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
	    DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
		fprintf(stderr, "sni_host: cannot own %s\n", WATCHER);
		return 1;
	}
	dbus_bus_add_match(bus, "type='signal',interface='org.kde.StatusNotifierItem'", &error);
	if (dbus_error_is_set(&error)) {
		fprintf(stderr, "sni_host: %s\n", error.message);
		return 1;
	}
	while (dbus_connection_read_write(bus, -1)) {
		DBusMessage *message;
		while ((message = dbus_connection_pop_message(bus)) != NULL) {
			handle(bus, message);
			dbus_message_unref(message);
		}
	}
	return 0;
}
