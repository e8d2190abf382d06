// SPDX-License-Identifier: BSD-2-Clause
// The -tooltip popup: the bar's split in figures beside the tile while the pointer is over it.
#include "display/tooltip.h"

#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/frame.h"

Tooltip tooltip;

// Room round the text, and between the tile and the popup.
static constexpr int PADDING = 3;
static constexpr int GAP = 4;
static constexpr unsigned int BORDER = 1;

static int line_height()
{
	return tooltip.font->ascent + tooltip.font->descent;
}

static void measure_tooltip()
{
	TooltipText widest;
	widest_tooltip_text(&widest, settings.cores);
	int width = 0;
	for (int line = 0; line < widest.line_count; line++) {
		int line_width = XTextWidth(tooltip.font, widest.lines[line], static_cast<int>(strlen(widest.lines[line])));
		width = line_width > width ? line_width : width;
	}
	tooltip.width = static_cast<unsigned int>(width + 2 * PADDING);
	tooltip.height = static_cast<unsigned int>(widest.line_count * line_height() + 2 * PADDING);
}

void setup_tooltip()
{
	Display *display = dock.display;
	tooltip.font = XLoadQueryFont(display, "fixed");
	if (tooltip.font == nullptr) {
		puts("dovik: can't load the font \"fixed\", so there is no tooltip");
		return;
	}
	measure_tooltip();
	// What the bar shows before its first update: no time counted, all idle.
	tooltip.figures = TooltipFigures{{0.0f, 0.0f, 0.0f, 100.0f}, -1, 0.0f};
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	attributes.background_pixel = palette.bg_pixel;
	attributes.border_pixel = palette.fg_pixel;
	attributes.event_mask = ExposureMask;
	tooltip.window = XCreateWindow(display, dock.root_window, 0, 0, tooltip.width, tooltip.height, BORDER,
	                               CopyFromParent, InputOutput, CopyFromParent,
	                               CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
	XGCValues values = {};
	values.foreground = palette.fg_pixel;
	values.background = palette.bg_pixel;
	values.font = tooltip.font->fid;
	tooltip.gc = XCreateGC(display, tooltip.window, GCForeground | GCBackground | GCFont, &values);
	XClassHint class_hint = {const_cast<char *>("dovik-tooltip"), const_cast<char *>("DOVIK")};
	XSetClassHint(display, tooltip.window, &class_hint);
}

// The text as one property value, its lines joined by newlines.
static void name_tooltip()
{
	char name[TOOLTIP_MAX_LINES * TOOLTIP_LINE_WIDTH];
	name[0] = '\0';
	for (int line = 0; line < tooltip.text.line_count; line++) {
		if (line > 0)
			strcat(name, "\n");
		strcat(name, tooltip.text.lines[line]);
	}
	XStoreName(dock.display, tooltip.window, name);
}

static void take_figures()
{
	const TooltipFigures &figures = tooltip.figures;
	format_tooltip_text(&tooltip.text, figures.percentages, figures.busiest_cpu, figures.busy_percentage);
	name_tooltip();
}

void draw_tooltip()
{
	if (!tooltip.shown)
		return;
	XClearWindow(dock.display, tooltip.window);
	for (int line = 0; line < tooltip.text.line_count; line++) {
		const char *text = tooltip.text.lines[line];
		XDrawString(dock.display, tooltip.window, tooltip.gc, PADDING,
		            PADDING + line * line_height() + tooltip.font->ascent, text, static_cast<int>(strlen(text)));
	}
}

// One coordinate of the popup along an axis: after the anchor, or before it
// where the screen has no room after it, and in any case on the screen.
static int place_after_or_before(int anchor, int anchor_extent, int outer_extent, int screen_extent)
{
	int place = anchor + anchor_extent + GAP;
	if (place + outer_extent > screen_extent)
		place = anchor - GAP - outer_extent;
	return place < 0 ? 0 : place;
}

// One coordinate of the popup along the anchor: level with it, moved in as
// far as needed to stay on the screen.
static int place_along(int anchor, int outer_extent, int screen_extent)
{
	int place = anchor;
	if (place + outer_extent > screen_extent)
		place = screen_extent - outer_extent;
	return place < 0 ? 0 : place;
}

// Beside the anchor on the right, or on the left where the right has no
// room (below or above it with above_or_below); moved in as far as needed
// to stay on the screen.
static void place_tooltip(int x, int y, int width, int height, bool above_or_below)
{
	const int screen_width = DisplayWidth(dock.display, dock.screen);
	const int screen_height = DisplayHeight(dock.display, dock.screen);
	const int outer_width = static_cast<int>(tooltip.width + 2 * BORDER);
	const int outer_height = static_cast<int>(tooltip.height + 2 * BORDER);
	if (above_or_below)
		XMoveWindow(dock.display, tooltip.window, place_along(x, outer_width, screen_width),
		            place_after_or_before(y, height, outer_height, screen_height));
	else
		XMoveWindow(dock.display, tooltip.window, place_after_or_before(x, width, outer_width, screen_width),
		            place_along(y, outer_height, screen_height));
}

void show_tooltip_beside(int x, int y, unsigned int width, unsigned int height, bool above_or_below)
{
	if (tooltip.window == 0)
		return;
	place_tooltip(x, y, static_cast<int>(width), static_cast<int>(height), above_or_below);
	take_figures();
	XMapRaised(dock.display, tooltip.window);
	tooltip.shown = 1;
}

void show_tooltip(const XCrossingEvent &entered)
{
	show_tooltip_beside(entered.x_root - entered.x, entered.y_root - entered.y, dock.surface_width,
	                    dock.surface_height, false);
}

void hide_tooltip()
{
	if (tooltip.window == 0 || !tooltip.shown)
		return;
	XUnmapWindow(dock.display, tooltip.window);
	tooltip.shown = 0;
}

void update_tooltip(const TooltipFigures &figures)
{
	tooltip.figures = figures;
	if (!tooltip.shown)
		return;
	take_figures();
	draw_tooltip();
}
