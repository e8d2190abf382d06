// SPDX-License-Identifier: BSD-2-Clause
// Settings defaults, the bounded copy, and the command line run in a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control/command_line.h"
#include "control/options.h"
#include "control/settings.h"
#include "tests/support/child_output.h"
#include "tests/support/program_texts.h"

namespace {

// What one run of the parser did, seen from outside the process.
struct ParseRun {
	std::string output;  // everything written on standard output
	bool returned;       // the parser returned; `parsed` holds the record
	bool exited;         // the child ended through exit, with `status`
	int status;
	Settings parsed;
};

// Starts a fresh child as the program would start: a zero record, the
// defaults, then the parser over "dovik" followed by args. A parser that ends
// the process can't take the test runner with it, and an exit(0) can't pass
// for a normal return because the record comes back only on return.
ParseRun run_parser(const std::vector<std::string> &args)
{
	ParseRun run{};
	int record_pipe[2];
	if (pipe(record_pipe) != 0) {
		ADD_FAILURE() << "pipe failed";
		return run;
	}
	int out = 0;
	const pid_t child = start_child(&out);
	if (child == 0) {
		close(record_pipe[0]);
		std::vector<std::string> storage{"dovik"};
		storage.insert(storage.end(), args.begin(), args.end());
		std::vector<char *> argv;
		for (std::string &text : storage) {
			argv.push_back(&text[0]);
		}
		argv.push_back(nullptr);
		settings = Settings{};
		set_defaults();
		parse_command_line(static_cast<int>(storage.size()), argv.data());
		fflush(stdout);
		ssize_t wrote = write(record_pipe[1], &settings, sizeof settings);
		_exit(wrote == static_cast<ssize_t>(sizeof settings) ? 0 : 99);
	}
	close(record_pipe[1]);
	// The record fits in the pipe, so the child can end before it is read.
	const ChildEnd end = finish_child(child, out);
	std::string record;
	EXPECT_TRUE(read_all(record_pipe[0], &record));
	close(record_pipe[0]);
	run.output = end.out;
	run.exited = end.exit_status >= 0;
	run.status = end.exit_status;
	run.returned = record.size() == sizeof(Settings);
	if (run.returned) {
		memcpy(&run.parsed, record.data(), sizeof(Settings));
	}
	return run;
}

// The program's texts as strings, so that a case can join them.
const std::string VERSION = VERSION_TEXT;
const std::string USAGE = USAGE_TEXT;
const std::string CPU_LIMIT = CPU_LIMIT_TEXT;

// Every field of the record, so that a case can say which ones it changes and
// the test can check that the rest kept their defaults.
enum Field {
	UPDATE_INTERVAL, HISTORY, SAMPLES, NONICE, CPU, STAT_DEVICE, BG_COLOR, FG_COLOR,
	WITHDRAWN, ICONIC, EXE_COMMAND, SYS_GIVEN, NICE_GIVEN, USER_GIVEN, IDLE_GIVEN,
	TITLE, DISPLAY_NAME, POSITION, SYS_COLOR, NICE_COLOR, USER_COLOR, IDLE_COLOR,
	PUSHED_IN, WAIT, SCALE, CORES, TOOLTIP, LEFT_COMMAND, MIDDLE_COMMAND, RIGHT_COMMAND, LEFT_GIVEN, MIDDLE_GIVEN,
	RIGHT_GIVEN, NOWHEEL, INSTANCE_NAME, PALETTE_NAME, TRAY, TILE_WIDTH, TILE_HEIGHT, IRQ_GIVEN, STEAL_GIVEN, IOWAIT_GIVEN,
	IRQ_COLOR, STEAL_COLOR, IOWAIT_COLOR, SNI, FIELD_COUNT
};

const char *const FIELD_NAMES[FIELD_COUNT] = {
	"update_interval", "history", "samples", "nonice", "cpu", "stat_device", "bg_color",
	"fg_color", "withdrawn", "iconic", "exe_command", "sys_color_given", "nice_color_given",
	"user_color_given", "idle_color_given", "title", "display_name", "position",
	"sys_color", "nice_color", "user_color", "idle_color", "pushed_in",
	"wait_for_events", "scale", "cores", "tooltip", "left_command", "middle_command", "right_command", "left_given", "middle_given",
	"right_given", "nowheel", "instance_name", "palette_name", "tray", "tile_width", "tile_height", "irq_color_given",
	"steal_color_given", "iowait_color_given", "irq_color", "steal_color", "iowait_color", "sni",
};

// Text fields are read only up to their width, so a missing NUL shows as a
// wrong value instead of a read past the field.
std::string bounded_text(const char *field, size_t width)
{
	return std::string(field, strnlen(field, width));
}

std::string field_value(const Settings &s, Field field)
{
	switch (field) {
	case UPDATE_INTERVAL: return std::to_string(s.update_interval);
	case HISTORY: return std::to_string(s.history);
	case SAMPLES: return std::to_string(s.samples);
	case NONICE: return std::to_string(s.nonice);
	case CPU: return std::to_string(s.cpu);
	case STAT_DEVICE: return bounded_text(s.stat_device, sizeof s.stat_device);
	case BG_COLOR: return bounded_text(s.bg_color, sizeof s.bg_color);
	case FG_COLOR: return bounded_text(s.fg_color, sizeof s.fg_color);
	case WITHDRAWN: return std::to_string(s.withdrawn);
	case ICONIC: return std::to_string(s.iconic);
	case EXE_COMMAND: return bounded_text(s.exe_command, sizeof s.exe_command);
	case SYS_GIVEN: return std::to_string(s.state_color_given[STATE_SYSTEM]);
	case NICE_GIVEN: return std::to_string(s.state_color_given[STATE_NICE]);
	case USER_GIVEN: return std::to_string(s.state_color_given[STATE_USER]);
	case IDLE_GIVEN: return std::to_string(s.state_color_given[STATE_IDLE]);
	case TITLE: return bounded_text(s.title, sizeof s.title);
	case DISPLAY_NAME: return bounded_text(s.display_name, sizeof s.display_name);
	case POSITION: return bounded_text(s.position, sizeof s.position);
	case SYS_COLOR: return bounded_text(s.state_colors[STATE_SYSTEM], sizeof s.state_colors[STATE_SYSTEM]);
	case NICE_COLOR: return bounded_text(s.state_colors[STATE_NICE], sizeof s.state_colors[STATE_NICE]);
	case USER_COLOR: return bounded_text(s.state_colors[STATE_USER], sizeof s.state_colors[STATE_USER]);
	case IDLE_COLOR: return bounded_text(s.state_colors[STATE_IDLE], sizeof s.state_colors[STATE_IDLE]);
	case PUSHED_IN: return std::to_string(s.pushed_in);
	case WAIT: return std::to_string(s.wait_for_events);
	case SCALE: return std::to_string(s.scale);
	case CORES: return std::to_string(s.cores);
	case TOOLTIP: return std::to_string(s.tooltip);
	case LEFT_COMMAND: return bounded_text(s.left_command, sizeof s.left_command);
	case MIDDLE_COMMAND: return bounded_text(s.middle_command, sizeof s.middle_command);
	case RIGHT_COMMAND: return bounded_text(s.right_command, sizeof s.right_command);
	case LEFT_GIVEN: return std::to_string(s.left_given);
	case MIDDLE_GIVEN: return std::to_string(s.middle_given);
	case RIGHT_GIVEN: return std::to_string(s.right_given);
	case NOWHEEL: return std::to_string(s.nowheel);
	case INSTANCE_NAME: return bounded_text(s.instance_name, sizeof s.instance_name);
	case PALETTE_NAME: return bounded_text(s.palette_name, sizeof s.palette_name);
	case TRAY: return std::to_string(s.tray);
	case TILE_WIDTH: return std::to_string(s.tile_width);
	case TILE_HEIGHT: return std::to_string(s.tile_height);
	case IRQ_GIVEN: return std::to_string(s.state_color_given[STATE_IRQ]);
	case STEAL_GIVEN: return std::to_string(s.state_color_given[STATE_STEAL]);
	case IOWAIT_GIVEN: return std::to_string(s.state_color_given[STATE_IOWAIT]);
	case IRQ_COLOR: return bounded_text(s.state_colors[STATE_IRQ], sizeof s.state_colors[STATE_IRQ]);
	case STEAL_COLOR: return bounded_text(s.state_colors[STATE_STEAL], sizeof s.state_colors[STATE_STEAL]);
	case IOWAIT_COLOR: return bounded_text(s.state_colors[STATE_IOWAIT], sizeof s.state_colors[STATE_IOWAIT]);
	case SNI: return std::to_string(s.sni);
	case FIELD_COUNT: break;
	}
	return "?";
}

// The defaults, written out by hand.
const char *const DEFAULTS[FIELD_COUNT] = {
	"1", "1", "60", "0", "-1", "/proc/stat", "#303030", "#20b2aa", "0", "0", "", "0", "0",
	"0", "0", "dovik", "", "", "", "", "", "", "1",
	"0", "1", "0", "0", "", "", "", "0", "0", "0", "0", "dovik", "default", "0", "54", "54", "0", "0", "0", "", "", "", "0",
};

// What must hold after any accepted command line.
void expect_invariants(const Settings &s, const std::string &label)
{
	SCOPED_TRACE(label);
	EXPECT_GE(s.update_interval, 1);
	EXPECT_GE(s.history, 1);
	EXPECT_GE(s.samples, 1);
	EXPECT_GE(s.cpu, -1);
	EXPECT_LE(s.cpu, 1023);
	EXPECT_GE(s.scale, 1);
	EXPECT_LE(s.scale, 4);
	for (int32_t side : {s.tile_width, s.tile_height}) {
		EXPECT_GE(side, 8);
		EXPECT_LE(side, 256);
	}
	const std::pair<const char *, size_t> texts[] = {
		{s.stat_device, sizeof s.stat_device}, {s.bg_color, sizeof s.bg_color},
		{s.fg_color, sizeof s.fg_color}, {s.exe_command, sizeof s.exe_command},
		{s.title, sizeof s.title}, {s.display_name, sizeof s.display_name},
		{s.position, sizeof s.position},
		{s.state_colors[STATE_SYSTEM], sizeof s.state_colors[STATE_SYSTEM]},
		{s.state_colors[STATE_NICE], sizeof s.state_colors[STATE_NICE]},
		{s.state_colors[STATE_USER], sizeof s.state_colors[STATE_USER]},
		{s.state_colors[STATE_IDLE], sizeof s.state_colors[STATE_IDLE]}, {s.left_command, sizeof s.left_command},
		{s.middle_command, sizeof s.middle_command}, {s.right_command, sizeof s.right_command},
		{s.instance_name, sizeof s.instance_name}, {s.palette_name, sizeof s.palette_name},
		{s.state_colors[STATE_IRQ], sizeof s.state_colors[STATE_IRQ]},
		{s.state_colors[STATE_STEAL], sizeof s.state_colors[STATE_STEAL]},
		{s.state_colors[STATE_IOWAIT], sizeof s.state_colors[STATE_IOWAIT]},
	};
	for (const auto &text : texts) {
		EXPECT_NE(memchr(text.first, '\0', text.second), nullptr) << "unterminated text field";
	}
	for (const char *command : {s.exe_command, s.left_command, s.middle_command, s.right_command}) {
		EXPECT_LE(strnlen(command, sizeof s.exe_command), 251u);
	}
	const int32_t flags[] = {s.nonice, s.withdrawn, s.iconic, s.state_color_given[STATE_SYSTEM],
				 s.state_color_given[STATE_NICE], s.state_color_given[STATE_USER],
				 s.state_color_given[STATE_IDLE], s.state_color_given[STATE_IRQ],
				 s.state_color_given[STATE_STEAL], s.state_color_given[STATE_IOWAIT],
				 s.pushed_in, s.wait_for_events, s.cores, s.tooltip, s.left_given, s.middle_given, s.right_given,
				 s.nowheel, s.tray, s.sni};
	for (int32_t flag : flags) {
		EXPECT_TRUE(flag == 0 || flag == 1) << flag;
	}
}

std::string joined(const std::vector<std::string> &args)
{
	std::string text;
	for (const std::string &arg : args) {
		text += (text.empty() ? "\"" : " \"") + arg + "\"";
	}
	return text.empty() ? "(no arguments)" : text;
}

TEST(SettingsTest, DefaultsFillEveryField)
{
	settings = Settings{};
	set_defaults();
	for (int f = 0; f < FIELD_COUNT; ++f) {
		EXPECT_EQ(field_value(settings, Field(f)), DEFAULTS[f]) << FIELD_NAMES[f];
	}
}

// A second start-up in one process begins from the defaults too: nothing an
// earlier command line set survives, the click commands and the flags that
// say a colour or a command was given included.
TEST(SettingsTest, DefaultsReplaceWhatAnEarlierStartLeft)
{
	memset(&settings, 0x5a, sizeof settings);
	set_defaults();
	for (int f = 0; f < FIELD_COUNT; ++f) {
		EXPECT_EQ(field_value(settings, Field(f)), DEFAULTS[f]) << FIELD_NAMES[f];
	}
}

TEST(SettingsTest, CopyBoundedKeepsAtMostWidthMinusOneCharacters)
{
	struct Case {
		size_t source_length;
		uint32_t width;
		size_t stored_length;
	};
	const Case cases[] = {
		{49, 50, 49}, {50, 50, 49}, {200, 50, 49}, {251, 252, 251}, {252, 252, 251},
		{300, 252, 251}, {0, 50, 0}, {5, 1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("length " + std::to_string(c.source_length) + " width " +
			     std::to_string(c.width));
		// Distinct characters, so that a cut from the wrong end shows.
		std::string source;
		for (size_t i = 0; i < c.source_length; ++i) {
			source += static_cast<char>('a' + i % 26);
		}
		// The buffer runs one sentinel byte past the width to catch overruns.
		char buffer[320];
		memset(buffer, '#', sizeof buffer);
		EXPECT_EQ(copy_bounded(buffer, source.c_str(), c.width), buffer);
		EXPECT_EQ(std::string(buffer), source.substr(0, c.stored_length));
		EXPECT_EQ(buffer[c.width], '#');
	}
}

TEST(SettingsTest, TitlesOfWholeCharactersAreCutBeforeTheCharacterThatWouldNotFit)
{
	// Worked by hand for the 50-byte title field, 49 bytes of text:
	// "\xc3\xa4" (a-umlaut) has 2 bytes, so 24 of them (48 bytes) fit and the 25th does not;
	// "\xe2\x82\xac" (euro) has 3: "a" and 16 of them are 49 bytes exactly;
	// "\xf0\x9f\x98\x80" (a face) has 4: "ab" and 11 are 46 bytes, a 12th would need 50.
	std::string umlauts, euros = "a", faces = "ab";
	for (int i = 0; i < 25; ++i)
		umlauts += "\xc3\xa4";
	for (int i = 0; i < 17; ++i)
		euros += "\xe2\x82\xac";
	for (int i = 0; i < 12; ++i)
		faces += "\xf0\x9f\x98\x80";
	const std::string latin1(60, '\xe4');  // not UTF-8: cut at the byte as ever
	struct Case {
		const char *label;
		std::string source;
		size_t kept_bytes;
	};
	const Case cases[] = {
		{"two-byte characters", umlauts, 48},
		{"three-byte characters that fill the field", euros, 49},
		{"four-byte characters", faces, 46},
		{"short, nothing cut", "Last \xc3\xa4", 7},
		{"Latin-1 bytes", latin1, 49},
		// One flaw anywhere makes the whole text no UTF-8, so it is cut at the byte.
		{"an overlong slash", std::string("\xc0\xaf") + umlauts, 49},
		{"a surrogate", std::string("\xed\xa0\x80") + umlauts, 49},
		{"past U+10FFFF", std::string("\xf4\x90\x80\x80") + umlauts, 49},
		{"a stray continuation byte", umlauts + "\xa4", 49},
		{"a lead byte at the end", umlauts + "\xc3", 49},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		char title[TEXT_WIDTH + 1];
		memset(title, '#', sizeof title);
		EXPECT_EQ(copy_bounded_characters(title, c.source.c_str(), TEXT_WIDTH), title);
		EXPECT_EQ(std::string(title), c.source.substr(0, c.kept_bytes));
		EXPECT_EQ(title[TEXT_WIDTH], '#');
	}
}

TEST(SettingsTest, Utf8CheckTakesWellFormedTextOnly)
{
	const struct {
		const char *text;
		bool valid;
	} cases[] = {
		{"", true},
		{"plain", true},
		{"\x7f", true},
		{"\xc2\x80", true},           // U+0080, the lowest two-byte character
		{"\xdf\xbf", true},           // U+07FF
		{"\xe0\xa0\x80", true},       // U+0800
		{"\xed\x9f\xbf", true},       // U+D7FF, just below the surrogates
		{"\xee\x80\x80", true},       // U+E000, just above them
		{"\xef\xbf\xbf", true},       // U+FFFF
		{"\xf0\x90\x80\x80", true},   // U+10000
		{"\xf4\x8f\xbf\xbf", true},   // U+10FFFF, the last one
		{"\x80", false},              // a continuation byte alone
		{"\xc2", false},              // a lead byte at the end
		{"\xc2" "A", false},          // a lead byte before a plain one
		{"\xc1\xbf", false},          // U+007F written in two bytes
		{"\xe0\x9f\xbf", false},      // U+07FF written in three
		{"\xf0\x8f\xbf\xbf", false},  // U+FFFF written in four
		{"\xed\xa0\x80", false},      // U+D800
		{"\xed\xbf\xbf", false},      // U+DFFF
		{"\xf4\x90\x80\x80", false},  // U+110000
		{"\xf8\x88\x80\x80\x80", false},  // five bytes
		{"\xff", false},
		{"ok\xe2\x82", false},         // a character cut short
	};
	for (const auto &c : cases) {
		std::string shown;
		for (const char *p = c.text; *p != '\0'; ++p) {
			char hex[8];
			snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(*p));
			shown += hex;
		}
		EXPECT_EQ(is_valid_utf8(c.text), c.valid) << shown;
	}
}

TEST(CommandLineTest, AcceptedArgumentsSetOnlyTheirFields)
{
	const std::string exe_251(251, 'x');
	const std::string dev_255 = "/" + std::string(254, 'd');
	const std::string title_60(60, 't');
	const std::string host_253 = std::string(60, 'h') + "." + std::string(60, 'o') + "." +
	                             std::string(60, 's') + "." + std::string(70, 't');
	const std::string display_255 = host_253 + ":0";
	std::string umlauts_25;
	for (int i = 0; i < 25; ++i)
		umlauts_25 += "\xc3\xa4";
	struct Case {
		std::vector<std::string> args;
		std::vector<std::pair<Field, std::string>> changed;
		std::string output = "";  // what it prints while parsing goes on
	};
	const Case cases[] = {
		{{}, {}},
		// Flags, and arguments that run on past an option's name.
		{{"-withdrawn"}, {{WITHDRAWN, "1"}}},
		{{"-withdrawnX"}, {{WITHDRAWN, "1"}}},
		{{"-iconic"}, {{ICONIC, "1"}}},
		{{"-standout"}, {{PUSHED_IN, "0"}}},
		{{"-nonice"}, {{NONICE, "1"}}},
		// -u, and -user taking precedence over it.
		{{"-u", "0"}, {}},
		{{"-u", "1"}, {}},
		{{"-u", "-3"}, {}},
		{{"-u", "2"}, {{UPDATE_INTERVAL, "2"}}},
		{{"-update", "5"}, {{UPDATE_INTERVAL, "5"}}},
		{{"-us", "5"}, {{UPDATE_INTERVAL, "5"}}},
		{{"-u5", "3"}, {{UPDATE_INTERVAL, "3"}}},
		{{"-user", "red"}, {{USER_COLOR, "red"}, {USER_GIVEN, "1"}}},
		{{"-username", "red"}, {{USER_COLOR, "red"}, {USER_GIVEN, "1"}}},
		// Numbers are read like atoi: white space, one sign, digits up to junk.
		{{"-u", " \t+7x"}, {{UPDATE_INTERVAL, "7"}}},
		{{"-u", "12abc34"}, {{UPDATE_INTERVAL, "12"}}},
		{{"-u", "abc"}, {}},
		{{"-u", "--5"}, {}},
		// Outside 32 bits the number saturates instead of wrapping.
		{{"-u", "2147483647"}, {{UPDATE_INTERVAL, "2147483647"}}},
		{{"-u", "2147483648"}, {{UPDATE_INTERVAL, "2147483647"}}},
		{{"-u", "4294967298"}, {{UPDATE_INTERVAL, "2147483647"}}},
		{{"-history", "99999999999999999999999999999999"}, {{HISTORY, "2147483647"}}},
		{{"-samples", "4294967296"}, {{SAMPLES, "2147483647"}}},
		{{"-cpu", "-4294967286"}, {}},
		{{"-cpu", "-2147483648"}, {}},
		// -cpu
		{{"-cpu", "-5"}, {}},
		{{"-cpu", "0"}, {{CPU, "0"}}},
		{{"-cpu", "15"}, {{CPU, "15"}}},
		{{"-cpu", "20"}, {{CPU, "20"}}},
		{{"-cpu", "1023"}, {{CPU, "1023"}}},
		{{"-cpu", "abc"}, {{CPU, "0"}}},
		{{"-cpus", "3"}, {{CPU, "3"}}},
		// A CPU past 1023 is reported, stands for all of them, and parsing goes on.
		{{"-cpu", "1024"}, {}, CPU_LIMIT},
		{{"-cpu", "99999999999", "-u", "4", "-cpu", "2"}, {{CPU, "2"}, {UPDATE_INTERVAL, "4"}}, CPU_LIMIT},
		{{"-cpu", "3", "-cpu", "1024"}, {}, CPU_LIMIT},
		// -samples and -history
		{{"-samples", "0"}, {}},
		{{"-samples", "-2"}, {}},
		{{"-samples", "1"}, {{SAMPLES, "1"}}},
		{{"-samples", "120"}, {{SAMPLES, "120"}}},
		{{"-history", "0"}, {}},
		{{"-history", "1"}, {}},
		{{"-history", "3"}, {{HISTORY, "3"}}},
		// -exe keeps the command as written, 251 characters whole; the shell
		// sees its own ampersands and separators.
		{{"-exe", "xterm"}, {{EXE_COMMAND, "xterm"}}},
		{{"-exe", ""}, {}},
		{{"-exe", exe_251}, {{EXE_COMMAND, exe_251}}},
		{{"-exe", "touch ok &"}, {{EXE_COMMAND, "touch ok &"}}},
		{{"-exe", "a;\nb # c"}, {{EXE_COMMAND, "a;\nb # c"}}},
		// Text options, prefixes, and values that look like options.
		{{"-title", "-iconic"}, {{TITLE, "-iconic"}}},
		{{"-titlebar", "x"}, {{TITLE, "x"}}},
		{{"-title", title_60}, {{TITLE, title_60.substr(0, 49)}}},
		{{"-title", ""}, {{TITLE, ""}}},
		// 25 two-byte characters are 50 bytes: 24 of them fit the 49.
		{{"-title", umlauts_25}, {{TITLE, umlauts_25.substr(0, 48)}}},
		{{"-bgcolor", "red"}, {{BG_COLOR, "red"}}},
		{{"-fg", "#ffffff"}, {{FG_COLOR, "#ffffff"}}},
		{{"-display", ":1"}, {{DISPLAY_NAME, ":1"}}},
		{{"-display", display_255}, {{DISPLAY_NAME, display_255}}},
		{{"-position", "+10-20"}, {{POSITION, "+10-20"}}},
		{{"-dev", "/tmp/stat"}, {{STAT_DEVICE, "/tmp/stat"}}},
		{{"-devices", "-u"}, {{STAT_DEVICE, "-u"}}},
		{{"-dev", dev_255}, {{STAT_DEVICE, dev_255}}},
		{{"-sys", "red"}, {{SYS_COLOR, "red"}, {SYS_GIVEN, "1"}}},
		{{"-nice", "blue"}, {{NICE_COLOR, "blue"}, {NICE_GIVEN, "1"}}},
		{{"-idle", "black"}, {{IDLE_COLOR, "black"}, {IDLE_GIVEN, "1"}}},
		{{"-sys", ""}, {{SYS_GIVEN, "1"}}},
		// -wait: a flag. No option begins with it and it begins with none, so
		// -withdrawn and the values of text options go their own way as before.
		{{"-wait"}, {{WAIT, "1"}}},
		{{"-waiting"}, {{WAIT, "1"}}},
		{{"-wait", "-wait"}, {{WAIT, "1"}}},
		{{"-wait", "-u", "5"}, {{WAIT, "1"}, {UPDATE_INTERVAL, "5"}}},
		{{"-withdrawnwait"}, {{WITHDRAWN, "1"}}},
		{{"-title", "-wait"}, {{TITLE, "-wait"}}},
		{{"-exe", "-wait"}, {{EXE_COMMAND, "-wait"}}},
		// -scale: 1 to 4, read like the other numbers; it is no prefix of
		// -samples, -standout or -sys, nor they of it.
		{{"-scale", "2"}, {{SCALE, "2"}}},
		{{"-scale", "4"}, {{SCALE, "4"}}},
		{{"-scale", "5"}, {{SCALE, "4"}}},
		{{"-scale", "2147483648"}, {{SCALE, "4"}}},
		{{"-scale", "0"}, {}},
		{{"-scale", "-3"}, {}},
		{{"-scale", "abc"}, {}},
		{{"-scale", " 3x"}, {{SCALE, "3"}}},
		{{"-scaled", "3"}, {{SCALE, "3"}}},
		{{"-scale", "-samples"}, {}},
		{{"-samples", "-scale"}, {}},
		{{"-scale", "2", "-scale", "1"}, {}},
		// -cores: a flag; -cpu is no prefix of it nor it of -cpu.
		{{"-cores"}, {{CORES, "1"}}},
		{{"-coresall"}, {{CORES, "1"}}},
		{{"-cores", "-cpu", "3"}, {{CORES, "1"}, {CPU, "3"}}},
		{{"-cpu", "-cores"}, {{CPU, "0"}}},
		{{"-cores", "-tooltip"}, {{CORES, "1"}, {TOOLTIP, "1"}}},
		// -tooltip: a flag; -title and -t... still go their own way.
		{{"-tooltip"}, {{TOOLTIP, "1"}}},
		{{"-tooltips"}, {{TOOLTIP, "1"}}},
		{{"-tooltip", "-tooltip"}, {{TOOLTIP, "1"}}},
		{{"-title", "-tooltip"}, {{TITLE, "-tooltip"}}},
		{{"-tooltip", "-titlebar", "x"}, {{TOOLTIP, "1"}, {TITLE, "x"}}},
		// -name: the instance name, cut like the other texts; -nice, -nonice
		// and -name are no prefixes of one another.
		{{"-name", "cpu0"}, {{INSTANCE_NAME, "cpu0"}}},
		{{"-names", "x"}, {{INSTANCE_NAME, "x"}}},
		{{"-name", ""}, {{INSTANCE_NAME, ""}}},
		{{"-name", title_60}, {{INSTANCE_NAME, title_60.substr(0, 49)}}},
		{{"-name", "-nice"}, {{INSTANCE_NAME, "-nice"}}},
		{{"-nice", "-name"}, {{NICE_COLOR, "-name"}, {NICE_GIVEN, "1"}}},
		{{"-nice", "red", "-nonice", "-name", "a"},
		 {{NICE_COLOR, "red"}, {NICE_GIVEN, "1"}, {NONICE, "1"}, {INSTANCE_NAME, "a"}}},
		// -xrm lines are resources for later; the record keeps its defaults.
		{{"-xrm", "dovik.title: x"}, {}},
		{{"-xrm", "*bg: red", "-xrm", "-title"}, {}},
		{{"-xrmx", "a"}, {}},
		{{"-xrm", "-name", "-name", "-xrm"}, {{INSTANCE_NAME, "-xrm"}}},
		// A command per button, kept whole like -exe's; an empty one is
		// still the button's own (it runs nothing).
		{{"-left", "xterm"}, {{LEFT_COMMAND, "xterm"}, {LEFT_GIVEN, "1"}}},
		{{"-leftmost", "a &"}, {{LEFT_COMMAND, "a &"}, {LEFT_GIVEN, "1"}}},
		{{"-left", ""}, {{LEFT_GIVEN, "1"}}},
		{{"-left", exe_251}, {{LEFT_COMMAND, exe_251}, {LEFT_GIVEN, "1"}}},
		{{"-middle", "top"}, {{MIDDLE_COMMAND, "top"}, {MIDDLE_GIVEN, "1"}}},
		{{"-right", "-exe"}, {{RIGHT_COMMAND, "-exe"}, {RIGHT_GIVEN, "1"}}},
		{{"-exe", "-left", "-left", "-exe"},
		 {{EXE_COMMAND, "-left"}, {LEFT_COMMAND, "-exe"}, {LEFT_GIVEN, "1"}}},
		{{"-right", "a", "-right", "b"}, {{RIGHT_COMMAND, "b"}, {RIGHT_GIVEN, "1"}}},
		// -nowheel is no prefix of -nonice, nor it of -nowheel: each keeps its own.
		{{"-nowheel"}, {{NOWHEEL, "1"}}},
		{{"-nowheels"}, {{NOWHEEL, "1"}}},
		{{"-nonice", "-nowheel"}, {{NONICE, "1"}, {NOWHEEL, "1"}}},
		{{"-noniceX"}, {{NONICE, "1"}}},
		{{"-nice", "-nowheel"}, {{NICE_COLOR, "-nowheel"}, {NICE_GIVEN, "1"}}},
		// -palette: a name, looked up when the colours are made; -position is
		// no prefix of it nor it of -position.
		{{"-palette", "safe"}, {{PALETTE_NAME, "safe"}}},
		{{"-palettes", "x"}, {{PALETTE_NAME, "x"}}},
		{{"-palette", title_60}, {{PALETTE_NAME, title_60.substr(0, 49)}}},
		{{"-palette", "-position"}, {{PALETTE_NAME, "-position"}}},
		{{"-position", "-palette"}, {{POSITION, "-palette"}}},
		{{"-palette", "safe", "-user", "red"}, {{PALETTE_NAME, "safe"}, {USER_COLOR, "red"}, {USER_GIVEN, "1"}}},
		// -tray: a flag that no other name begins with, nor it with one of
		// theirs; -t alone is still no option, -title and -tooltip keep theirs,
		// and -withdrawn or -iconic beside it stay set for the record.
		{{"-tray"}, {{TRAY, "1"}}},
		{{"-traybar"}, {{TRAY, "1"}}},
		{{"-title", "-tray"}, {{TITLE, "-tray"}}},
		{{"-tray", "-title", "x", "-tooltip"}, {{TRAY, "1"}, {TITLE, "x"}, {TOOLTIP, "1"}}},
		{{"-tray", "-withdrawn", "-iconic"}, {{TRAY, "1"}, {WITHDRAWN, "1"}, {ICONIC, "1"}}},
		{{"-exe", "-tray"}, {{EXE_COMMAND, "-tray"}}},
		// -size: one number for a square, or width x height, each side read
		// like the other numbers and held to 8..256. No name begins with it
		// nor it with one: -samples, -scale, -standout and -sys keep their
		// own, and values that look like it stay values.
		{{"-size", "64"}, {{TILE_WIDTH, "64"}, {TILE_HEIGHT, "64"}}},
		{{"-size", "128x32"}, {{TILE_WIDTH, "128"}, {TILE_HEIGHT, "32"}}},
		{{"-size", "22X48"}, {{TILE_WIDTH, "22"}, {TILE_HEIGHT, "48"}}},
		{{"-size", " 16"}, {{TILE_WIDTH, "16"}, {TILE_HEIGHT, "16"}}},
		{{"-size", "54x54"}, {}},
		{{"-size", "7"}, {{TILE_WIDTH, "8"}, {TILE_HEIGHT, "8"}}},
		{{"-size", "257x2147483648"}, {{TILE_WIDTH, "256"}, {TILE_HEIGHT, "256"}}},
		{{"-size", "+40x 30 "}, {{TILE_WIDTH, "40"}, {TILE_HEIGHT, "30"}}},
		// Anything else is a typo: one line says so, and the default size
		// stands, even over a good -size before it.
		{{"-size", "-64"}, {}, "dovik: the size \"-64\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-size", "abc"}, {}, "dovik: the size \"abc\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-size", ""}, {}, "dovik: the size \"\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-size", "64x"}, {}, "dovik: the size \"64x\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-size", "12x34x56"}, {}, "dovik: the size \"12x34x56\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-size", "64 x 32"}, {}, "dovik: the size \"64 x 32\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-size", "30", "-size", "4O"}, {}, "dovik: the size \"4O\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-sizes", "30"}, {{TILE_WIDTH, "30"}, {TILE_HEIGHT, "30"}}},
		{{"-size", "30", "-size", "40x20"}, {{TILE_WIDTH, "40"}, {TILE_HEIGHT, "20"}}},
		{{"-size", "-scale"}, {}, "dovik: the size \"-scale\" is neither W nor WxH; the default 54x54 stands\n"},
		{{"-scale", "-size"}, {}},
		{{"-samples", "3", "-size", "32", "-scale", "2", "-standout", "-sys", "-size"},
		 {{SAMPLES, "3"}, {TILE_WIDTH, "32"}, {TILE_HEIGHT, "32"}, {SCALE, "2"}, {PUSHED_IN, "0"},
		  {SYS_COLOR, "-size"}, {SYS_GIVEN, "1"}}},
		{{"-title", "-size"}, {{TITLE, "-size"}}},
		// -irq, -steal and -iowait: colours, which show their state. None
		// begins with an older option nor is begun by one: -idle, -iconic,
		// -standout, -samples, -scale and -sys keep their own, as do values
		// that look like the new ones.
		{{"-irq", "red"}, {{IRQ_COLOR, "red"}, {IRQ_GIVEN, "1"}}},
		{{"-irqs", "red"}, {{IRQ_COLOR, "red"}, {IRQ_GIVEN, "1"}}},
		{{"-steal", "#ff0"}, {{STEAL_COLOR, "#ff0"}, {STEAL_GIVEN, "1"}}},
		{{"-stealtime", "x"}, {{STEAL_COLOR, "x"}, {STEAL_GIVEN, "1"}}},
		{{"-iowait", "palette"}, {{IOWAIT_COLOR, "palette"}, {IOWAIT_GIVEN, "1"}}},
		// The palette's keyword in any case, as X takes colour names.
		{{"-irq", "Palette", "-steal", "PALETTE"},
		 {{IRQ_COLOR, "palette"}, {IRQ_GIVEN, "1"}, {STEAL_COLOR, "palette"}, {STEAL_GIVEN, "1"}}},
		{{"-iowait", "palettes"}, {{IOWAIT_COLOR, "palettes"}, {IOWAIT_GIVEN, "1"}}},
		{{"-iowaiting", "x"}, {{IOWAIT_COLOR, "x"}, {IOWAIT_GIVEN, "1"}}},
		{{"-iowait", title_60}, {{IOWAIT_COLOR, title_60.substr(0, 49)}, {IOWAIT_GIVEN, "1"}}},
		{{"-idle", "-iowait"}, {{IDLE_COLOR, "-iowait"}, {IDLE_GIVEN, "1"}}},
		{{"-iowait", "-idle"}, {{IOWAIT_COLOR, "-idle"}, {IOWAIT_GIVEN, "1"}}},
		{{"-iconic", "-irq", "-iconic"}, {{ICONIC, "1"}, {IRQ_COLOR, "-iconic"}, {IRQ_GIVEN, "1"}}},
		{{"-idlex", "a", "-iconicx"}, {{IDLE_COLOR, "a"}, {IDLE_GIVEN, "1"}, {ICONIC, "1"}}},
		// -sni: a flag that begins with no older name nor is begun by one:
		// -samples, -scale, -size, -standout, -steal and -sys keep their own,
		// and -tray beside it stays set for the record (the front decides).
		{{"-sni"}, {{SNI, "1"}}},
		{{"-snitch"}, {{SNI, "1"}}},
		{{"-title", "-sni"}, {{TITLE, "-sni"}}},
		{{"-sys", "-sni"}, {{SYS_COLOR, "-sni"}, {SYS_GIVEN, "1"}}},
		{{"-sni", "-tray", "-withdrawn"}, {{SNI, "1"}, {TRAY, "1"}, {WITHDRAWN, "1"}}},
		{{"-standout", "-steal", "-standout"}, {{PUSHED_IN, "0"}, {STEAL_COLOR, "-standout"}, {STEAL_GIVEN, "1"}}},
		{{"-sys", "-steal", "-samples", "3", "-scale", "2"},
		 {{SYS_COLOR, "-steal"}, {SYS_GIVEN, "1"}, {SAMPLES, "3"}, {SCALE, "2"}}},
		{{"-irq", "a", "-steal", "b", "-iowait", "c", "-irq", ""},
		 {{IRQ_COLOR, ""}, {IRQ_GIVEN, "1"}, {STEAL_COLOR, "b"}, {STEAL_GIVEN, "1"}, {IOWAIT_COLOR, "c"},
		  {IOWAIT_GIVEN, "1"}}},
		// A later option overrides an earlier one ...
		{{"-u", "5", "-u", "7"}, {{UPDATE_INTERVAL, "7"}}},
		{{"-u", "5", "-u", "0"}, {}},
		{{"-title", "a", "-titlebar", "b"}, {{TITLE, "b"}}},
		{{"-exe", "a", "-exe", "b"}, {{EXE_COMMAND, "b"}}},
		{{"-cpu", "3", "-cpu", "-1"}, {}},
		// ... but nothing turns a flag back.
		{{"-withdrawn", "-iconic", "-standout", "-nonice", "-sys", "a", "-nice", "b",
		  "-user", "c", "-idle", "d", "-sys", "", "-nice", "", "-user", "", "-idle", "",
		  "-withdrawn", "-standout"},
		 {{WITHDRAWN, "1"}, {ICONIC, "1"}, {PUSHED_IN, "0"}, {NONICE, "1"},
		  {SYS_GIVEN, "1"}, {NICE_GIVEN, "1"}, {USER_GIVEN, "1"}, {IDLE_GIVEN, "1"}}},
	};
	for (const Case &c : cases) {
		const std::string label = joined(c.args);
		SCOPED_TRACE(label);
		ParseRun run = run_parser(c.args);
		ASSERT_TRUE(run.returned) << "status " << run.status << ", output:\n" << run.output;
		EXPECT_EQ(run.output, c.output);
		for (int f = 0; f < FIELD_COUNT; ++f) {
			std::string expected = DEFAULTS[f];
			for (const auto &change : c.changed) {
				if (change.first == f) {
					expected = change.second;
				}
			}
			EXPECT_EQ(field_value(run.parsed, Field(f)), expected) << FIELD_NAMES[f];
		}
		expect_invariants(run.parsed, label);
	}
}

