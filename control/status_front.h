// SPDX-License-Identifier: BSD-2-Clause
// The status icon front as the loop sees it: its start, its input and the look it presents.
#pragma once

// Joins the session bus and offers the item there (sni/status_item.h);
// without D-Bus built in, says so and ends with status 1.
void start_status_front();

// Draws the first look, once the counters were read; the panels get it
// with the first NewIcon after the registration.
void show_status_front();

// Handles what came over the bus, then runs the clicks the panels asked for.
void handle_status_front_input();

struct TileFigures;

// Draws the icons and the tooltip's text of an update's figures, and tells
// the panels of what changed.
void give_status_front_figures(const TileFigures &figures);

// True when messages the library has read wait to be handled: the loop must not sleep.
bool status_front_input_waiting();
