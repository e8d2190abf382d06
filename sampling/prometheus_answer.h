// SPDX-License-Identifier: BSD-2-Clause
// The reader of a Prometheus server's answer to an instant query: rates by CPU mode, and how many machines are up and down.
//
// The fleet source asks one query whose answer is a vector of samples, each
// with a "mode" label and a value in CPU-seconds per second:
//
//   {"status":"success","data":{"resultType":"vector","result":[
//     {"metric":{"mode":"idle"},"value":[1799026830.226,"16.99"]}, ...]}}
//
// The modes are the node exporter's (exporter_text.h); two more rows that
// the query adds carry the count of machines that answered their last
// scrape ("answered") and of those that did not ("down"). A failed query is {"status":"error", ..., "error":"text"}.
//
// The answer is read by a scanner of our own rather than a JSON library:
// the shape is fixed and small, a scanner checks the grammar as it walks
// and needs no token array to size (jsmn fails once an answer has more
// tokens than its array), and it adds no package to the FreeBSD port, where
// jsmn has none. It walks the whole text once, never allocates, and bounds
// its nesting, so hostile text costs its length and no more.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sampling/kernel_record.h"

enum PrometheusFault : uint8_t {
	PROMETHEUS_OK,
	PROMETHEUS_BAD_JSON,    // not JSON, or nested past the bound
	PROMETHEUS_ERROR,       // the server says "error"; its text is in error
	PROMETHEUS_NOT_VECTOR,  // a success without a vector of samples
	PROMETHEUS_BAD_VALUE,   // a value that is not a finite rate from 0 to a billion CPUs
	PROMETHEUS_NO_SAMPLES,  // no sample of user, system or idle time: no machine answered
};

// Room for the server's error text.
constexpr size_t PROMETHEUS_ERROR_ROOM = 128;

struct PrometheusAnswer {
	double rates[KERNEL_SLOT_COUNT];  // CPUs busy in each slot (seconds per second), rows of one mode added up
	uint16_t modes_seen;              // a bit per ExporterMode
	double machines_answered;         // the "answered" row, 0 without one
	double machines_down;             // the "down" row, 0 without one (no machine is down)
	char error[PROMETHEUS_ERROR_ROOM];  // the server's "error" text as sent, cut to fit
};

// Reads the whole answer text[0, length) into answer: PROMETHEUS_OK or why not.
PrometheusFault read_prometheus_answer(const char *text, size_t length, PrometheusAnswer *answer);

// A few words for the tooltip and the messages.
const char *prometheus_fault_text(PrometheusFault fault);
