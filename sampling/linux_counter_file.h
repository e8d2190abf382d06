// The parser of the Linux counter file (/proc/stat's format) behind the kernel stand-ins.
#pragma once
#include <cstddef>

#include "sampling/kernel_interface.h"

// "cpuN" labels must stay below this, so a crafted file can't ask for a giant table.
constexpr unsigned long COUNTER_FILE_CPU_LIMIT = 65536;

// What a parse of the counter file found: the "cpu" line and the "cpuN" lines
// as CPU-state records of CPUSTATES long slots, CPU N's at records + N * CPUSTATES.
struct CounterTable {
	long total[CPUSTATES];  // the "cpu" line
	int has_total;          // 1 once a "cpu" line was parsed
	long *records;          // room for record_room records, or null
	size_t record_room;     // records that fit; records past it are counted, not stored
	size_t record_count;    // highest N of the "cpuN" lines plus one, 0 without any
};

// Streaming state of one parse; bytes may arrive in chunks cut anywhere.
struct CounterParser {
	CounterTable *table;
	int total_only;               // 1: done once the "cpu" line is parsed
	int state;                    // where in a line the next byte falls
	int label_length;             // bytes of "cpu" matched at the start of the line
	int seen_cpu_line;            // a cpu line came: the first other line ends the parse
	unsigned long cpu;            // N of a "cpuN" label being read
	int has_cpu_number;           // the label carries N
	unsigned long value;          // the number being read
	int in_number;                // value holds digits
	int field;                    // fields of the line stored so far
	unsigned long fields[10];     // user nice system idle iowait irq softirq steal guest guest_nice
	size_t zeroed_records;        // leading records already written or cleared
};

// Begins a parse into table (its records, record_room and total_only are the
// caller's; the rest is cleared). Records of CPUs without a line read as zero.
void counter_parser_start(CounterParser *parser, CounterTable *table, int total_only);

// Feeds the next bytes: 0 wants more, 1 has all it needs (the cpu lines are
// over, or the "cpu" line came in total_only mode), -1 the text is malformed.
int counter_parser_feed(CounterParser *parser, const char *bytes, size_t length);

// Ends the text (a last line may lack its newline): 0, or -1 when malformed.
int counter_parser_finish(CounterParser *parser);

// Parses a whole text in memory: 0, or -1 when it is malformed (junk in a
// cpu line, a negative number, a value or slot sum past LONG_MAX,
// a CPU number at or past COUNTER_FILE_CPU_LIMIT).
int parse_counter_text(const char *text, size_t length, CounterTable *table, int total_only);
