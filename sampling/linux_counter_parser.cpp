// SPDX-License-Identifier: BSD-2-Clause
// The counter file's parser: whole lines of /proc/stat's format into a CPU-state table.
#include "sampling/linux_counter_parser.h"

#include <climits>
#include <cstring>
#include <limits>

namespace {

// The outcome of a parse stopped by COUNTER_FILE_BYTE_LIMIT.
constexpr int OVER_LIMIT = -2;

// user nice system idle iowait irq softirq steal guest guest_nice
constexpr size_t FIELD_COUNT = 10;
constexpr size_t RECORD_SIZE = CPUSTATES * sizeof(long);

// A digit that would take the value past LONG_MAX.
constexpr unsigned long VALUE_CUTOFF = LONG_MAX / 10;
constexpr unsigned long LAST_DIGIT = LONG_MAX % 10;

// Digits that can't pass LONG_MAX whatever they are; longer numbers are checked.
constexpr long SAFE_DIGITS = std::numeric_limits<long>::digits10;

bool sum_fits(unsigned long a, unsigned long b, unsigned long *sum)
{
	// Both are at most LONG_MAX, so the unsigned sum can't wrap.
	*sum = a + b;
	return *sum <= static_cast<unsigned long>(LONG_MAX);
}

// Clears the records from the first not yet written up to end (CPUs without
// a line are offline and read as zero).
void zero_records_to(CounterParser *p, size_t end)
{
	if (end > p->zeroed_records) {
		memset(p->table->records + p->zeroed_records * CPUSTATES, 0,
		       (end - p->zeroed_records) * RECORD_SIZE);
		p->zeroed_records = end;
	}
}

// Folds the fields of a cpu line into the total or the record of CPU cpu;
// false when a slot sum does not fit.
bool store_line(CounterParser *p, const unsigned long *f, int has_cpu_number, size_t cpu)
{
	unsigned long interrupt = 0;
	unsigned long idle = 0;
	// guest and guest_nice (f[8], f[9]) are already inside user and nice.
	if (!sum_fits(f[5], f[6], &interrupt) || !sum_fits(interrupt, f[7], &interrupt) ||
	    !sum_fits(f[3], f[4], &idle))
		return false;

	CounterTable *table = p->table;
	long *record = nullptr;
	if (!has_cpu_number) {
		record = table->total;
		table->has_total = 1;
	} else {
		if (cpu >= table->record_count)
			table->record_count = cpu + 1;
		if (cpu < table->record_room) {
			zero_records_to(p, cpu);
			if (cpu >= p->zeroed_records)
				p->zeroed_records = cpu + 1;
			record = table->records + cpu * CPUSTATES;
		}
	}
	if (record != nullptr) {
		record[CP_USER] = static_cast<long>(f[0]);
		record[CP_NICE] = static_cast<long>(f[1]);
		record[CP_SYS] = static_cast<long>(f[2]);
		record[CP_INTR] = static_cast<long>(interrupt);
		record[CP_IDLE] = static_cast<long>(idle);
		record[CP_STEAL] = static_cast<long>(f[7]);
		record[CP_IOWAIT] = static_cast<long>(f[4]);
	}
	return true;
}

int set_outcome(CounterParser *p, int outcome)
{
	p->outcome = outcome;
	return outcome;
}

// The parse is complete: clear the records of offline CPUs that no later line
// reached (the highest CPU may lie past the room).
int finished(CounterParser *p)
{
	const CounterTable *table = p->table;
	zero_records_to(p, table->record_count < table->record_room ? table->record_count
	                                                             : table->record_room);
	return set_outcome(p, 1);
}

// The digits from s to end make at most LONG_MAX.
bool fits_long(const unsigned char *s, const unsigned char *end)
{
	unsigned long value = 0;
	for (; s < end; ++s) {
		const unsigned digit = static_cast<unsigned>(*s) - '0';
		if (value >= VALUE_CUTOFF && (value > VALUE_CUTOFF || digit > LAST_DIGIT))
			return false;
		value = value * 10 + digit;
	}
	return true;
}

// Parses the cpu line from s (its "cpu") to newline, which bounds every scan:
// a scan stops at it, so no byte past it is read. Returns 1 when nothing more
// is needed, 0 to go on, and -1 when the line is malformed.
int parse_cpu_line(CounterParser *p, const unsigned char *s, const unsigned char *newline)
{
	const unsigned char *q = s + 3;
	size_t cpu = 0;
	int has_cpu_number = 0;
	unsigned digit;
	while ((digit = static_cast<unsigned>(*q) - '0') < 10) {
		cpu = cpu * 10 + digit;
		has_cpu_number = 1;
		if (cpu >= COUNTER_FILE_CPU_LIMIT)
			return set_outcome(p, -1);
		++q;
	}
	if (*q != ' ' && *q != '\t' && *q != '\n')
		return set_outcome(p, -1);  // "cpux": neither the total nor a CPU

	unsigned long fields[FIELD_COUNT] = {};
	for (size_t field = 0;; ++field) {
		while (*q == ' ' || *q == '\t')
			++q;
		if (q == newline)
			break;
		// Unchecked, the value may wrap; a number long enough to do so is checked.
		const unsigned char *number = q;
		unsigned long value = 0;
		while ((digit = static_cast<unsigned>(*q) - '0') < 10) {
			value = value * 10 + digit;
			++q;
		}
		if (q == number)
			return set_outcome(p, -1);  // a sign, a letter, a NUL, or junk right after a number
		if (q - number > SAFE_DIGITS && !fits_long(number, q))
			return set_outcome(p, -1);
		if (field < FIELD_COUNT)
			fields[field] = value;
	}
	if (!store_line(p, fields, has_cpu_number, cpu))
		return set_outcome(p, -1);
	p->seen_cpu_line = 1;
	if (p->total_only && !has_cpu_number)
		return finished(p);
	return 0;
}

enum LineKind : int { CPU_LINE, OTHER_LINE, UNDECIDED };

// Whether the line at s, of which left bytes are in, is a cpu line: any line
// that begins with "cpu" is one (or malformed).
LineKind line_kind(const unsigned char *s, size_t left)
{
	static const unsigned char label[3] = {'c', 'p', 'u'};
	const size_t seen = left < 3 ? left : 3;
	if (memcmp(s, label, seen) != 0)
		return OTHER_LINE;
	return seen == 3 ? CPU_LINE : UNDECIDED;
}

const unsigned char *find_newline(const unsigned char *s, size_t length)
{
	return static_cast<const unsigned char *>(memchr(s, '\n', length));
}

// Parses the whole lines of s[0, length); *used is where the unfinished one
// begins (length when none is left, or when the rest of a skipped line is
// still to come). Returns 1 when the parse is done, 0 to go on, and -1 when a
// line is malformed.
int parse_lines(CounterParser *p, const unsigned char *s, size_t length, size_t *used)
{
	size_t at = 0;
	if (p->skipping) {
		const unsigned char *newline = find_newline(s, length);
		at = newline == nullptr ? length : static_cast<size_t>(newline - s) + 1;
		p->skipping = newline == nullptr;
		p->lines_done += newline != nullptr;
	}
	while (at < length) {
		const unsigned char *line = s + at;
		const size_t left = length - at;
		const LineKind kind = line_kind(line, left);
		if (kind == UNDECIDED)
			break;
		if (kind == OTHER_LINE) {
			// Before the cpu lines it is skipped; after them it ends the parse.
			if (p->seen_cpu_line)
				return finished(p);
			const unsigned char *newline = find_newline(line, left);
			at = newline == nullptr ? length : static_cast<size_t>(newline - s) + 1;
			p->skipping = newline == nullptr;
			p->lines_done += newline != nullptr;
			continue;
		}
		const unsigned char *newline = find_newline(line + 3, left - 3);
		if (newline == nullptr)
			break;
		const int outcome = parse_cpu_line(p, line, newline);
		if (outcome != 0)
			return outcome;
		++p->lines_done;
		at = static_cast<size_t>(newline - s) + 1;
	}
	*used = at;
	return 0;
}

unsigned char *buffer_bytes(const CounterParser *p)
{
	return reinterpret_cast<unsigned char *>(p->buffer);
}

}  // namespace

