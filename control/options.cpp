// SPDX-License-Identifier: BSD-2-Clause
// The option table: every option's name, whether a value follows, and what it does to the settings.
#include "control/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "control/settings.h"
#include "sampling/cpu_counters.h"

// The order is part of the interface: an argument selects the first entry it
// begins with, which is why -user must come before -u.
constexpr OptionEntry OPTION_TABLE[] = {
	{"-withdrawn", OPT_WITHDRAWN, false},
	{"-iconic", OPT_ICONIC, false},
	{"-standout", OPT_STANDOUT, false},
	{"-nonice", OPT_NONICE, false},
	{"-cpu", OPT_CPU, true},
	{"-samples", OPT_SAMPLES, true},
	{"-exe", OPT_EXE, true},
	{"-history", OPT_HISTORY, true},
	{"-position", OPT_POSITION, true},
	{"-title", OPT_TITLE, true},
	{"-display", OPT_DISPLAY, true},
	{"-dev", OPT_DEV, true},
	{"-bg", OPT_BG, true},
	{"-fg", OPT_FG, true},
	{"-sys", OPT_SYS, true},
	{"-nice", OPT_NICE, true},
	{"-user", OPT_USER, true},
	{"-idle", OPT_IDLE, true},
	{"-u", OPT_UPDATE, true},
	{"-V", OPT_VERSION, false},
	{"-wait", OPT_WAIT, false},
	{"-scale", OPT_SCALE, true},
	{"-cores", OPT_CORES, false},
	{"-tooltip", OPT_TOOLTIP, false},
	{"-name", OPT_NAME, true},
	{"-xrm", OPT_XRM, true},
	{"-left", OPT_LEFT, true},
	{"-middle", OPT_MIDDLE, true},
	{"-right", OPT_RIGHT, true},
	{"-nowheel", OPT_NOWHEEL, false},
	{"-palette", OPT_PALETTE, true},
	{"-tray", OPT_TRAY, false},
	{"-size", OPT_SIZE, true},
	{"-irq", OPT_IRQ, true},
	{"-steal", OPT_STEAL, true},
	{"-iowait", OPT_IOWAIT, true},
	{"-sni", OPT_SNI, false},
	{"-rule", OPT_RULE, true},
	{"-auth", OPT_AUTH, true},
};

// A new option needs its entry here and its id at the end of the enumeration.
static_assert(sizeof OPTION_TABLE / sizeof OPTION_TABLE[0] == OPTION_COUNT, "one entry an option id");
const OptionEntry (&OPTIONS)[OPTION_COUNT] = OPTION_TABLE;

const OptionEntry *find_option(const char *argument)
{
	for (const OptionEntry &entry : OPTIONS) {
		if (strncmp(argument, entry.name, strlen(entry.name)) == 0) {
			return &entry;
		}
	}
	return nullptr;
}

