// SPDX-License-Identifier: BSD-2-Clause
// An update of every statistic the tile shows, with or without a reading, and the figures handed to the picture.
#pragma once
#include "picture/picture.h"

// -cores: the well shows each CPU's last interval rather than the history; set at start-up.
extern bool well_shows_cores;

// An update that found a reading: the history or the -cores view, then the
// bar. The first reading after updates without one is only the new
// reference: no interval is formed across the gap, which would lump its
// time into one column (or go back, after a counter was reset), so that
// update shows the no-reading look like the gap itself.
void update_stats();

// An update that found no reading: it advances the history like any other,
// and its column, the bar (or with -cores the whole well) show the
// no-reading look until an interval can be formed again.
void update_without_reading();

// What the picture of the tile is made from, as the statistics keep it now.
TileFigures kept_figures();

// Puts every record of the statistics back to its start, so that start-up
// can run again in the same process.
void reset_stats();
