// SPDX-License-Identifier: BSD-2-Clause
// The tile's colours as RGB, chosen once from the colour texts: the frame's shades, each state's colour and the no-reading look.
#pragma once
#include "picture/colour.h"
#include "states/cpu_states.h"

// A colour the tile paints with, and the text it was given as (or its
// "#rrggbb" when it is a shade made here), for the messages of a front
// that cannot allocate it.
struct TileColour {
	Rgb rgb;
	bool parsed;    // false: the text was no colour; the colour is black, and a front uses pixel 0
	char text[50];  // room for every colour text the settings hold
};

// The colour texts the tile is painted from, as the settings give them.
struct ColourChoice {
	const char *background;
	const char *foreground;
	const char *state_texts[STATE_COUNT];  // each state's text, in the order of CpuState
	const int32_t *state_given;            // 1: that state's text came from the command line
	const char *palette_name;
	bool pushed_in;                        // a sunken frame; false: raised (-standout)
};

struct TileColours {
	TileColour background;
	TileColour foreground;
	TileColour top_left;       // the top and left edges of the tile and the wells
	TileColour face;           // the frame's face and the wells' empty face
	TileColour bottom_right;   // the bottom and right edges
	TileColour no_reading;     // a column with an update that found no reading: the bevel's light shade
	TileColour states[STATE_COUNT];  // each shown state's segments, in the order of CpuState
};

extern TileColours tile_colours;

// Parses the background and the foreground and makes the frame's shades and
// the no-reading colour from the background, printing "dovik: can't parse"
// for each text that is no colour, as often as it is looked at.
void choose_frame_colours(const ColourChoice &choice);

// Chooses the colour of each shown state, from idle at the top of the stack
// to user at its bottom: a colour given for it, else the palette's, else the
// default look's shade of the foreground or the background. A palette name
// that is none is reported and the default palette stands.
void choose_state_colours(const ColourChoice &choice);

// Puts the colours back to their start: all black and unparsed.
void reset_tile_colours();
