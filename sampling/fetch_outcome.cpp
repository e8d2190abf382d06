// SPDX-License-Identifier: BSD-2-Clause
// What every build knows of a fetch, with or without the HTTP library: its clock and the words for its faults.
#include <ctime>

#include "sampling/http_fetch.h"

int64_t monotonic_ms()
{
	timespec now = {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const char *fetch_fault_text(FetchFault fault)
{
	switch (fault) {
	case FETCH_OK:
		return "answered";
	case FETCH_REFUSED:
		return "refused";
	case FETCH_TIMED_OUT:
		return "timed out";
	case FETCH_NO_HOST:
		return "no such host";
	case FETCH_HTTP_STATUS:
		return "HTTP status";
	case FETCH_TOO_LARGE:
		return "answer too large";
	case FETCH_COMPRESSED:
		return "compressed answer refused";
	case FETCH_CUT_SHORT:
		return "answer cut short";
	case FETCH_TLS:
		return "TLS failed";
	case FETCH_FAILED:
		return "failed";
	}
	return "failed";
}