TEST(CommandLineTest, ArgumentsThatEndTheProcess)
{
	const std::string exe_252(252, 'x');
	const std::string dev_256 = "/" + std::string(255, 'd');
	const std::string exe_refused = "dovik: the -exe command is longer than 251 characters\n";
	const std::string dev_refused = "dovik: the -dev path is longer than 255 characters\n";
	const std::string left_refused = "dovik: the -left command is longer than 251 characters\n";
	const std::string middle_refused = "dovik: the -middle command is longer than 251 characters\n";
	const std::string right_refused = "dovik: the -right command is longer than 251 characters\n";
	const std::string display_256 = std::string(252, 'h') + ":0.0";
	const std::string display_refused = "dovik: the -display name is longer than 255 characters\n";
	struct Case {
		std::vector<std::string> args;
		std::string output;
		int status;
	};
	const Case cases[] = {
		// Version.
		{{"-V"}, VERSION, 0},
		{{"-Version"}, VERSION, 0},
		{{"-V", "stray"}, VERSION, 0},
		{{"-u", "3", "-V", "-title"}, VERSION, 0},
		{{"--version"}, VERSION, 0},
		{{"-withdrawn", "--version", "stray"}, VERSION, 0},
		// Only the whole word: the rest of "--" is still no option.
		{{"--versio"}, VERSION + USAGE, 1},
		{{"--version2"}, VERSION + USAGE, 1},
		{{"--v"}, VERSION + USAGE, 1},
		// Help.
		{{"-h"}, VERSION + USAGE, 0},
		{{"-H"}, VERSION + USAGE, 0},
		{{"-help"}, VERSION + USAGE, 0},
		{{"--help"}, VERSION + USAGE, 0},
		{{"-withdrawn", "-h", "stray"}, VERSION + USAGE, 0},
		// Unknown or stray arguments.
		{{"-iconify"}, VERSION + USAGE, 1},
		{{"-x"}, VERSION + USAGE, 1},
		{{"-"}, VERSION + USAGE, 1},
		{{"-helpme"}, VERSION + USAGE, 1},
		{{"-hist", "3"}, VERSION + USAGE, 1},
		{{"-Help"}, VERSION + USAGE, 1},
		{{"stray"}, VERSION + USAGE, 1},
		{{""}, VERSION + USAGE, 1},
		{{"-u", "3", "stray"}, VERSION + USAGE, 1},
		// The CPU limit's message comes before a later refusal's texts.
		{{"-cpu", "2000", "stray"}, CPU_LIMIT + VERSION + USAGE, 1},
		{{"-stray"}, VERSION + USAGE, 1},
		{{"-w"}, VERSION + USAGE, 1},
		{{"-wai"}, VERSION + USAGE, 1},
		{{"-Wait"}, VERSION + USAGE, 1},
		{{"-wait", "1"}, VERSION + USAGE, 1},
		{{"-s", "2"}, VERSION + USAGE, 1},
		{{"-sca", "2"}, VERSION + USAGE, 1},
		{{"-Scale", "2"}, VERSION + USAGE, 1},
		{{"-tool"}, VERSION + USAGE, 1},
		{{"-t"}, VERSION + USAGE, 1},
		{{"-tra"}, VERSION + USAGE, 1},
		{{"-Tray"}, VERSION + USAGE, 1},
		{{"-core"}, VERSION + USAGE, 1},
		{{"-c", "1"}, VERSION + USAGE, 1},
		{{"-cores", "4"}, VERSION + USAGE, 1},
		{{"-t", "x"}, VERSION + USAGE, 1},
		{{"-tooltip", "1"}, VERSION + USAGE, 1},
		{{"-n", "a"}, VERSION + USAGE, 1},
		{{"-nam", "a"}, VERSION + USAGE, 1},
		{{"-Name", "a"}, VERSION + USAGE, 1},
		{{"-xr", "a"}, VERSION + USAGE, 1},
		{{"-l", "a"}, VERSION + USAGE, 1},
		{{"-lef", "a"}, VERSION + USAGE, 1},
		{{"-mid", "a"}, VERSION + USAGE, 1},
		{{"-r", "a"}, VERSION + USAGE, 1},
		{{"-no"}, VERSION + USAGE, 1},
		{{"-now"}, VERSION + USAGE, 1},
		{{"-nonic"}, VERSION + USAGE, 1},
		{{"-Nowheel"}, VERSION + USAGE, 1},
		// Short forms that no option begins with stay refused as the options grow.
		{{"-p", "a"}, VERSION + USAGE, 1},
		{{"-pal", "a"}, VERSION + USAGE, 1},
		{{"-Palette", "a"}, VERSION + USAGE, 1},
		{{"-i", "a"}, VERSION + USAGE, 1},
		{{"-ic"}, VERSION + USAGE, 1},
		{{"-id", "a"}, VERSION + USAGE, 1},
		{{"-st"}, VERSION + USAGE, 1},
		{{"-sta"}, VERSION + USAGE, 1},
		// The short forms round -size stay refused with it there: only its
		// whole name, or more, is -size.
		{{"-s"}, VERSION + USAGE, 1},
		{{"-sa", "3"}, VERSION + USAGE, 1},
		{{"-sc", "2"}, VERSION + USAGE, 1},
		{{"-si", "64"}, VERSION + USAGE, 1},
		{{"-siz", "64"}, VERSION + USAGE, 1},
		{{"-sy", "red"}, VERSION + USAGE, 1},
		{{"-sn"}, VERSION + USAGE, 1},
		{{"-Sni"}, VERSION + USAGE, 1},
		{{"-Size", "64"}, VERSION + USAGE, 1},
		{{"-io", "a"}, VERSION + USAGE, 1},
		{{"-ir", "a"}, VERSION + USAGE, 1},
		{{"-ste", "a"}, VERSION + USAGE, 1},
		{{"-stea", "a"}, VERSION + USAGE, 1},
		{{"-Irq", "a"}, VERSION + USAGE, 1},
		// A value missing at the end: the usage text alone.
		{{"-title"}, USAGE, 1},
		{{"-u5"}, USAGE, 1},
		{{"-withdrawn", "-cpu"}, USAGE, 1},
		{{"-exe"}, USAGE, 1},
		{{"-scale"}, USAGE, 1},
		{{"-name"}, USAGE, 1},
		{{"-xrm"}, USAGE, 1},
		{{"-left"}, USAGE, 1},
		{{"-middle"}, USAGE, 1},
		{{"-nowheel", "-right"}, USAGE, 1},
		{{"-palette"}, USAGE, 1},
		{{"-size"}, USAGE, 1},
		{{"-irq"}, USAGE, 1},
		{{"-steal"}, USAGE, 1},
		{{"-iowait"}, USAGE, 1},
		// Texts that a cut would turn into something else.
		{{"-exe", exe_252}, exe_refused, 1},
		{{"-exe", exe_252 + "more", "-V"}, exe_refused, 1},
		{{"-dev", dev_256}, dev_refused, 1},
		{{"-left", exe_252}, left_refused, 1},
		{{"-middle", exe_252}, middle_refused, 1},
		{{"-right", exe_252}, right_refused, 1},
		{{"-exe", "ok", "-right", exe_252, "-h"}, right_refused, 1},
		{{"-display", display_256}, display_refused, 1},
		{{"-display", display_256, "-V"}, display_refused, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(joined(c.args));
		ParseRun run = run_parser(c.args);
		EXPECT_FALSE(run.returned);
		EXPECT_TRUE(run.exited);
		EXPECT_EQ(run.status, c.status);
		EXPECT_EQ(run.output, c.output);
	}
}

// The help text's lines, with tabs expanded to the next multiple of 8 as a terminal shows them.
std::vector<std::string> shown_lines(const std::string &text)
{
	std::vector<std::string> lines(1);
	for (char c : text) {
		if (c == '\n')
			lines.emplace_back();
		else if (c == '\t')
			lines.back().append(8 - lines.back().size() % 8, ' ');
		else
			lines.back().push_back(c);
	}
	return lines;
}

// The first 22 option lines keep their old layout, tabs and all (the USAGE
// cases check them byte for byte). Every line after "-idle" shows its text at
// column 16, where the padded ones among the first put it, and together the
// lines name every option the program takes, under each spelling.
TEST(CommandLineTest, HelpLinesAfterTheFirstOnesShowTheirTextAtColumn16AndNameEveryOption)
{
	const ParseRun run = run_parser({"-h"});
	const std::vector<std::string> lines = shown_lines(run.output);
	size_t first_new = 0;
	while (first_new < lines.size() && lines[first_new].rfind("-idle ", 0) != 0)
		++first_new;
	ASSERT_LT(first_new, lines.size()) << run.output;
	std::string named;
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string &line = lines[i];
		if (line.empty() || line[0] != '-')
			continue;
		named += " " + line.substr(0, line.find("  ")) + " ";
		if (i <= first_new)
			continue;
		SCOPED_TRACE(line);
		ASSERT_GT(line.size(), 16u);
		EXPECT_EQ(line[15], ' ');
		EXPECT_NE(line[16], ' ');
		EXPECT_EQ(line.find('\t'), std::string::npos);
	}
	std::vector<std::string> spellings = {"--version", "-h", "-H", "-help", "--help"};
	for (const OptionEntry &option : OPTIONS)
		spellings.push_back(option.name);
	for (const std::string &spelling : spellings)
		EXPECT_NE(named.find(" " + spelling + " "), std::string::npos) << spelling << " is not listed";
}

