// SPDX-License-Identifier: BSD-2-Clause
// Stand-ins for the counter records around the statistics, and the picture of what the statistics keep.
#include "tests/fakes/fake_counters.h"

#include "control/settings.h"
#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"
#include "states/shown_states.h"
#include "stats/figures.h"

CpuCounters current_counters = {};
CpuCounters previous_counters = {};
CpuTable cpu_table = {};
TileGeometry tile = tile_geometry(DEFAULT_TILE_SIDE, DEFAULT_TILE_SIDE);

void reset_fakes()
{
	current_counters = CpuCounters{};
	previous_counters = CpuCounters{};
	cpu_table = CpuTable{};
	settings = Settings{};
	const int32_t no_colour_given[STATE_COUNT] = {};
	choose_shown_states(no_colour_given, true);  // the four states every tile shows
	nice_as_idle = false;
	reset_stats();
	tile = tile_geometry(DEFAULT_TILE_SIDE, DEFAULT_TILE_SIDE);
}

TilePicture picture_now()
{
	TilePicture picture;
	start_picture(picture, tile);
	update_picture(picture, kept_figures());
	return picture;
}

SegmentHeights bar_now()
{
	return picture_now().bar.heights;
}

SegmentHeights newest_column_now()
{
	const TilePicture picture = picture_now();
	return picture.columns[picture.geometry.history_columns - 1].heights;
}
