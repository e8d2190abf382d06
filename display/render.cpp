// SPDX-License-Identifier: BSD-2-Clause
// The picture the tile should show, kept as heights, and each window brought to it by painting only what changed.
//
// The pixmap holds the frame alone (the bevel and the empty wells), painted
// at start-up and at a resize. The wanted picture is the tile's picture
// (picture/picture.h) at the size the windows show, brought up to date from
// the statistics' figures at each update without an X request. A refresh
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
#include "display/tile_layout.h"
#include "display/window_sight.h"
#include "display/tray_icon.h"
#include "states/shown_states.h"

namespace {

// What a window shows: the bar and each column of the history well from
// its left end; known is false while it must be drawn whole.
struct ShownPicture {
	bool known;
	ColumnPicture bar;
	ColumnPicture columns[MAX_HISTORY_COLUMNS];
};

TilePicture wanted = {};
ShownPicture main_shown = {};
ShownPicture icon_shown = {};
ShownPicture tray_shown = {};

// The rectangles of one refresh in window pixels, gathered by colour (the
// states, the face, then the no-reading look): each column has at most STATE_COUNT runs of one
// colour, and the bar is one column more.
constexpr int MOST_RECTANGLES = (MAX_HISTORY_COLUMNS + 1) * STATE_COUNT;
XRectangle gathered[RUN_COLOURS][MOST_RECTANGLES];
int gathered_counts[RUN_COLOURS];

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
	colours.pixels[FACE_COLOUR] = well_face_pixel();
	colours.pixels[NO_READING_COLOUR] = palette.no_reading_pixel;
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

bool same_column(const ColumnPicture &a, const ColumnPicture &b)
{
	return a.look == b.look && (a.look != LOOK_STACK || memcmp(&a.heights, &b.heights, sizeof a.heights) == 0);
}

// Gathers what differs between a column (or the bar) that a window shows and
// the one it should show, width tile pixels wide from column x; the shown
// one becomes the wanted one. Returns the rectangles added.
int gather_column(ColumnPicture &shown, const ColumnPicture &wanted_column, int x, int width,
                  const StackColours &colours)
{
	if (same_column(shown, wanted_column))
		return 0;
	RowRun runs[MAX_ROW_RUNS];
	const int count = column_changes(shown, wanted_column, tile.usable_height, colours, runs);
	for (int k = 0; k < count; k++)
		gather_rectangle(runs[k].colour, scaled_rectangle(x, tile.well_top + runs[k].top, width, runs[k].rows));
	shown = wanted_column;
	return count;
}

// Gathers everything that differs between what a window shows and the
// wanted picture, and takes the wanted picture as shown; a window that must
// be drawn whole is taken to show the frame alone. Returns the rectangles.
int gather_changes(ShownPicture &target)
{
	if (!target.known) {
		memset(&target, 0, sizeof target);
		target.known = true;
	}
	for (int &count : gathered_counts)
		count = 0;
	const StackColours colours = stack_colours();
	int count = 0;
	if (tile.bar_width > 0)
		count += gather_column(target.bar, wanted.bar, tile.bar_x, tile.bar_width, colours);
	for (int column = 0; column < tile.history_columns; column++)
		count += gather_column(target.columns[column], wanted.columns[column], tile.history_x + column, 1, colours);
	return count;
}

// The graphics contexts a drawable is painted with, each of the drawable's
// depth: one for each state's pixel, one for the face's, one for the
// no-reading look's.
struct PaintContexts {
	const GC *state_gcs;
	GC face_gc;
	GC no_reading_gc;
};

// Paints the gathered rectangles into drawable. Rectangles of different
// colours never overlap, so the order is free.
void paint_gathered(Drawable drawable, const PaintContexts &gcs)
{
	// Without a bevel the face is the idle colour, which has a context of its own.
	const GC face_gc = tile.framed ? gcs.face_gc : gcs.state_gcs[STATE_IDLE];
	for (int colour = 0; colour < RUN_COLOURS; colour++) {
		if (gathered_counts[colour] == 0)
			continue;
		GC gc = colour == FACE_COLOUR ? face_gc : colour == NO_READING_COLOUR ? gcs.no_reading_gc : gcs.state_gcs[colour];
		XFillRectangles(dock.display, drawable, gc, gathered[colour], gathered_counts[colour]);
	}
}

PaintContexts dock_contexts()
{
	return PaintContexts{dock.state_gcs, dock.face_gc, dock.no_reading_gc};
}

// Brings a tile window that can be seen to the wanted picture.
void refresh_window(Window window, ShownPicture &target)
{
	if (!target.known)
		XCopyArea(dock.display, dock.pixmap, window, dock.gc, 0, 0, dock.surface_width, dock.surface_height, 0, 0);
	if (gather_changes(target) > 0)
		paint_gathered(window, dock_contexts());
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
		paint_gathered(tray.window, PaintContexts{tray.argb_state_gcs, tray.argb_face_gc, tray.argb_no_reading_gc});
	else
		paint_gathered(tray.window, dock_contexts());
	if (!end_tray_icon_drawing())
		tray_shown.known = false;
}

// The parts of the frame, in the order of FramePart.
constexpr int PART_COUNT = PART_WELL + 1;

// Gathers the frame of the tile's layout by part into gathered[part], as
// rectangles of window pixels: each row's runs of one part, and a run that
// continues the one of the row above widens that downwards.
void gather_frame()
{
	for (int &count : gathered_counts)
		count = 0;
	const int scale = settings.scale;
	for (int y = 0; y < tile.height; y++)
		for (int x = 0; x < tile.width;) {
			const FramePart part = frame_part(tile, x, y);
			int end = x + 1;
			while (end < tile.width && frame_part(tile, end, y) == part)
				end++;
			const XRectangle run = scaled_rectangle(x, y, end - x, 1);
			XRectangle *above = nullptr;
			for (int k = gathered_counts[part] - 1; k >= 0 && above == nullptr; k--) {
				XRectangle &candidate = gathered[part][k];
				if (candidate.x == run.x && candidate.width == run.width && candidate.y + candidate.height == run.y)
					above = &candidate;
			}
			if (above != nullptr)
				above->height = static_cast<unsigned short>(above->height + scale);
			else if (gathered_counts[part] < MOST_RECTANGLES)
				gathered[part][gathered_counts[part]++] = run;
			x = end;
		}
}

}  // namespace

void draw_frame()
{
	// Every window shows the old frame, or a tile of another size.
	start_picture(wanted, tile);
	main_shown.known = icon_shown.known = tray_shown.known = false;
	note_tray_frame_changed();
	dock.redraw_pending += 1;
	gather_frame();
	const unsigned long part_pixels[PART_COUNT] = {frame_pixels.top_left, frame_pixels.bottom_right,
	                                               well_face_pixel()};
	for (int part = 0; part < PART_COUNT; part++) {
		if (gathered_counts[part] == 0)
			continue;
		set_foreground(part_pixels[part]);
		XFillRectangles(dock.display, dock.pixmap, dock.gc, gathered[part], gathered_counts[part]);
	}
}

void show_figures(const TileFigures &figures)
{
	// The classic tile's frame is the image itself, so no draw_frame has
	// sized the picture yet.
	if (wanted.geometry.width != tile.width || wanted.geometry.height != tile.height)
		start_picture(wanted, tile);
	update_picture(wanted, figures);
	dock.redraw_pending += 1;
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

void reset_render()
{
	start_picture(wanted, tile);
	main_shown = ShownPicture{};
	icon_shown = ShownPicture{};
	tray_shown = ShownPicture{};
}
