// SPDX-License-Identifier: BSD-2-Clause
// Drawing the bar and the history into the pixmap, and copying it to the windows.
#include "display/render.h"

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/tile_geometry.h"
#include "display/window_sight.h"
#include "display/tray_icon.h"

static void set_foreground(unsigned long pixel)
{
	dock.gc_values.foreground = pixel;
	XChangeGC(dock.display, dock.gc, GCForeground, &dock.gc_values);
}

// Fills a rectangle given in tile pixels: each one a scale x scale block.
static void fill_tile_rectangle(int x, int y, int width, int height)
{
	const int scale = settings.scale;
	XFillRectangle(dock.display, dock.pixmap, dock.gc, x * scale, y * scale,
	               static_cast<unsigned int>(width * scale), static_cast<unsigned int>(height * scale));
}

enum StackPainter { PAINT_BAR, PAINT_HISTORY_COLUMN };

// Idle from the top, then system, nice, and user at the bottom.
static void paint_stack(const SegmentHeights &heights, StackPainter painter)
{
	int top = WELL_TOP;
	for (int place = 0; place < STATE_COUNT; place++) {
		const CpuState state = stacked_state(place);
		const int height = heights.rows[state];
		set_foreground(palette.state_pixels[state]);
		if (painter == PAINT_BAR)
			fill_tile_rectangle(BAR_X, top, BAR_WIDTH, height);
		else if (settings.scale == 1)
			// Butt caps leave the end point to the next segment.
			XDrawLine(dock.display, dock.pixmap, dock.gc, NEWEST_HISTORY_X, top, NEWEST_HISTORY_X,
			          top + height);
		else
			fill_tile_rectangle(NEWEST_HISTORY_X, top, 1, height);
		top += height;
	}
}

void draw_bar(const SegmentHeights &heights)
{
	paint_stack(heights, PAINT_BAR);
	dock.redraw_pending += 1;
}

void draw_history_column(const SegmentHeights &heights)
{
	// Columns 7-52 move onto 6-51; the newest is painted over at 52.
	const int scale = settings.scale;
	XCopyArea(dock.display, dock.pixmap, dock.pixmap, dock.gc, (HISTORY_X + 1) * scale, WELL_TOP * scale,
	          static_cast<unsigned int>((HISTORY_COLUMNS - 1) * scale), USABLE_HEIGHT * static_cast<unsigned int>(scale),
	          HISTORY_X * scale, WELL_TOP * scale);
	paint_stack(heights, PAINT_HISTORY_COLUMN);
	dock.redraw_pending += 1;
}

// A rectangle of tile pixels in window pixels.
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

// The segments of every group, gathered by colour: one request for each state for the whole well.
static XRectangle core_segments[STATE_COUNT][HISTORY_COLUMNS];

void draw_cores(const SegmentHeights *heights, uint32_t groups, uint32_t column_width)
{
	const int width = static_cast<int>(column_width);
	int counts[STATE_COUNT] = {};
	for (uint32_t group = 0; group < groups && group < HISTORY_COLUMNS; group++) {
		const int x = HISTORY_X + static_cast<int>(group) * width;
		int top = WELL_TOP;
		for (int place = 0; place < STATE_COUNT; place++) {
			const CpuState state = stacked_state(place);
			const int height = heights[group].rows[state];
			if (height > 0)
				core_segments[state][counts[state]++] = scaled_rectangle(x, top, width, height);
			top += height;
		}
	}
	// Painted in the order of the stack, as a single column is.
	for (int place = 0; place < STATE_COUNT; place++) {
		const CpuState state = stacked_state(place);
		set_foreground(palette.state_pixels[state]);
		XFillRectangles(dock.display, dock.pixmap, dock.gc, core_segments[state], counts[state]);
	}
	const int used = static_cast<int>(groups) * width;
	if (used < HISTORY_COLUMNS) {
		set_foreground(palette.bg_pixel);
		XRectangle rest = scaled_rectangle(HISTORY_X + used, WELL_TOP, HISTORY_COLUMNS - used,
		                                   static_cast<int>(USABLE_HEIGHT));
		XFillRectangles(dock.display, dock.pixmap, dock.gc, &rest, 1);
	}
	dock.redraw_pending += 1;
}

static void copy_pixmap_into(Window window)
{
	XCopyArea(dock.display, dock.pixmap, window, dock.gc, 0, 0, dock.surface_width, dock.surface_height, 0, 0);
}

void refresh_windows()
{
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
