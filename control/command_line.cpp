// The command line: options matched by prefix in a fixed order, the usage text and the version line.
#include "control/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/settings.h"
#include "control/version.h"
#include "sampling/cpu_counters.h"

namespace {

enum OptionId {
	OPT_WITHDRAWN,
	OPT_ICONIC,
	OPT_STANDOUT,
	OPT_NONICE,
	OPT_CPU,
	OPT_SAMPLES,
	OPT_EXE,
	OPT_HISTORY,
	OPT_POSITION,
	OPT_TITLE,
	OPT_DISPLAY,
	OPT_DEV,
	OPT_BG,
	OPT_FG,
	OPT_SYS,
	OPT_NICE,
	OPT_USER,
	OPT_IDLE,
	OPT_UPDATE,
	OPT_VERSION,
	OPT_WAIT,
	OPT_SCALE,
	OPT_CORES,
	OPT_TOOLTIP,
	OPT_NAME,
	OPT_XRM,
	OPT_LEFT,
	OPT_MIDDLE,
	OPT_RIGHT,
	OPT_NOWHEEL,
};

struct OptionEntry {
	const char *name;
	OptionId id;
	bool takes_value;
};

// The order is part of the interface: an argument selects the first entry it
// begins with, which is why -user must come before -u.
const OptionEntry OPTIONS[] = {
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
};

constexpr int OPTION_COUNT = static_cast<int>(sizeof OPTIONS / sizeof OPTIONS[0]);

// What the last command line gave, for the resource step: resources fill
// only what it left at its default, and the -xrm lines are read from it.
bool given[OPTION_COUNT];
int parsed_argc = 0;
char **parsed_argv = nullptr;

const OptionEntry *find_option(const char *argument)
{
	for (const OptionEntry &entry : OPTIONS) {
		if (strncmp(argument, entry.name, strlen(entry.name)) == 0) {
			return &entry;
		}
	}
	return nullptr;
}

// The help and version texts are what the user asked for: when they could not
// be written (a full disk, a reader that has gone) that is a failure.
[[noreturn]] void end_after_text(int exit_status)
{
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "dovik: write error: %s\n", strerror(errno));
		exit(1);
	}
	exit(exit_status);
}

bool is_help_request(const char *argument)
{
	return strcmp(argument, "-h") == 0 || strcmp(argument, "-H") == 0 ||
	       strcmp(argument, "-help") == 0 || strcmp(argument, "--help") == 0;
}

// Reads a number the way atoi does, but saturates at the 32-bit bounds
// instead of overflowing: atoi's behaviour there is undefined.
int32_t read_number(const char *text)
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
	if (negative) {
		return magnitude >= limit ? INT32_MIN : static_cast<int32_t>(-magnitude);
	}
	return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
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

void apply_option(OptionId id, const char *value)
{
	switch (id) {
	case OPT_WITHDRAWN:
		settings.withdrawn = 1;
		break;
	case OPT_ICONIC:
		settings.iconic = 1;
		break;
	case OPT_STANDOUT:
		settings.pushed_in = 0;
		break;
	case OPT_NONICE:
		settings.nonice = 1;
		break;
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
		break;
	}
	case OPT_SAMPLES: {
		int32_t samples = read_number(value);
		settings.samples = samples <= 0 ? DEFAULT_SAMPLES : samples;
		break;
	}
	case OPT_EXE:
		store_command(settings.exe_command, "-exe command", value);
		break;
	case OPT_HISTORY: {
		int32_t history = read_number(value);
		settings.history = history < 2 ? 1 : history;
		break;
	}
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
	case OPT_BG:
		copy_bounded(settings.bg_color, value, COLOR_WIDTH);
		break;
	case OPT_FG:
		copy_bounded(settings.fg_color, value, COLOR_WIDTH);
		break;
	case OPT_SYS:
		copy_bounded(settings.sys_color, value, COLOR_WIDTH);
		settings.sys_color_given = 1;
		break;
	case OPT_NICE:
		copy_bounded(settings.nice_color, value, COLOR_WIDTH);
		settings.nice_color_given = 1;
		break;
	case OPT_USER:
		copy_bounded(settings.user_color, value, COLOR_WIDTH);
		settings.user_color_given = 1;
		break;
	case OPT_IDLE:
		copy_bounded(settings.idle_color, value, COLOR_WIDTH);
		settings.idle_color_given = 1;
		break;
	case OPT_UPDATE: {
		int32_t interval = read_number(value);
		settings.update_interval = interval < 2 ? 1 : interval;
		break;
	}
	case OPT_VERSION:
		break;
	case OPT_WAIT:
		settings.wait_for_events = 1;
		break;
	case OPT_SCALE: {
		int32_t scale = read_number(value);
		settings.scale = scale < 1 ? 1 : scale > MAX_SCALE ? MAX_SCALE : scale;
		break;
	}
	case OPT_CORES:
		settings.cores = 1;
		break;
	case OPT_TOOLTIP:
		settings.tooltip = 1;
		break;
	case OPT_NAME:
		copy_bounded(settings.instance_name, value, TEXT_WIDTH);
		break;
	case OPT_XRM:
		// Read again by the resource step, from the command line itself.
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
	case OPT_NOWHEEL:
		settings.nowheel = 1;
		break;
	}
}

} // namespace

