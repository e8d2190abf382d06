// SPDX-License-Identifier: BSD-2-Clause
// One HTTP fetch at a time of a remote machine's counters, run by the main loop's waits and never blocking them.
//
// The fetch is libcurl's multi interface on the loop's own descriptors:
// libcurl says which sockets it wants watched and when it wants to run, and
// those become entries of the wait list (waiting/wait_list.h) of kind
// WAIT_FETCH: one per socket, and one with no descriptor for libcurl's
// deadline. Whoever waits fills in what arrived on them and calls
// service_fetch(), which hands it to libcurl; libcurl connects, sends and
// receives without blocking. Host names are looked up in the resolver thread
// that Debian's libcurl starts for a lookup (numeric addresses and
// "localhost" need none), and libcurl keeps the answer for a minute while a
// kept-alive connection needs no lookup at all, so the loop never waits on
// a name server.
//
// One handle, made at start-up with its options, serves every fetch and
// keeps its connection alive between them. At most one fetch runs: asked
// for another while one runs, begin_fetch() says no. The answer's bytes go
// to the remote source as they arrive (take_answer_bytes, below),
// held to a cap; what happened is a FetchOutcome, a value with its reason.
// No redirect is followed and no compression is asked for; an answer that
// comes compressed all the same is refused, as it could hide a bomb.
#pragma once
#include <cstddef>
#include <cstdint>

// The most bytes an answer may have: a node exporter's whole answer is
// about 100 KB, its CPU part 15 KB.
constexpr size_t ANSWER_BYTE_CAP = size_t{4} << 20;

// Why a fetch gave no answer.
enum FetchFault : uint8_t {
	FETCH_OK,
	FETCH_REFUSED,       // nothing listens there, or the connection was reset
	FETCH_TIMED_OUT,     // no connection within 1 s, or no whole answer in time
	FETCH_NO_HOST,       // the name does not resolve
	FETCH_HTTP_STATUS,   // an answer other than 200
	FETCH_TOO_LARGE,     // past ANSWER_BYTE_CAP
	FETCH_COMPRESSED,    // a Content-Encoding we did not ask for
	FETCH_CUT_SHORT,     // the connection closed before the answer's end
	FETCH_TLS,           // the certificate or the handshake failed
	FETCH_FAILED,        // any other failure: the detail says what
};

constexpr size_t FETCH_DETAIL_ROOM = 256;

struct FetchOutcome {
	FetchFault fault;
	long http_status;               // 0 before a status line came
	char detail[FETCH_DETAIL_ROOM];  // libcurl's own words, empty when there are none
	size_t bytes;                   // of the answer's body
};

// What a fetch is set up with, once, at start-up.
struct FetchSetup {
	const char *url;
	const char *credentials;  // "user:password", or "Bearer TOKEN", or empty for none
	long connect_ms;          // deadline to connect
	long whole_ms;            // deadline of the whole fetch, below the update interval
};

// True when this build can fetch (libcurl was there); false says -dev
// http:// is not built in.
bool http_built_in();

// Makes the handle and its options; false with why in *outcome (detail).
bool start_http_fetching(const FetchSetup &setup, FetchOutcome *outcome);

// Begins a fetch now, unless one runs: true when it began.
bool begin_fetch();

// True while a fetch runs.
bool fetch_running();

// Hands libcurl what arrived on the WAIT_FETCH entries and runs it when its
// deadline has come (now_ms on CLOCK_MONOTONIC); true when a fetch ended,
// its outcome then in *outcome.
bool service_fetch(int64_t now_ms, FetchOutcome *outcome);

// Fills in what arrived on the WAIT_FETCH entries, waiting at most until
// until_ms (on CLOCK_MONOTONIC) or their soonest deadline, whichever is
// first: the wait of the start-up fetch, before the loop runs.
void poll_fetch_descriptors(int64_t until_ms);

// Ends a running fetch and frees the handle: for the end, and for tests.
void stop_http_fetching();

// CLOCK_MONOTONIC in milliseconds, the clock of the wait list's deadlines.
int64_t monotonic_ms();

// A few words for the tooltip and the messages.
const char *fetch_fault_text(FetchFault fault);

// Where the answer goes: defined by the remote source (remote_source.cpp),
// and by the fetch's own tests in its place. begin_answer comes at each
// fetch's start, take_answer_bytes with each piece of the body of a 200
// answer and of an error answer alike (a Prometheus server explains its
// errors in the body), with the HTTP status.
void begin_answer();
void take_answer_bytes(long http_status, const char *bytes, size_t length);