namespace {

// Reads a number the way atoi does, but saturates at the 32-bit bounds
// instead of overflowing: atoi's behaviour there is undefined. When end is
// given, it is set to the first character after the number.
int32_t read_number(const char *text, const char **end = nullptr)
{
	while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
		++text;
	}
	bool negative = false;
	if (*text == '+' || *text == '-') {
		negative = *text == '-';
		++text;
	}
	// Accumulated as a magnitude; once past 2^31 further digits cannot bring it back.
	const int64_t limit = int64_t{INT32_MAX} + 1;
	int64_t magnitude = 0;
	while (*text >= '0' && *text <= '9') {
		if (magnitude <= limit) {
			magnitude = magnitude * 10 + (*text - '0');
		}
		++text;
	}
	if (end != nullptr)
		*end = text;
	if (negative) {
		return magnitude >= limit ? INT32_MIN : static_cast<int32_t>(-magnitude);
	}
	return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// A side of the tile as -size gives it, held to the sides a tile may have.
int32_t clamped_tile_side(int32_t side)
{
	return side < MIN_TILE_SIDE ? MIN_TILE_SIDE : side > MAX_TILE_SIDE ? MAX_TILE_SIDE : side;
}

// The end of a side of -size: after the blanks, a plus sign and at least
// one digit, or nullptr when text does not begin so. A minus sign is no
// side: a negative size is a typo, not a small tile.
const char *side_end(const char *text)
{
	while (*text == ' ' || *text == '\t')
		++text;
	if (*text == '+')
		++text;
	const char *digits = text;
	while (*text >= '0' && *text <= '9')
		++text;
	return text == digits ? nullptr : text;
}

// True when value is "W" or "WxH" (or "WXH"), with blanks allowed only
// before each side and at the end.
bool is_size_text(const char *value)
{
	const char *rest = side_end(value);
	if (rest != nullptr && (*rest == 'x' || *rest == 'X'))
		rest = side_end(rest + 1);
	if (rest == nullptr)
		return false;
	while (*rest == ' ' || *rest == '\t')
		++rest;
	return *rest == '\0';
}

// "W" for a square tile, "WxH" (or "WXH") for any other; each side read
// like the other numbers and held to 8..256. Anything else is reported, as a
// palette name that none has is, and the default size stands: a typo must
// not pass for a tile of the smallest size.
void apply_size(const char *value)
{
	if (!is_size_text(value)) {
		printf("dovik: the size \"%s\" is neither W nor WxH; the default %dx%d stands\n", value,
		       static_cast<int>(DEFAULT_TILE_SIDE), static_cast<int>(DEFAULT_TILE_SIDE));
		settings.tile_width = DEFAULT_TILE_SIDE;
		settings.tile_height = DEFAULT_TILE_SIDE;
		return;
	}
	const char *rest = value;
	const int32_t width = read_number(value, &rest);
	const int32_t height = (*rest == 'x' || *rest == 'X') ? read_number(rest + 1) : width;
	settings.tile_width = clamped_tile_side(width);
	settings.tile_height = clamped_tile_side(height);
}

// A text that does not fit its field is refused rather than cut, when a cut
// one would name something else: limit is the field's width less its NUL.
[[noreturn]] void refuse_long_text(const char *what, uint32_t limit)
{
	printf("dovik: the %s is longer than %u characters\n", what, static_cast<unsigned>(limit));
	exit(1);
}

// A click command, whole or not at all: a cut one would run something the
// user never wrote. what names it in the refusal ("-exe command").
void store_command(char *field, const char *what, const char *value)
{
	if (strlen(value) > COMMAND_WIDTH - 1) {
		refuse_long_text(what, COMMAND_WIDTH - 1);
	}
	copy_bounded(field, value, COMMAND_WIDTH);
}

// Applies a flag option. Returns true when id is a flag, false for any other option.
bool apply_flag(OptionId id)
{
	switch (id) {
	case OPT_WITHDRAWN:
		settings.withdrawn = 1;
		return true;
	case OPT_ICONIC:
		settings.iconic = 1;
		return true;
	case OPT_STANDOUT:
		settings.pushed_in = 0;
		return true;
	case OPT_NONICE:
		settings.nonice = 1;
		return true;
	case OPT_WAIT:
		settings.wait_for_events = 1;
		return true;
	case OPT_CORES:
		settings.cores = 1;
		return true;
	case OPT_TOOLTIP:
		settings.tooltip = 1;
		return true;
	case OPT_NOWHEEL:
		settings.nowheel = 1;
		return true;
	case OPT_TRAY:
		settings.tray = 1;
		return true;
	case OPT_SNI:
		settings.sni = 1;
		return true;
	case OPT_VERSION:
		// Handled by the parser before it gets here.
		return true;
	default:
		return false;
	}
}

// Applies a number option, clamped to its range. Returns true when id is a
// number option, false for any other.
bool apply_number(OptionId id, const char *value)
{
	switch (id) {
	case OPT_CPU: {
		int32_t cpu = read_number(value);
		if (cpu >= MAX_CPUS) {
			printf("dovik: The maximum number of CPUs supported was restricted to %d at compilation\n",
			       MAX_CPUS);
			cpu = -1;
		} else if (cpu < 0) {
			cpu = -1;
		}
		settings.cpu = cpu;
		return true;
	}
	case OPT_SAMPLES: {
		int32_t samples = read_number(value);
		settings.samples = samples <= 0 ? DEFAULT_SAMPLES : samples;
		return true;
	}
	case OPT_HISTORY: {
		int32_t history = read_number(value);
		settings.history = history < 2 ? 1 : history;
		return true;
	}
	case OPT_UPDATE: {
		int32_t interval = read_number(value);
		settings.update_interval = interval < 2 ? 1 : interval;
		return true;
	}
	case OPT_SCALE: {
		int32_t scale = read_number(value);
		settings.scale = scale < 1 ? 1 : scale > MAX_SCALE ? MAX_SCALE : scale;
		return true;
	}
	case OPT_SIZE:
		apply_size(value);
		return true;
	default:
		return false;
	}
}

// A state's own colour, marked as given so that it is not derived. The
// keyword that asks for the palette's colour is taken in any case, as X
// takes colour names, and kept in one spelling for the look-up.
void store_state_colour(CpuState state, const char *value)
{
	copy_bounded(settings.state_colors[state], strcasecmp(value, "palette") == 0 ? "palette" : value, COLOR_WIDTH);
	settings.state_color_given[state] = 1;
}

// Applies a colour option. Returns true when id is a colour option, false for
// any other. The state_color_given flags tell a chosen state colour from one
// derived from the background or the foreground.
bool apply_colour(OptionId id, const char *value)
{
	switch (id) {
	case OPT_BG:
		copy_bounded(settings.bg_color, value, COLOR_WIDTH);
		return true;
	case OPT_FG:
		copy_bounded(settings.fg_color, value, COLOR_WIDTH);
		return true;
	case OPT_USER:
		store_state_colour(STATE_USER, value);
		return true;
	case OPT_NICE:
		store_state_colour(STATE_NICE, value);
		return true;
	case OPT_SYS:
		store_state_colour(STATE_SYSTEM, value);
		return true;
	case OPT_IDLE:
		store_state_colour(STATE_IDLE, value);
		return true;
	// These three states are shown only when given a colour.
	case OPT_IRQ:
		store_state_colour(STATE_IRQ, value);
		return true;
	case OPT_STEAL:
		store_state_colour(STATE_STEAL, value);
		return true;
	case OPT_IOWAIT:
		store_state_colour(STATE_IOWAIT, value);
		return true;
	default:
		return false;
	}
}

// The other texts: names, paths and commands.
void apply_text(OptionId id, const char *value)
{
	switch (id) {
	case OPT_EXE:
		store_command(settings.exe_command, "-exe command", value);
		break;
	case OPT_POSITION:
		copy_bounded(settings.position, value, TEXT_WIDTH);
		break;
	case OPT_TITLE:
		copy_bounded_characters(settings.title, value, TEXT_WIDTH);
		break;
	case OPT_DISPLAY:
		// A cut name would name some other host.
		if (strlen(value) > DISPLAY_WIDTH - 1) {
			refuse_long_text("-display name", DISPLAY_WIDTH - 1);
		}
		copy_bounded(settings.display_name, value, DISPLAY_WIDTH);
		break;
	case OPT_DEV:
		// A cut path would name some other file.
		if (strlen(value) > DEVICE_WIDTH - 1) {
			refuse_long_text("-dev path", DEVICE_WIDTH - 1);
		}
		copy_bounded(settings.stat_device, value, DEVICE_WIDTH);
		break;
	case OPT_NAME:
		copy_bounded(settings.instance_name, value, TEXT_WIDTH);
		break;
	case OPT_PALETTE:
		// Looked up by the palette step, which reports a name it does not know.
		copy_bounded(settings.palette_name, value, TEXT_WIDTH);
		break;
	case OPT_XRM:
		// Read again by the resource step, from the command line itself.
		break;
	case OPT_RULE:
		// A cut query would ask for something else.
		if (strlen(value) > RULE_WIDTH - 1) {
			refuse_long_text("-rule query", RULE_WIDTH - 1);
		}
		copy_bounded(settings.remote_rule, value, RULE_WIDTH);
		break;
	case OPT_AUTH:
		if (strlen(value) > DEVICE_WIDTH - 1) {
			refuse_long_text("-auth path", DEVICE_WIDTH - 1);
		}
		copy_bounded(settings.auth_file, value, DEVICE_WIDTH);
		break;
	case OPT_LEFT:
		store_command(settings.left_command, "-left command", value);
		settings.left_given = 1;
		break;
	case OPT_MIDDLE:
		store_command(settings.middle_command, "-middle command", value);
		settings.middle_given = 1;
		break;
	case OPT_RIGHT:
		store_command(settings.right_command, "-right command", value);
		settings.right_given = 1;
		break;
	default:
		break;
	}
}

} // namespace

void apply_option(OptionId id, const char *value)
{
	if (!apply_flag(id) && !apply_number(id, value) && !apply_colour(id, value))
		apply_text(id, value);
}
