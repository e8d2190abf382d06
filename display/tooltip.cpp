// SPDX-License-Identifier: BSD-2-Clause
// The -tooltip popup: the bar's split in figures beside the tile while the pointer is over it.
#include "display/tooltip.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/settings.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/popup_place.h"

Tooltip tooltip;

// Room round the text, between the tile and the popup, and the popup's
// border, in text pixels: at -scale each is scale times as wide.
static constexpr int PADDING = 3;
static constexpr int GAP = 4;
static constexpr int BORDER = 1;

// The core font has no sizes to match every scale, so the text is drawn as
// the tile is: each pixel of the font's glyphs becomes a block of scale x
// scale pixels.
// The glyphs of the printable ASCII characters are read back from the server
// once, at set-up, and each drawing is one request of rectangles.
static constexpr int FIRST_GLYPH = ' ';
static constexpr int GLYPH_COUNT = '~' - ' ' + 1;

struct GlyphCells {
	unsigned char *lit;     // 1 for a lit pixel; glyph g's cell at g * cell_width * cell_height, row by row
	int cell_width;         // every glyph's ink fits a cell of this width and height
	int cell_height;
	int cell_left;          // the cell's left edge from the pen position (0 or less)
	int cell_top;           // the cell's top edge above the baseline
	int advances[GLYPH_COUNT];
	XRectangle *rectangles; // room for the runs of lit pixels of the longest text
	size_t rectangle_room;
};

static GlyphCells glyphs;

static int line_height()
{
	return tooltip.font->ascent + tooltip.font->descent;
}

static int text_width(const char *text)
{
	int width = 0;
	for (const char *c = text; *c != '\0'; c++) {
		const int glyph = static_cast<unsigned char>(*c) - FIRST_GLYPH;
		if (glyph >= 0 && glyph < GLYPH_COUNT)
			width += glyphs.advances[glyph];
	}
	return width;
}

static int max(int a, int b)
{
	return a > b ? a : b;
}

// Draws every glyph into its cell of a one-bit strip and reads the strip
// back; false when the server gave no image or there was no memory.
static bool read_glyph_cells(Display *display)
{
	const XFontStruct *font = tooltip.font;
	glyphs.cell_left = font->min_bounds.lbearing < 0 ? font->min_bounds.lbearing : 0;
	const int cell_right = max(font->max_bounds.rbearing, font->max_bounds.width);
	glyphs.cell_width = max(cell_right - glyphs.cell_left, 1);
	glyphs.cell_top = max(font->max_bounds.ascent, font->ascent);
	glyphs.cell_height = max(glyphs.cell_top + max(font->max_bounds.descent, font->descent), 1);
	const int cell_area = glyphs.cell_width * glyphs.cell_height;

	const unsigned int strip_width = static_cast<unsigned int>(GLYPH_COUNT * glyphs.cell_width);
	const unsigned int strip_height = static_cast<unsigned int>(glyphs.cell_height);
	Pixmap strip = XCreatePixmap(display, dock.root_window, strip_width, strip_height, 1);
	XGCValues values = {};
	values.foreground = 0;
	values.font = font->fid;
	GC gc = XCreateGC(display, strip, GCForeground | GCFont, &values);
	XFillRectangle(display, strip, gc, 0, 0, strip_width, strip_height);
	XSetForeground(display, gc, 1);
	for (int glyph = 0; glyph < GLYPH_COUNT; glyph++) {
		char character = static_cast<char>(FIRST_GLYPH + glyph);
		glyphs.advances[glyph] = XTextWidth(tooltip.font, &character, 1);
		XDrawString(display, strip, gc, glyph * glyphs.cell_width - glyphs.cell_left, glyphs.cell_top, &character,
		            1);
	}
	XImage *image = XGetImage(display, strip, 0, 0, strip_width, strip_height, 1, XYPixmap);
	XFreeGC(display, gc);
	XFreePixmap(display, strip);
	if (image == nullptr)
		return false;

	// The most runs a row of a cell can hold is every other pixel lit.
	glyphs.rectangle_room = static_cast<size_t>(TOOLTIP_MAX_LINES) * TOOLTIP_LINE_WIDTH *
	                        static_cast<size_t>(glyphs.cell_height) *
	                        static_cast<size_t>((glyphs.cell_width + 1) / 2);
	glyphs.lit = static_cast<unsigned char *>(malloc(static_cast<size_t>(GLYPH_COUNT * cell_area)));
	glyphs.rectangles = static_cast<XRectangle *>(malloc(glyphs.rectangle_room * sizeof(XRectangle)));
	if (glyphs.lit == nullptr || glyphs.rectangles == nullptr) {
		XDestroyImage(image);
		return false;
	}
	for (int glyph = 0; glyph < GLYPH_COUNT; glyph++)
		for (int row = 0; row < glyphs.cell_height; row++)
			for (int column = 0; column < glyphs.cell_width; column++)
				glyphs.lit[glyph * cell_area + row * glyphs.cell_width + column] =
				    XGetPixel(image, glyph * glyphs.cell_width + column, row) != 0;
	XDestroyImage(image);
	return true;
}

