// SPDX-License-Identifier: BSD-2-Clause
// The bar: the split of the last interval, or of the moving average over samples intervals.
#include "stats/bar.h"

#include <cstdio>
#include <cstdlib>

#include "control/settings.h"
#include "display/render.h"
#include "display/tile_geometry.h"

CpuDeltas bar_deltas = {0, 0, 0, 0};
SegmentHeights bar_heights = {0, 0, 0, 0};
AverageRing average_ring = {nullptr, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}};

// Bytes of one ring entry: four deltas and the padding word.
static constexpr int64_t ENTRY_BYTES = 40;
static_assert(sizeof(AverageEntry) == ENTRY_BYTES, "ring entries are five 64-bit words");

uint64_t clamped_delta(uint64_t later, uint64_t earlier)
{
	// Wrap-around difference; read as signed it must be above 0 to count.
	uint64_t difference = later - earlier;
	return difference != 0 && difference <= static_cast<uint64_t>(INT64_MAX) ? difference : 0;
}

CpuDeltas counter_deltas(const CpuCounters &later, const CpuCounters &earlier)
{
	CpuDeltas deltas;
	deltas.user = clamped_delta(later.user, earlier.user);
	deltas.nice = clamped_delta(later.nice, earlier.nice);
	deltas.system = clamped_delta(later.system, earlier.system);
	deltas.idle = clamped_delta(later.idle, earlier.idle);
	return deltas;
}

SegmentHeights split_deltas(const CpuDeltas &deltas, uint32_t usable_height)
{
	float amounts[4] = {static_cast<float>(deltas.user), static_cast<float>(deltas.nice),
	                    static_cast<float>(deltas.system), static_cast<float>(deltas.idle)};
	uint64_t total = deltas.user + deltas.nice + deltas.system + deltas.idle;
	return split_heights(amounts, total, usable_height);
}

// Float sums at or beyond this don't fit the 64-bit total.
static constexpr float TOTAL_LIMIT = 18446744073709551616.0f;  // 2^64

uint64_t averages_total(const float averages[4])
{
	float sum = ((averages[0] + averages[1]) + averages[2]) + averages[3];
	// A sum drifted below zero has no share to split; converting it (or NaN,
	// or one beyond 64 bits) to an unsigned total would be undefined.
	if (!(sum >= 1.0f))
		return 0;
	if (sum >= TOTAL_LIMIT)
		return UINT64_MAX;
	return static_cast<uint64_t>(sum);
}

SegmentHeights split_averages(const float averages[4], uint32_t usable_height)
{
	return split_heights(averages, averages_total(averages), usable_height);
}

bool allocate_average_ring()
{
	// Keep the size computation defined for any samples: a size beyond 64
	// bits is reported as the largest one and not attempted.
	int64_t samples = settings.samples;
	int64_t bytes;
	if (samples > INT64_MAX / ENTRY_BYTES)
		bytes = INT64_MAX;
	else if (samples < INT64_MIN / ENTRY_BYTES)
		bytes = INT64_MIN;
	else
		bytes = samples * ENTRY_BYTES;
	AverageEntry *entries = nullptr;
	if (bytes > 0 && bytes < INT64_MAX)
		entries = static_cast<AverageEntry *>(malloc(static_cast<size_t>(bytes)));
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
	uint64_t samples = static_cast<uint64_t>(settings.samples);

	if (ring.count >= samples) {
		const AverageEntry &oldest = ring.entries[ring.next_index];
		float count = static_cast<float>(ring.count);
		float remaining = static_cast<float>(ring.count - 1);
		for (int k = 0; k < 4; k++) {
			float old = static_cast<float>(oldest.deltas[k]);
			ring.averages[k] = ((ring.averages[k] * count) - old) / remaining;
		}
		ring.count = ring.count - 1;
	}

	AverageEntry &entry = ring.entries[ring.next_index];
	entry.deltas[0] = bar_deltas.user;
	entry.deltas[1] = bar_deltas.nice;
	entry.deltas[2] = bar_deltas.system;
	entry.deltas[3] = bar_deltas.idle;
	float count = static_cast<float>(ring.count);
	float grown = static_cast<float>(ring.count + 1);
	for (int k = 0; k < 4; k++) {
		float added = static_cast<float>(entry.deltas[k]);
		ring.averages[k] = (count * ring.averages[k] + added) / grown;
	}
	ring.count = ring.count + 1;

	ring.next_index = ring.next_index + 1;
	if (ring.next_index >= samples)
		ring.next_index = 0;
}

void update_bar()
{
	bar_deltas = counter_deltas(current_counters, previous_counters);
	if (settings.samples < 2) {
		bar_heights = split_deltas(bar_deltas, USABLE_HEIGHT);
	} else {
		update_average_ring();
		bar_heights = split_averages(average_ring.averages, USABLE_HEIGHT);
	}
	draw_bar(bar_heights);
}

void bar_percentages(float percentages[4])
{
	float amounts[4];
	if (settings.samples < 2) {
		amounts[0] = static_cast<float>(bar_deltas.user);
		amounts[1] = static_cast<float>(bar_deltas.nice);
		amounts[2] = static_cast<float>(bar_deltas.system);
		amounts[3] = static_cast<float>(bar_deltas.idle);
	} else {
		for (int k = 0; k < 4; k++)
			amounts[k] = average_ring.averages[k];
	}
	float sum = ((amounts[0] + amounts[1]) + amounts[2]) + amounts[3];
	for (int k = 0; k < 4; k++) {
		float share = sum > 0.0f ? amounts[k] / sum * 100.0f : (k == 3 ? 100.0f : 0.0f);
		// An average drifted just below zero is no time at all.
		percentages[k] = share > 0.0f ? share : 0.0f;
	}
}
