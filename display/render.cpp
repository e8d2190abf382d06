// SPDX-License-Identifier: BSD-2-Clause
// The picture the tile should show, kept as heights, and each window brought to it by painting only what changed.
//
// The pixmap holds the frame alone (the bevel and the empty wells), painted
// at start-up and at a resize. The drawing functions below change only the
// wanted picture, a record of heights, and make no X request. A refresh
// brings each window in sight to that picture: a window that must be drawn
// whole (new, exposed, come into sight, resized) gets the frame copied in
// first; then each column of the bar and the history whose pixels differ
// from what the window shows is painted there, with one request for each
// colour that has anything to paint. An update that changes no pixel sends
// nothing. Scrolling the pixels instead would make the X server move the
// whole well every update, which costs it more than painting the few rows
// that change; a window drawn into directly is clipped by the server, and
// what was covered comes back with an exposure, which draws it whole.
#include "display/render.h"

#include <algorithm>
#include <cstring>

#include "control/settings.h"
#include "display/column_changes.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/tile_geometry.h"
#include "display/window_sight.h"
#include "display/tray_icon.h"
#include "states/shown_states.h"

namespace {

// A picture of the tile in heights: the bar and each column of the
// history well from its left end, and which of them are empty (the well's
// face from top to bottom).
struct TilePicture {
	bool bar_filled;
	bool column_filled[MAX_HISTORY_COLUMNS];
	SegmentHeights bar;
	SegmentHeights columns[MAX_HISTORY_COLUMNS];
};

// What a window shows; known is false while it must be drawn whole.
struct ShownPicture {
	bool known;
	TilePicture picture;
};

TilePicture wanted = {};
ShownPicture main_shown = {};
ShownPicture icon_shown = {};
ShownPicture tray_shown = {};

// The rectangles of one refresh in window pixels, gathered by colour (the
// states, then the face): each column has at most STATE_COUNT runs of one
// colour, and the bar is one column more.
constexpr int COLOURS = STATE_COUNT + 1;
constexpr int MOST_RECTANGLES = (MAX_HISTORY_COLUMNS + 1) * STATE_COUNT;
XRectangle gathered[COLOURS][MOST_RECTANGLES];
int gathered_counts[COLOURS];

void set_foreground(unsigned long pixel)
{
	dock.gc_values.foreground = pixel;
	XChangeGC(dock.display, dock.gc, GCForeground, &dock.gc_values);
}

// A rectangle of tile pixels in window pixels: each tile pixel becomes a block of scale x scale window pixels.
XRectangle scaled_rectangle(int x, int y, int width, int height)
{
	const int scale = settings.scale;
	XRectangle rectangle;
	rectangle.x = static_cast<short>(x * scale);
	rectangle.y = static_cast<short>(y * scale);
	rectangle.width = static_cast<unsigned short>(width * scale);
	rectangle.height = static_cast<unsigned short>(height * scale);
	return rectangle;
}

// Fills a rectangle of the pixmap given in tile pixels.
void fill_tile_rectangle(int x, int y, int width, int height)
{
	const int scale = settings.scale;
	XFillRectangle(dock.display, dock.pixmap, dock.gc, x * scale, y * scale,
	               static_cast<unsigned int>(width * scale), static_cast<unsigned int>(height * scale));
}

// What an empty well shows: the frame's face inside a bevel, the idle
// colour where there is none (the wells are then the whole tile).
unsigned long well_face_pixel()
{
	return tile.framed ? frame_pixels.face : palette.state_pixels[STATE_IDLE];
}

StackColours stack_colours()
{
	StackColours colours = {};
	colours.count = shown_states.count;
	for (int place = 0; place < shown_states.count; place++)
		colours.order[place] = shown_state_at(place);
	for (int state = 0; state < STATE_COUNT; state++)
		colours.pixels[state] = palette.state_pixels[state];
	colours.face_pixel = well_face_pixel();
	return colours;
}

// Adds a rectangle of colour, widening the last one of that colour instead
// when it is its left neighbour on the same rows (columns of -cores that
// show one group, or a well drawn whole).
void gather_rectangle(int colour, const XRectangle &rectangle)
{
	int &count = gathered_counts[colour];
	if (count > 0) {
		XRectangle &last = gathered[colour][count - 1];
		if (last.y == rectangle.y && last.height == rectangle.height && last.x + last.width == rectangle.x) {
			last.width = static_cast<unsigned short>(last.width + rectangle.width);
			return;
		}
	}
	if (count < MOST_RECTANGLES)
		gathered[colour][count++] = rectangle;
}

// Gathers what differs between a column (or the bar) that a window shows and
// the one it should show, width tile pixels wide from column x; the shown
// one becomes the wanted one. Returns the rectangles added.
int gather_column(bool &shown_filled, SegmentHeights &shown, bool wanted_filled, const SegmentHeights &wanted_heights,
                  int x, int width, const StackColours &colours)
{
	if (shown_filled == wanted_filled && (!wanted_filled || memcmp(&shown, &wanted_heights, sizeof shown) == 0))
		return 0;
	RowRun runs[MAX_ROW_RUNS];
	const int count = column_changes(shown_filled ? &shown : nullptr, wanted_filled ? &wanted_heights : nullptr,
	                                 tile.usable_height, colours, runs);
	for (int k = 0; k < count; k++)
		gather_rectangle(runs[k].colour, scaled_rectangle(x, tile.well_top + runs[k].top, width, runs[k].rows));
	shown_filled = wanted_filled;
	shown = wanted_heights;
	return count;
}

// Gathers everything that differs between what a window shows and the
// wanted picture, and takes the wanted picture as shown; a window that must
// be drawn whole is taken to show the frame alone. Returns the rectangles.
int gather_changes(ShownPicture &target)
{
	if (!target.known) {
		memset(&target.picture, 0, sizeof target.picture);
		target.known = true;
	}
	for (int &count : gathered_counts)
		count = 0;
	const StackColours colours = stack_colours();
	TilePicture &shown = target.picture;
	int count = 0;
	if (tile.bar_width > 0)
		count += gather_column(shown.bar_filled, shown.bar, wanted.bar_filled, wanted.bar, tile.bar_x, tile.bar_width,
		                       colours);
	for (int column = 0; column < tile.history_columns; column++)
		count += gather_column(shown.column_filled[column], shown.columns[column], wanted.column_filled[column],
		                       wanted.columns[column], tile.history_x + column, 1, colours);
	return count;
}

// Paints the gathered rectangles into drawable, with a graphics context of
// each state's pixel and one of the face's (of the drawable's depth).
// Rectangles of different colours never overlap, so the order is free.
void paint_gathered(Drawable drawable, GC const state_gcs[STATE_COUNT], GC face_gc)
{
	for (int colour = 0; colour < COLOURS; colour++)
		if (gathered_counts[colour] > 0)
			XFillRectangles(dock.display, drawable, colour == FACE_COLOUR ? face_gc : state_gcs[colour],
			                gathered[colour], gathered_counts[colour]);
}

// Without a bevel the face is the idle colour, which has a context of its own.
GC face_gc_of(GC const state_gcs[STATE_COUNT], GC framed_face_gc)
{
	return tile.framed ? framed_face_gc : state_gcs[STATE_IDLE];
}

// Brings a tile window that can be seen to the wanted picture.
void refresh_window(Window window, ShownPicture &target)
{
	if (!target.known)
		XCopyArea(dock.display, dock.pixmap, window, dock.gc, 0, 0, dock.surface_width, dock.surface_height, 0, 0);
	if (gather_changes(target) > 0)
		paint_gathered(window, dock.state_gcs, face_gc_of(dock.state_gcs, dock.face_gc));
}

// Brings the tray icon to the wanted picture. Some trays clear their icons
// now and then without an exposure (lxqt-panel does), so an icon is drawn
// whole whenever any of its pixels changes; an update that changes none
// sends nothing, and needs none of the guarded requests' round trips.
void refresh_tray()
{
	if (!tray.docked)
		return;
	if (tray_shown.known && gather_changes(tray_shown) == 0)
		return;
	tray_shown.known = false;
	gather_changes(tray_shown);
	begin_tray_icon_drawing();
	if (tray.argb)
		paint_gathered(tray.window, tray.argb_state_gcs, face_gc_of(tray.argb_state_gcs, tray.argb_face_gc));
	else
		paint_gathered(tray.window, dock.state_gcs, face_gc_of(dock.state_gcs, dock.face_gc));
	if (!end_tray_icon_drawing())
		tray_shown.known = false;
}

}  // namespace

