// The settings record, its defaults, and the bounded copy through which every text enters it.
#include "control/settings.h"

#include <cstring>

Settings settings;

void set_defaults()
{
	settings.update_interval = 1;
	settings.history = 1;
	settings.samples = DEFAULT_SAMPLES;
	settings.nonice = 0;
	settings.cpu = -1;
	copy_bounded(settings.stat_device, "/proc/stat", DEVICE_WIDTH);
	copy_bounded(settings.bg_color, "#303030", COLOR_WIDTH);
	copy_bounded(settings.fg_color, "#20b2aa", COLOR_WIDTH);
	settings.withdrawn = 0;
	settings.iconic = 0;
	copy_bounded(settings.title, "dovik", TEXT_WIDTH);
	copy_bounded(settings.display_name, "", TEXT_WIDTH);
	copy_bounded(settings.position, "", TEXT_WIDTH);
	copy_bounded(settings.sys_color, "", COLOR_WIDTH);
	copy_bounded(settings.nice_color, "", COLOR_WIDTH);
	copy_bounded(settings.user_color, "", COLOR_WIDTH);
	copy_bounded(settings.idle_color, "", COLOR_WIDTH);
	settings.pushed_in = 1;
	settings.scale = 1;
	settings.tooltip = 0;
	settings.nowheel = 0;
	// The click commands and the *_given flags are left at their zero start on purpose.
}

char *copy_bounded(char *destination, const char *source, uint32_t width)
{
	destination[width - 1] = '\0';
	if (strlen(source) < width) {
		strcpy(destination, source);
	} else {
		// The source fills the buffer, so no NUL is copied; the one above ends the text.
		strncpy(destination, source, width - 1);
	}
	return destination;
}
