// SPDX-License-Identifier: BSD-2-Clause
// The hints that name the machine and the process behind a window, for pagers and `wmctrl -l -p`.
#pragma once
#include <X11/Xlib.h>

// Sets WM_CLIENT_MACHINE (the host name, as XSetWMProperties sets it) and
// _NET_WM_PID (CARDINAL) on window.
void set_owner_hints(Display *display, Window window);
