// SPDX-License-Identifier: BSD-2-Clause
// The -tooltip popup: the bar's split in figures beside the tile while the pointer is over it.
#pragma once
#include <X11/Xlib.h>

#include "display/tooltip_text.h"

struct Tooltip {
	Window window;        // override-redirect, unmapped while hidden; 0 without -tooltip
	GC gc;                // the foreground of the text
	XFontStruct *font;
	int scale;            // each pixel of the text, the padding and the border is drawn as a scale x scale block
	unsigned int width;   // inside the border, in screen pixels: room for the widest text
	unsigned int height;
	int sized_for_cpus;   // the CPU count the width was measured for
	int shown;            // 1 while the pointer is over the tile
	TooltipFigures figures;  // the latest update's, shown when the popup next appears
	TooltipText text;
};

extern Tooltip tooltip;

// Makes the (unmapped) popup with the "fixed" font and the -fg/-bg colours,
// at the tile's scale. Without the font it prints a message and the applet
// runs without a tooltip.
void setup_tooltip();

// Shows the popup beside the tile the pointer entered, kept on the screen;
// the crossing event gives the tile's place on the screen.
void show_tooltip(const XCrossingEvent &entered);

// Shows the popup beside the rectangle at x, y of width by height on the
// screen, kept on the screen: below it or above it when above_or_below (an
// icon in a panel along the top or bottom edge), else right or left of it,
// and on the other two sides where those have no room. It never covers the
// rectangle: where no side has room, it is not shown.
void show_tooltip_beside(int x, int y, unsigned int width, unsigned int height, bool above_or_below);

// Shows the popup when the pointer is already on the tile, which then gets no
// crossing event until it leaves; asks the server once, after the tile is shown.
void show_tooltip_if_pointer_on_tile();

// Takes the popup off the screen.
void hide_tooltip();

// Keeps the figures of an update and, while the popup is shown, redraws it with them.
void update_tooltip(const TooltipFigures &figures);

// Draws the text into the popup (after an exposure).
void draw_tooltip();
