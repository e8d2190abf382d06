// SPDX-License-Identifier: BSD-2-Clause
// The counters of another machine, or of a fleet, asked over HTTP at each update and answered later.
#include "sampling/remote_source.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "sampling/exporter_text.h"
#include "sampling/kernel_record.h"
#include "sampling/prometheus_answer.h"

RemoteStatus remote_status = {};

namespace {

// The fleet's query: its machines' rates by mode, or the user's recording
// rule, and two rows more that count the machines that answered their last
// scrape and those that did not. Rows of the counts come only when there is
// something to count, so no "down" row means none is down.
constexpr char FLEET_RATES[] = "sum by (mode) (rate(node_cpu_seconds_total[1m]))";
constexpr char FLEET_COUNTS[] =
    " or label_replace(count(up == 1), \"mode\", \"answered\", \"\", \"\")"
    " or label_replace(count(up == 0), \"mode\", \"down\", \"\", \"\")";

// What a node exporter is asked for: its cpu collector alone.
constexpr char EXPORTER_QUERY[] = "?collect%5B%5D=cpu";

// The fleet's counters count in hundredths of a CPU-second, as the kernel's do.
constexpr double TICKS_PER_SECOND = 100.0;

struct Remote {
	RemoteKind kind;
	int cpu;
	char url[REMOTE_URL_ROOM];
	// The exporter's two tables: one fills while an answer comes, the other
	// holds the newest whole answer; they trade places when an answer is whole.
	long *record_blocks;
	uint16_t *seen_blocks;
	ExporterTable tables[2];
	int filling;
	ExporterParser parser;
	// The fleet's answer, kept whole to be read at its end.
	char *json;
	size_t json_length;
	bool json_over;
	PrometheusAnswer answer;
	double fleet_ticks[KERNEL_SLOT_COUNT];
	int64_t last_answer_ms;
	bool has_baseline;
	// The newest reading not yet taken by an update, and the last one taken.
	bool fresh;
	long latest[KERNEL_SLOT_COUNT];
	long taken[KERNEL_SLOT_COUNT];
	bool has_taken;
};

Remote remote = {};

bool append(char *text, size_t room, size_t *length, const char *more)
{
	const size_t more_length = strlen(more);
	if (*length + more_length >= room)
		return false;
	memcpy(text + *length, more, more_length + 1);
	*length += more_length;
	return true;
}

// Appends text percent-encoded, as a query parameter's value.
bool append_encoded(char *text, size_t room, size_t *length, const char *value)
{
	static const char HEX[] = "0123456789ABCDEF";
	for (const char *c = value; *c != '\0'; ++c) {
		const unsigned char byte = static_cast<unsigned char>(*c);
		const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
		                   (byte >= '0' && byte <= '9') || strchr("-_.~", byte) != nullptr;
		if (*length + (plain ? 1 : 3) >= room)
			return false;
		if (plain) {
			text[(*length)++] = static_cast<char>(byte);
		} else {
			text[(*length)++] = '%';
			text[(*length)++] = HEX[byte >> 4];
			text[(*length)++] = HEX[byte & 15];
		}
	}
	text[*length] = '\0';
	return true;
}

bool build_url(const RemoteSetup &setup)
{
	size_t length = 0;
	remote.url[0] = '\0';
	if (!append(remote.url, sizeof remote.url, &length, setup.url))
		return false;
	const bool has_query = strchr(setup.url, '?') != nullptr;
	if (remote.kind == REMOTE_EXPORTER)
		return has_query || append(remote.url, sizeof remote.url, &length, EXPORTER_QUERY);
	const char *rates = setup.rule != nullptr && setup.rule[0] != '\0' ? setup.rule : FLEET_RATES;
	return append(remote.url, sizeof remote.url, &length, has_query ? "&query=" : "?query=") &&
	       append_encoded(remote.url, sizeof remote.url, &length, rates) &&
	       append_encoded(remote.url, sizeof remote.url, &length, FLEET_COUNTS);
}

bool make_tables()
{
	const size_t records = REMOTE_CPU_ROOM * KERNEL_SLOT_COUNT;
	remote.record_blocks = static_cast<long *>(calloc(2 * records, sizeof(long)));
	remote.seen_blocks = static_cast<uint16_t *>(calloc(2 * REMOTE_CPU_ROOM, sizeof(uint16_t)));
	if (remote.record_blocks == nullptr || remote.seen_blocks == nullptr)
		return false;
	for (int index = 0; index < 2; ++index) {
		ExporterTable &table = remote.tables[index];
		table = ExporterTable{};
		table.records = remote.record_blocks + static_cast<size_t>(index) * records;
		table.modes_seen = remote.seen_blocks + static_cast<size_t>(index) * REMOTE_CPU_ROOM;
		table.record_room = REMOTE_CPU_ROOM;
	}
	return true;
}

// Notes a failed fetch or answer; the first of a run of failures sets since when.
void note_failure(const char *reason)
{
	if (remote_status.answered || remote_status.failing_since == 0)
		remote_status.failing_since = time(nullptr);
	remote_status.answered = false;
	snprintf(remote_status.reason, sizeof remote_status.reason, "%s", reason);
}

void note_reading(const long *slots)
{
	memcpy(remote.latest, slots, sizeof remote.latest);
	remote.fresh = true;
	remote_status.answered = true;
	remote_status.failing_since = 0;
	remote_status.reason[0] = '\0';
}

void complete_exporter_answer()
{
	const ExporterFault fault = exporter_parser_finish(&remote.parser);
	if (fault != EXPORTER_OK) {
		char reason[sizeof remote_status.reason];
		snprintf(reason, sizeof reason, "bad answer: %s", exporter_fault_text(fault));
		note_failure(reason);
		return;
	}
	const ExporterTable &table = remote.tables[remote.filling];
	remote_status.cpu_count = table.cpu_count;
	if (remote.cpu >= 0 && static_cast<size_t>(remote.cpu) >= table.cpu_count) {
		char reason[sizeof remote_status.reason];
		snprintf(reason, sizeof reason, "no CPU %d there: it has %zu", remote.cpu, table.cpu_count);
		note_failure(reason);
		return;
	}
	note_reading(remote.cpu < 0 ? table.total : table.records + static_cast<size_t>(remote.cpu) * KERNEL_SLOT_COUNT);
	remote.filling = 1 - remote.filling;
}

// Integrates the answer's rates over the time since the answer before into
// the fleet's counters; the first answer only sets the time.
void complete_fleet_answer(int64_t now_ms, long http_status)
{
	PrometheusAnswer &answer = remote.answer;
	const PrometheusFault fault = remote.json_over ? PROMETHEUS_BAD_JSON
	                                               : read_prometheus_answer(remote.json, remote.json_length, &answer);
	char reason[sizeof remote_status.reason];
	if (http_status != 200) {
		// Prometheus says in its body why it refused the query.
		if (fault == PROMETHEUS_ERROR && answer.error[0] != '\0')
			snprintf(reason, sizeof reason, "HTTP status %ld: %s", http_status, answer.error);
		else
			snprintf(reason, sizeof reason, "HTTP status %ld", http_status);
		note_failure(reason);
		return;
	}
	if (fault != PROMETHEUS_OK) {
		if (fault == PROMETHEUS_ERROR)
			snprintf(reason, sizeof reason, "query failed: %s", answer.error);
		else
			snprintf(reason, sizeof reason, "bad answer: %s", prometheus_fault_text(fault));
		note_failure(reason);
		return;
	}
	remote_status.machines_answered = answer.machines_answered;
	remote_status.machines_down = answer.machines_down;
	const double seconds = remote.has_baseline ? static_cast<double>(now_ms - remote.last_answer_ms) / 1000.0 : 0.0;
	remote.has_baseline = true;
	remote.last_answer_ms = now_ms;
	long slots[KERNEL_SLOT_COUNT];
	for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot) {
		remote.fleet_ticks[slot] += answer.rates[slot] * seconds * TICKS_PER_SECOND;
		slots[slot] = static_cast<long>(std::llround(remote.fleet_ticks[slot]));
	}
	note_reading(slots);
}

