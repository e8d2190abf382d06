// Drawing the bar and the history into the pixmap, and copying it to the windows.
#include "display/render.h"

#include "display/dock_surface.h"
#include "display/frame.h"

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
	const int column = static_cast<int>(dock.surface_width) - 2;
	int top = 1;
	for (const auto &segment : segments) {
		set_foreground(segment.pixel);
		if (painter == PAINT_BAR)
			XFillRectangle(dock.display, dock.pixmap, dock.gc, 1, top, 3,
			               static_cast<unsigned int>(segment.height));
		else
			// Butt caps leave the end point to the next segment.
			XDrawLine(dock.display, dock.pixmap, dock.gc, column, top, column, top + segment.height);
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
	XCopyArea(dock.display, dock.pixmap, dock.pixmap, dock.gc, 7, 1, dock.surface_width - 8,
	          dock.surface_height - 2, 6, 1);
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
