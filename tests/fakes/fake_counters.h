// SPDX-License-Identifier: BSD-2-Clause
// Stand-ins for the counter records around the statistics, and the picture of what the statistics keep.
#pragma once
#include <cstdint>
#include <ostream>

#include "picture/picture.h"

// The tile the pictures below are made at; 54 x 54 after reset_fakes.
extern TileGeometry tile;

// Clears both counter readings, the per-CPU table (whose blocks the tests
// own) and the settings, makes the tile 54 x 54 again, and puts every
// record of the statistics back to its start, freeing any ring.
void reset_fakes();

// A fresh picture at the tile's size of the figures the statistics keep now.
TilePicture picture_now();

// Its bar, and its newest (rightmost) history column.
SegmentHeights bar_now();
SegmentHeights newest_column_now();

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
