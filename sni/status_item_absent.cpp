// SPDX-License-Identifier: BSD-2-Clause
// The StatusNotifierItem front of a build without D-Bus: it is not there, and -sni says so before anything else runs.
#include "sni/status_item.h"

#include <cstdlib>

StatusLook status_look = {};

bool status_item_built_in()
{
	return false;
}

// The rest is never reached: the applet ends as soon as it finds the front missing.

void start_status_item(const StatusNames &)
{
	abort();
}

void take_status_item_arrival(const WaitEntry &)
{
}

void handle_status_item_bus()
{
	abort();
}

bool status_item_messages_queued()
{
	return false;
}

void present_status_item()
{
}

bool take_status_click(StatusClick *)
{
	return false;
}
