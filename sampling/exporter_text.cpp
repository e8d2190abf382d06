// SPDX-License-Identifier: BSD-2-Clause
// The parser of a node exporter's answer: the node_cpu_seconds_total lines of Prometheus's text format into CPU-state records.
#include "sampling/exporter_text.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char METRIC[] = "node_cpu_seconds_total";
constexpr size_t METRIC_LENGTH = sizeof METRIC - 1;
constexpr size_t RECORD_SIZE = KERNEL_SLOT_COUNT * sizeof(long);

// Beyond 2^53 a double no longer holds every whole number, so ticks read
// back from seconds could be off by one; no kernel counts that far.
constexpr double TICK_LIMIT = 9007199254740992.0;

// The four modes every CPU must have, on Linux and FreeBSD alike.
constexpr uint16_t NEEDED_MODES =
    (1u << MODE_USER) | (1u << MODE_NICE) | (1u << MODE_SYSTEM) | (1u << MODE_IDLE);

struct ModeName {
	const char *name;
	ExporterMode mode;
};

constexpr ModeName MODE_NAMES[] = {
    {"user", MODE_USER},       {"nice", MODE_NICE}, {"system", MODE_SYSTEM},   {"idle", MODE_IDLE},
    {"iowait", MODE_IOWAIT},   {"irq", MODE_IRQ},   {"softirq", MODE_SOFTIRQ}, {"steal", MODE_STEAL},
    {"interrupt", MODE_INTERRUPT},
};

void set_fault(ExporterParser *p, ExporterFault fault)
{
	if (p->fault == EXPORTER_OK) {
		p->fault = fault;
		p->fault_line = p->line_number;
	}
}

bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