// Sizes the popup for the widest text there can be with the CPUs there are now.
static void measure_tooltip()
{
	const int cpus = tooltip.figures.cpu_count;
	TooltipText widest;
	widest_tooltip_text(&widest, settings.cores ? cpus - 1 : -1);
	int width = 0;
	for (int line = 0; line < widest.line_count; line++)
		width = max(width, text_width(widest.lines[line]));
	const int scale = tooltip.scale;
	tooltip.width = static_cast<unsigned int>((width + 2 * PADDING) * scale);
	tooltip.height = static_cast<unsigned int>((widest.line_count * line_height() + 2 * PADDING) * scale);
	tooltip.sized_for_cpus = cpus;
}

// The class of the applet with the instance of its -name and "-tooltip"
// ("dovik-tooltip" by default): rules can tell the popup from the tile and one
// applet's popup from another's. The type tells a compositor what it is.
static void name_popup_kind(Display *display)
{
	static constexpr char SUFFIX[] = "-tooltip";
	char instance[TEXT_WIDTH + sizeof SUFFIX];
	snprintf(instance, sizeof instance, "%s%s", settings.instance_name, SUFFIX);
	XClassHint class_hint = {instance, const_cast<char *>("DOVIK")};
	XSetClassHint(display, tooltip.window, &class_hint);
	Atom tooltip_type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
	XChangeProperty(display, tooltip.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
	                PropModeReplace, reinterpret_cast<unsigned char *>(&tooltip_type), 1);
}

void setup_tooltip()
{
	Display *display = dock.display;
	tooltip.font = XLoadQueryFont(display, "fixed");
	if (tooltip.font == nullptr) {
		puts("dovik: can't load the font \"fixed\", so there is no tooltip");
		return;
	}
	if (!read_glyph_cells(display)) {
		puts("dovik: no room for the tooltip's text, so there is no tooltip");
		return;
	}
	tooltip.scale = settings.scale;
	// What the bar shows before its first update: no time counted, all idle.
	tooltip.figures = TooltipFigures{{}, -1, 0.0f, 0, nullptr, false};
	tooltip.figures.percentages[STATE_IDLE] = 100.0f;
	measure_tooltip();
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	attributes.background_pixel = palette.bg_pixel;
	attributes.border_pixel = palette.fg_pixel;
	attributes.event_mask = ExposureMask;
	tooltip.window = XCreateWindow(display, dock.root_window, 0, 0, tooltip.width, tooltip.height,
	                               static_cast<unsigned int>(BORDER * tooltip.scale), CopyFromParent, InputOutput,
	                               CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask,
	                               &attributes);
	XGCValues values = {};
	values.foreground = palette.fg_pixel;
	tooltip.gc = XCreateGC(display, tooltip.window, GCForeground, &values);
	name_popup_kind(display);
}

// The text as one line for the popup's name: the lines joined by ", ", each
// run of spaces within them made one.
static void name_tooltip()
{
	char name[TOOLTIP_MAX_LINES * (TOOLTIP_LINE_WIDTH + 2)];
	size_t length = 0;
	for (int line = 0; line < tooltip.text.line_count; line++) {
		if (line > 0) {
			name[length++] = ',';
			name[length++] = ' ';
		}
		for (const char *c = tooltip.text.lines[line]; *c != '\0'; c++)
			if (*c != ' ' || (c[1] != ' ' && c[1] != '\0'))
				name[length++] = *c;
	}
	name[length] = '\0';
	XStoreName(dock.display, tooltip.window, name);
}

// A -cores machine whose CPU count changed may need a wider popup for the
// busiest CPU's number; true when the popup changed its size.
static bool fit_to_cpus()
{
	if (tooltip.sized_for_cpus == tooltip.figures.cpu_count)
		return false;
	const unsigned int width = tooltip.width;
	measure_tooltip();
	if (tooltip.width == width)
		return false;
	XResizeWindow(dock.display, tooltip.window, tooltip.width, tooltip.height);
	return true;
}

static void take_figures()
{
	const TooltipFigures &figures = tooltip.figures;
	format_figures_text(&tooltip.text, figures);
	name_tooltip();
}

