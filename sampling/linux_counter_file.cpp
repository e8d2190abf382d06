// Linux stand-ins for sysctl and libkvm, read from the counter file settings.stat_device.
#include "sampling/linux_counter_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>

#include "control/settings.h"

namespace {

enum ParserState : int {
	LINE_START,   // nothing of the line read yet
	LABEL,        // inside the label
	FIELDS,       // after the label of a cpu line
	OTHER_LINE,   // skipping a line that comes before the cpu lines
	FINISHED,     // all that is needed is in
	MALFORMED,
};

constexpr size_t FIELD_COUNT = 10;
static_assert(sizeof(CounterParser::fields) == FIELD_COUNT * sizeof(unsigned long), "one slot a field");
constexpr size_t RECORD_SIZE = CPUSTATES * sizeof(long);

// A digit that would take the value past LONG_MAX.
constexpr unsigned long VALUE_CUTOFF = LONG_MAX / 10;
constexpr unsigned long LAST_DIGIT = LONG_MAX % 10;

bool sum_fits(unsigned long a, unsigned long b, unsigned long *sum)
{
	// Both are at most LONG_MAX, so the unsigned sum can't wrap.
	*sum = a + b;
	return *sum <= static_cast<unsigned long>(LONG_MAX);
}

// Folds the fields of a finished cpu line into the total or the record of
// CPU cpu; false when a slot sum does not fit.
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
			if (cpu >= p->zeroed_records) {
				if (cpu > p->zeroed_records)  // CPUs without a line in between are offline
					memset(table->records + p->zeroed_records * CPUSTATES, 0,
					       (cpu - p->zeroed_records) * RECORD_SIZE);
				p->zeroed_records = cpu + 1;
			}
			record = table->records + cpu * CPUSTATES;
		}
	}
	if (record != nullptr) {
		record[CP_USER] = static_cast<long>(f[0]);
		record[CP_NICE] = static_cast<long>(f[1]);
		record[CP_SYS] = static_cast<long>(f[2]);
		record[CP_INTR] = static_cast<long>(interrupt);
		record[CP_IDLE] = static_cast<long>(idle);
	}
	return true;
}

void begin_line(CounterParser *p)
{
	p->state = LABEL;
	p->label_length = 0;
	p->cpu = 0;
	p->has_cpu_number = 0;
	p->value = 0;
	p->in_number = 0;
	p->field = 0;
	memset(p->fields, 0, sizeof p->fields);
}

// The parse is complete: clear the records of offline CPUs that no later line
// reached (the highest CPU may lie past the room).
int finished(CounterParser *p)
{
	CounterTable *table = p->table;
	const size_t end =
	    table->record_count < table->record_room ? table->record_count : table->record_room;
	if (end > p->zeroed_records) {
		memset(table->records + p->zeroed_records * CPUSTATES, 0,
		       (end - p->zeroed_records) * RECORD_SIZE);
		p->zeroed_records = end;
	}
	p->state = FINISHED;
	return 1;
}

int malformed(CounterParser *p)
{
	p->state = MALFORMED;
	return -1;
}

// A label that is not a cpu label: before the cpu lines it is skipped, after
// them it ends the parse.
int other_line(CounterParser *p)
{
	if (p->seen_cpu_line)
		return finished(p);
	p->state = OTHER_LINE;
	return 0;
}

// The end of a cpu line: 1 when nothing more is needed, 0 to go on, -1 malformed.
int end_cpu_line(CounterParser *p, const unsigned long *fields, int has_cpu_number, size_t cpu)
{
	if (!store_line(p, fields, has_cpu_number, cpu))
		return malformed(p);
	p->seen_cpu_line = 1;
	if (p->total_only && !has_cpu_number)
		return finished(p);
	p->state = LINE_START;
	return 0;
}

bool is_separator(unsigned c) { return c == ' ' || c == '\t' || c == '\n'; }

// ---------------------------------------------------------------------------
// The fast path: a cpu line that lies whole in view, parsed in one pass with
// the byte path's rules. The newline bounds every scan, so no byte past it is read.

// Digits that can't pass LONG_MAX whatever they are; longer numbers are checked.
constexpr long SAFE_DIGITS = std::numeric_limits<long>::digits10;

// The digits from s to end make at most LONG_MAX, by the byte path's check.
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

