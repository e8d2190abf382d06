// SPDX-License-Identifier: BSD-2-Clause
// The -tooltip popup: the bar's split in figures beside the tile while the pointer is over it.
#pragma once
#include <X11/Xlib.h>

#include "display/tooltip_text.h"

struct Tooltip {
	Window window;        // override-redirect, unmapped while hidden; 0 without -tooltip
	GC gc;                // the font, foreground and background of the text
	XFontStruct *font;
	unsigned int width;   // fixed at set-up for the widest text
	unsigned int height;
	int shown;            // 1 while the pointer is over the tile
	TooltipFigures figures;  // the latest update's, shown when the popup next appears
	TooltipText text;
};

extern Tooltip tooltip;

// Makes the (unmapped) popup with the "fixed" font and the -fg/-bg colours.
// Without the font it prints a message and the applet runs without a tooltip.
void setup_tooltip();

// Shows the popup beside the tile the pointer entered, kept on the screen;
// the crossing event gives the tile's place on the screen.
void show_tooltip(const XCrossingEvent &entered);

// Shows the popup beside the rectangle at x, y of width by height on the
// screen, kept on the screen: below it or above it when above_or_below (an
// icon in a panel along the top or bottom edge), else right or left of it.
void show_tooltip_beside(int x, int y, unsigned int width, unsigned int height, bool above_or_below);

// Takes the popup off the screen.
void hide_tooltip();

// Keeps the figures of an update and, while the popup is shown, redraws it with them.
void update_tooltip(const TooltipFigures &figures);

// Draws the text into the popup (after an exposure).
void draw_tooltip();
