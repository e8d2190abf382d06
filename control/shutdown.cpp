// SPDX-License-Identifier: BSD-2-Clause
// The program's one orderly end: the display connection closed and the average ring freed.
#include "control/shutdown.h"

#include <cstdlib>

#include "control/fronts.h"
#include "stats/bar.h"

void shutdown(int exit_status)
{
	end_fronts();
	if (average_ring.entries != nullptr)
		free(average_ring.entries);
	exit(exit_status);
}
