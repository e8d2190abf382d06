// SPDX-License-Identifier: BSD-2-Clause
// A scripted stand-in for the HTTP fetch, so that the remote source runs without a network.
#include "tests/fakes/fake_fetch.h"

// Plays the HTTP transfer in memory: an answer queued by the test is fed to the source's
// take_answer_bytes as soon as a fetch is running. Queueing and beginning may come in either
// order, since both end in deliver, which acts once both have happened. service_fetch then reports
// the outcome and uses the answer up, so the next fetch waits for a new one.
FakeFetch fake_fetch = {};

namespace {

// Hands the running fetch the queued answer, if there is one.
void deliver()
{
	if (!fake_fetch.running || !fake_fetch.queued || fake_fetch.answered)
		return;
	const std::string &body = fake_fetch.next.body;
	// A 16-byte body arrives as 7, 7 and 2 bytes; an empty one makes no call, yet the fetch still
	// counts as answered.
	for (size_t at = 0; at < body.size(); at += 7)
		take_answer_bytes(fake_fetch.next.http_status, body.data() + at, body.size() - at < 7 ? body.size() - at : 7);
	fake_fetch.answered = true;
}

}  // namespace

void queue_fake_answer(const FakeAnswer &answer)
{
	fake_fetch.next = answer;
	fake_fetch.queued = true;
	deliver();
}

void reset_fake_fetch()
{
	fake_fetch = FakeFetch{};
}

bool http_built_in()
{
	return true;
}

bool start_http_fetching(const FetchSetup &setup, FetchOutcome *outcome)
{
	*outcome = FetchOutcome{};
	fake_fetch.url = setup.url;
	fake_fetch.credentials = setup.credentials != nullptr ? setup.credentials : "";
	return true;
}

bool begin_fetch()
{
	if (fake_fetch.running)
		return false;
	fake_fetch.running = true;
	fake_fetch.answered = false;
	fake_fetch.fetches_begun += 1;
	// Must precede deliver, which may hand over body bytes at once.
	begin_answer();
	deliver();
	return true;
}

bool fetch_running()
{
	return fake_fetch.running;
}

bool service_fetch(int64_t, FetchOutcome *outcome)
{
	if (!fake_fetch.answered)
		return false;
	*outcome = FetchOutcome{};
	outcome->fault = fake_fetch.next.fault;
	outcome->http_status = fake_fetch.next.http_status;
	outcome->bytes = fake_fetch.next.body.size();
	fake_fetch.running = false;
	fake_fetch.answered = false;
	fake_fetch.queued = false;
	return true;
}

void poll_fetch_descriptors(int64_t) {}



void stop_http_fetching()
{
	fake_fetch.running = false;
}
