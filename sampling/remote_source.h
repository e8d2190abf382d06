// SPDX-License-Identifier: BSD-2-Clause
// The counters of another machine, or of a fleet, asked over HTTP at each update and answered later.
//
// Two kinds of remote source, chosen by the URL that -dev gives:
// - A node exporter (any URL but the one below, say http://host:9100/metrics):
//   its per-CPU counters, the same records the local counters make, so that
//   -cpu N and the states show as they do for /proc/stat. The URL gets
//   ?collect[]=cpu when it has no query of its own, which cuts the answer
//   from ~100 KB to ~15 KB and the exporter's work sixfold.
// - A Prometheus server (a URL whose path ends in /api/v1/query): a fleet
//   in one tile, from the rates of all its machines summed by mode. The
//   rates are the split, so the source integrates each answer's rates over
//   the time since the answer before into running counters of its own; the
//   rest of the statistics then works on them as on any counters. A plain
//   sum of the counters would drop by a whole machine's count when one goes
//   away. The answer also tells how many machines answered and how many are
//   down.
//
// At each update the source takes the newest complete answer that came since
// the update before, then asks again; the fetch runs on the wait list while
// the loop goes on (http_fetch.h). An update without a new answer is an
// update without a reading, with the reason kept for the tooltip; a counter
// that went back (the machine restarted) is an update without a reading
// too, never a negative interval. All the room is made at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "sampling/http_fetch.h"

enum RemoteKind : uint8_t {
	REMOTE_NONE,
	REMOTE_EXPORTER,  // a node exporter's /metrics
	REMOTE_FLEET,     // a Prometheus server's instant query
};

// The CPUs a node exporter's answer may have: Linux builds for at most 8192.
// The tables are made for all of them at start-up, but only the pages of
// the CPUs an answer has are ever touched.
constexpr size_t REMOTE_CPU_ROOM = 8192;

// Room for a URL with its query, and for a Prometheus answer, which for the
// fleet's query is under 1 KB.
constexpr size_t REMOTE_URL_ROOM = 4096;
constexpr size_t REMOTE_JSON_ROOM = size_t{256} << 10;

// What the source is set up with at start-up.
struct RemoteSetup {
	const char *url;               // as -dev gives it
	const char *rule;              // a recording rule to ask for instead of the rates, or empty
	const char *credentials;       // "user:password" or "Bearer TOKEN", read from a file; or empty
	int64_t update_interval;       // seconds
	int cpu;                       // -1 for all the CPUs, else the one shown
};

// How a reading ended, as the counter sources say it.
enum RemoteReading : uint8_t {
	REMOTE_TAKEN,    // previous_counters and current_counters moved on
	REMOTE_PENDING,  // no new answer yet; the counters are as they were
	REMOTE_FAILED,   // the last fetch failed; the counters are as they were
};

// The state of the source, for the tooltip and the tests.
struct RemoteStatus {
	RemoteKind kind;
	bool answered;            // the last finished fetch gave a reading
	char reason[160];         // why it did not: "refused", "HTTP status 503", ...
	time_t failing_since;     // wall clock of the first failure of the present run of failures
	double machines_answered; // the fleet's, from its last answer
	double machines_down;
	size_t cpu_count;         // the exporter's, from its last answer
};

extern RemoteStatus remote_status;

// True when text is a URL of a remote source: it begins with http:// or https://.
bool is_remote_url(const char *text);

// The kind of source a URL asks for.
RemoteKind remote_kind_of(const char *url);

// Makes the tables and the fetch, then runs the first fetch to its end or
// deadline: the start-up's one wait. False when the source can't be set up
// at all (its text in fault); a first fetch that fails is not that: it
// leaves the reason in remote_status and the source goes on asking.
bool bind_remote_source(const RemoteSetup &setup, char *fault, size_t fault_room);

// The start-up's reading: the first answer into current_counters, as a
// local source's start-up reading does, and kept for the first update too,
// which comes at once and would otherwise find no answer yet. Asks nothing.
RemoteReading read_first_remote_counters();

// The update's reading: takes the newest answer, if one came, into the
// counters, then begins the next fetch unless one still runs.
RemoteReading read_remote_counters();

// Hands what arrived on the wait list to the fetch; at its end, takes its
// answer. now_ms is CLOCK_MONOTONIC's.
void service_remote_source(int64_t now_ms);

// The tooltip's line: "12 answered, 1 down", or "refused since 03:12:05".
void remote_status_line(char *line, size_t room);

// Frees what bind_remote_source made: for the end, and for tests.
void unbind_remote_source();
