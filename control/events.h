// The window side of a tick: the event drain and the click command.
#pragma once

// Handles every queued X event without blocking; a delete request ends the program.
void process_events();

// Gives up set-id privileges for good, then starts the click command in the background.
void run_click_command();
