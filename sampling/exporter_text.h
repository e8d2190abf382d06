// SPDX-License-Identifier: BSD-2-Clause
// The parser of a node exporter's answer: the node_cpu_seconds_total lines of Prometheus's text format into CPU-state records.
//
// A node exporter sends one sample per CPU and mode, in seconds:
//
//   node_cpu_seconds_total{cpu="0",mode="idle"} 766.9
//
// The value is the kernel's count of ticks divided by a fixed 100, printed
// in Go's shortest form (1.23456789e+06 from a million seconds up), so
// strtod and llround(v * 100) give the ticks back exactly. The records are
// the ones the counter layer makes (kernel_record.h): KERNEL_SLOT_COUNT long
// slots per CPU, the interrupt slot irq + softirq + steal (FreeBSD's exporter
// sends one "interrupt" mode instead), the idle slot idle + iowait, and, where the
// records have them, the steal and iowait slots that say how much of those
// two they are. There is
// no all-CPU sample, so the total is the sum of the CPUs' records.
//
// The answer comes in pieces as the transfer brings them; the parser keeps
// only the unfinished line, in a fixed buffer of its own, so nothing is
// allocated and any answer takes bounded memory. Lines of other metrics are
// skipped whatever their length. A fault is a value with a reason; the first
// one found is kept and the rest of the answer is only skimmed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sampling/kernel_record.h"

// Room for one line of the metric; the exporter's are 45 to 53 bytes.
constexpr size_t EXPORTER_LINE_ROOM = 512;

// Why an answer gave no reading.
enum ExporterFault : uint8_t {
	EXPORTER_OK,
	EXPORTER_NO_SAMPLES,     // no node_cpu_seconds_total line at all
	EXPORTER_BAD_LINE,       // a line of the metric that is not a sample of it
	EXPORTER_NOT_FINITE,     // NaN or an infinity
	EXPORTER_NEGATIVE,       // a counter below zero
	EXPORTER_OUT_OF_RANGE,   // past 2^53 ticks, where a double no longer holds every tick, or a sum past LONG_MAX
	EXPORTER_DUPLICATE,      // the same CPU and mode twice
	EXPORTER_MISSING_CPU,    // a CPU below the highest with no sample
	EXPORTER_MISSING_MODE,   // a CPU without one of user, nice, system and idle
	EXPORTER_TOO_MANY_CPUS,  // a CPU number at or past the table's room
};

// What a parse fills: the caller's records (room for record_room CPUs of
// KERNEL_SLOT_COUNT slots, CPU N's at records + N * KERNEL_SLOT_COUNT) with a mask of the
// modes seen per CPU beside them, and the total of the CPUs.
struct ExporterTable {
	long *records;
	uint16_t *modes_seen;  // one per record
	size_t record_room;
	size_t cpu_count;      // highest CPU number plus one
	long total[KERNEL_SLOT_COUNT];
};

struct ExporterParser {
	ExporterTable *table;
	char line[EXPORTER_LINE_ROOM];
	size_t line_length;
	bool skipping;         // the rest of a line that is not ours is still to come
	size_t zeroed;         // leading records cleared so far
	size_t samples;        // lines of the metric stored
	ExporterFault fault;
	size_t fault_line;     // the line of the first fault, counted from 1
	size_t line_number;
};

// Begins a parse into table, whose records, modes_seen and record_room are the caller's.
void exporter_parser_start(ExporterParser *parser, ExporterTable *table);

// Takes the next length bytes of the answer.
void exporter_parser_take(ExporterParser *parser, const char *bytes, size_t length);

// Ends the answer (its last line may lack the newline), checks that every
// CPU has its modes and sums the total: EXPORTER_OK or the first fault.
ExporterFault exporter_parser_finish(ExporterParser *parser);

// A few words for the tooltip and the messages.
const char *exporter_fault_text(ExporterFault fault);

// The modes of the metric, a bit each in modes_seen; shared with the fleet's answer.
enum ExporterMode : uint8_t {
	MODE_USER,
	MODE_NICE,
	MODE_SYSTEM,
	MODE_IDLE,
	MODE_IOWAIT,
	MODE_IRQ,
	MODE_SOFTIRQ,
	MODE_STEAL,
	MODE_INTERRUPT,  // FreeBSD's exporter: CP_INTR
	MODE_COUNT,
	MODE_UNKNOWN = MODE_COUNT,  // guest, or a mode of another system: left out
};

// The mode of a label value of length bytes.
ExporterMode exporter_mode(const char *name, size_t length);

// The slots a mode adds to: the first always (SLOT_USER to SLOT_IDLE), the
// second, when not -1, the steal or iowait slot that tells it apart.
void exporter_mode_slots(ExporterMode mode, int *slot, int *detail_slot);
