// SPDX-License-Identifier: BSD-2-Clause
// The fronts: the ways the tile is shown, each a kind in a record that the loop switches on.
//
// A front takes the picture the statistics keep and shows it somewhere: in
// the dock windows, as an icon in an X system tray, and next as an icon over
// D-Bus. The loop knows them only through the calls below; each call runs
// over the list of fronts and hands the work to the front's own code with a
// switch on its kind. A front starts, puts the descriptors it needs watched
// into the wait list (waiting/wait_list.h), is handed what arrived on them,
// handles it in the tick, presents each new picture and ends.
#pragma once
#include <cstdint>

#include "display/tooltip_text.h"
#include "picture/picture.h"
#include "waiting/wait_list.h"

enum FrontKind : uint8_t {
	// The main and the icon window on an X display, for a window manager or
	// a dock that swallows the icon window.
	FRONT_DOCK_WINDOWS,
	// An XEmbed icon in an X system tray. It shares the X connection, and
	// the tile windows, which stay unmapped and carry the names and the
	// command line, with the dock windows' code.
	FRONT_TRAY_ICON,
	// A StatusNotifierItem on the session bus (-sni), with no X connection
	// at all. Its bus connection's descriptors are entries of kind WAIT_BUS,
	// in both loop modes; what arrives on them is noted (take_front_arrival)
	// and handled with the messages in handle_front_input.
	FRONT_STATUS_NOTIFIER,
};

// At most the X front and the bus front at once.
constexpr int MAX_FRONTS = 2;

struct Front {
	FrontKind kind;
};

struct FrontList {
	Front fronts[MAX_FRONTS];
	int count;
};

extern FrontList front_list;

// Opens what the fronts share before any of them starts: the X connection,
// whose resources may still change every setting, the choice of the front
// included. Ends the process with status 1 when the display can't be opened.
void open_front_connections();

// Chooses the fronts from the settings, once the command line and the
// resources have both had their say.
void choose_fronts();

// Starts every front up to the moment the tile can be shown: colours, the
// frame, the windows and their hints, the tooltip, the tray. False when one
// could not be started, which ends start-up.
bool start_fronts(int argc, char **argv);

// Shows the tile for the first time, once the counters were read.
void show_fronts();

// Puts each front's descriptors into the wait list as the loop mode wants
// them; after start-up, before the first tick.
void watch_fronts();

// The start of a tick, before any update: what a front notes to know later
// whether the tick gave it anything to send.
void begin_front_tick();

// Hands a front what arrived for it, as the last wait left it in the entry.
void take_front_arrival(const WaitEntry &entry);

// Handles whatever came for the fronts: events, messages. A due update goes
// first: a front stops handling when one comes due.
void handle_front_input();

// Brings each front to the tile's picture where anything changed.
void present_fronts();

// Hands each front the figures of the latest update, for the picture it
// shows at its size; nothing is drawn until present_fronts.
void give_fronts_figures(const TileFigures &figures);

// Hands every front the figures of the latest update, for its tooltip.
void present_tooltip_figures(const TooltipFigures &figures);

// Before the loop sleeps: each front sends what the tick left waiting. True
// when a front already holds input to handle, so that the loop must not sleep.
bool prepare_fronts_for_sleep();

// Ends every front that was started: the X connection is closed.
void end_fronts();

// Puts the fronts' records back to their start, for a second start-up in
// one process; end_fronts must have run first.
void reset_fronts();
