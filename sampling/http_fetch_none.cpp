// SPDX-License-Identifier: BSD-2-Clause
// The fetch of a build without the HTTP library: it says so, and never fetches.
#include <cstdio>

#include "sampling/http_fetch.h"

bool http_built_in()
{
	return false;
}

bool start_http_fetching(const FetchSetup &, FetchOutcome *outcome)
{
	*outcome = FetchOutcome{};
	outcome->fault = FETCH_FAILED;
	snprintf(outcome->detail, sizeof outcome->detail, "HTTP is not built in");
	return false;
}

bool begin_fetch()
{
	return false;
}

bool fetch_running()
{
	return false;
}

bool service_fetch(int64_t, FetchOutcome *)
{
	return false;
}

void poll_fetch_descriptors(int64_t) {}



void stop_http_fetching() {}