bool is_name_char(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The labels of a sample, from just after its '{'; at points past the '}'.
// The cpu label must be a plain decimal number; the mode label is kept as
// it stands (its bytes between the quotes).
struct SampleLabels {
	bool has_cpu;
	size_t cpu;
	const char *mode;
	size_t mode_length;
};

bool read_labels(char **at, char *end, SampleLabels *labels)
{
	char *s = *at;
	for (;;) {
		while (s < end && is_blank(*s))
			++s;
		if (s < end && *s == '}') {
			*at = s + 1;
			return true;
		}
		char *name = s;
		while (s < end && is_name_char(*s))
			++s;
		const size_t name_length = static_cast<size_t>(s - name);
		if (name_length == 0 || s + 1 >= end || s[0] != '=' || s[1] != '"')
			return false;
		s += 2;
		char *value = s;
		bool escaped = false;
		while (s < end && *s != '"') {
			if (*s == '\\') {
				escaped = true;
				++s;
			}
			++s;
		}
		if (s >= end)
			return false;
		const size_t value_length = static_cast<size_t>(s - value);
		++s;
		if (name_length == 3 && memcmp(name, "cpu", 3) == 0) {
			if (escaped || value_length == 0 || value_length > 9)
				return false;
			size_t cpu = 0;
			for (size_t i = 0; i < value_length; ++i) {
				if (value[i] < '0' || value[i] > '9')
					return false;
				cpu = cpu * 10 + static_cast<size_t>(value[i] - '0');
			}
			labels->has_cpu = true;
			labels->cpu = cpu;
		} else if (name_length == 4 && memcmp(name, "mode", 4) == 0) {
			labels->mode = value;
			labels->mode_length = escaped ? 0 : value_length;
		}
		while (s < end && is_blank(*s))
			++s;
		if (s < end && *s == ',')
			++s;
		else if (s >= end || *s != '}')
			return false;
	}
}

// Clears the records up to end, so that a CPU's slots start at zero.
void zero_records_to(ExporterParser *p, size_t end)
{
	ExporterTable *table = p->table;
	if (end <= p->zeroed)
		return;
	memset(table->records + p->zeroed * KERNEL_SLOT_COUNT, 0, (end - p->zeroed) * RECORD_SIZE);
	memset(table->modes_seen + p->zeroed, 0, (end - p->zeroed) * sizeof(uint16_t));
	p->zeroed = end;
}

// The value of a sample, s[0, length) NUL-terminated, as whole ticks.
ExporterFault read_ticks(const char *s, long *ticks)
{
	char *stop = nullptr;
	const double seconds = strtod(s, &stop);
	if (stop == s || *stop != '\0')
		return EXPORTER_BAD_LINE;
	if (!std::isfinite(seconds))
		return EXPORTER_NOT_FINITE;
	if (seconds < 0)
		return EXPORTER_NEGATIVE;
	const double hundredths = seconds * 100;
	if (hundredths > TICK_LIMIT)
		return EXPORTER_OUT_OF_RANGE;
	*ticks = static_cast<long>(llround(hundredths));
	return EXPORTER_OK;
}

// One whole line of the buffer, NUL-terminated at line_length.
void parse_line(ExporterParser *p)
{
	char *s = p->line;
	char *end = p->line + p->line_length;
	if (p->line_length < METRIC_LENGTH || memcmp(s, METRIC, METRIC_LENGTH) != 0)
		return;
	s += METRIC_LENGTH;
	if (s < end && *s != '{' && !is_blank(*s))
		return;  // another metric whose name begins with this one's

	SampleLabels labels = {};
	if (s < end && *s == '{') {
		++s;
		if (!read_labels(&s, end, &labels)) {
			set_fault(p, EXPORTER_BAD_LINE);
			return;
		}
	}
	if (!labels.has_cpu || labels.mode == nullptr || s >= end || !is_blank(*s)) {
		set_fault(p, EXPORTER_BAD_LINE);
		return;
	}
	while (s < end && is_blank(*s))
		++s;
	char *value = s;
	while (s < end && !is_blank(*s))
		++s;
	// An optional timestamp in milliseconds may follow; it is not needed.
	char *after_value = s;
	while (s < end && is_blank(*s))
		++s;
	if (s < end) {
		if (*s == '-')
			++s;
		const char *digits = s;
		while (s < end && *s >= '0' && *s <= '9')
			++s;
		const bool has_digits = s != digits;
		while (s < end && is_blank(*s))
			++s;
		if (s != end || !has_digits) {
			set_fault(p, EXPORTER_BAD_LINE);
			return;
		}
	}
	*after_value = '\0';

	const ExporterMode mode = exporter_mode(labels.mode, labels.mode_length);
	if (mode == MODE_UNKNOWN)
		return;
	ExporterTable *table = p->table;
	if (labels.cpu >= table->record_room) {
		set_fault(p, EXPORTER_TOO_MANY_CPUS);
		return;
	}
	long ticks = 0;
	const ExporterFault value_fault = read_ticks(value, &ticks);
	if (value_fault != EXPORTER_OK) {
		set_fault(p, value_fault);
		return;
	}
	zero_records_to(p, labels.cpu + 1);
	uint16_t &seen = table->modes_seen[labels.cpu];
	if ((seen & (1u << mode)) != 0) {
		set_fault(p, EXPORTER_DUPLICATE);
		return;
	}
	seen = static_cast<uint16_t>(seen | (1u << mode));
	if (labels.cpu + 1 > table->cpu_count)
		table->cpu_count = labels.cpu + 1;
	// Each value is below 2^53 and a slot takes at most three modes, so no
	// slot of one CPU can pass LONG_MAX.
	long *record = table->records + labels.cpu * KERNEL_SLOT_COUNT;
	int slot = 0;
	int detail_slot = -1;
	exporter_mode_slots(mode, &slot, &detail_slot);
	record[slot] += ticks;
	if (detail_slot >= 0)
		record[detail_slot] += ticks;
	p->samples += 1;
}

// Ends the line in the buffer: parses it unless it was too long to be ours.
void end_line(ExporterParser *p)
{
	p->line_number += 1;
	if (!p->skipping && p->fault == EXPORTER_OK) {
		p->line[p->line_length] = '\0';
		parse_line(p);
	}
	p->line_length = 0;
	p->skipping = false;
}

}  // namespace

ExporterMode exporter_mode(const char *name, size_t length)
{
	for (const ModeName &known : MODE_NAMES)
		if (strlen(known.name) == length && memcmp(known.name, name, length) == 0)
			return known.mode;
	return MODE_UNKNOWN;
}

void exporter_mode_slots(ExporterMode mode, int *slot, int *detail_slot)
{
	*detail_slot = -1;
	switch (mode) {
	case MODE_USER:
		*slot = SLOT_USER;
		break;
	case MODE_NICE:
		*slot = SLOT_NICE;
		break;
	case MODE_SYSTEM:
		*slot = SLOT_SYSTEM;
		break;
	case MODE_IRQ:
	case MODE_SOFTIRQ:
	case MODE_INTERRUPT:
		*slot = SLOT_INTERRUPT;
		break;
	case MODE_STEAL:
		*slot = SLOT_INTERRUPT;
#if !defined(__FreeBSD__)
		*detail_slot = SLOT_STEAL;
#endif
		break;
	case MODE_IOWAIT:
		*slot = SLOT_IDLE;
#if !defined(__FreeBSD__)
		*detail_slot = SLOT_IOWAIT;
#endif
		break;
	case MODE_IDLE:
	case MODE_UNKNOWN:
		*slot = SLOT_IDLE;
		break;
	}
}

