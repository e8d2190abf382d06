// SPDX-License-Identifier: BSD-2-Clause
// The status icon front as the loop sees it: its start, its input and the look it presents.
//
// With -sni the tile lives on the D-Bus session bus (sni/): no display is
// opened, so the applet runs where there is no X server at all, such as a
// Wayland session without Xwayland. The front joins the bus at start-up and
// its connection's descriptor sits in the wait list like any other, in both
// loop modes. In each tick it hands the bus what arrived, runs the clicks
// the panels asked for like clicks on the tile, and after an update draws
// the icons and the tooltip's text for the panels to read.
#include "control/status_front.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/events.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/tick_wait.h"
#include "control/tile_size.h"
#include "display/tooltip_text.h"
#include "sni/status_item.h"
#include "states/shown_states.h"

namespace {

// The update whose look the panels were last given.
time_t presented_update_time = 0;

// An RGB colour of "#rrggbb" or "#rgb"; fallback for any other text.
uint32_t parse_rgb(const char *text, uint32_t fallback)
{
	if (text == nullptr || text[0] != '#')
		return fallback;
	const size_t length = strlen(text + 1);
	char *end = nullptr;
	const unsigned long value = strtoul(text + 1, &end, 16);
	if (end == nullptr || *end != '\0')
		return fallback;
	if (length == 6)
		return static_cast<uint32_t>(value);
	if (length == 3) {
		const uint32_t r = (value >> 8) & 0xf, g = (value >> 4) & 0xf, b = value & 0xf;
		return (r * 0x11) << 16 | (g * 0x11) << 8 | b * 0x11;
	}
	return fallback;
}

// Each state's colour: the one given, else the default look's.
void choose_state_rgb(uint32_t rgb[STATE_COUNT])
{
	const uint32_t background = parse_rgb(settings.bg_color, 0x303030);
	const uint32_t foreground = parse_rgb(settings.fg_color, 0x20b2aa);
	const uint32_t defaults[STATE_COUNT] = {0x177f79, 0x1a948d, foreground, 0xd55e00, 0xf0e442, 0xe69f00, background};
	for (int state = 0; state < STATE_COUNT; ++state)
		rgb[state] = settings.state_color_given[state] ? parse_rgb(settings.state_colors[state], defaults[state])
		                                               : defaults[state];
}

void put_pixel(uint8_t *pixel, uint32_t rgb)
{
	pixel[0] = 0xff;
	pixel[1] = static_cast<uint8_t>(rgb >> 16);
	pixel[2] = static_cast<uint8_t>(rgb >> 8);
	pixel[3] = static_cast<uint8_t>(rgb);
}

// Each icon as one stack of the bar's shares, idle at the top and user
// time at the bottom, a row for each share of the side.
void draw_icons(const float percentages[STATE_COUNT])
{
	uint32_t rgb[STATE_COUNT];
	choose_state_rgb(rgb);
	for (int index = 0; index < STATUS_ICON_COUNT; ++index) {
		const int side = STATUS_ICON_SIDES[index] * settings.scale;
		status_look.sides[index] = side;
		int row = 0;
		for (int place = 0; place < shown_states.count; ++place) {
			const CpuState state = shown_state_at(place);
			int rows = static_cast<int>(percentages[state] * static_cast<float>(side) / 100.0f + 0.5f);
			if (place == shown_states.count - 1 || row + rows > side)
				rows = side - row;
			for (int end = row + rows; row < end; ++row)
				for (int x = 0; x < side; ++x)
					put_pixel(&status_look.icons[index][(row * side + x) * 4], rgb[state]);
		}
	}
}

// The figures as text, a line for each shown state and one for the busiest CPU.
void write_tooltip_text(const TooltipFigures &figures)
{
	TooltipText text = {};
	format_tooltip_text(&text, figures.percentages, figures.busiest_cpu, figures.busy_percentage);
	if (figures.source_line != nullptr)
		add_tooltip_line(&text, figures.source_line);
	char *out = status_look.tooltip_text;
	size_t room = sizeof status_look.tooltip_text;
	out[0] = '\0';
	for (int line = 0; line < text.line_count; ++line) {
		const int written = snprintf(out, room, line == 0 ? "%s" : "\n%s", text.lines[line]);
		if (written < 0 || static_cast<size_t>(written) >= room)
			break;
		out += written;
		room -= static_cast<size_t>(written);
	}
}

// Draws the look of the latest figures and tells the hosts what changed.
void present_latest()
{
	const TooltipFigures figures = tooltip_figures();
	draw_icons(figures.percentages);
	write_tooltip_text(figures);
	present_status_item();
}

void run_requested_clicks()
{
	StatusClick click;
	while (take_status_click(&click))
		run_click_command(click.button, click.activation_token);
}

} // namespace

void start_status_front()
{
	if (!status_item_built_in()) {
		puts("dovik: -sni is not built in: this dovik was built without D-Bus (libdbus-1)");
		exit(1);
	}
	// The icon's figures are split at the largest size offered.
	plan_tile();
	start_status_item();
}

void show_status_front()
{
	present_latest();
}

void handle_status_front_input()
{
	handle_status_item_bus();
	run_requested_clicks();
}

void present_status_front()
{
	// Only an update changes what the icon shows; the ticks between draw nothing.
	if (last_update_time == presented_update_time)
		return;
	presented_update_time = last_update_time;
	present_latest();
}

bool status_front_input_waiting()
{
	return status_item_messages_queued();
}
