// SPDX-License-Identifier: BSD-2-Clause
// Fuzz target: any bytes as the Linux counter file, handed to its parser whole and in cut reads.
//
// Every input must give a reading or a clean failure. A line-by-line model
// written apart from the parser says which, and what the reading holds; the
// parse of the text in one piece and a parse through a small buffer in
// pieces (so that lines are cut and the unfinished one moves to the front)
// must both agree with it, for the per-CPU table and for the total alone.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sanitizer/asan_interface.h>

#include "sampling/linux_counter_parser.h"

namespace {

// The model and the checks are not what the fuzzer should steer by (and
// their comparisons would cost most of the time): only the parser is traced.
#define NOT_GUIDING __attribute__((no_sanitize("coverage")))

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	fprintf(stderr, "\ncounter file fuzz: %s\n%s\n", what, detail.c_str());
	abort();
}

// The largest room a parse here gets: the model keeps the records below it.
constexpr size_t MODEL_ROOM = 40;

// What the model makes of a text.
struct ModelReading {
	bool malformed;
	bool has_total;
	long total[CPUSTATES];
	size_t record_count;                     // highest CPU seen plus one
	long records[MODEL_ROOM * CPUSTATES];    // those below MODEL_ROOM; zero without a line
	size_t longest_line;                     // of the cpu lines read, without the newline
};

NOT_GUIDING bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
NOT_GUIDING bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

// A field: digits only, at most LONG_MAX.
NOT_GUIDING bool model_value(const unsigned char *s, size_t length, unsigned long *value)
{
	unsigned long v = 0;
	for (size_t i = 0; i < length; ++i) {
		if (!is_digit(s[i]))
			return false;
		const unsigned long digit = s[i] - '0';
		if (v > (static_cast<unsigned long>(LONG_MAX) - digit) / 10)
			return false;
		v = v * 10 + digit;
	}
	*value = v;
	return true;
}

NOT_GUIDING bool model_sum(unsigned long a, unsigned long b, unsigned long *sum)
{
	if (a > static_cast<unsigned long>(LONG_MAX) - b)
		return false;
	*sum = a + b;
	return true;
}

// One "cpu" or "cpuN" line s[0, length) without its newline; false when it is malformed.
NOT_GUIDING bool model_cpu_line(const unsigned char *s, size_t length, ModelReading *m, bool *total_line)
{
	size_t at = 3;
	unsigned long cpu = 0;
	bool numbered = false;
	while (at < length && is_digit(s[at])) {
		cpu = cpu * 10 + (s[at] - '0');
		numbered = true;
		if (cpu >= COUNTER_FILE_CPU_LIMIT)
			return false;
		++at;
	}
	if (at < length && !is_blank(s[at]))
		return false;

	unsigned long f[10] = {};
	size_t fields = 0;
	while (at < length) {
		if (is_blank(s[at])) {
			++at;
			continue;
		}
		size_t end = at;
		while (end < length && !is_blank(s[end]))
			++end;
		unsigned long value = 0;
		if (!model_value(s + at, end - at, &value))
			return false;
		if (fields < 10)
			f[fields++] = value;
		at = end;
	}
	// user nice system idle iowait irq softirq steal guest guest_nice
	unsigned long interrupt = 0, idle = 0;
	if (!model_sum(f[5], f[6], &interrupt) || !model_sum(interrupt, f[7], &interrupt) ||
	    !model_sum(f[3], f[4], &idle))
		return false;
	// FreeBSD's five slots, then how much of the interrupt slot is steal and of the idle slot iowait.
	const long slots[CPUSTATES] = {static_cast<long>(f[0]), static_cast<long>(f[1]),
	                               static_cast<long>(f[2]), static_cast<long>(interrupt),
	                               static_cast<long>(idle),  static_cast<long>(f[7]),
	                               static_cast<long>(f[4])};
	*total_line = !numbered;
	if (!numbered) {
		m->has_total = true;
		memcpy(m->total, slots, sizeof slots);
		return true;
	}
	if (cpu + 1 > m->record_count)
		m->record_count = cpu + 1;
	if (cpu < MODEL_ROOM)
		memcpy(&m->records[cpu * CPUSTATES], slots, sizeof slots);
	return true;
}

