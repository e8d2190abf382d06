// SPDX-License-Identifier: BSD-2-Clause
// The colour texts of the settings, handed to the picture room, which works out the tile's colours from them.
#pragma once
#include "picture/tile_colours.h"

// The colour texts of the settings, for the picture to choose its colours
// from: the background, the foreground, each state's text and whether it was
// given, the palette's name and the frame's bevel. Every front that draws the
// tile asks for them at its start.
ColourChoice colour_choice();
