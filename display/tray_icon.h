// SPDX-License-Identifier: BSD-2-Clause
// The -tray icon: finding the panel's system tray, the icon window it embeds, and drawing the tile into it.
#pragma once
#include <X11/Xlib.h>

#include "states/cpu_states.h"

// The most colour bits a pixel of the screen can have; each gets a GC of its own.
constexpr int MAX_COLOUR_PLANES = 32;

struct TrayIcon {
	Atom selection;         // _NET_SYSTEM_TRAY_S<screen>: its owner is the tray
	Atom opcode;            // _NET_SYSTEM_TRAY_OPCODE: the type of the dock request
	Atom manager;           // MANAGER: the type of a new tray's announcement on the root
	Atom xembed_info;       // _XEMBED_INFO: the embedding protocol's version and flags
	Atom tray_visual;       // _NET_SYSTEM_TRAY_VISUAL: the visual the tray wants its icons in
	Window owner;           // the tray that was asked to hold the icon; 0 while there is none
	Window window;          // the icon window; 0 while there is none
	VisualID visual_id;     // the visual the tray asked for when the icon was made; 0: none
	int reparented;         // 1 once the tray has taken the icon from the root
	int docked;             // 1 once it has also mapped it: the icon is on show
	int off_screen;         // 1 when the tray draws it off the screen and shows a copy elsewhere
	unsigned int width;     // the icon's size, as the tray last set it (or as it asked, before that)
	unsigned int height;
	// A tray that offers a 32-bit visual with an alpha channel gets its icon in
	// that visual. The frame is drawn at the screen's depth, and the core
	// protocol copies areas only between drawables of one depth, but it copies
	// single bit planes between any two: argb_pixmap receives the frame plane
	// by plane, over an alpha channel filled opaque once, whenever the frame
	// changed, and is copied whole into the icon; the segments are then filled
	// in with graphics contexts of depth 32, opaque too.
	int argb;                      // 1: the icon window is in argb_visual
	Visual *argb_visual;           // the 32-bit visual of the last tray that asked for one
	Colormap argb_colormap;        // made for argb_visual
	Pixmap argb_pixmap;            // the tile at depth 32; 0 until first needed
	unsigned int argb_width;       // its size
	unsigned int argb_height;
	GC argb_gc;                    // plain fills and copies at depth 32
	unsigned long alpha_bits;      // the bits of a 32-bit pixel that are not colour
	int plane_count;               // colour bits of a pixel at the screen's depth
	unsigned long plane_bits[MAX_COLOUR_PLANES];
	GC plane_gcs[MAX_COLOUR_PLANES];  // each writes only its own bit of argb_pixmap
	bool argb_frame_current;       // argb_pixmap holds the frame the pixmap holds now
	GC argb_state_gcs[STATE_COUNT];  // each shown state's pixel with the alpha bits, at depth 32
	GC argb_face_gc;               // the well's face, likewise
	GC argb_no_reading_gc;         // the no-reading look, likewise
};

extern TrayIcon tray;

// Interns the protocol's atoms, watches the root window for new trays and
// docks in the tray that is there; with none yet, says once that it waits.
void setup_tray_icon();

// True for a new tray's announcement on this screen.
bool is_tray_announcement(const XClientMessageEvent &message);

// Makes a new icon window and asks the tray that owns the selection now to
// embed it; nothing when there is no tray, or when the icon already waits in
// or sits in that same tray.
void dock_in_tray();

// The tray went, or let the icon go: the icon window is destroyed, and the
// next tray's announcement brings a new one.
void leave_tray();

// After the tray changed the visual it asks for: true when the icon was made
// for another one. Some trays (lxqt-panel) announce themselves before they
// name their visual, and do not show an icon made in the screen's visual.
bool icon_visual_outdated();

// After the icon window was destroyed, by the server with a tray window it
// was inside: the icon is forgotten, and the next tray brings a new one.
void note_icon_destroyed();

// After the icon window was reparented: into a tray, or back to the root when
// the tray ended, which ends this icon.
void note_icon_reparented(Window parent);

// After the icon window was mapped: true when it is inside the tray, now on
// show, and must be drawn whole. Asks the server whether the tray draws it
// off the screen (a round trip).
bool note_icon_mapped();

// True when the icon is docked and what the screen shows where it lies is
// the icon itself, not some other window over a copy of it drawn off the
// screen: only then may its popup open beside it.
bool tray_icon_in_sight();

// After the tray moved or resized the icon: true when its size changed, and
// the tile must be drawn at the new size.
bool note_icon_resized(unsigned int width, unsigned int height);

// Begins drawing the icon whole, while the tray shows it: the frame is copied
// into it (for a 32-bit icon through argb_pixmap, brought up to date first),
// and every request until end_tray_icon_drawing is guarded against the
// icon's end.
void begin_tray_icon_drawing();

// Ends the drawing with a round trip; false when the icon turned out to be
// gone, which forgets it.
bool end_tray_icon_drawing();

// After the frame pixmap was painted anew: the 32-bit copy of it is out of date.
void note_tray_frame_changed();
