// SPDX-License-Identifier: BSD-2-Clause
// The tooltip's text: the bar's split, and with -cores the busiest CPU, as percentages with one decimal.
#pragma once

constexpr int TOOLTIP_MAX_LINES = 5;
constexpr int TOOLTIP_LINE_WIDTH = 32;

// What the tooltip shows, handed over at each update: the bar's split in per
// cent (user, nice, system, idle) and, with -cores, the busiest CPU with its
// busy share. busiest_cpu is -1 when there is no CPU to name.
struct TooltipFigures {
	float percentages[4];
	int busiest_cpu;
	float busy_percentage;
};

struct TooltipText {
	char lines[TOOLTIP_MAX_LINES][TOOLTIP_LINE_WIDTH];
	int line_count;
};

// Writes "user", "nice", "system" and "idle" lines from percentages (in that
// order), and a "busiest" line for busiest_cpu with its busy percentage when
// busiest_cpu is 0 or more.
void format_tooltip_text(TooltipText *text, const float percentages[4], int busiest_cpu, float busy_percentage);

// The widest text format_tooltip_text can write, for sizing the popup once.
void widest_tooltip_text(TooltipText *text, int with_busiest_cpu);
