// SPDX-License-Identifier: BSD-2-Clause
// The option table: every option's name, whether a value follows, and what it does to the settings.
#pragma once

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
	OPT_PALETTE,
	OPT_TRAY,
	OPT_SIZE,
	OPT_IRQ,
	OPT_STEAL,
	OPT_IOWAIT,
	OPT_SNI,
	OPT_RULE,
	OPT_AUTH,
};

struct OptionEntry {
	const char *name;
	OptionId id;
	bool takes_value;
};

// The table has one entry for each option id.
constexpr int OPTION_COUNT = OPT_AUTH + 1;

// The table, in matching order.
extern const OptionEntry (&OPTIONS)[OPTION_COUNT];

// The first entry that argument begins with (only the entry's own
// characters are compared), or nullptr when none does.
const OptionEntry *find_option(const char *argument);

// Applies option id with its value (nullptr for a flag) to the settings:
// numbers read like atoi and clamped, texts bounded, over-long commands,
// paths and display names refused with a message and status 1.
void apply_option(OptionId id, const char *value);
