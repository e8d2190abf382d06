// SPDX-License-Identifier: BSD-2-Clause
// The layout the X windows draw the tile with now.
#pragma once
#include "picture/tile_geometry.h"

// Chosen at start-up from -size; a resize changes it.
extern TileGeometry tile;
