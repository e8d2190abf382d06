// SPDX-License-Identifier: BSD-2-Clause
// Stand-ins for the drawing calls and the counter records around the statistics, recording what they were given.
#include "tests/fakes/fake_display.h"

#include <cstdlib>

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/render.h"
#include "display/tile_geometry.h"
#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"
#include "states/shown_states.h"
#include "stats/bar.h"
#include "stats/history.h"

// Replaces the four painting calls with recorders and holds the dock and counter records that go
// with them. Each draw call adds to its own count in draw_log, keeps what it was given and raises
// dock.redraw_pending by one. All of this is global state, so reset_fakes has to run before a test
// that counts calls or expects zeroed records.
static DockSurface make_dock()
{
	DockSurface surface = {};
	surface.surface_width = 54;
	surface.surface_height = 54;
	return surface;
}

DockSurface dock = make_dock();
CpuCounters current_counters = {};
CpuCounters previous_counters = {};
CpuTable cpu_table = {};
DrawLog draw_log = {};

void reset_fakes()
{
	draw_log = DrawLog{};
	current_counters = CpuCounters{};
	previous_counters = CpuCounters{};
	cpu_table = CpuTable{};
	settings = Settings{};
	const int32_t no_colour_given[STATE_COUNT] = {};
	choose_shown_states(no_colour_given, true);  // the four states every tile shows
	nice_as_idle = false;
	dock = make_dock();

	// The ring has to be freed before the record is overwritten, or its only pointer here would be
	// lost. A null pointer is fine for free.
	free(average_ring.entries);
	average_ring = AverageRing{};
	bar_deltas = CpuDeltas{};
	bar_heights = SegmentHeights{};
	updates_per_column = 1;
	history_ticks = 0;
	history_reference = CpuCounters{};
	history_heights = SegmentHeights{};
	history_columns = HistoryColumns{};
	tile = tile_geometry(DEFAULT_TILE_SIDE, DEFAULT_TILE_SIDE);
}

void draw_bar(const SegmentHeights &heights)
{
	draw_log.bar_calls++;
	draw_log.last_bar = heights;
	dock.redraw_pending++;
}

void draw_history_column(const SegmentHeights &heights)
{
	draw_log.column_calls++;
	draw_log.last_column = heights;
	dock.redraw_pending++;
}

void draw_history_well(const SegmentHeights *heights, uint32_t count)
{
	draw_log.well_calls++;
	draw_log.well_count = count;
	draw_log.well_newest = count > 0 ? heights[count - 1] : SegmentHeights{};
	// Seven columns are the least that have one six before the newest: a count of 7 takes
	// heights[0], a count of 6 leaves zeros.
	draw_log.well_seventh_back = count > 6 ? heights[count - 7] : SegmentHeights{};
	dock.redraw_pending++;
}

void draw_cores(const SegmentHeights *heights, uint32_t count)
{
	draw_log.cores_calls++;
	draw_log.last_cores_columns = count;
	// Only the pointer is kept, so the heights can be read through the log only while the caller's
	// array lives.
	draw_log.last_cores_heights = heights;
	dock.redraw_pending++;
}
