// SPDX-License-Identifier: BSD-2-Clause
// Fuzz target: any argument vector through the command line parser, checked against a model of the options.
//
// The input is split at NUL bytes into arguments after "dovik". A small model
// of the option table predicts what the parser must do: return with a given
// record, or end the process with a given text and status. The build wraps
// exit (-Wl,--wrap=exit): the wrapper records the status and jumps back to
// where the run started, out of the parser's plain frames (none of them has
// a destructor to run), so one thread serves every input. A fork or a thread
// per input would cost far more, and a fork would hide the child's coverage.
#include <setjmp.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/settings.h"
#include "sampling/cpu_counters.h"
#include "tests/support/program_texts.h"

// The model, the checks and the input's split are kept out of the coverage
// tracing: their branches and comparisons would guide the fuzzer towards
// what the model does, not the parser, and tracing them costs most of a run.
// They compare texts by hand for the same reason: the sanitizer's string
// functions report every comparison to the fuzzer, whoever makes it.
#define NOT_GUIDING __attribute__((no_sanitize("coverage")))

namespace {

NOT_GUIDING size_t text_length(const char *text)
{
	size_t length = 0;
	while (text[length] != '\0')
		++length;
	return length;
}

NOT_GUIDING bool begins_with(const char *text, const char *prefix)
{
	for (; *prefix != '\0'; ++text, ++prefix)
		if (*text != *prefix)
			return false;
	return true;
}

NOT_GUIDING bool same_text(const char *a, const char *b)
{
	return begins_with(a, b) && a[text_length(b)] == '\0';
}

// The output against the model's, often the whole usage text, at memcmp's
// speed: the fuzzer's hook on memcmp passes over comparisons that find the
// two equal, which is what a passing run's are.
NOT_GUIDING bool same_bytes(const char *a, size_t a_length, const char *b, size_t b_length)
{
	return a_length == b_length && memcmp(a, b, a_length) == 0;
}

// A text the model compares with ==, as it would a std::string.
struct ModelText {
	const char *text;
	NOT_GUIDING bool operator==(const char *other) const { return same_text(text, other); }
};

// The model's own copy of the option table, in matching order.
const char *const OPTION_NAMES[] = {
	"-withdrawn", "-iconic", "-standout", "-nonice", "-cpu", "-samples", "-exe",
	"-history", "-position", "-title", "-display", "-dev", "-bg", "-fg", "-sys",
	"-nice", "-user", "-idle", "-u", "-V", "-wait", "-scale", "-cores", "-tooltip", "-name", "-xrm",
	"-left", "-middle", "-right", "-nowheel", "-palette", "-tray", "-size", "-irq", "-steal", "-iowait",
	"-sni", "-rule", "-auth",
};
const int OPTION_COUNT = sizeof OPTION_NAMES / sizeof OPTION_NAMES[0];

// Where the model expects the parser to end: a normal return, or exit with a
// status after a final text (a refusal message is checked by its form only).
enum Ending { RETURNS, EXITS_WITH_TEXT, EXITS_WITH_REFUSAL };

struct Prediction {
	Ending ending;
	int status;
	std::string output;  // what the whole command line writes (a refusal's message aside)
	Settings record;     // the record after the accepted arguments
};

// atoi's reading with the int32 bounds as saturation, worked out through strtoll.
NOT_GUIDING int32_t model_number(const char *text)
{
	errno = 0;
	long long value = strtoll(text, nullptr, 10);
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

// A tile side as -size holds it: 8 to 256.
NOT_GUIDING int32_t model_side(int32_t side)
{
	if (side < 8)
		return 8;
	return side > 256 ? 256 : side;
}

// -size W or WxH: the width, then an x (either case) and the height; without
// one the tile is square. The width ends after the blanks, the sign and the
// digits that strtoll would read.
NOT_GUIDING void model_size(const char *value, Settings *s, std::string *output)
{
	// The form, checked apart, character by character: blanks, a plus at
	// most, digits; once more after an x; blanks to the end. Anything else
	// sets the default size.
	const std::string text = value;
	const size_t length = text.size();
	size_t at = 0;
	bool well_formed = true;
	for (int side = 0; side < 2; ++side) {
		while (at < length && (text[at] == ' ' || text[at] == '\t'))
			++at;
		if (at < length && text[at] == '+')
			++at;
		const size_t first_digit = at;
		while (at < length && text[at] >= '0' && text[at] <= '9')
			++at;
		if (at == first_digit)
			well_formed = false;
		if (side == 1 || at >= length || (text[at] != 'x' && text[at] != 'X'))
			break;
		++at;
	}
	while (at < length && (text[at] == ' ' || text[at] == '\t'))
		++at;
	if (at != length)
		well_formed = false;
	if (!well_formed) {
		*output += "dovik: the size \"" + text + "\" is neither W nor WxH; the default 54x54 stands\n";
		s->tile_width = 54;
		s->tile_height = 54;
		return;
	}
	const int32_t width = model_number(value);
	const char *rest = value + strspn(value, " \t\n\v\f\r");
	rest += strspn(rest, "+-") > 0 ? 1 : 0;
	rest += strspn(rest, "0123456789");
	const int32_t height = (*rest == 'x' || *rest == 'X') ? model_number(rest + 1) : width;
	s->tile_width = model_side(width);
	s->tile_height = model_side(height);
}

NOT_GUIDING void model_text(char *field, size_t width, const char *value)
{
	memset(field, 0, width);
	strncpy(field, value, width - 1);
}

// Length of the UTF-8 character at text by the table of well-formed byte
// sequences (Unicode, table 3-7), 0 for a byte that starts none.
// A state's colour: as any text, but the palette's keyword in any case
// becomes the one spelling, letter by letter.
NOT_GUIDING void model_state_colour(char *field, size_t width, const char *value)
{
	const char keyword[] = "palette";
	size_t at = 0;
	while (at < 7 && value[at] != 0 && (value[at] | 0x20) == keyword[at])
		++at;
	model_text(field, width, at == 7 && value[7] == 0 ? keyword : value);
}

NOT_GUIDING size_t model_character_length(const unsigned char *text)
{
	struct Form {
		unsigned char lead_low, lead_high, second_low, second_high;
		size_t length;
	};
	const Form forms[] = {
		{0x01, 0x7f, 0, 0, 1},       {0xc2, 0xdf, 0x80, 0xbf, 2}, {0xe0, 0xe0, 0xa0, 0xbf, 3},
		{0xe1, 0xec, 0x80, 0xbf, 3}, {0xed, 0xed, 0x80, 0x9f, 3}, {0xee, 0xef, 0x80, 0xbf, 3},
		{0xf0, 0xf0, 0x90, 0xbf, 4}, {0xf1, 0xf3, 0x80, 0xbf, 4}, {0xf4, 0xf4, 0x80, 0x8f, 4},
	};
	for (const Form &form : forms) {
		if (text[0] < form.lead_low || text[0] > form.lead_high)
			continue;
		if (form.length == 1)
			return 1;
		if (text[1] < form.second_low || text[1] > form.second_high)
			return 0;
		for (size_t i = 2; i < form.length; ++i)
			if (text[i] < 0x80 || text[i] > 0xbf)
				return 0;
		return form.length;
	}
	return 0;
}

// A title: cut after the last whole character that fits when the value is
// UTF-8 throughout, else at the byte like any text.
NOT_GUIDING void model_title(char *field, size_t width, const char *value)
{
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(value);
	std::vector<size_t> boundaries = {0};
	for (size_t at = 0; bytes[at] != 0;) {
		const size_t length = model_character_length(bytes + at);
		if (length == 0) {
			model_text(field, width, value);
			return;
		}
		at += length;
		boundaries.push_back(at);
	}
	size_t kept = 0;
	for (size_t boundary : boundaries)
		if (boundary <= width - 1)
			kept = boundary;
	memset(field, 0, width);
	memcpy(field, value, kept);
}

// Applies option `option` with `value` to the model record; false (with the
// ending filled in) when the value must be refused.
NOT_GUIDING bool model_apply(int option, const char *value, Prediction *p)
{
	Settings &s = p->record;
	const ModelText name{OPTION_NAMES[option]};
	if (name == "-withdrawn") {
		s.withdrawn = 1;
	} else if (name == "-iconic") {
		s.iconic = 1;
	} else if (name == "-standout") {
		s.pushed_in = 0;
	} else if (name == "-nonice") {
		s.nonice = 1;
	} else if (name == "-cpu") {
		const int32_t n = model_number(value);
		if (n >= 1024)
			p->output += CPU_LIMIT_TEXT;
		s.cpu = n < 0 || n >= 1024 ? -1 : n;
	} else if (name == "-samples") {
		const int32_t n = model_number(value);
		s.samples = n <= 0 ? 60 : n;
	} else if (name == "-exe" || name == "-left" || name == "-middle" || name == "-right") {
		if (text_length(value) > 251) {
			p->ending = EXITS_WITH_REFUSAL;
			p->status = 1;
			return false;
		}
		char *field = name == "-exe"      ? s.exe_command
		              : name == "-left" ? s.left_command
		              : name == "-middle" ? s.middle_command
		                                  : s.right_command;
		memset(field, 0, sizeof s.exe_command);
		snprintf(field, sizeof s.exe_command, "%s", value);
		s.left_given |= name == "-left";
		s.middle_given |= name == "-middle";
		s.right_given |= name == "-right";
	} else if (name == "-history") {
		const int32_t n = model_number(value);
		s.history = n < 2 ? 1 : n;
	} else if (name == "-position") {
		model_text(s.position, sizeof s.position, value);
	} else if (name == "-title") {
		model_title(s.title, sizeof s.title, value);
	} else if (name == "-display") {
		if (text_length(value) > 255) {
			p->ending = EXITS_WITH_REFUSAL;
			p->status = 1;
			return false;
		}
		model_text(s.display_name, sizeof s.display_name, value);
	} else if (name == "-dev") {
		if (text_length(value) > 255) {
			p->ending = EXITS_WITH_REFUSAL;
			p->status = 1;
			return false;
		}
		model_text(s.stat_device, sizeof s.stat_device, value);
	} else if (name == "-rule" || name == "-auth") {
		// Refused rather than cut, like -dev: a cut query or path names something else.
		const size_t width = name == "-rule" ? sizeof s.remote_rule : sizeof s.auth_file;
		if (text_length(value) > width - 1) {
			p->ending = EXITS_WITH_REFUSAL;
			p->status = 1;
			return false;
		}
		model_text(name == "-rule" ? s.remote_rule : s.auth_file, width, value);
	} else if (name == "-sni") {
		s.sni = 1;
	} else if (name == "-bg") {
		model_text(s.bg_color, sizeof s.bg_color, value);
	} else if (name == "-fg") {
		model_text(s.fg_color, sizeof s.fg_color, value);
	} else if (name == "-sys") {
		model_state_colour(s.state_colors[STATE_SYSTEM], sizeof s.state_colors[STATE_SYSTEM], value);
		s.state_color_given[STATE_SYSTEM] = 1;
	} else if (name == "-nice") {
		model_state_colour(s.state_colors[STATE_NICE], sizeof s.state_colors[STATE_NICE], value);
		s.state_color_given[STATE_NICE] = 1;
	} else if (name == "-user") {
		model_state_colour(s.state_colors[STATE_USER], sizeof s.state_colors[STATE_USER], value);
		s.state_color_given[STATE_USER] = 1;
	} else if (name == "-idle") {
		model_state_colour(s.state_colors[STATE_IDLE], sizeof s.state_colors[STATE_IDLE], value);
		s.state_color_given[STATE_IDLE] = 1;
	} else if (name == "-u") {
		const int32_t n = model_number(value);
		s.update_interval = n < 2 ? 1 : n;
	} else if (name == "-scale") {
		const int32_t n = model_number(value);
		s.scale = n < 1 ? 1 : n > 4 ? 4 : n;
	} else if (name == "-wait") {
		s.wait_for_events = 1;
	} else if (name == "-cores") {
		s.cores = 1;
	} else if (name == "-name") {
		model_text(s.instance_name, sizeof s.instance_name, value);
	} else if (name == "-tooltip") {
		s.tooltip = 1;
	} else if (name == "-nowheel") {
		s.nowheel = 1;
	} else if (name == "-palette") {
		model_text(s.palette_name, sizeof s.palette_name, value);
	} else if (name == "-tray") {
		s.tray = 1;
	} else if (name == "-size") {
		model_size(value, &s, &p->output);
	} else if (name == "-irq") {
		model_state_colour(s.state_colors[STATE_IRQ], sizeof s.state_colors[STATE_IRQ], value);
		s.state_color_given[STATE_IRQ] = 1;
	} else if (name == "-steal") {
		model_state_colour(s.state_colors[STATE_STEAL], sizeof s.state_colors[STATE_STEAL], value);
		s.state_color_given[STATE_STEAL] = 1;
	} else if (name == "-iowait") {
		model_state_colour(s.state_colors[STATE_IOWAIT], sizeof s.state_colors[STATE_IOWAIT], value);
		s.state_color_given[STATE_IOWAIT] = 1;
	}
	return true;
}

NOT_GUIDING void predict(int argc, char **argv, const Settings &start, Prediction *p)
{
	p->ending = RETURNS;
	p->status = 0;
	p->output.clear();
	p->record = start;
	for (int i = 1; i < argc; ++i) {
		const char *argument = argv[i];
		if (ModelText{argument} == "--version") {
			p->ending = EXITS_WITH_TEXT;
			p->output += VERSION_TEXT;
			return;
		}
		int option = -1;
		for (int k = 0; k < OPTION_COUNT && argument[0] == '-'; ++k) {
			if (begins_with(argument, OPTION_NAMES[k])) {
				option = k;
				break;
			}
		}
		if (option < 0) {
			const ModelText a{argument};
			const bool help = a == "-h" || a == "-H" || a == "-help" || a == "--help";
			p->ending = EXITS_WITH_TEXT;
			p->status = help ? 0 : 1;
			p->output += VERSION_TEXT;
			p->output += USAGE_TEXT;
			return;
		}
		if (ModelText{OPTION_NAMES[option]} == "-V") {
			p->ending = EXITS_WITH_TEXT;
			p->output += VERSION_TEXT;
			return;
		}
		const ModelText name{OPTION_NAMES[option]};
		const bool takes_value = (option >= 4 && option <= 18) || name == "-scale" || name == "-name" ||
		                         name == "-xrm" || name == "-left" || name == "-middle" || name == "-right" ||
		                         name == "-palette" || name == "-size" || name == "-irq" || name == "-steal" || name == "-iowait" ||
		                         name == "-rule" || name == "-auth";
		const char *value = nullptr;
		if (takes_value) {
			if (i + 1 >= argc) {
				p->ending = EXITS_WITH_TEXT;
				p->status = 1;
				p->output += USAGE_TEXT;
				return;
			}
			value = argv[++i];
		}
		if (!model_apply(option, value, p))
			return;
	}
}

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	fprintf(stderr, "\ncommand line fuzz: %s\n%s\n", what, detail.c_str());
	abort();
}

// Standard output is a stream into memory (glibc lets a program set stdout),
// so that each run's text is read back without a system call.
char *output_text = nullptr;
size_t output_size = 0;

void reset_output()
{
	if (fseek(stdout, 0, SEEK_SET) != 0)
		fail("cannot rewind the output stream", strerror(errno));
}

std::string read_output()
{
	if (fflush(stdout) != 0)
		fail("cannot flush the output stream", strerror(errno));
	const long length = ftell(stdout);
	if (length < 0)
		fail("cannot tell the output stream's length", strerror(errno));
	return std::string(output_text, static_cast<size_t>(length));
}

NOT_GUIDING bool text_ok(const char *field, size_t width, const char *expected)
{
	for (size_t i = 0; i < width; ++i) {
		if (field[i] != expected[i])
			return false;
		if (field[i] == '\0')
			return true;
	}
	return false;  // no NUL within the width
}

// The record invariants every accepted command line must leave, and the model's values.
NOT_GUIDING void check_record(const Settings &s, const Settings &m)
{
	if (s.update_interval < 1 || s.history < 1 || s.samples < 1)
		fail("a count below 1", std::to_string(s.update_interval) + " " +
		                            std::to_string(s.history) + " " + std::to_string(s.samples));
	if (s.cpu < -1 || s.cpu > 1023)
		fail("cpu out of -1..1023", std::to_string(s.cpu));
	for (const char *command : {s.exe_command, s.left_command, s.middle_command, s.right_command})
		if (strnlen(command, sizeof s.exe_command) > 251)
			fail("a click command longer than 251 characters", command);
	const struct {
		const char *name, *field, *expected;
		size_t width;
	} texts[] = {
		{"stat_device", s.stat_device, m.stat_device, sizeof s.stat_device},
		{"bg_color", s.bg_color, m.bg_color, sizeof s.bg_color},
		{"fg_color", s.fg_color, m.fg_color, sizeof s.fg_color},
		{"exe_command", s.exe_command, m.exe_command, sizeof s.exe_command},
		{"left_command", s.left_command, m.left_command, sizeof s.left_command},
		{"middle_command", s.middle_command, m.middle_command, sizeof s.middle_command},
		{"right_command", s.right_command, m.right_command, sizeof s.right_command},
		{"instance_name", s.instance_name, m.instance_name, sizeof s.instance_name},
		{"palette_name", s.palette_name, m.palette_name, sizeof s.palette_name},
		{"title", s.title, m.title, sizeof s.title},
		{"display_name", s.display_name, m.display_name, sizeof s.display_name},
		{"position", s.position, m.position, sizeof s.position},
		{"remote_rule", s.remote_rule, m.remote_rule, sizeof s.remote_rule},
		{"auth_file", s.auth_file, m.auth_file, sizeof s.auth_file},
		{"sys_color", s.state_colors[STATE_SYSTEM], m.state_colors[STATE_SYSTEM], sizeof s.state_colors[STATE_SYSTEM]},
		{"nice_color", s.state_colors[STATE_NICE], m.state_colors[STATE_NICE], sizeof s.state_colors[STATE_NICE]},
		{"user_color", s.state_colors[STATE_USER], m.state_colors[STATE_USER], sizeof s.state_colors[STATE_USER]},
		{"idle_color", s.state_colors[STATE_IDLE], m.state_colors[STATE_IDLE], sizeof s.state_colors[STATE_IDLE]},
		{"irq_color", s.state_colors[STATE_IRQ], m.state_colors[STATE_IRQ], sizeof s.state_colors[STATE_IRQ]},
		{"steal_color", s.state_colors[STATE_STEAL], m.state_colors[STATE_STEAL], sizeof s.state_colors[STATE_STEAL]},
		{"iowait_color", s.state_colors[STATE_IOWAIT], m.state_colors[STATE_IOWAIT], sizeof s.state_colors[STATE_IOWAIT]},
	};
	for (const auto &t : texts) {
		if (!text_ok(t.field, t.width, t.expected))
			fail("text field unterminated or not what the model expects", t.name);
	}
	const struct {
		const char *name;
		int64_t got, expected;
	} numbers[] = {
		{"update_interval", s.update_interval, m.update_interval},
		{"history", s.history, m.history},
		{"samples", s.samples, m.samples},
		{"nonice", s.nonice, m.nonice},
		{"cpu", s.cpu, m.cpu},
		{"withdrawn", s.withdrawn, m.withdrawn},
		{"iconic", s.iconic, m.iconic},
		{"sys_color_given", s.state_color_given[STATE_SYSTEM], m.state_color_given[STATE_SYSTEM]},
		{"nice_color_given", s.state_color_given[STATE_NICE], m.state_color_given[STATE_NICE]},
		{"user_color_given", s.state_color_given[STATE_USER], m.state_color_given[STATE_USER]},
		{"idle_color_given", s.state_color_given[STATE_IDLE], m.state_color_given[STATE_IDLE]},
		{"irq_color_given", s.state_color_given[STATE_IRQ], m.state_color_given[STATE_IRQ]},
		{"steal_color_given", s.state_color_given[STATE_STEAL], m.state_color_given[STATE_STEAL]},
		{"iowait_color_given", s.state_color_given[STATE_IOWAIT], m.state_color_given[STATE_IOWAIT]},
		{"pushed_in", s.pushed_in, m.pushed_in},
		{"wait_for_events", s.wait_for_events, m.wait_for_events},
		{"scale", s.scale, m.scale},
		{"cores", s.cores, m.cores},
		{"tooltip", s.tooltip, m.tooltip},
		{"left_given", s.left_given, m.left_given},
		{"middle_given", s.middle_given, m.middle_given},
		{"right_given", s.right_given, m.right_given},
		{"nowheel", s.nowheel, m.nowheel},
		{"tray", s.tray, m.tray},
		{"sni", s.sni, m.sni},
		{"tile_width", s.tile_width, m.tile_width},
		{"tile_height", s.tile_height, m.tile_height},
	};
	for (const auto &n : numbers) {
		if (n.got != n.expected)
			fail("field differs from the model",
			     std::string(n.name) + ": " + std::to_string(n.got) + ", model " +
			         std::to_string(n.expected));
	}
}

NOT_GUIDING void start_record()
{
	memset(&settings, 0, sizeof settings);
	set_defaults();
}

// How one run of the parser ended.
struct RunEnd {
	bool exited;  // through exit, with status; else it returned
	int status;
};

// The way back from the exit wrapper into run_parser, while the parser runs.
jmp_buf exit_jump;
bool parser_running = false;
int exit_status = -1;

RunEnd run_parser(int argc, char **argv)
{
	exit_status = -1;
	parser_running = true;
	if (setjmp(exit_jump) != 0)
		return RunEnd{true, exit_status};
	parse_command_line(argc, argv);
	parser_running = false;
	return RunEnd{false, -1};
}

// A refusal ends with one line "dovik: <reason>" after the model's output.
NOT_GUIDING bool refusal_ok(const std::string &output, const std::string &before)
{
	if (output.size() < before.size() || !same_bytes(output.data(), before.size(), before.data(), before.size()))
		return false;
	const char *line = output.data() + before.size();
	const size_t length = output.size() - before.size();
	if (length <= 8 || !same_bytes(line, 7, "dovik: ", 7))
		return false;
	for (size_t i = 0; i + 1 < length; ++i)
		if (line[i] == '\n')
			return false;
	return line[length - 1] == '\n';
}

}  // namespace

