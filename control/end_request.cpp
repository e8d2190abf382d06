// SPDX-License-Identifier: BSD-2-Clause
// An end the program was asked for deep inside a tick, which the loop carries out once the tick's input is handled.
#include "control/end_request.h"

EndRequest end_request = {false, 0};

void ask_to_end(int exit_status)
{
	end_request.asked = true;
	end_request.exit_status = exit_status;
}

void reset_end_request()
{
	end_request = EndRequest{false, 0};
}
