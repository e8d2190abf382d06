// SPDX-License-Identifier: BSD-2-Clause
// The growth of the counters between two readings, clamped at zero.
#include "stats/deltas.h"

CpuDeltas counter_deltas(const CpuCounters &later, const CpuCounters &earlier)
{
	CpuDeltas deltas;
	for (int state = 0; state < STATE_COUNT; state++)
		deltas.ticks[state] = clamped_delta(later.ticks[state], earlier.ticks[state]);
	return deltas;
}