void parse_command_line(int argc, char **argv)
{
	memset(given, 0, sizeof given);
	parsed_argc = argc;
	parsed_argv = argv;
	for (int index = 1; index < argc; ++index) {
		const char *argument = argv[index];
		// The long form only, whole: a prefix of it is no option.
		if (strcmp(argument, "--version") == 0) {
			print_version();
			end_after_text(0);
		}
		if (argument[0] != '-') {
			print_version();
			print_usage(1);
		}
		const OptionEntry *option = find_option(argument);
		if (option == nullptr) {
			print_version();
			print_usage(is_help_request(argument) ? 0 : 1);
		}
		if (option->id == OPT_VERSION) {
			print_version();
			end_after_text(0);
		}
		const char *value = nullptr;
		if (option->takes_value) {
			if (index + 1 >= argc) {
				print_usage(1);
			}
			++index;
			value = argv[index];
		}
		given[option - OPTIONS] = true;
		apply_option(option->id, value);
	}
}

int option_count()
{
	return OPTION_COUNT;
}

const char *option_resource_name(int index, bool *takes_value)
{
	const OptionEntry &entry = OPTIONS[index];
	*takes_value = entry.takes_value;
	// -V is no setting; the display and the name are needed to find the
	// resources, and -xrm lines are resources themselves.
	if (given[index] || entry.id == OPT_VERSION || entry.id == OPT_DISPLAY || entry.id == OPT_NAME ||
	    entry.id == OPT_XRM)
		return nullptr;
	return entry.name + 1;
}

void apply_resource_option(int index, const char *value)
{
	apply_option(OPTIONS[index].id, value);
}

const char *command_line_xrm(int n)
{
	for (int index = 1; index < parsed_argc; ++index) {
		const OptionEntry *option = find_option(parsed_argv[index]);
		if (option != nullptr && option->takes_value && ++index < parsed_argc && option->id == OPT_XRM && n-- == 0)
			return parsed_argv[index];
	}
	return nullptr;
}

void print_usage(int exit_status)
{
	puts("Usage : dovik [options ...]\n");
	puts("-V              print version and exit");
	puts("-h -H -help     print this message");
	puts("-title <name>\tset the window/icon title to this name");
	puts("-u <secs>       the update interval in seconds");
	puts("-cpu <num>      the CPU number to show");
	puts("-samples <num>  the number of samples in the average");
	puts("-history <num> \tthe number of samples for the running history");
	puts("-nonice\t\tshow nice CPU time as idle time");
	puts("-display <name> the name of the display to use");
	puts("-position <xy>  position on the screen (geometry)");
	puts("-withdrawn      start in withdrawn shape (for WindowMaker)");
	puts("-iconic         start iconized");
	puts("-standout       standing out rather than being pushed in");
	puts("-exe <command>\texecute command on mouse click");
	puts("-dev <device>\tuse the specified file as stat device\n");
	puts("-bg <color>\tbackground color");
	puts("-fg <color>\tbase foreground color");
	puts("-sys <color>\tcolor for system CPU time");
	puts("-nice <color>\tcolor for nice CPU time");
	puts("-user <color>\tcolor for user CPU time");
	puts("-idle <color>\tcolor for idle CPU time");
	puts("-wait           sleep until an event or the next update instead of every 10 ms");
	puts("-scale <num>    draw the tile this many times larger (1 to 4)");
	puts("-cores          show each CPU's last interval in the history area");
	puts("-tooltip        show the figures while the pointer is on the tile");
	puts("-name <name>    the instance name, for WM_CLASS and X resources");
	puts("-xrm <resource> an X resource line, as in ~/.Xresources");
	puts("-left <command>\texecute command on a left click instead");
	puts("-middle <command>\texecute command on a middle click instead");
	puts("-right <command>\texecute command on a right click instead");
	puts("-nowheel        the mouse wheel executes no command");
	putchar('\n');
	end_after_text(exit_status);
}

void print_version()
{
	puts("dovik : Quellmark CPU usage statistics monitor version " DOVIK_VERSION);
}
