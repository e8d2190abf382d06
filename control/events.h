// SPDX-License-Identifier: BSD-2-Clause
// The window side of a tick: the event drain and the click command.
#pragma once

// Handles every queued X event without blocking; a delete request ends the program.
void process_events();

// Gives up set-id privileges for good, then starts the command of this
// mouse button in the background: its own if it has one, else -exe's. A
// panel's activation token, when given, goes to the command (control/launch.h).
void run_click_command(unsigned int button, const char *activation_token = nullptr);
