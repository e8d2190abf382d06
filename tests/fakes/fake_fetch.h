// SPDX-License-Identifier: BSD-2-Clause
// A scripted stand-in for the HTTP fetch, so that the remote source runs without a network.
#pragma once
#include <cstdint>
#include <string>

#include "sampling/http_fetch.h"

// The answer the next fetch gets: its outcome, and the body handed to the
// source in pieces of a few bytes, as a transfer would.
struct FakeAnswer {
	FetchFault fault;
	long http_status;
	std::string body;
};

struct FakeFetch {
	std::string url;          // what start_http_fetching was given
	std::string credentials;
	bool queued;              // an answer waits for the next fetch
	FakeAnswer next;
	bool running;
	bool answered;            // the running fetch has its answer, for service_fetch to end it
	int fetches_begun;
};

extern FakeFetch fake_fetch;

// Queues the answer of the next fetch; a fetch that runs gets it at once.
void queue_fake_answer(const FakeAnswer &answer);

// Clears the stand-in for the next case.
void reset_fake_fetch();
