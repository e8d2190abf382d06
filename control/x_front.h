// SPDX-License-Identifier: BSD-2-Clause
// The X front: the dock windows or the tray icon on one X connection, as the loop starts, feeds and ends them.
#pragma once
#include "display/tooltip_text.h"
#include "picture/picture.h"
#include "waiting/wait_list.h"

// Opens the display and reads the resources it holds into the settings.
// Ends the process with status 1 when the display can't be opened.
void open_x_connection();

// Makes the colours, the frame, the windows with their hints and the tooltip;
// then maps the main window, or with as_tray_icon docks an icon in the tray
// instead. False when the frame could not be made: start-up then ends the
// program, as nothing can be shown.
bool start_x_front(bool as_tray_icon, int argc, char **argv);

// Waits for the first event of a mapped window, shows the frame and the
// tooltip if the pointer is already on the tile.
void show_x_front();

// Puts the connection into the wait list: as a descriptor whose input
// raises SIGIO where that can be had, in -wait on Linux through a signalfd
// beside it, else as a plain descriptor.
void watch_x_connection();

// Notes the requests made so far, to know at the end of the tick whether it made any.
void begin_x_tick();

// Takes what the last wait saw on the connection or its signalfd.
void take_x_arrival(const WaitEntry &entry);

// Drains the X events if any can be there; a delete request ends the program.
void drain_x_events();

// Brings the windows' wanted picture to the figures; no X request.
void give_x_front_figures(const TileFigures &figures);

// Brings the windows to the tile's picture if anything changed, and notes
// requests the tick made for the next sleep to send.
void present_x_front();

// The tooltip's figures of the latest update.
void present_x_tooltip(const TooltipFigures &figures);

// Sends what the tick made; true when events are queued already, so that
// the loop must not sleep.
bool prepare_x_for_sleep();

// Closes the connection, if open.
void end_x_front();

// Puts the X front's own record back to its start; the connection must be closed.
void reset_x_front();
