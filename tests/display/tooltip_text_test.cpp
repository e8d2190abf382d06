// SPDX-License-Identifier: BSD-2-Clause
// The tooltip's figures: the bar's split in per cent with one decimal, worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/tooltip_text.h"
#include "states/shown_states.h"
#include "stats/bar.h"
#include "tests/support/four_states.h"

namespace {

// Puts the shown states and the bar's records back to their start; nothing here
// allocates the ring.
void reset_bar()
{
	const int32_t no_colour_given[STATE_COUNT] = {};
	choose_shown_states(no_colour_given, true);  // the four states every tile shows
	bar_deltas = CpuDeltas{};
	average_ring = AverageRing{};
}

// The four lines joined by newlines, as the popup's name carries them.
std::string lines_of(const TooltipText &text)
{
	std::string joined;
	for (int line = 0; line < text.line_count; line++)
		joined += (line > 0 ? "\n" : "") + std::string(text.lines[line]);
	return joined;
}

std::string figures_text()
{
	float percentages[STATE_COUNT];
	bar_percentages(percentages);
	TooltipText text;
	format_tooltip_text(&text, percentages, -1, 0.0f);
	return lines_of(text);
}

struct DeltasCase {
	const char *label;
	uint64_t deltas[4];  // user, nice, system, idle
	const char *text;
};

TEST(TooltipFigures, LastIntervalInPerCent)
{
	const DeltasCase cases[] = {
	    // 30, 3, 15 and 252 of 300 ticks.
	    {"interval", {30, 3, 15, 252}, "user    10.0%\nnice     1.0%\nsystem   5.0%\nidle    84.0%"},
	    // No time passed: all idle, as the bar shows it.
	    {"no time", {0, 0, 0, 0}, "user     0.0%\nnice     0.0%\nsystem   0.0%\nidle   100.0%"},
	    // A third each: 33.33 rounds down; nothing left for idle.
	    {"thirds", {1, 1, 1, 0}, "user    33.3%\nnice    33.3%\nsystem  33.3%\nidle     0.0%"},
	    // 2 of 3 is 66.67, 1 of 3 is 33.33.
	    {"two thirds", {2, 0, 0, 1}, "user    66.7%\nnice     0.0%\nsystem   0.0%\nidle    33.3%"},
	    // All busy, and a value past 32 bits.
	    {"all user", {5000000000ull, 0, 0, 0}, "user   100.0%\nnice     0.0%\nsystem   0.0%\nidle     0.0%"},
	};
	for (const DeltasCase &c : cases) {
		SCOPED_TRACE(c.label);
		reset_bar();
		average_ring.samples = 1;
		bar_deltas = deltas_of(c.deltas);
		EXPECT_EQ(figures_text(), c.text);
	}
	reset_bar();
}

TEST(TooltipFigures, AveragesInPerCentWhenTheBarAverages)
{
	reset_bar();
	average_ring.samples = 60;
	bar_deltas = deltas_of({1, 1, 1, 1});  // not what the bar shows with averaging
	// 0.5, 0.2, 0.2 and 1.0 of 1.9: 26.32, 10.53, 10.53 and 52.63.
	const float averages[4] = {0.5f, 0.2f, 0.2f, 1.0f};
	spread_four(averages, average_ring.averages);
	EXPECT_EQ(figures_text(), "user    26.3%\nnice    10.5%\nsystem  10.5%\nidle    52.6%");
	// A mean drifted just below zero is shown as none, not as "-0.0".
	const float drifted[4] = {-0.0001f, 0.0f, 0.0f, 5.0f};
	spread_four(drifted, average_ring.averages);
	EXPECT_EQ(figures_text(), "user     0.0%\nnice     0.0%\nsystem   0.0%\nidle   100.0%");
	reset_bar();
}

TEST(TooltipFigures, BusiestCpuLineAndTheWidestText)
{
	const float four[4] = {12.25f, 0.0f, 7.5f, 80.25f};
	float percentages[STATE_COUNT];
	spread_four(four, percentages);
	TooltipText text;
	format_tooltip_text(&text, percentages, 3, 97.04f);
	EXPECT_EQ(lines_of(text), "user    12.2%\nnice     0.0%\nsystem   7.5%\nidle    80.2%\nbusiest CPU 3: 97.0%");

	// The popup is sized for these; each line must fit its buffer uncut, up
	// to the highest CPU number the Linux layer takes (65535).
	widest_tooltip_text(&text, -1);
	EXPECT_EQ(lines_of(text), "user   100.0%\nnice   100.0%\nsystem 100.0%\nidle   100.0%");
	const struct {
		int highest_cpu;
		const char *line;
	} widest[] = {{0, "busiest CPU 0: 100.0%"}, {15, "busiest CPU 15: 100.0%"}, {65535, "busiest CPU 65535: 100.0%"}};
	for (const auto &c : widest) {
		widest_tooltip_text(&text, c.highest_cpu);
		ASSERT_EQ(text.line_count, 5);
		EXPECT_STREQ(text.lines[4], c.line);
	}
}

TEST(TooltipFigures, ALineForEachShownStateInTheirOrder)
{
	// 30, 3, 10, 3, 2, 12 and 240 of 300 ticks in the order of CpuState.
	const uint64_t deltas[STATE_COUNT] = {30, 3, 10, 3, 2, 12, 240};
	const struct {
		const char *label;
		std::vector<CpuState> given;
		const char *text;
	} cases[] = {
		{"iowait", {STATE_IOWAIT}, "user    10.0%\nnice     1.0%\nsystem   3.3%\niowait   4.0%\nidle    80.0%"},
		{"all seven", {STATE_IRQ, STATE_STEAL, STATE_IOWAIT},
		 "user    10.0%\nnice     1.0%\nsystem   3.3%\nirq      1.0%\nsteal    0.7%\niowait   4.0%\nidle    80.0%"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		reset_bar();
		int32_t colour_given[STATE_COUNT] = {};
		for (CpuState state : c.given)
			colour_given[state] = 1;
		choose_shown_states(colour_given, true);
		average_ring.samples = 1;
		for (int state = 0; state < STATE_COUNT; state++)
			bar_deltas.ticks[state] = deltas[state];
		EXPECT_EQ(figures_text(), c.text);
	}
	// With all seven shown, the popup is sized for them and the busiest CPU.
	TooltipText text;
	widest_tooltip_text(&text, 3);
	EXPECT_EQ(lines_of(text), "user   100.0%\nnice   100.0%\nsystem 100.0%\nirq    100.0%\nsteal  100.0%\n"
	                          "iowait 100.0%\nidle   100.0%\nbusiest CPU 3: 100.0%");
	reset_bar();
}

TEST(TooltipFigures, ASourceLineComesLastAndAloneWhenThereIsNoReading)
{
	reset_bar();
	TooltipFigures figures = {{10.0f, 0.0f, 20.0f}, -1, 0.0f, 0, "3 answered, 1 down", false};
	figures.percentages[STATE_IDLE] = 70.0f;
	TooltipText text;
	format_figures_text(&text, figures);
	EXPECT_EQ(lines_of(text), "user    10.0%\nnice     0.0%\nsystem  20.0%\nidle    70.0%\n3 answered, 1 down");

	// A stale split is left out; a reason past the line's room is cut.
	figures.without_reading = true;
	figures.source_line = "HTTP status 400: invalid parameter \"query\"";
	format_figures_text(&text, figures);
	EXPECT_EQ(lines_of(text), "HTTP status 400: invalid parame");

	figures.source_line = nullptr;
	figures.without_reading = false;
	format_figures_text(&text, figures);
	EXPECT_EQ(text.line_count, 4);
}

}  // namespace
