// The window side of a tick: the event drain and the click command.
#include "control/events.h"

#include <err.h>
#include <unistd.h>

#include "control/launch.h"
#include "control/settings.h"
#include "control/shutdown.h"
#include "display/dock_surface.h"

void process_events()
{
	XEvent event;
	while (XPending(dock.display)) {
		XNextEvent(dock.display, &event);
		switch (event.type) {
		case ClientMessage:
			if (event.xclient.message_type == dock.wm_protocols &&
			    static_cast<Atom>(event.xclient.data.l[0]) == dock.wm_delete_window)
				shutdown(0);
			break;
		case Expose:
			// Only the last of a series: the refresh copies the whole pixmap anyway.
			if (event.xexpose.count == 0)
				dock.redraw_pending += 1;
			break;
		case ButtonPress:
			run_click_command();
			break;
		default:
			break;
		}
	}
}

void run_click_command()
{
	// Real, effective and saved ids alike: a plain setgid() would keep the
	// saved set-group-ID, from which the privilege could be taken back.
	gid_t gid = getgid();
	if (setresgid(gid, gid, gid) != 0)
		err(1, "Can't drop setgid privileges");
	uid_t uid = getuid();
	if (setresuid(uid, uid, uid) != 0)
		err(1, "Can't drop setuid privileges");
	// Never waited for: a command that takes its time must not hold the tile.
	start_detached_command(settings.exe_command);
}
