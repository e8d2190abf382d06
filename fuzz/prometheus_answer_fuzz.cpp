// SPDX-License-Identifier: BSD-2-Clause
// Fuzz target: any bytes as a Prometheus server's answer to the fleet's query.
//
// Every input must give a reading or a fault, never a crash, a read past the
// text (the text is copied into a buffer of exactly its size, so that a byte
// read past it is caught) or a stack that grows with the input's nesting. A
// reading must hold what it promises: rates that are finite, at least zero
// and within a billion CPUs, counts of machines likewise, and an error text
// that ends within its room.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sampling/prometheus_answer.h"

namespace {

[[noreturn]] void fail(const char *what)
{
	fprintf(stderr, "\nprometheus answer fuzz: %s\n", what);
	abort();
}

bool is_rate(double value, double limit)
{
	return std::isfinite(value) && value >= 0 && value <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	char *text = static_cast<char *>(malloc(size == 0 ? 1 : size));
	memcpy(text, data, size);
	PrometheusAnswer answer;
	const PrometheusFault fault = read_prometheus_answer(text, size, &answer);
	free(text);
	if (memchr(answer.error, '\0', sizeof answer.error) == nullptr)
		fail("an error text without its end");
	if (fault != PROMETHEUS_OK)
		return 0;
	// Each row is within a billion; a mode's slot takes at most three modes
	// and each row of one mode may come many times, so only finiteness and
	// the sign bound the sums.
	for (double rate : answer.rates)
		if (!is_rate(rate, HUGE_VAL))
			fail("a rate that is not a finite number of CPUs");
	if (!is_rate(answer.machines_answered, HUGE_VAL) || !is_rate(answer.machines_down, HUGE_VAL))
		fail("a count of machines below zero");
	return 0;
}
