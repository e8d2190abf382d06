// SPDX-License-Identifier: BSD-2-Clause
// X resources: the server's and the screen's resource strings and every -xrm line, under the instance name.
#pragma once
#include <X11/Xlib.h>

// Fills every setting that the command line left at its default from the
// resources NAME.option and DOVIK.option (NAME: the instance name): the
// server's RESOURCE_MANAGER string, then the screen's, then every -xrm
// line, later ones winning. A value is read and clamped as on the command
// line; a flag is set by "true", "on", "yes" or "1" in any case.
void apply_x_resources(Display *display, int screen);