// Lines before the first cpu line are skipped; the first other line after
// one ends the text. With total_only the "cpu" line ends it too.
NOT_GUIDING void model_parse(const unsigned char *text, size_t size, bool total_only, ModelReading *m)
{
	memset(m, 0, sizeof *m);
	bool seen_cpu_line = false;
	size_t start = 0;
	while (start < size) {
		const void *found = memchr(text + start, '\n', size - start);
		const size_t newline =
		    found == nullptr ? size : static_cast<size_t>(static_cast<const unsigned char *>(found) - text);
		const unsigned char *line = text + start;
		const size_t length = newline - start;
		start = newline + 1;
		if (length < 3 || memcmp(line, "cpu", 3) != 0) {
			if (seen_cpu_line)
				return;
			continue;
		}
		bool total_line = false;
		if (length > m->longest_line)
			m->longest_line = length;
		if (!model_cpu_line(line, length, m, &total_line)) {
			m->malformed = true;
			return;
		}
		seen_cpu_line = true;
		if (total_only && total_line)
			return;
	}
}

// Records start as this pattern, which a parse must not leave in a record it
// covers nor write past the table (filled once, compared and copied whole:
// a loop over slots here would be most of the target's time).
long untouched[MODEL_ROOM * CPUSTATES];

// The records of each parse: exactly as large as its room, so that a write
// past it is caught.
long records_3[3 * CPUSTATES];
long records_40[MODEL_ROOM * CPUSTATES];

long *records_of(size_t room)
{
	return room == 0 ? nullptr : room == 3 ? records_3 : records_40;
}

// A parse's table against the model.
NOT_GUIDING void check_table(int outcome, const CounterTable &table, size_t room, const ModelReading &m, const char *how)
{
	const std::string detail = std::string(how) + ", room " + std::to_string(room);
	if (outcome != 1 && outcome != -1)
		fail("outcome neither 1 nor -1", detail + ": " + std::to_string(outcome));
	if ((outcome == -1) != m.malformed)
		fail(m.malformed ? "malformed text accepted" : "good text refused", detail);
	if (m.malformed)
		return;
	if (table.record_count != m.record_count)
		fail("record count differs from the model", detail + ": " + std::to_string(table.record_count) +
		                                                ", model " + std::to_string(m.record_count));
	if ((table.has_total != 0) != m.has_total ||
	    memcmp(table.total, m.total, sizeof table.total) != 0)
		fail("total differs from the model", detail);
	const long *records = records_of(room);
	const size_t stored = m.record_count < room ? m.record_count : room;
	if (stored != 0 && memcmp(records, m.records, stored * CPUSTATES * sizeof(long)) != 0)
		fail("a record differs from the model", detail);
	if (room > stored &&
	    memcmp(records + stored * CPUSTATES, untouched, (room - stored) * CPUSTATES * sizeof(long)) != 0)
		fail("a record past the table was written", detail);
}

// The cut parse's buffer, as small as an input picks: at most this.
constexpr size_t SMALL_BUFFER_MAX = 1024;

// Parses text through buffer (buffer_size bytes) in pieces of at most piece
// bytes; 1, or -1 when malformed. The bytes past those handed over are
// poisoned, so that a parse that reads a byte it was not given is caught.
NOT_GUIDING int parse_in_pieces(const unsigned char *text, size_t size, CounterTable *table, bool total_only,
                    char *buffer, size_t buffer_size, size_t piece)
{
	CounterParser parser;
	counter_parser_start(&parser, table, total_only, buffer, buffer_size);
	ASAN_POISON_MEMORY_REGION(buffer, buffer_size);
	size_t at = 0;
	for (;;) {
		size_t room = 0;
		char *into = counter_parser_room(&parser, &room);
		size_t length = size - at < room ? size - at : room;
		if (length > piece)
			length = piece;
		if (length == 0) {
			ASAN_UNPOISON_MEMORY_REGION(into, 1);  // where finishing puts a newline
			return counter_parser_finish(&parser);
		}
		ASAN_UNPOISON_MEMORY_REGION(into, length);
		memcpy(into, text + at, length);
		at += length;
		const int outcome = counter_parser_take(&parser, length);
		if (outcome != 0)
			return outcome;
		// What moved to the front stays readable; the rest is stale.
		ASAN_POISON_MEMORY_REGION(buffer + parser.pending, buffer_size - parser.pending);
	}
}

