// SPDX-License-Identifier: BSD-2-Clause
// The hints that name the machine and the process behind a window, for pagers and `wmctrl -l -p`.
#include "display/owner_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#include <unistd.h>

void set_owner_hints(Display *display, Window window)
{
	// The node name, as Xlib takes it for XSetWMProperties: a pager that
	// shows the pid must know on which machine that pid lives.
	utsname names;
	if (uname(&names) == 0) {
		char *host = names.nodename;
		XTextProperty machine = {};
		if (XStringListToTextProperty(&host, 1, &machine) != 0) {
			XSetWMClientMachine(display, window, &machine);
			XFree(machine.value);
		}
	}
	// A CARDINAL of format 32 is a long on the client side, whatever its width.
	long pid = static_cast<long>(getpid());
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
	                reinterpret_cast<unsigned char *>(&pid), 1);
}
