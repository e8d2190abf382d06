// SPDX-License-Identifier: BSD-2-Clause
// The bar: the split of the last interval, or of the moving average over samples intervals.
#include "stats/bar.h"

#include <cstdio>
#include <cstdlib>

#include "states/shown_states.h"

CpuDeltas bar_deltas = {};
ColumnLook bar_look = LOOK_EMPTY;
AverageRing average_ring = {nullptr, 0, 0, 0, {}};

// Words of one ring entry: a delta for each shown state and the padding word.
static uint64_t entry_words()
{
	return static_cast<uint64_t>(shown_states.count) + 1;
}

// Float sums at or beyond this don't fit the 64-bit total.
static constexpr float TOTAL_LIMIT = 18446744073709551616.0f;  // 2^64

// The amounts added in single precision, first to last.
static float sum_in_order(const float amounts[STATE_COUNT])
{
	float sum = amounts[0];
	for (int state = 1; state < STATE_COUNT; state++)
		sum += amounts[state];
	return sum;
}

uint64_t averages_total(const float averages[STATE_COUNT])
{
	float sum = sum_in_order(averages);
	// A sum drifted below zero has no share to split; converting it (or NaN,
	// or one beyond 64 bits) to an unsigned total would be undefined.
	if (!(sum >= 1.0f))
		return 0;
	if (sum >= TOTAL_LIMIT)
		return UINT64_MAX;
	return static_cast<uint64_t>(sum);
}

SegmentHeights split_averages(const float averages[STATE_COUNT], uint32_t usable_height)
{
	return split_heights(averages, averages_total(averages), usable_height);
}

bool allocate_average_ring(int64_t samples)
{
	average_ring.samples = samples;
	// Keep the size computation defined for any samples: a size beyond 64
	// bits is reported as the largest one and not attempted. The message
	// counts the bytes: 40 an entry with the four states every tile shows.
	const int64_t entry_bytes = static_cast<int64_t>(entry_words() * sizeof(uint64_t));
	int64_t bytes;
	if (samples > INT64_MAX / entry_bytes)
		bytes = INT64_MAX;
	else if (samples < INT64_MIN / entry_bytes)
		bytes = INT64_MIN;
	else
		bytes = samples * entry_bytes;
	uint64_t *entries = nullptr;
	if (bytes > 0 && bytes < INT64_MAX)
		entries = static_cast<uint64_t *>(malloc(static_cast<size_t>(bytes)));
	if (entries == nullptr) {
		printf("dovik: failed to malloc average list (%ld bytes)\n", static_cast<long>(bytes));
		return false;
	}
	average_ring.entries = entries;
	return true;
}

// Replaces the oldest interval by bar_deltas in the running means.
static void update_average_ring()
{
	AverageRing &ring = average_ring;
	uint64_t samples = static_cast<uint64_t>(ring.samples);

	// The states that are not shown have no time: their averages stay 0.
	const int shown = shown_states.count;
	uint64_t *entry = ring.entries + ring.next_index * entry_words();
	if (ring.count >= samples) {
		float count = static_cast<float>(ring.count);
		float remaining = static_cast<float>(ring.count - 1);
		for (int k = 0; k < shown; k++) {
			const CpuState state = shown_states.states[k];
			float old = static_cast<float>(entry[k]);
			ring.averages[state] = ((ring.averages[state] * count) - old) / remaining;
		}
		ring.count = ring.count - 1;
	}

	float count = static_cast<float>(ring.count);
	float grown = static_cast<float>(ring.count + 1);
	for (int k = 0; k < shown; k++) {
		const CpuState state = shown_states.states[k];
		entry[k] = bar_deltas.ticks[state];
		float added = static_cast<float>(entry[k]);
		ring.averages[state] = (count * ring.averages[state] + added) / grown;
	}
	ring.count = ring.count + 1;

	ring.next_index = ring.next_index + 1;
	if (ring.next_index >= samples)
		ring.next_index = 0;
}

void update_bar()
{
	bar_look = LOOK_STACK;
	bar_deltas = counter_deltas(current_counters, previous_counters);
	if (average_ring.samples >= 2)
		update_average_ring();
}

void bar_without_reading()
{
	bar_look = LOOK_NO_READING;
}

void bar_amounts(float amounts[STATE_COUNT], uint64_t *total)
{
	if (average_ring.samples >= 2) {
		for (int state = 0; state < STATE_COUNT; state++)
			amounts[state] = average_ring.averages[state];
		*total = averages_total(average_ring.averages);
		return;
	}
	deltas_as_amounts(bar_deltas, amounts, total);
}

void bar_percentages(float percentages[STATE_COUNT])
{
	float amounts[STATE_COUNT];
	for (int state = 0; state < STATE_COUNT; state++)
		amounts[state] = average_ring.samples < 2 ? static_cast<float>(bar_deltas.ticks[state])
		                                      : average_ring.averages[state];
	float sum = sum_in_order(amounts);
	for (int state = 0; state < STATE_COUNT; state++) {
		float share = sum > 0.0f ? amounts[state] / sum * 100.0f : (state == STATE_IDLE ? 100.0f : 0.0f);
		// An average drifted just below zero is no time at all.
		percentages[state] = share > 0.0f ? share : 0.0f;
	}
}

void reset_bar()
{
	free(average_ring.entries);
	average_ring = AverageRing{};
	bar_deltas = CpuDeltas{};
	bar_look = LOOK_EMPTY;
}