void counter_parser_start(CounterParser *parser, CounterTable *table, int total_only, char *buffer,
                          size_t buffer_size)
{
	memset(table->total, 0, sizeof table->total);
	table->has_total = 0;
	table->record_count = 0;
	*parser = CounterParser{};
	parser->table = table;
	parser->buffer = buffer;
	parser->buffer_size = buffer_size;
	parser->total_only = total_only;
}

char *counter_parser_room(const CounterParser *parser, size_t *length)
{
	// One byte stays free for the newline that finishing gives a last line.
	*length = parser->buffer_size - 1 - parser->pending;
	return parser->buffer + parser->pending;
}

int counter_parser_take(CounterParser *p, size_t length)
{
	if (p->outcome != 0)
		return p->outcome < 0 ? -1 : 1;
	p->taken += length;
	const size_t end = p->pending + length;
	size_t used = 0;
	const int outcome = parse_lines(p, buffer_bytes(p), end, &used);
	if (outcome != 0)
		return outcome;
	p->pending = end - used;
	if (used != 0 && p->pending != 0)
		memmove(p->buffer, p->buffer + used, p->pending);
	if (p->pending >= p->buffer_size - 1)
		return set_outcome(p, -1);  // a cpu line that does not fit the buffer
	if (p->taken > COUNTER_FILE_BYTE_LIMIT) {
		p->outcome = OVER_LIMIT;
		return -1;
	}
	return 0;
}

int counter_parser_finish(CounterParser *p)
{
	if (p->outcome != 0)
		return p->outcome < 0 ? -1 : 1;
	if (p->pending != 0 && !p->skipping) {
		p->buffer[p->pending] = '\n';
		size_t used = 0;
		if (parse_lines(p, buffer_bytes(p), p->pending + 1, &used) < 0)
			return -1;
		p->pending = 0;
	}
	return p->outcome != 0 ? p->outcome : finished(p);  // 1 or -1 here
}

bool counter_parser_over_limit(const CounterParser *parser) { return parser->outcome == OVER_LIMIT; }

size_t counter_parser_bad_line(const CounterParser *parser) { return parser->lines_done + 1; }
