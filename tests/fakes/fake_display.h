// SPDX-License-Identifier: BSD-2-Clause
// Stand-ins for the drawing calls and the counter records around the statistics, recording what they were given.
#pragma once
#include <cstdint>
#include <ostream>

#include "stats/split.h"

// What the drawing stand-ins have been asked to paint since the last reset.
struct DrawLog {
	int bar_calls;
	SegmentHeights last_bar;
	int column_calls;
	SegmentHeights last_column;
	int well_calls;               // whole-well redraws
	uint32_t well_count;          // columns the last one was given
	SegmentHeights well_newest;   // and the newest of them
	SegmentHeights well_seventh_back;  // and the one six before the newest
	int cores_calls;                   // -cores views drawn
	uint32_t last_cores_columns;       // the columns the last one was given
	const SegmentHeights *last_cores_heights;  // and their heights, column 0 first
};

extern DrawLog draw_log;

// Clears the log, both counter readings, the per-CPU table (whose blocks the
// tests own) and the settings, makes the tile 54 x 54 again, and puts the bar,
// ring and history records back to their start, freeing any ring.
void reset_fakes();

// Heights compare and print state by state in test expectations.
inline bool operator==(const SegmentHeights &a, const SegmentHeights &b)
{
	for (int state = 0; state < STATE_COUNT; state++)
		if (a.rows[state] != b.rows[state])
			return false;
	return true;
}

inline void PrintTo(const SegmentHeights &h, std::ostream *out)
{
	for (int state = 0; state < STATE_COUNT; state++)
		*out << (state == 0 ? "(" : ", ") << h.rows[state];
	*out << ")";
}