// Adds the runs of lit pixels of one glyph row, at the text's pixel x and y,
// to the rectangles; a run that goes on where the last one ended joins it.
static size_t add_glyph_row(size_t count, const unsigned char *row, int x, int y)
{
	const int scale = tooltip.scale;
	for (int column = 0; column < glyphs.cell_width && count < glyphs.rectangle_room; column++) {
		if (!row[column])
			continue;
		int end = column;
		while (end < glyphs.cell_width && row[end])
			end++;
		const int left = (x + column) * scale;
		XRectangle *last = count > 0 ? &glyphs.rectangles[count - 1] : nullptr;
		if (last != nullptr && last->y == y * scale && last->x + last->width == left) {
			last->width = static_cast<unsigned short>(last->width + (end - column) * scale);
		} else {
			glyphs.rectangles[count++] = XRectangle{static_cast<short>(left), static_cast<short>(y * scale),
			                                        static_cast<unsigned short>((end - column) * scale),
			                                        static_cast<unsigned short>(scale)};
		}
		column = end;
	}
	return count;
}

// The runs of lit pixels of one line of text, row by row, in the rectangles.
static size_t add_text_line(size_t count, const char *text, int baseline)
{
	const int cell_area = glyphs.cell_width * glyphs.cell_height;
	for (int row = 0; row < glyphs.cell_height; row++) {
		int pen = PADDING;
		for (const char *c = text; *c != '\0'; c++) {
			const int glyph = static_cast<unsigned char>(*c) - FIRST_GLYPH;
			if (glyph < 0 || glyph >= GLYPH_COUNT)
				continue;
			const unsigned char *cell_row = glyphs.lit + glyph * cell_area + row * glyphs.cell_width;
			count = add_glyph_row(count, cell_row, pen + glyphs.cell_left, baseline - glyphs.cell_top + row);
			pen += glyphs.advances[glyph];
		}
	}
	return count;
}

void draw_tooltip()
{
	if (!tooltip.shown)
		return;
	XClearWindow(dock.display, tooltip.window);
	size_t count = 0;
	for (int line = 0; line < tooltip.text.line_count; line++)
		count = add_text_line(count, tooltip.text.lines[line],
		                      PADDING + line * line_height() + tooltip.font->ascent);
	XFillRectangles(dock.display, tooltip.window, tooltip.gc, glyphs.rectangles, static_cast<int>(count));
}

// What the popup was last shown beside, to place it anew.
static ScreenArea shown_beside;
static PopupSides shown_sides;

static void show_tooltip_at(const ScreenArea &tile, PopupSides sides)
{
	if (tooltip.window == 0)
		return;
	shown_beside = tile;
	shown_sides = sides;
	fit_to_cpus();
	const ScreenArea screen = {0, 0, DisplayWidth(dock.display, dock.screen),
	                           DisplayHeight(dock.display, dock.screen)};
	const int border = BORDER * tooltip.scale;
	const PopupPlace place = place_popup(screen, tile, static_cast<int>(tooltip.width) + 2 * border,
	                                     static_cast<int>(tooltip.height) + 2 * border, GAP * tooltip.scale, sides);
	// Anywhere else it would cover the tile: under the pointer, the tile
	// would lose the pointer to it and get it back, and so on for ever.
	if (!place.shown) {
		hide_tooltip();
		return;
	}
	XMoveWindow(dock.display, tooltip.window, place.x, place.y);
	take_figures();
	XMapRaised(dock.display, tooltip.window);
	tooltip.shown = 1;
}

void show_tooltip_beside(int x, int y, unsigned int width, unsigned int height, bool above_or_below)
{
	show_tooltip_at(ScreenArea{x, y, static_cast<int>(width), static_cast<int>(height)},
	                above_or_below ? ABOVE_OR_BELOW_FIRST : BESIDE_FIRST);
}

void show_tooltip(const XCrossingEvent &entered)
{
	show_tooltip_beside(entered.x_root - entered.x, entered.y_root - entered.y, dock.surface_width,
	                    dock.surface_height, false);
}

void show_tooltip_if_pointer_on_tile()
{
	if (tooltip.window == 0)
		return;
	// Down from the root, window by window (a window manager's frame, a
	// dock's slot), to the one the pointer is in; a few levels at most.
	Window window = dock.root_window;
	for (int depth = 0; depth < 16; depth++) {
		Window root, child;
		int root_x, root_y, x, y;
		unsigned int buttons;
		if (!XQueryPointer(dock.display, window, &root, &child, &root_x, &root_y, &x, &y, &buttons))
			return;  // on another screen
		if (window == dock.main_window || window == dock.icon_window) {
			show_tooltip_beside(root_x - x, root_y - y, dock.surface_width, dock.surface_height, false);
			return;
		}
		if (child == None)
			return;
		window = child;
	}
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
	if (!tooltip.shown) {
		fit_to_cpus();
		return;
	}
	// Grown where it stands, it could reach over the tile.
	if (fit_to_cpus())
		show_tooltip_at(shown_beside, shown_sides);
	else
		take_figures();
	draw_tooltip();
}
