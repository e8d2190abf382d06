// SPDX-License-Identifier: BSD-2-Clause
// The fronts: the ways the tile is shown, each a kind in a record that the loop switches on.
#include "control/fronts.h"

#include "control/settings.h"
#include "control/status_front.h"
#include "control/x_front.h"
#include "sni/status_item.h"

FrontList front_list = {};

// True for the kinds that live on the X connection.
static bool on_x_connection(FrontKind kind)
{
	return kind == FRONT_DOCK_WINDOWS || kind == FRONT_TRAY_ICON;
}

// True when a front of the list lives on the X connection; the X calls are
// made once for the connection, however many of its fronts there are.
static bool x_front_chosen()
{
	for (int index = 0; index < front_list.count; index++)
		if (on_x_connection(front_list.fronts[index].kind))
			return true;
	return false;
}

void open_front_connections()
{
	// The status icon needs no display: with -sni none is opened, and no
	// resources are read.
	if (settings.sni == 0)
		open_x_connection();
}

void choose_fronts()
{
	front_list.count = 0;
	// The status icon stands for the tile, the tray icon and the docks
	// alike: chosen by a resource, it closes the connection that read it.
	if (settings.sni != 0) {
		end_x_front();
		front_list.fronts[front_list.count++] = Front{FRONT_STATUS_NOTIFIER};
		return;
	}
	front_list.fronts[front_list.count++] = Front{settings.tray ? FRONT_TRAY_ICON : FRONT_DOCK_WINDOWS};
}

bool start_fronts(int argc, char **argv)
{
	for (int index = 0; index < front_list.count; index++) {
		const FrontKind kind = front_list.fronts[index].kind;
		switch (kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			if (!start_x_front(kind == FRONT_TRAY_ICON, argc, argv))
				return false;
			break;
		case FRONT_STATUS_NOTIFIER:
			start_status_front();
			break;
		}
	}
	return true;
}

void show_fronts()
{
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			show_x_front();
			break;
		case FRONT_STATUS_NOTIFIER:
			show_status_front();
			break;
		}
	}
}

void watch_fronts()
{
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			watch_x_connection();
			break;
		case FRONT_STATUS_NOTIFIER:
			break;  // its bus watches became entries as libdbus asked for them
		}
	}
}

void begin_front_tick()
{
	if (x_front_chosen())
		begin_x_tick();
}

void take_front_arrival(const WaitEntry &entry)
{
	switch (entry.kind) {
	case WAIT_X_CONNECTION:
	case WAIT_SIGNALS:
		take_x_arrival(entry);
		break;
	case WAIT_BUS:
		take_status_item_arrival(entry);
		break;
	case WAIT_CLOCK_TIMER:
	case WAIT_FETCH:
	case WAIT_KIND_COUNT:
		break;  // not a front's: the clock and the counter sources take their own
	}
}

void handle_front_input()
{
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			drain_x_events();
			break;
		case FRONT_STATUS_NOTIFIER:
			handle_status_front_input();
			break;
		}
	}
}

void present_fronts()
{
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			present_x_front();
			break;
		case FRONT_STATUS_NOTIFIER:
			break;  // its look changes with the figures alone, given at each update
		}
	}
}

void give_fronts_figures(const TileFigures &figures)
{
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			give_x_front_figures(figures);
			break;
		case FRONT_STATUS_NOTIFIER:
			give_status_front_figures(figures);
			break;
		}
	}
}

void present_tooltip_figures(const TooltipFigures &figures)
{
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			present_x_tooltip(figures);
			break;
		case FRONT_STATUS_NOTIFIER:
			break;  // its tooltip is drawn with its icons, at every update
		}
	}
}

bool prepare_fronts_for_sleep()
{
	bool input_waiting = false;
	for (int index = 0; index < front_list.count; index++) {
		switch (front_list.fronts[index].kind) {
		case FRONT_DOCK_WINDOWS:
		case FRONT_TRAY_ICON:
			input_waiting = prepare_x_for_sleep() || input_waiting;
			break;
		case FRONT_STATUS_NOTIFIER:
			input_waiting = status_front_input_waiting() || input_waiting;
			break;
		}
	}
	return input_waiting;
}

void end_fronts()
{
	// The X connection is opened before the fronts are chosen, and a
	// failure in between ends the program too.
	end_x_front();
}

void reset_fronts()
{
	reset_x_front();
	front_list = FrontList{};
}
