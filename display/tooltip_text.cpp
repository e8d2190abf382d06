// SPDX-License-Identifier: BSD-2-Clause
// The tooltip's text: the bar's split, and with -cores the busiest CPU, as percentages with one decimal.
#include "display/tooltip_text.h"

#include <cstdio>

static const char *const STATE_NAMES[4] = {"user", "nice", "system", "idle"};

void format_tooltip_text(TooltipText *text, const float percentages[4], int busiest_cpu, float busy_percentage)
{
	for (int k = 0; k < 4; k++)
		snprintf(text->lines[k], TOOLTIP_LINE_WIDTH, "%-7s%5.1f%%", STATE_NAMES[k],
		         static_cast<double>(percentages[k]));
	text->line_count = 4;
	if (busiest_cpu >= 0) {
		snprintf(text->lines[4], TOOLTIP_LINE_WIDTH, "busiest CPU %d: %.1f%%", busiest_cpu,
		         static_cast<double>(busy_percentage));
		text->line_count = 5;
	}
}

void widest_tooltip_text(TooltipText *text, int with_busiest_cpu)
{
	const float full[4] = {100.0f, 100.0f, 100.0f, 100.0f};
	// The Linux layer numbers CPUs below 65536.
	format_tooltip_text(text, full, with_busiest_cpu ? 65535 : -1, 100.0f);
}
