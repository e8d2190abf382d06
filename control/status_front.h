// SPDX-License-Identifier: BSD-2-Clause
// The applet as a StatusNotifierItem: start-up without any X connection, and the loop over the wait list.
#pragma once

// Runs the applet as an icon on the D-Bus session bus, with no X connection,
// until the bus ends (status 1). Without D-Bus built in, says so and ends
// with status 1.
[[noreturn]] void run_as_status_item();
