// SPDX-License-Identifier: BSD-2-Clause
// The settings record, its defaults, and the bounded copies through which every text enters it.
#include "control/settings.h"

#include <cstring>

Settings settings;

void set_defaults()
{
	// Whatever an earlier start-up in this process left goes first: every
	// field not named below starts empty or 0.
	settings = Settings{};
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
	copy_bounded(settings.display_name, "", DISPLAY_WIDTH);
	copy_bounded(settings.position, "", TEXT_WIDTH);
	for (char *color : settings.state_colors)
		copy_bounded(color, "", COLOR_WIDTH);
	settings.pushed_in = 1;
	settings.wait_for_events = 0;
	settings.tile_width = DEFAULT_TILE_SIDE;
	settings.tile_height = DEFAULT_TILE_SIDE;
	settings.scale = 1;
	settings.cores = 0;
	settings.tooltip = 0;
	settings.nowheel = 0;
	copy_bounded(settings.instance_name, "dovik", TEXT_WIDTH);
	copy_bounded(settings.palette_name, "default", TEXT_WIDTH);
	settings.tray = 0;
	settings.sni = 0;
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

// Length of the well-formed UTF-8 sequence that starts at text, 0 when none does.
static uint32_t utf8_sequence_length(const unsigned char *text)
{
	const unsigned char lead = text[0];
	if (lead < 0x80)
		return 1;
	uint32_t length, lowest, code;
	if ((lead & 0xe0) == 0xc0) {
		length = 2, lowest = 0x80, code = lead & 0x1fu;
	} else if ((lead & 0xf0) == 0xe0) {
		length = 3, lowest = 0x800, code = lead & 0x0fu;
	} else if ((lead & 0xf8) == 0xf0) {
		length = 4, lowest = 0x10000, code = lead & 0x07u;
	} else {
		return 0;  // a continuation byte, or a lead byte no character has
	}
	for (uint32_t i = 1; i < length; ++i) {
		// The terminating NUL is no continuation byte, so this stops at the end.
		if ((text[i] & 0xc0) != 0x80)
			return 0;
		code = (code << 6) | (text[i] & 0x3fu);
	}
	if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
		return 0;
	return length;
}

bool is_valid_utf8(const char *text)
{
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
	while (*bytes != '\0') {
		const uint32_t length = utf8_sequence_length(bytes);
		if (length == 0)
			return false;
		bytes += length;
	}
	return true;
}

char *copy_bounded_characters(char *destination, const char *source, uint32_t width)
{
	copy_bounded(destination, source, width);
	if (!is_valid_utf8(source))
		return destination;
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(source);
	uint32_t kept = 0;
	while (bytes[kept] != '\0') {
		const uint32_t length = utf8_sequence_length(bytes + kept);
		if (kept + length > width - 1)
			break;
		kept += length;
	}
	destination[kept] = '\0';
	return destination;
}
