// SPDX-License-Identifier: BSD-2-Clause
// The tooltip's text: the bar's split, and with -cores the busiest CPU, as percentages with one decimal.
#include "display/tooltip_text.h"

#include <cstdio>

#include "states/shown_states.h"

// Turns an update's figures into lines of text in a TooltipText the caller owns.
// format_tooltip_text starts the text afresh and add_tooltip_line appends to it, so the split
// precedes the source line. Sizing runs the same formatter on extreme values.
void format_tooltip_text(TooltipText *text, const float percentages[STATE_COUNT], int busiest_cpu,
                         float busy_percentage)
{
	const int shown = shown_states.count;
	for (int line = 0; line < shown; line++) {
		const CpuState state = shown_states.states[line];
		// Names padded to 7 and numbers to 5 characters align the percent signs: 100.0 just fills
		// its field, 3.0 gets two spaces.
		snprintf(text->lines[line], TOOLTIP_LINE_WIDTH, "%-7s%5.1f%%", STATE_NAMES[state],
		         static_cast<double>(percentages[state]));
	}
	text->line_count = shown;
	if (busiest_cpu >= 0) {
		snprintf(text->lines[shown], TOOLTIP_LINE_WIDTH, "busiest CPU %d: %.1f%%", busiest_cpu,
		         static_cast<double>(busy_percentage));
		text->line_count = shown + 1;
	}
}

// Must be set before the popup is measured; format_figures_text goes by source_line alone.
bool tooltip_has_source_line = false;

void add_tooltip_line(TooltipText *text, const char *line)
{
	if (text->line_count >= TOOLTIP_MAX_LINES)
		return;
	snprintf(text->lines[text->line_count], TOOLTIP_LINE_WIDTH, "%s", line);
	text->line_count += 1;
}

void format_figures_text(TooltipText *text, const TooltipFigures &figures)
{
	format_tooltip_text(text, figures.percentages, figures.busiest_cpu, figures.busy_percentage);
	if (figures.without_reading)
		text->line_count = 0;
	if (figures.source_line != nullptr)
		add_tooltip_line(text, figures.source_line);
}

void widest_tooltip_text(TooltipText *text, int highest_cpu)
{
	float full[STATE_COUNT];
	for (float &percentage : full)
		percentage = 100.0f;
	format_tooltip_text(text, full, highest_cpu, 100.0f);
	// A source line as wide as a line can be.
	if (tooltip_has_source_line)
		add_tooltip_line(text, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
}
