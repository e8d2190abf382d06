// SPDX-License-Identifier: BSD-2-Clause
// The status icon front as the loop sees it: its start, its input and the look it presents.
//
// With -sni the tile lives on the D-Bus session bus (sni/): no display is
// opened, so the applet runs where there is no X server at all, such as a
// Wayland session without Xwayland. The front joins the bus at start-up and
// its connection's descriptor sits in the wait list like any other, in both
// loop modes. In each tick it hands the bus what arrived and runs the clicks
// the panels asked for like clicks on the tile; after each update it draws
// the tile's picture at each icon size (picture/) and the tooltip's text,
// for the panels to read.
#include "control/status_front.h"

#include <cstdio>
#include <cstdlib>

#include "control/events.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/colour_choice.h"
#include "display/tooltip_text.h"
#include "picture/argb.h"
#include "picture/tile_colours.h"
#include "picture/tile_geometry.h"
#include "sni/status_item.h"
#include "stats/figures.h"

namespace {

// The picture of each icon size, kept from update to update so that only
// the new history columns are split again.
TilePicture icon_pictures[STATUS_ICON_COUNT];

// Draws each icon from the figures: the tile's own picture at that size,
// each pixel a block of -scale, in the byte order the panels read.
void draw_icons(const TileFigures &figures)
{
	const int scale = settings.scale;
	for (int index = 0; index < STATUS_ICON_COUNT; ++index) {
		update_picture(icon_pictures[index], figures);
		const int side = STATUS_ICON_SIDES[index] * scale;
		status_look.sides[index] = side;
		draw_argb(icon_pictures[index], tile_colours, scale, ARGB_NETWORK, status_look.icons[index], side);
	}
}

// The figures as text, a line for each shown state and one for the busiest CPU.
void write_tooltip_text(const TooltipFigures &figures)
{
	TooltipText text = {};
	format_figures_text(&text, figures);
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

// Draws the look of these figures and tells the panels what changed.
void present_look(const TileFigures &figures)
{
	draw_icons(figures);
	write_tooltip_text(tooltip_figures());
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
	// The colours are the tile's, worked out without any server; a colour
	// that is none is reported as the X front reports it.
	const ColourChoice choice = colour_choice();
	choose_frame_colours(choice);
	choose_state_colours(choice);
	for (int index = 0; index < STATUS_ICON_COUNT; ++index)
		start_picture(icon_pictures[index], tile_geometry(STATUS_ICON_SIDES[index], STATUS_ICON_SIDES[index]));
	start_status_item(StatusNames{settings.instance_name, settings.title});
}

void show_status_front()
{
	present_look(kept_figures());
}

void handle_status_front_input()
{
	handle_status_item_bus();
	run_requested_clicks();
}

void give_status_front_figures(const TileFigures &figures)
{
	present_look(figures);
}

bool status_front_input_waiting()
{
	return status_item_messages_queued();
}
