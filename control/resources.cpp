// SPDX-License-Identifier: BSD-2-Clause
// X resources: the server's and the screen's resource strings and every -xrm line, under the instance name.
#include "control/resources.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "control/command_line.h"
#include "control/settings.h"

namespace {

// Adds the resource string text to *database; its entries win over those already there.
void merge_string(XrmDatabase *database, const char *text)
{
	if (text == nullptr)
		return;
	XrmDatabase more = XrmGetStringDatabase(text);
	XrmMergeDatabases(more, database);  // takes more over
}

// Everything the resources say, in the order that later wins: the server's
// string (what xrdb loads), the screen's, the command line's -xrm lines.
XrmDatabase gather_resources(Display *display, int screen)
{
	XrmDatabase database = nullptr;
	merge_string(&database, XResourceManagerString(display));
	char *screen_text = XScreenResourceString(ScreenOfDisplay(display, screen));
	merge_string(&database, screen_text);
	XFree(screen_text);
	int cursor = 1;
	while (const char *line = next_command_line_xrm(&cursor))
		XrmPutLineResource(&database, line);
	return database;
}

// The value of NAME.option or DOVIK.option, or nullptr. The instance name is
// looked up as one part of the resource name, whatever it holds, as X toolkit
// programs do: a name with a dot, or an empty one, then matches no resource
// line of its own (the dots of a line part its names), but the class and the
// loose resources still apply. Spelt out as a text, such a name would split
// into a different number of parts than the class and match nothing at all.
const char *resource_value(XrmDatabase database, const char *option)
{
	const XrmQuark option_quark = XrmStringToQuark(option);
	XrmQuark names[] = {XrmStringToQuark(settings.instance_name), option_quark, NULLQUARK};
	XrmQuark classes[] = {XrmStringToQuark("DOVIK"), option_quark, NULLQUARK};
	XrmRepresentation type = NULLQUARK;
	XrmValue value = {};
	if (!XrmQGetResource(database, names, classes, &type, &value) || value.addr == nullptr)
		return nullptr;
	return value.addr;
}

bool is_true(const char *text)
{
	return strcasecmp(text, "true") == 0 || strcasecmp(text, "on") == 0 || strcasecmp(text, "yes") == 0 ||
	       strcmp(text, "1") == 0;
}

} // namespace

void apply_x_resources(Display *display, int screen)
{
	XrmInitialize();
	XrmDatabase database = gather_resources(display, screen);
	if (database == nullptr)
		return;
	for (int index = 0; index < option_count(); ++index) {
		bool takes_value = false;
		const char *option = option_resource_name(index, &takes_value);
		const char *value = option != nullptr ? resource_value(database, option) : nullptr;
		if (value == nullptr)
			continue;
		if (takes_value)
			apply_resource_option(index, value);
		else if (is_true(value))
			apply_resource_option(index, nullptr);
	}
	XrmDestroyDatabase(database);
}
