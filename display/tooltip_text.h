// SPDX-License-Identifier: BSD-2-Clause
// The tooltip's text: the bar's split, and with -cores the busiest CPU, as percentages with one decimal.
#pragma once

#include "states/cpu_states.h"

// A line for each state that can be shown, one for the busiest CPU, and one
// for the source of a remote machine's counters.
constexpr int TOOLTIP_MAX_LINES = STATE_COUNT + 2;
constexpr int TOOLTIP_LINE_WIDTH = 32;

// What the tooltip shows, handed over at each update: the bar's split in per
// cent (one share for each state, in the order of CpuState) and, with
// -cores, the busiest CPU with its busy share. busiest_cpu is -1 when there is
// no CPU to name. cpu_count, the CPUs -cores shows (0 without it), sizes the
// popup for the highest CPU number there is.
struct TooltipFigures {
	float percentages[STATE_COUNT];
	int busiest_cpu;
	float busy_percentage;
	int cpu_count;
	const char *source_line;  // what the counters' source says (a remote one: "3 answered, 1 down"), or null
	bool without_reading;     // the source has given no reading yet, or not since its last failure: the split is left out
};

// True when the tooltip has a source line: the popup is sized for one.
extern bool tooltip_has_source_line;

struct TooltipText {
	char lines[TOOLTIP_MAX_LINES][TOOLTIP_LINE_WIDTH];
	int line_count;
};

// Writes a line for each shown state ("user", "nice", "system", then "irq",
// "steal" and "iowait" when shown, and "idle") from its percentage (in the
// order of CpuState), and a "busiest" line for busiest_cpu with its busy
// percentage when busiest_cpu is 0 or more.
void format_tooltip_text(TooltipText *text, const float percentages[STATE_COUNT], int busiest_cpu,
                         float busy_percentage);

// Adds line at the end, cut to TOOLTIP_LINE_WIDTH - 1 bytes.
void add_tooltip_line(TooltipText *text, const char *line);

// The whole text of the figures: format_tooltip_text's lines (none when the
// source gives no reading, whose split would be stale), then the source line.
void format_figures_text(TooltipText *text, const TooltipFigures &figures);

// The widest text format_tooltip_text can write when no busiest CPU has a
// higher number than highest_cpu (-1: no busiest CPU line), for sizing the popup.
void widest_tooltip_text(TooltipText *text, int highest_cpu);
