// SPDX-License-Identifier: BSD-2-Clause
// Drawing the frame, the bar and the history into the pixmap, and copying it to the windows.
#include "display/render.h"

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/tile_geometry.h"
#include "display/window_sight.h"
#include "display/tray_icon.h"
#include "states/shown_states.h"

static void set_foreground(unsigned long pixel)
{
	dock.gc_values.foreground = pixel;
	XChangeGC(dock.display, dock.gc, GCForeground, &dock.gc_values);
}

// A rectangle of tile pixels in window pixels: each tile pixel becomes a block of scale x scale window pixels.
static XRectangle scaled_rectangle(int x, int y, int width, int height)
{
	const int scale = settings.scale;
	XRectangle rectangle;
	rectangle.x = static_cast<short>(x * scale);
	rectangle.y = static_cast<short>(y * scale);
	rectangle.width = static_cast<unsigned short>(width * scale);
	rectangle.height = static_cast<unsigned short>(height * scale);
	return rectangle;
}

// Fills a rectangle given in tile pixels.
static void fill_tile_rectangle(int x, int y, int width, int height)
{
	const int scale = settings.scale;
	XFillRectangle(dock.display, dock.pixmap, dock.gc, x * scale, y * scale,
	               static_cast<unsigned int>(width * scale), static_cast<unsigned int>(height * scale));
}

// The segments of an update's newest column and bar, gathered by state: the
// column waits for the bar, which an update draws after it, and one request
// for each state paints both, with that state's own graphics context. Only
// segments of one row or more are in. Whatever else draws or copies first
// paints what is gathered, so that nothing is painted out of order.
struct GatheredStacks {
	XRectangle segments[STATE_COUNT][2];
	int counts[STATE_COUNT];
};

static GatheredStacks gathered = {};

// Paints what was gathered. Bar and column don't overlap, nor do the segments
// of one stack, so the order of the states doesn't matter.
static void paint_gathered_stacks()
{
	for (int state = 0; state < STATE_COUNT; state++) {
		if (gathered.counts[state] > 0)
			XFillRectangles(dock.display, dock.pixmap, dock.state_gcs[state], gathered.segments[state],
			                gathered.counts[state]);
		gathered.counts[state] = 0;
	}
}

// What an empty well shows: the frame's face inside a bevel, the idle
// colour where there is none (the wells are then the whole tile).
static unsigned long well_face_pixel()
{
	return tile.framed ? frame_pixels.face : palette.state_pixels[STATE_IDLE];
}

void draw_frame()
{
	paint_gathered_stacks();
	set_foreground(frame_pixels.face);
	fill_tile_rectangle(0, 0, tile.width, tile.height);
	if (!tile.framed) {
		// The gap between the wells, if any, in the shade of a top edge: a
		// thin dark line that keeps the bar apart from the history.
		if (tile.bar_width > 0) {
			set_foreground(frame_pixels.top_left);
			fill_tile_rectangle(tile.bar_x + tile.bar_width, 0, tile.history_x - tile.bar_x - tile.bar_width,
			                    tile.height);
		}
		set_foreground(well_face_pixel());
		fill_tile_rectangle(tile.bar_x, tile.well_top, tile.bar_width, static_cast<int>(tile.usable_height));
		fill_tile_rectangle(tile.history_x, tile.well_top, tile.history_columns,
		                    static_cast<int>(tile.usable_height));
		return;
	}
	// The top and left edges of the tile and of the history's well, then the
	// bottom and right edges of the tile and of the bar's well: where they
	// cross at the top, the right edges run up through the top one.
	const int bar_right = tile.bar_x + tile.bar_width;
	XRectangle top_left[3] = {scaled_rectangle(0, 0, tile.width, 1), scaled_rectangle(0, 0, 1, tile.height),
	                          scaled_rectangle(tile.history_x - 1, 0, 1, tile.height)};
	XRectangle bottom_right[3] = {scaled_rectangle(0, tile.height - 1, tile.width, 1),
	                              scaled_rectangle(tile.width - 1, 0, 1, tile.height),
	                              scaled_rectangle(bar_right, 0, 1, tile.height - 1)};
	set_foreground(frame_pixels.top_left);
	XFillRectangles(dock.display, dock.pixmap, dock.gc, top_left, 3);
	set_foreground(frame_pixels.bottom_right);
	XFillRectangles(dock.display, dock.pixmap, dock.gc, bottom_right, 3);
}

// Gathers a stack of width columns from column x: the shown states from idle
// at the top to user at the bottom.
static void gather_stack(const SegmentHeights &heights, int x, int width)
{
	int top = tile.well_top;
	for (int place = 0; place < shown_states.count; place++) {
		const CpuState state = shown_state_at(place);
		const int height = heights.rows[state];
		if (height > 0)
			gathered.segments[state][gathered.counts[state]++] = scaled_rectangle(x, top, width, height);
		top += height;
	}
}

