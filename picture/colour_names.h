// SPDX-License-Identifier: BSD-2-Clause
// X's colour names and their values, for the colours the tile takes by name.
#pragma once
#include "picture/colour.h"

struct ColourName {
	const char *name;  // lower case, spaces as X has them
	Rgb rgb;
};

extern const ColourName COLOUR_NAMES[];
extern const unsigned COLOUR_NAME_COUNT;
