// SPDX-License-Identifier: BSD-2-Clause
// An end the program was asked for deep inside a tick, which the loop carries out once the tick's input is handled.
#pragma once

// The window manager's delete request is heard in the middle of the event
// drain. The drain only notes it here, and the loop ends the program through
// shutdown when the drain is over: the drain, far below the loop, then needs
// nothing of the loop's end, which has every front to close.
struct EndRequest {
	bool asked;
	int exit_status;  // the status shutdown ends with
};

extern EndRequest end_request;

// Notes that the program should end with exit_status at the end of this tick's input.
void ask_to_end(int exit_status);

// Forgets the request, for a second start-up in one process.
void reset_end_request();
