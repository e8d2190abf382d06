// SPDX-License-Identifier: BSD-2-Clause
// A session bus of the test's own, a dbus-daemon in its own session, ready once it says where it listens; and the end of a test of the icon in a panel.
#pragma once
#include <dbus/dbus.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/e2e/harness/child_process.h"

// Starts dbus-daemon --session listening on a socket in work_dir, with
// environment (for the services it starts) and DISPLAY display_name (empty:
// none), and waits until it prints its address, which it does once it
// listens. Sets *address to it. With any_user, clients of every user may
// join it (the session bus's own rule takes only the daemon's user).
::testing::AssertionResult start_private_bus(Process *bus, const std::string &work_dir,
                                             const std::vector<std::string> &environment,
                                             const std::string &display_name, std::string *address,
                                             bool any_user = false);

// What a test of dovik's icon in a panel started, as it ends it: the test's
// own connection to the bus (closed, when there is one), the second item
// and the applet, and each of sessions (the panel, its bus, its helpers)
// ended whole, as panels fork helpers of their own. When the test failed, it
// first prints what the panel and the second item said, under label.
void end_panel_test(DBusConnection **look, bool failed, const char *label, Process *host, Process *second_item,
                    Process *applet, std::initializer_list<Process *> sessions);