extern "C" void __real_exit(int status);

// The parser's exits come here: the status is recorded and the run goes on
// where run_parser started it. Any other exit (libFuzzer's own) is real.
extern "C" void __wrap_exit(int status)
{
	if (!parser_running)
		__real_exit(status);
	parser_running = false;
	exit_status = status;
	longjmp(exit_jump, 1);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	stdout = open_memstream(&output_text, &output_size);
	if (stdout == nullptr)
		fail("cannot capture standard output", strerror(errno));
	return 0;
}

extern "C" NOT_GUIDING int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Arguments are the NUL-separated pieces, each in a block of its exact
	// size so that a read past one is caught.
	std::vector<char *> argv;
	argv.push_back(strdup("dovik"));
	size_t start = 0;
	for (size_t i = 0; i <= size; ++i) {
		if (i == size || data[i] == 0) {
			if (i == size && start == size && size != 0)
				break;  // a trailing NUL ends the last argument, it opens no new one
			char *argument = static_cast<char *>(malloc(i - start + 1));
			memcpy(argument, data + start, i - start);
			argument[i - start] = '\0';
			argv.push_back(argument);
			start = i + 1;
		}
	}
	if (size == 0) {
		free(argv.back());
		argv.pop_back();  // no input: no argument at all
	}
	const int argc = static_cast<int>(argv.size());
	argv.push_back(nullptr);

	start_record();
	static Prediction p;
	predict(argc, argv.data(), settings, &p);

	reset_output();
	const RunEnd end = run_parser(argc, argv.data());
	const std::string output = read_output();
	if (p.ending == RETURNS && end.exited)
		fail("the parser ended the process on a command line the model accepts",
		     "status " + std::to_string(end.status) + ", output:\n" + output);
	if (p.ending != RETURNS && (!end.exited || end.status != p.status))
		fail("wrong ending", (end.exited ? "exit " + std::to_string(end.status) : std::string("returned")) +
		                         ", expected exit " + std::to_string(p.status));
	const bool text_right =
	    p.ending == EXITS_WITH_REFUSAL ? refusal_ok(output, p.output)
	                                   : same_bytes(output.data(), output.size(), p.output.data(), p.output.size());
	if (!text_right)
		fail("output differs from the model", output);
	// At an exit the record holds what the accepted arguments made of it.
	check_record(settings, p.record);

	for (char *argument : argv)
		free(argument);
	return 0;
}
