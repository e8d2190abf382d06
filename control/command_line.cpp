// SPDX-License-Identifier: BSD-2-Clause
// The command line: arguments matched against the option table, the usage text and the version line.
#include "control/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/options.h"
#include "control/settings.h"
#include "control/version.h"

namespace {

// What the last command line gave, for the resource step: resources fill
// only what it left at its default, and the -xrm lines are read from it.
bool given[OPTION_COUNT];
int parsed_argc = 0;
char **parsed_argv = nullptr;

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

const char *next_command_line_xrm(int *cursor)
{
	// One pass over the arguments for all the -xrm lines together: the
	// cursor stays on an option, never on a value that might look like one.
	while (*cursor < parsed_argc) {
		const OptionEntry *option = find_option(parsed_argv[*cursor]);
		++*cursor;
		if (option == nullptr || !option->takes_value || *cursor >= parsed_argc)
			continue;
		const char *value = parsed_argv[*cursor];
		++*cursor;
		if (option->id == OPT_XRM)
			return value;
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
	puts("-left <cmd>     execute command on a left click instead");
	puts("-middle <cmd>   execute command on a middle click instead");
	puts("-right <cmd>    execute command on a right click instead");
	puts("-nowheel        the mouse wheel executes no command");
	puts("-palette <name> state colours: default, or safe for colour-blind eyes");
	puts("-tray           an icon in the panel's system tray instead of the tile");
	puts("-size <WxH|N>   draw the tile at this size in pixels, 8 to 256 a side");
	puts("-irq <color>    show interrupt time apart ('palette': the palette's color)");
	puts("-steal <color>  show steal time apart ('palette': the palette's color)");
	puts("-iowait <color> show I/O wait time apart ('palette': the palette's color)");
	puts("-sni            an icon in the panel's status notifier area, over D-Bus, with no X");
	puts("-rule <query>   with -dev http://.../api/v1/query: the rates to show, by mode");
	puts("-auth <file>    the user:password or Bearer token for -dev http://...");
	// The long spellings of -V and -h stay last, after every option's line.
	puts("--version       print version and exit, as -V does");
	puts("--help          print this message, as -h does");
	putchar('\n');
	end_after_text(exit_status);
}

void print_version()
{
	puts("dovik : Quellmark CPU usage statistics monitor version " DOVIK_VERSION);
}
