// SPDX-License-Identifier: BSD-2-Clause
// The colour texts of the settings, handed to the picture room, which works out the tile's colours from them.
#include "control/colour_choice.h"

#include "control/settings.h"

ColourChoice colour_choice()
{
	ColourChoice choice = {};
	choice.background = settings.bg_color;
	choice.foreground = settings.fg_color;
	for (int state = 0; state < STATE_COUNT; state++)
		choice.state_texts[state] = settings.state_colors[state];
	choice.state_given = settings.state_color_given;
	choice.palette_name = settings.palette_name;
	choice.pushed_in = settings.pushed_in != 0;
	return choice;
}