void draw_frame()
{
	set_foreground(frame_pixels.face);
	fill_tile_rectangle(0, 0, tile.width, tile.height);
	// Every window shows the old frame, or a tile of another size.
	memset(&wanted, 0, sizeof wanted);
	main_shown.known = icon_shown.known = tray_shown.known = false;
	note_tray_frame_changed();
	dock.redraw_pending += 1;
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

void draw_bar(const SegmentHeights &heights)
{
	// The smallest tiles have no bar; their newest column is the latest reading.
	if (tile.bar_width > 0) {
		wanted.bar = heights;
		wanted.bar_filled = true;
	}
	dock.redraw_pending += 1;
}

void draw_history_column(const SegmentHeights &heights)
{
	const int last = tile.history_columns - 1;
	if (last < 0)
		return;
	// std::copy moves the overlapping range forward as memmove would. The
	// fortified memmove that -D_FORTIFY_SOURCE makes of a plain call is taken
	// by valgrind for an overlapping memcpy once libdbus is loaded, and
	// the memory check would report an error that is none.
	std::copy(wanted.columns + 1, wanted.columns + 1 + last, wanted.columns);
	std::copy(wanted.column_filled + 1, wanted.column_filled + 1 + last, wanted.column_filled);
	wanted.columns[last] = heights;
	wanted.column_filled[last] = true;
	dock.redraw_pending += 1;
}

// Sets the history well's columns from first on to count heights, and every
// other column empty.
static void set_well(const SegmentHeights *heights, uint32_t count, uint32_t first)
{
	const uint32_t columns = static_cast<uint32_t>(tile.history_columns);
	for (uint32_t column = 0; column < columns; column++) {
		const bool filled = column >= first && column - first < count;
		wanted.column_filled[column] = filled;
		wanted.columns[column] = filled ? heights[column - first] : SegmentHeights{};
	}
	dock.redraw_pending += 1;
}

void draw_history_well(const SegmentHeights *heights, uint32_t count)
{
	const uint32_t columns = static_cast<uint32_t>(tile.history_columns);
	if (count > columns) {
		heights += count - columns;
		count = columns;
	}
	set_well(heights, count, columns - count);
}

void draw_cores(const SegmentHeights *heights, uint32_t count)
{
	const uint32_t columns = static_cast<uint32_t>(tile.history_columns);
	set_well(heights, count > columns ? columns : count, 0);
}

void redraw_window_whole(Window window)
{
	if (window == dock.main_window)
		main_shown.known = false;
	else if (window == dock.icon_window)
		icon_shown.known = false;
	else if (window == tray.window && tray.window != 0)
		tray_shown.known = false;
	dock.redraw_pending += 1;
}

void refresh_windows()
{
	// With -tray the tile windows are never mapped: the tray icon is all there is to show.
	if (settings.tray) {
		refresh_tray();
	} else {
		// Drawing into a window that can't be seen would still cost requests and
		// the server's work; a window that comes into sight is drawn whole.
		if (window_in_sight(dock.main_window))
			refresh_window(dock.main_window, main_shown);
		if (window_in_sight(dock.icon_window))
			refresh_window(dock.icon_window, icon_shown);
	}
	dock.redraw_pending = 0;
}