TEST(CommandLineTest, HelpOrVersionThatCannotBeWrittenEndsWithStatusOne)
{
	// /dev/full takes the open and fails every write with ENOSPC.
	const std::vector<std::string> cases[] = {{"-V"}, {"--version"}, {"-h"}, {"--help"}, {"-u", "2", "-H"}};
	for (const std::vector<std::string> &args : cases) {
		SCOPED_TRACE(joined(args));
		fflush(stdout);
		const pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			const int full = open("/dev/full", O_WRONLY);
			if (full < 0 || dup2(full, STDOUT_FILENO) < 0)
				_exit(98);
			// The message about the lost text is not what this checks.
			const int null = open("/dev/null", O_WRONLY);
			if (null < 0 || dup2(null, STDERR_FILENO) < 0)
				_exit(98);
			std::vector<std::string> storage{"dovik"};
			storage.insert(storage.end(), args.begin(), args.end());
			std::vector<char *> argv;
			for (std::string &text : storage)
				argv.push_back(&text[0]);
			argv.push_back(nullptr);
			settings = Settings{};
			set_defaults();
			parse_command_line(static_cast<int>(storage.size()), argv.data());
			_exit(99);  // the parser returned
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
		EXPECT_EQ(WEXITSTATUS(status), 1);
	}
}

TEST(CommandLineTest, TextsOnTheirOwn)
{
	// print_version returns; print_usage ends the process with the status it is given.
	for (int status : {0, 1, 3}) {
		int out = 0;
		const pid_t child = start_child(&out);
		if (child == 0) {
			print_version();
			print_usage(status);
			_exit(99);  // print_usage returned
		}
		const ChildEnd end = finish_child(child, out);
		EXPECT_EQ(end.exit_status, status);
		EXPECT_EQ(end.out, VERSION + USAGE);
	}
}

} // namespace