// The end of a fetch: its answer read, or why there is none.
void complete_fetch(const FetchOutcome &outcome, int64_t now_ms)
{
	char reason[sizeof remote_status.reason];
	if (outcome.fault == FETCH_HTTP_STATUS && remote.kind == REMOTE_FLEET) {
		complete_fleet_answer(now_ms, outcome.http_status);
		return;
	}
	if (outcome.fault == FETCH_HTTP_STATUS) {
		snprintf(reason, sizeof reason, "HTTP status %ld", outcome.http_status);
		note_failure(reason);
		return;
	}
	if (outcome.fault != FETCH_OK) {
		note_failure(fetch_fault_text(outcome.fault));
		return;
	}
	if (remote.kind == REMOTE_EXPORTER)
		complete_exporter_answer();
	else
		complete_fleet_answer(now_ms, outcome.http_status);
}

// True when a slot of slots is below the one taken before: the machine
// restarted, or a fleet's counters were set anew.
bool went_back(const long *slots)
{
	for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot)
		if (slots[slot] < remote.taken[slot])
			return true;
	return false;
}

// Points the per-CPU table of -cores at the newest whole answer, the one
// before it becoming the previous reading. The table the next fetch fills
// is the one before it, which no one reads between two updates; a fetch
// that fails leaves the filling where it was, so the next whole answer
// still follows the one the table holds as its latest.
void take_cpu_table()
{
	const ExporterTable &newest = remote.tables[1 - remote.filling];
	cpu_table.previous = cpu_table.latest != nullptr ? cpu_table.latest : newest.records;
	cpu_table.previous_cpu_count = cpu_table.cpu_count;
	cpu_table.latest = newest.records;
	cpu_table.cpu_count = newest.cpu_count;
	cpu_table.room = REMOTE_CPU_ROOM;
}

}  // namespace

