// Drawing the bar and the history into the pixmap, and copying it to the windows.
#include "display/render.h"

#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/tile_geometry.h"

static void set_foreground(unsigned long pixel)
{
	dock.gc_values.foreground = pixel;
	XChangeGC(dock.display, dock.gc, GCForeground, &dock.gc_values);
}

enum StackPainter { PAINT_BAR, PAINT_HISTORY_COLUMN };

// Idle from the top, then system, nice, and user at the bottom.
static void paint_stack(const SegmentHeights &heights, StackPainter painter)
{
	const struct {
		unsigned long pixel;
		int height;
	} segments[4] = {
		{palette.idle_pixel, heights.idle},
		{palette.sys_pixel, heights.system},
		{palette.nice_pixel, heights.nice},
		{palette.user_pixel, heights.user},
	};
	int top = WELL_TOP;
	for (const auto &segment : segments) {
		set_foreground(segment.pixel);
		if (painter == PAINT_BAR)
			XFillRectangle(dock.display, dock.pixmap, dock.gc, BAR_X, top, BAR_WIDTH,
			               static_cast<unsigned int>(segment.height));
		else
			// Butt caps leave the end point to the next segment.
			XDrawLine(dock.display, dock.pixmap, dock.gc, NEWEST_HISTORY_X, top, NEWEST_HISTORY_X,
			          top + segment.height);
		top += segment.height;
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
	XCopyArea(dock.display, dock.pixmap, dock.pixmap, dock.gc, HISTORY_X + 1, WELL_TOP, HISTORY_COLUMNS - 1,
	          USABLE_HEIGHT, HISTORY_X, WELL_TOP);
	paint_stack(heights, PAINT_HISTORY_COLUMN);
	dock.redraw_pending += 1;
}

static void copy_pixmap_into(Window window)
{
	XCopyArea(dock.display, dock.pixmap, window, dock.gc, 0, 0, dock.surface_width, dock.surface_height, 0, 0);
}

void refresh_windows()
{
	copy_pixmap_into(dock.main_window);
	copy_pixmap_into(dock.icon_window);
	dock.redraw_pending = 0;
}