// The cpu line from s (its "cpu") to newline.
int fast_cpu_line(CounterParser *p, const unsigned char *s, const unsigned char *newline)
{
	const unsigned char *q = s + 3;
	size_t cpu = 0;
	int has_cpu_number = 0;
	unsigned digit;
	while ((digit = static_cast<unsigned>(*q) - '0') < 10) {
		cpu = cpu * 10 + digit;
		has_cpu_number = 1;
		if (cpu >= COUNTER_FILE_CPU_LIMIT)
			return malformed(p);
		++q;
	}
	if (!is_separator(*q))
		return malformed(p);  // "cpux": neither the total nor a CPU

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
			return malformed(p);  // a sign, a letter, a NUL, or junk right after a number
		if (q - number > SAFE_DIGITS && !fits_long(number, q))
			return malformed(p);
		if (field < FIELD_COUNT)
			fields[field] = value;
	}
	return end_cpu_line(p, fields, has_cpu_number, cpu);
}

}  // namespace

void counter_parser_start(CounterParser *parser, CounterTable *table, int total_only)
{
	memset(table->total, 0, sizeof table->total);
	table->has_total = 0;
	table->record_count = 0;
	*parser = CounterParser{};
	parser->table = table;
	parser->total_only = total_only;
	parser->state = LINE_START;
}

int counter_parser_feed(CounterParser *p, const char *bytes, size_t length)
{
	const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
	size_t i = 0;
	while (i < length) {
		switch (p->state) {
		case FINISHED:
			return 1;
		case MALFORMED:
			return -1;
		case OTHER_LINE: {
			const void *newline = memchr(s + i, '\n', length - i);
			if (newline == nullptr)
				return 0;
			i = static_cast<size_t>(static_cast<const unsigned char *>(newline) - s) + 1;
			p->state = LINE_START;
			break;
		}
		case LINE_START:
			if (length - i > 3 && s[i] == 'c' && s[i + 1] == 'p' && s[i + 2] == 'u') {
				const void *newline = memchr(s + i + 3, '\n', length - i - 3);
				if (newline != nullptr) {
					const unsigned char *end = static_cast<const unsigned char *>(newline);
					const int outcome = fast_cpu_line(p, s + i, end);
					if (outcome != 0)
						return outcome;
					i = static_cast<size_t>(end - s) + 1;
					break;
				}
			}
			begin_line(p);
			break;
		case LABEL: {
			const unsigned c = s[i++];
			if (p->label_length < 3) {
				if (c == static_cast<unsigned char>("cpu"[p->label_length])) {
					++p->label_length;
					break;
				}
				const int outcome = other_line(p);
				if (outcome != 0)
					return outcome;
				if (c == '\n')
					p->state = LINE_START;
				break;
			}
			const unsigned digit = c - '0';
			if (digit < 10) {
				p->cpu = p->cpu * 10 + digit;
				p->has_cpu_number = 1;
				if (p->cpu >= COUNTER_FILE_CPU_LIMIT)
					return malformed(p);
			} else if (c == ' ' || c == '\t') {
				p->state = FIELDS;
			} else if (c == '\n') {
				const int outcome = end_cpu_line(p, p->fields, p->has_cpu_number, p->cpu);
				if (outcome != 0)
					return outcome;
			} else {
				return malformed(p);  // "cpux": neither the total nor a CPU
			}
			break;
		}
		case FIELDS: {
			// One byte at a time, for the lines the fast path can't see whole:
			// cut by the end of a chunk, or too near the end of the text.
			unsigned long value = p->value;
			int in_number = p->in_number;
			int line_ended = 0;
			while (i < length) {
				const unsigned c = s[i++];
				const unsigned digit = c - '0';
				if (digit < 10) {
					if (value >= VALUE_CUTOFF && (value > VALUE_CUTOFF || digit > LAST_DIGIT))
						return malformed(p);
					value = value * 10 + digit;
					in_number = 1;
					continue;
				}
				if (in_number) {
					if (p->field < static_cast<int>(FIELD_COUNT))
						p->fields[p->field++] = value;
					value = 0;
					in_number = 0;
				}
				if (c == ' ' || c == '\t')
					continue;
				if (c != '\n')
					return malformed(p);  // a sign, a letter, a NUL...
				line_ended = 1;
				break;
			}
			p->value = value;
			p->in_number = in_number;
			if (line_ended) {
				const int outcome = end_cpu_line(p, p->fields, p->has_cpu_number, p->cpu);
				if (outcome != 0)
					return outcome;
			}
			break;
		}
		}
	}
	return p->state == FINISHED ? 1 : p->state == MALFORMED ? -1 : 0;
}

