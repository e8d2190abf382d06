// SPDX-License-Identifier: BSD-2-Clause
// The bar: the split of the last interval, or of the moving average over samples intervals.
#pragma once
#include <cstdint>
#include "picture/picture.h"
#include "stats/deltas.h"

// The ring holds one entry for each interval: a 64-bit delta for each shown
// state, in the order of CpuState, then a padding word that nothing reads.
// So an entry has 5 words with the four states every tile shows, and one more
// for each of irq, steal and iowait that is shown.
struct AverageRing {
	uint64_t *entries;      // samples entries, allocated once at start-up
	int64_t samples;        // intervals in the average (-samples); below 2 the bar shows the last one alone
	uint64_t count;         // entries in the average, 0..samples
	uint64_t next_index;    // entry the next interval goes to
	float averages[STATE_COUNT];  // running means of the deltas, in the order of CpuState
};

extern CpuDeltas bar_deltas;
extern ColumnLook bar_look;         // empty before the first update, no reading while the latest had none
extern AverageRing average_ring;

// The total of the averages form: the averages added in single precision in
// the order of CpuState (((user + nice) + system) + idle), truncated toward
// zero; 0 when that sum is below 1 (or negative), the largest total when it is
// beyond 64 bits.
uint64_t averages_total(const float averages[STATE_COUNT]);

// Splits averages in the averages form: the floats as they are, averages_total as total.
SegmentHeights split_averages(const float averages[STATE_COUNT], uint32_t usable_height);

// Keeps samples, the intervals the bar averages over, and allocates the ring
// for that many entries. On failure it prints the size it asked for and
// returns false.
bool allocate_average_ring(int64_t samples);

// The bar's split in per cent of its time, one share for each state: the
// shares of the amounts the bar was last split from (deltas, or averages with
// samples of 2 or more). All idle when no time was counted.
void bar_percentages(float percentages[STATE_COUNT]);

// Forms the deltas of the latest reading and updates the ring.
void update_bar();

// An update without an interval to show: the bar shows the no-reading look,
// and the moving average keeps what it had.
void bar_without_reading();

// What the bar shows, as amounts to split and their total: the last interval
// or the moving average.
void bar_amounts(float amounts[STATE_COUNT], uint64_t *total);

// Puts the bar back to its start, freeing the ring: nothing shown, no samples.
void reset_bar();