void draw_bar(const SegmentHeights &heights)
{
	// The smallest tiles have no bar; their newest column is the latest reading.
	if (tile.bar_width > 0)
		gather_stack(heights, tile.bar_x, tile.bar_width);
	paint_gathered_stacks();
	dock.redraw_pending += 1;
}

void draw_history_column(const SegmentHeights &heights)
{
	// The scroll moves what was painted before it, the gathered column included.
	paint_gathered_stacks();
	// Every column but the oldest moves one to the left; the newest is
	// painted over the rightmost. The copy stays in the pixmap, so any
	// graphics context made for it does; this one never changes.
	const int scale = settings.scale;
	XCopyArea(dock.display, dock.pixmap, dock.pixmap, dock.state_gcs[STATE_IDLE], (tile.history_x + 1) * scale,
	          tile.well_top * scale, static_cast<unsigned int>((tile.history_columns - 1) * scale),
	          tile.usable_height * static_cast<unsigned int>(scale), tile.history_x * scale, tile.well_top * scale);
	gather_stack(heights, newest_history_x(tile), 1);
	dock.redraw_pending += 1;
}

// The segments of a whole well, gathered by colour so that one request for
// each state paints them all.
static XRectangle well_segments[STATE_COUNT][MAX_HISTORY_COLUMNS];

// Puts the stacks of count columns of width side by side from tile column
// x on, into well_segments; counts[state] ends as the rectangles of that state.
static void gather_stacks(const SegmentHeights *heights, uint32_t count, int x, int width,
                          int counts[STATE_COUNT])
{
	for (uint32_t column = 0; column < count; column++) {
		const int left = x + static_cast<int>(column) * width;
		int top = tile.well_top;
		for (int place = 0; place < shown_states.count; place++) {
			const CpuState state = shown_state_at(place);
			const int height = heights[column].rows[state];
			if (height > 0)
				well_segments[state][counts[state]++] = scaled_rectangle(left, top, width, height);
			top += height;
		}
	}
}

// Paints what gather_stacks put together in the order of the stack, as a
// single column is, then the empty well's face on the empty_columns from
// tile column empty_x on, if any.
static void paint_gathered(const int counts[STATE_COUNT], int empty_x, int empty_columns)
{
	for (int place = 0; place < shown_states.count; place++) {
		const CpuState state = shown_state_at(place);
		if (counts[state] > 0)
			XFillRectangles(dock.display, dock.pixmap, dock.state_gcs[state], well_segments[state], counts[state]);
	}
	if (empty_columns > 0) {
		set_foreground(well_face_pixel());
		XRectangle rest = scaled_rectangle(empty_x, tile.well_top, empty_columns, static_cast<int>(tile.usable_height));
		XFillRectangles(dock.display, dock.pixmap, dock.gc, &rest, 1);
	}
}

void draw_history_well(const SegmentHeights *heights, uint32_t count)
{
	paint_gathered_stacks();
	const uint32_t columns = static_cast<uint32_t>(tile.history_columns);
	if (count > columns) {
		heights += count - columns;
		count = columns;
	}
	const int empty = static_cast<int>(columns - count);
	int counts[STATE_COUNT] = {};
	gather_stacks(heights, count, tile.history_x + empty, 1, counts);
	paint_gathered(counts, tile.history_x, empty);
	dock.redraw_pending += 1;
}

void draw_cores(const SegmentHeights *heights, uint32_t count)
{
	paint_gathered_stacks();
	const uint32_t columns = static_cast<uint32_t>(tile.history_columns);
	if (count > columns)
		count = columns;
	int counts[STATE_COUNT] = {};
	gather_stacks(heights, count, tile.history_x, 1, counts);
	const int used = static_cast<int>(count);
	paint_gathered(counts, tile.history_x + used, tile.history_columns - used);
	dock.redraw_pending += 1;
}

static void copy_pixmap_into(Window window)
{
	XCopyArea(dock.display, dock.pixmap, window, dock.gc, 0, 0, dock.surface_width, dock.surface_height, 0, 0);
}

void refresh_windows()
{
	paint_gathered_stacks();
	// With -tray the tile windows are never mapped: the tray icon is all there is to show.
	if (settings.tray) {
		refresh_tray_icon();
	} else {
		// A copy into a window that can't be seen would still cost a request and
		// the server's work; the window raises redraw_pending when it comes into sight.
		if (window_in_sight(dock.main_window))
			copy_pixmap_into(dock.main_window);
		if (window_in_sight(dock.icon_window))
			copy_pixmap_into(dock.icon_window);
	}
	dock.redraw_pending = 0;
}