int counter_parser_finish(CounterParser *p)
{
	if (p->state == LABEL || p->state == FIELDS) {
		const char newline = '\n';
		if (counter_parser_feed(p, &newline, 1) < 0)
			return -1;
	}
	if (p->state == MALFORMED)
		return -1;
	if (p->state != FINISHED)
		finished(p);
	return 0;
}

int parse_counter_text(const char *text, size_t length, CounterTable *table, int total_only)
{
	CounterParser parser;
	counter_parser_start(&parser, table, total_only);
	if (counter_parser_feed(&parser, text, length) < 0)
		return -1;
	return counter_parser_finish(&parser);
}

// ---------------------------------------------------------------------------
// The stand-ins.

struct kvm_t {
	int unused;  // one descriptor for the process; it holds nothing
};

namespace {

// Numeric names: anything with a non-zero first entry.
constexpr int CP_TIMES_MIB[2] = {1, 1001};
constexpr int CP_TIME_MIB[2] = {1, 1002};

// The address kvm_nlist gives "_cp_time".
constexpr unsigned long CP_TIME_ADDRESS = 0x1000;

kvm_t the_kvm;

// One read of the file at a time; static so that a read allocates nothing.
// Large enough for the cpu lines of about 1500 CPUs in one read() call; the
// total, which comes first, asks for much less, so as not to copy the rest.
char read_buffer[131072];
constexpr size_t TOTAL_READ_SIZE = 16384;

int fail_with(int error)
{
	errno = error;
	return -1;
}

// Set once every user and group id was found equal and not root's: without
// root's rights no set*id call can make them differ again, so the ids need
// not be asked at every read (four system calls an update).
bool ids_settled = false;

// Puts the effective user and group IDs back after the open; false when
// either call failed. A failure leaves the real IDs in force, which is the
// safe side, and the next open lowers them again, so callers go on.
bool restore_effective_ids(uid_t uid, gid_t gid)
{
	const bool user_back = seteuid(uid) == 0;
	const bool group_back = setegid(gid) == 0;
	return user_back && group_back;
}

// Opens the counter file with the real user's and group's rights, so a
// set-user-ID or set-group-ID program reads only what its user may.
int open_counter_file()
{
	bool raised = false;
	uid_t real_uid = 0, effective_uid = 0, saved_uid = 0;
	gid_t real_gid = 0, effective_gid = 0, saved_gid = 0;
	if (!ids_settled) {
		(void)getresuid(&real_uid, &effective_uid, &saved_uid);
		(void)getresgid(&real_gid, &effective_gid, &saved_gid);
		raised = real_uid != effective_uid || real_gid != effective_gid;
		ids_settled = !raised && saved_uid == effective_uid && saved_gid == effective_gid &&
		              effective_uid != 0;
	}
	if (raised) {
		// Group first, while the raised user may still change it.
		if (setegid(real_gid) != 0)
			return -1;
		if (seteuid(real_uid) != 0) {
			const int error = errno;
			restore_effective_ids(effective_uid, effective_gid);
			return fail_with(error);
		}
	}
	// O_NONBLOCK: a FIFO put in the file's place must fail the read, not
	// block the applet for good waiting for a writer.
	const int fd = open(settings.stat_device, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	const int error = errno;
	if (raised)
		restore_effective_ids(effective_uid, effective_gid);
	errno = error;
	return fd;
}

// Reads the file afresh into table; 0, or -1 with errno (EINVAL when it is malformed).
int read_counter_file(CounterTable *table, int total_only)
{
	const int fd = open_counter_file();
	if (fd < 0)
		return -1;
	CounterParser parser;
	counter_parser_start(&parser, table, total_only);
	const size_t chunk = total_only ? TOTAL_READ_SIZE : sizeof read_buffer;
	int outcome = 0;
	int error = 0;
	for (;;) {
		const ssize_t got = read(fd, read_buffer, chunk);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			error = errno;
			outcome = -1;
			break;
		}
		if (got == 0) {
			outcome = counter_parser_finish(&parser);
			break;
		}
		outcome = counter_parser_feed(&parser, read_buffer, static_cast<size_t>(got));
		if (outcome != 0)
			break;
	}
	close(fd);
	if (outcome < 0)
		return fail_with(error != 0 ? error : EINVAL);
	return 0;
}

// The "cpu" line; ENOENT when the file has none.
int read_total(long *slots)
{
	CounterTable table = {};
	if (read_counter_file(&table, 1) != 0)
		return -1;
	if (!table.has_total)
		return fail_with(ENOENT);
	memcpy(slots, table.total, RECORD_SIZE);
	return 0;
}

// The "cpuN" lines into records (room for room records); the table's size
// in records, or -1 (ENOENT when the file has no such line).
long read_records(long *records, size_t room)
{
	CounterTable table = {};
	table.records = records;
	table.record_room = room;
	if (read_counter_file(&table, 0) != 0)
		return -1;
	if (table.record_count == 0)
		return fail_with(ENOENT);
	return static_cast<long>(table.record_count);
}

bool is_name(const int *name, unsigned int namelen, const int *mib)
{
	return namelen == 2 && name[0] == mib[0] && name[1] == mib[1];
}

}  // namespace

