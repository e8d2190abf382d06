// SPDX-License-Identifier: BSD-2-Clause
// The parser of the Linux counter file (/proc/stat's format): text in, CPU-state table out.
#pragma once
#include <cstddef>

#include "sampling/kernel_interface.h"

// "cpuN" labels must stay below this, so a crafted file can't ask for a giant table.
constexpr unsigned long COUNTER_FILE_CPU_LIMIT = 65536;

// A parse that has taken more than this without the lines it needs is
// malformed, so that an endless file (/dev/zero, a file that grows faster
// than it is read) can't hold a read for good. Linux builds for at most 8192
// CPUs; their cpu lines, even with every field at twenty digits, take under
// 2 MiB, and /proc/stat puts nothing before them.
constexpr size_t COUNTER_FILE_BYTE_LIMIT = size_t{4} << 20;

// What a parse of the counter file found: the "cpu" line and the "cpuN" lines
// as CPU-state records of CPUSTATES long slots, CPU N's at records + N * CPUSTATES.
struct CounterTable {
	long total[CPUSTATES];  // the "cpu" line
	int has_total;          // 1 once a "cpu" line was parsed
	long *records;          // room for record_room records, or null
	size_t record_room;     // records that fit; records past it are counted, not stored
	size_t record_count;    // highest N of the "cpuN" lines plus one, 0 without any
};

// One parse of a text that arrives piece by piece into a buffer of the
// caller's. Only whole lines are parsed; the unfinished last line is moved to
// the buffer's front to wait for the rest, so a cpu line must fit the buffer.
struct CounterParser {
	CounterTable *table;
	char *buffer;           // the caller's
	size_t buffer_size;
	size_t pending;         // bytes of the unfinished line at the buffer's front
	size_t taken;           // bytes taken so far, held to COUNTER_FILE_BYTE_LIMIT
	int total_only;         // 1: done once the "cpu" line is parsed
	int seen_cpu_line;      // a cpu line came: the first other line ends the parse
	int skipping;           // the rest of a skipped line is still to come
	int outcome;            // 0 going on, 1 done, below 0 malformed
	size_t zeroed_records;  // leading records already written or cleared
	size_t lines_done;      // whole lines parsed or skipped so far
};

// Begins a parse into table (its records, record_room are the caller's; the
// rest is cleared), with bytes arriving into buffer (buffer_size of at least
// 4 bytes; a cpu line fits with its newline and one byte to spare). Records
// of CPUs without a line read as zero.
void counter_parser_start(CounterParser *parser, CounterTable *table, int total_only, char *buffer,
                          size_t buffer_size);

// Where the next bytes go, and how many may (at least 1 while the parse goes on).
char *counter_parser_room(const CounterParser *parser, size_t *length);

// Parses after length bytes were put at the room: 0 wants more, 1 has all it
// needs (the cpu lines are over, or the "cpu" line came in total_only mode),
// -1 the text is malformed (junk in a cpu line, a negative number, a value or
// slot sum past LONG_MAX, a CPU number at or past COUNTER_FILE_CPU_LIMIT, a
// cpu line longer than the buffer, or more than COUNTER_FILE_BYTE_LIMIT bytes).
int counter_parser_take(CounterParser *parser, size_t length);

// Ends the text (a last line may lack its newline): 1, or -1 when malformed.
int counter_parser_finish(CounterParser *parser);

// True when the parse failed by taking more than COUNTER_FILE_BYTE_LIMIT bytes.
bool counter_parser_over_limit(const CounterParser *parser);

// The number of the line, counting from 1, where a malformed parse stopped.
size_t counter_parser_bad_line(const CounterParser *parser);