void begin_answer()
{
	if (remote.kind == REMOTE_EXPORTER) {
		exporter_parser_start(&remote.parser, &remote.tables[remote.filling]);
	} else {
		remote.json_length = 0;
		remote.json_over = false;
	}
}

void take_answer_bytes(long http_status, const char *bytes, size_t length)
{
	if (remote.kind == REMOTE_EXPORTER) {
		// The text of an error answer is no exporter's; its status says it all.
		if (http_status == 200)
			exporter_parser_take(&remote.parser, bytes, length);
		return;
	}
	if (length > REMOTE_JSON_ROOM - remote.json_length) {
		remote.json_over = true;
		return;
	}
	memcpy(remote.json + remote.json_length, bytes, length);
	remote.json_length += length;
}

bool is_remote_url(const char *text)
{
	return strncmp(text, "http://", 7) == 0 || strncmp(text, "https://", 8) == 0;
}

RemoteKind remote_kind_of(const char *url)
{
	if (!is_remote_url(url))
		return REMOTE_NONE;
	// The path ends where the query or the fragment begins.
	const size_t path_end = strcspn(url, "?#");
	constexpr char QUERY_PATH[] = "/api/v1/query";
	constexpr size_t QUERY_PATH_LENGTH = sizeof QUERY_PATH - 1;
	if (path_end >= QUERY_PATH_LENGTH && memcmp(url + path_end - QUERY_PATH_LENGTH, QUERY_PATH, QUERY_PATH_LENGTH) == 0)
		return REMOTE_FLEET;
	return REMOTE_EXPORTER;
}