int sysctlnametomib(const char *name, int *mibp, size_t *sizep)
{
	const int *mib = nullptr;
	if (strcmp(name, "kern.cp_times") == 0) {
		if (read_records(nullptr, 0) < 0)
			return -1;
		mib = CP_TIMES_MIB;
	} else if (strcmp(name, "kern.cp_time") == 0) {
		long slots[CPUSTATES];
		if (read_total(slots) != 0)
			return -1;
		mib = CP_TIME_MIB;
	} else {
		return fail_with(ENOENT);
	}
	if (*sizep < 2)
		return fail_with(ENOMEM);
	mibp[0] = mib[0];
	mibp[1] = mib[1];
	*sizep = 2;
	return 0;
}

int sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen)
{
	const bool per_cpu = is_name(name, namelen, CP_TIMES_MIB);
	if (!per_cpu && !is_name(name, namelen, CP_TIME_MIB))
		return fail_with(ENOENT);
	if (newp != nullptr || newlen != 0)
		return fail_with(EPERM);
	if (oldlenp == nullptr)
		return 0;

	if (per_cpu) {
		const size_t room = oldp == nullptr ? 0 : *oldlenp / RECORD_SIZE;
		const long records = read_records(static_cast<long *>(oldp), room);
		if (records < 0)
			return -1;
		const size_t size = static_cast<size_t>(records) * RECORD_SIZE;
		if (oldp == nullptr || size <= *oldlenp) {
			*oldlenp = size;
			return 0;
		}
		*oldlenp = room * RECORD_SIZE;  // as much as fits, as sysctl(3) does
		return fail_with(ENOMEM);
	}

	if (oldp == nullptr) {
		*oldlenp = RECORD_SIZE;
		return 0;
	}
	long slots[CPUSTATES];
	if (read_total(slots) != 0)
		return -1;
	if (*oldlenp < RECORD_SIZE) {
		memcpy(oldp, slots, *oldlenp);
		return fail_with(ENOMEM);
	}
	memcpy(oldp, slots, RECORD_SIZE);
	*oldlenp = RECORD_SIZE;
	return 0;
}

kvm_t *kvm_open(const char *, const char *, const char *, int, const char *errstr)
{
	const int fd = open_counter_file();
	if (fd < 0) {
		if (errstr != nullptr)
			fprintf(stderr, "%s: %s: %s\n", errstr, settings.stat_device, strerror(errno));
		return nullptr;
	}
	close(fd);
	return &the_kvm;
}

int kvm_nlist(kvm_t *kd, struct nlist *nl)
{
	if (kd != &the_kvm || nl == nullptr)
		return fail_with(EINVAL);
	int missing = 0;
	for (; nl->n_name != nullptr; ++nl) {
		long slots[CPUSTATES];
		if (strcmp(nl->n_name, "_cp_time") == 0 && read_total(slots) == 0) {
			nl->n_type = 1;  // any non-zero type marks the symbol found
			nl->n_value = CP_TIME_ADDRESS;
		} else {
			nl->n_type = 0;
			nl->n_value = 0;
			++missing;
		}
	}
	return missing;
}

ssize_t kvm_read(kvm_t *kd, unsigned long addr, void *buf, size_t nbytes)
{
	if (kd != &the_kvm)
		return fail_with(EINVAL);
	if (addr != CP_TIME_ADDRESS)
		return fail_with(EFAULT);
	long slots[CPUSTATES];
	if (read_total(slots) != 0)
		return -1;
	const size_t count = nbytes < RECORD_SIZE ? nbytes : RECORD_SIZE;
	memcpy(buf, slots, count);
	return static_cast<ssize_t>(count);
}