void exporter_parser_start(ExporterParser *parser, ExporterTable *table)
{
	parser->table = table;
	parser->line_length = 0;
	parser->skipping = false;
	parser->zeroed = 0;
	parser->samples = 0;
	parser->fault = EXPORTER_OK;
	parser->fault_line = 0;
	parser->line_number = 0;
	table->cpu_count = 0;
	memset(table->total, 0, sizeof table->total);
}

void exporter_parser_take(ExporterParser *parser, const char *bytes, size_t length)
{
	const char *end = bytes + length;
	while (bytes < end) {
		const void *found = memchr(bytes, '\n', static_cast<size_t>(end - bytes));
		const char *stop = found != nullptr ? static_cast<const char *>(found) : end;
		const size_t piece = static_cast<size_t>(stop - bytes);
		if (!parser->skipping) {
			// A line that can't fit is not one of the metric's samples, so
			// only its beginning matters: whether it names the metric.
			if (parser->line_length + piece >= EXPORTER_LINE_ROOM) {
				const size_t head = parser->line_length < METRIC_LENGTH ? METRIC_LENGTH - parser->line_length : 0;
				memcpy(parser->line + parser->line_length, bytes, head < piece ? head : piece);
				parser->line_length += head < piece ? head : piece;
				if (parser->fault == EXPORTER_OK && parser->line_length >= METRIC_LENGTH &&
				    memcmp(parser->line, METRIC, METRIC_LENGTH) == 0)
					set_fault(parser, EXPORTER_BAD_LINE);
				parser->skipping = true;
			} else {
				memcpy(parser->line + parser->line_length, bytes, piece);
				parser->line_length += piece;
			}
		}
		if (found == nullptr)
			break;
		end_line(parser);
		bytes = stop + 1;
	}
}

ExporterFault exporter_parser_finish(ExporterParser *parser)
{
	if (parser->line_length != 0 || parser->skipping)
		end_line(parser);
	if (parser->fault != EXPORTER_OK)
		return parser->fault;
	if (parser->samples == 0) {
		set_fault(parser, EXPORTER_NO_SAMPLES);
		return parser->fault;
	}
	ExporterTable *table = parser->table;
	unsigned long total[KERNEL_SLOT_COUNT] = {};
	for (size_t cpu = 0; cpu < table->cpu_count; ++cpu) {
		const uint16_t seen = table->modes_seen[cpu];
		if ((seen & NEEDED_MODES) != NEEDED_MODES) {
			set_fault(parser, seen == 0 ? EXPORTER_MISSING_CPU : EXPORTER_MISSING_MODE);
			return parser->fault;
		}
		const long *record = table->records + cpu * KERNEL_SLOT_COUNT;
		for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot) {
			// Each slot is at most 3 * 2^53, so the unsigned sum can't wrap
			// before it has passed LONG_MAX and been caught.
			total[slot] += static_cast<unsigned long>(record[slot]);
			if (total[slot] > static_cast<unsigned long>(LONG_MAX)) {
				set_fault(parser, EXPORTER_OUT_OF_RANGE);
				return parser->fault;
			}
		}
	}
	for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot)
		table->total[slot] = static_cast<long>(total[slot]);
	return EXPORTER_OK;
}

const char *exporter_fault_text(ExporterFault fault)
{
	switch (fault) {
	case EXPORTER_OK:
		return "read";
	case EXPORTER_NO_SAMPLES:
		return "no node_cpu_seconds_total in the answer";
	case EXPORTER_BAD_LINE:
		return "a node_cpu_seconds_total line not in the exporter's format";
	case EXPORTER_NOT_FINITE:
		return "a CPU counter that is not a number";
	case EXPORTER_NEGATIVE:
		return "a negative CPU counter";
	case EXPORTER_OUT_OF_RANGE:
		return "a CPU counter out of range";
	case EXPORTER_DUPLICATE:
		return "a CPU and mode sent twice";
	case EXPORTER_MISSING_CPU:
		return "a CPU missing";
	case EXPORTER_MISSING_MODE:
		return "a CPU without user, nice, system or idle time";
	case EXPORTER_TOO_MANY_CPUS:
		return "more CPUs than the table holds";
	}
	return "bad answer";
}