// The parses' buffers, at the end of this (an allocation per parse would be
// much of the target's time), with a poisoned guard before them.
char buffer_area[SMALL_BUFFER_MAX * 8];
constexpr size_t AREA_GUARD = 64;

// One parse against the model m of the text. buffer_size 0: a buffer that
// takes the text whole (its size, the newline a last line may lack, the
// byte kept free); a smaller one makes a cpu line that does not fit malformed.
NOT_GUIDING void check_parse(const unsigned char *text, size_t size, bool total_only, const ModelReading &m, size_t room,
                 size_t buffer_size, size_t piece, const char *how)
{
	if (buffer_size == 0)
		buffer_size = size + 2;
	long *records = records_of(room);
	if (room != 0)
		memcpy(records, untouched, room * CPUSTATES * sizeof(long));
	CounterTable table = {};
	table.records = records;
	table.record_room = room;
	// The buffer ends where the area does, so that a byte read past it hits
	// the area's red zone; the bytes before it are poisoned.
	const bool in_area = buffer_size + AREA_GUARD <= sizeof buffer_area;
	char *buffer = in_area ? buffer_area + sizeof buffer_area - buffer_size
	                       : static_cast<char *>(malloc(buffer_size));
	if (in_area)
		ASAN_POISON_MEMORY_REGION(buffer - AREA_GUARD, AREA_GUARD);
	const int outcome = parse_in_pieces(text, size, &table, total_only, buffer, buffer_size, piece);
	ASAN_UNPOISON_MEMORY_REGION(buffer - (in_area ? AREA_GUARD : 0), buffer_size + (in_area ? AREA_GUARD : 0));
	if (!in_area)
		free(buffer);
	if (!m.malformed && m.longest_line > buffer_size - 2) {
		ModelReading too_long = m;
		too_long.malformed = true;
		check_table(outcome, table, room, too_long, how);
	} else {
		check_table(outcome, table, room, m, how);
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > COUNTER_FILE_BYTE_LIMIT)
		return 0;  // the bound is the unit tests' matter
	// The cuts come from the input's first and last bytes, so that the fuzzer
	// steers them: a buffer of 8 to SMALL_BUFFER_MAX bytes, pieces of half
	// of it and more (the buffer's room cuts them where the lines fall).
	const unsigned first = size > 0 ? data[0] : 0;
	const unsigned last = size > 1 ? data[size - 1] : 0;
	const size_t buffer_size = 8 + (first * 131 + last) % (SMALL_BUFFER_MAX - 7);
	const size_t piece = buffer_size / 2 + (first ^ (last << 1)) % (buffer_size / 2);
	const size_t small_room = (first & 1) ? 3 : 0;

	if (untouched[0] == 0)
		memset(untouched, 0x5a, sizeof untouched);
	ModelReading all, total;
	model_parse(data, size, false, &all);
	model_parse(data, size, true, &total);
	// Whole: the text in one piece, the per-CPU table and the total alone.
	check_parse(data, size, false, all, MODEL_ROOM, 0, size + 1, "whole");
	check_parse(data, size, true, total, 3, 0, size + 1, "whole, total only");
	// Cut: a small buffer in pieces, so that lines are cut and moved.
	check_parse(data, size, false, all, small_room, buffer_size, piece, "cut");
	check_parse(data, size, true, total, MODEL_ROOM, buffer_size, piece, "cut, total only");
	return 0;
}
