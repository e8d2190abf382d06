// SPDX-License-Identifier: BSD-2-Clause
// The StatusNotifierItem front: the tile as an icon that panels show over the D-Bus session bus, with no X connection.
#pragma once
#include <cstdint>

#include "picture/tile_geometry.h"
#include "waiting/wait_list.h"

// The icon sides offered to the hosts, in tile pixels: panels draw one of
// them unscaled (16 in GNOME, 22 in LXQt and Plasma, 24 in waybar, swaybar
// and MATE), and -scale multiplies each for a panel of a HiDPI screen.
constexpr int STATUS_ICON_COUNT = 3;
constexpr int STATUS_ICON_SIDES[STATUS_ICON_COUNT] = {16, 22, 24};
constexpr int MAX_STATUS_ICON_SIDE = 24 * MAX_SCALE;

// The tooltip's text: a line for each state and one for the busiest CPU.
constexpr int STATUS_TOOLTIP_WIDTH = 512;

// What the hosts are to show, filled in by whoever draws the tile and handed
// over with present_status_item(): each icon in ARGB32 of network byte order
// (the bytes A, R, G, B of each pixel, rows from the top), and the figures.
struct StatusLook {
	int sides[STATUS_ICON_COUNT];  // each icon's side in pixels
	uint32_t icons[STATUS_ICON_COUNT][MAX_STATUS_ICON_SIDE * MAX_STATUS_ICON_SIDE];  // 4 bytes a pixel, A first
	char tooltip_text[STATUS_TOOLTIP_WIDTH];
};

extern StatusLook status_look;

// A mouse action a host asked for, to be run by the caller: the X button it
// stands for (1 left, 2 middle, 3 right, 4 the wheel) and the activation
// token a host gave for it, empty when none.
struct StatusClick {
	unsigned int button;
	char activation_token[256];
};

// False when this dovik was built without D-Bus: -sni then says so and ends.
bool status_item_built_in();

// The names the item shows the hosts: its Id and its Title (and the
// tooltip's title). The texts are the caller's and must last as long as the
// item: control hands over the -name and the -title of the settings.
struct StatusNames {
	const char *id;
	const char *title;
};

// Connects to the session bus, owns the item's name, exports the item with
// names and registers it with the watcher when there is one (else says so
// and waits for one); the bus descriptor goes into the wait list. Ends the
// process with one line and status 1 when there is no session bus.
void start_status_item(const StatusNames &names);

// Notes what a wait found on one of the bus's entries of the wait list, for
// the next handle_status_item_bus(); it leaves the list as it is.
void take_status_item_arrival(const WaitEntry &entry);

// Hands the library what the waits found on the bus's descriptor, then
// every message the library holds: method calls are answered, a new watcher
// is registered with. The bus ending ends the process with one line and
// status 1.
void handle_status_item_bus();

// True while the library holds messages it has read but not yet handed out:
// the loop must not sleep then, as no descriptor would wake it for them.
bool status_item_messages_queued();

// Tells the hosts of a new look: NewIcon when a pixel of status_look's icons
// changed, NewToolTip when its text changed, nothing when neither did.
void present_status_item();

// Takes the oldest mouse action the hosts asked for; false when there is none.
bool take_status_click(StatusClick *click);