bool bind_remote_source(const RemoteSetup &setup, char *fault, size_t fault_room)
{
	unbind_remote_source();
	remote.kind = remote_kind_of(setup.url);
	remote.cpu = setup.cpu;
	remote_status.kind = remote.kind;
	if (!http_built_in()) {
		snprintf(fault, fault_room, "dovik: %s: HTTP is not built in", setup.url);
		return false;
	}
	if (!build_url(setup)) {
		snprintf(fault, fault_room, "dovik: %s: the URL is too long", setup.url);
		return false;
	}
	const bool made = remote.kind == REMOTE_EXPORTER
	                      ? make_tables()
	                      : (remote.json = static_cast<char *>(malloc(REMOTE_JSON_ROOM))) != nullptr;
	if (!made) {
		snprintf(fault, fault_room, "dovik: %s: no room for the answers", setup.url);
		return false;
	}
	// The whole fetch ends a tenth of a second before the next update, so
	// that a slow answer never holds an update back.
	const long interval_ms = static_cast<long>(setup.update_interval > 3600 ? 3600 : setup.update_interval) * 1000;
	FetchSetup fetch = {};
	fetch.url = remote.url;
	fetch.credentials = setup.credentials;
	fetch.whole_ms = interval_ms - 100;
	fetch.connect_ms = fetch.whole_ms < 1000 ? fetch.whole_ms : 1000;
	FetchOutcome outcome;
	if (!start_http_fetching(fetch, &outcome)) {
		snprintf(fault, fault_room, "dovik: %s: %s", setup.url, outcome.detail);
		return false;
	}
	// The start-up's one wait: the first answer, or the fetch's own deadline.
	note_failure("no answer yet");
	if (!begin_fetch())
		return true;
	const int64_t give_up = monotonic_ms() + fetch.whole_ms + 100;
	while (fetch_running() && monotonic_ms() < give_up) {
		poll_fetch_descriptors(give_up);
		service_remote_source(monotonic_ms());
	}
	if (!remote_status.answered)
		snprintf(fault, fault_room, "dovik: %s: %s; waiting for it to answer", setup.url, remote_status.reason);
	return true;
}

RemoteReading read_first_remote_counters()
{
	if (!remote.fresh)
		return REMOTE_FAILED;
	previous_counters = current_counters;
	current_counters = fold_kernel_record(remote.latest, INTERRUPT_COUNTED);
	return REMOTE_TAKEN;
}

RemoteReading read_remote_counters()
{
	RemoteReading reading = remote_status.answered ? REMOTE_PENDING : REMOTE_FAILED;
	if (remote.fresh) {
		remote.fresh = false;
		const bool restarted = remote.has_taken && went_back(remote.latest);
		memcpy(remote.taken, remote.latest, sizeof remote.taken);
		remote.has_taken = true;
		previous_counters = current_counters;
		current_counters = fold_kernel_record(remote.latest, INTERRUPT_COUNTED);
		if (remote.kind == REMOTE_EXPORTER)
			take_cpu_table();
		reading = REMOTE_TAKEN;
		// A counter that went back starts the counting afresh from its new
		// value: the interval across the restart has no reading.
		if (restarted) {
			previous_counters = current_counters;
			reading = REMOTE_PENDING;
		}
	}
	(void)begin_fetch();
	return reading;
}

void service_remote_source(int64_t now_ms)
{
	FetchOutcome outcome;
	if (service_fetch(now_ms, &outcome))
		complete_fetch(outcome, now_ms);
}

void remote_status_line(char *line, size_t room)
{
	if (!remote_status.answered) {
		char since[16] = "";
		tm local = {};
		const time_t when = remote_status.failing_since;
		if (when != 0 && localtime_r(&when, &local) != nullptr)
			strftime(since, sizeof since, " since %H:%M:%S", &local);
		snprintf(line, room, "%s%s", remote_status.reason, since);
		return;
	}
	if (remote.kind == REMOTE_FLEET)
		snprintf(line, room, "%.0f answered, %.0f down", remote_status.machines_answered, remote_status.machines_down);
	else
		snprintf(line, room, "%zu CPU%s answered", remote_status.cpu_count, remote_status.cpu_count == 1 ? "" : "s");
}

void unbind_remote_source()
{
	stop_http_fetching();
	free(remote.record_blocks);
	free(remote.seen_blocks);
	free(remote.json);
	if (cpu_table.room == REMOTE_CPU_ROOM)
		cpu_table = CpuTable{};
	remote = Remote{};
	remote_status = RemoteStatus{};
}
