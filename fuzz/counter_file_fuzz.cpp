// Fuzz target: any bytes as the Linux counter file, parsed whole, in chunks and through the kernel stand-ins.
//
// Every input must give a reading or a clean failure. A line-by-line model
// written apart from the parser says which, and what the reading holds; the
// whole-text parse (with its fast path for lines that lie whole in the buffer), a parse fed in small
// chunks (the byte path) and the sysctl and kvm stand-ins reading the bytes
// from a file must all agree with it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/settings.h"
#include "sampling/kernel_interface.h"
#include "sampling/linux_counter_file.h"

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	fprintf(stderr, "\ncounter file fuzz: %s\n%s\n", what, detail.c_str());
	abort();
}

// What the model makes of a text.
struct ModelReading {
	bool malformed;
	bool has_total;
	long total[CPUSTATES];
	std::vector<long> records;  // CPUSTATES per CPU, record_count CPUs
};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// A field: digits only, at most LONG_MAX.
bool model_value(const std::string &token, unsigned long *value)
{
	unsigned long v = 0;
	for (unsigned char c : token) {
		if (!is_digit(c))
			return false;
		const unsigned long digit = c - '0';
		if (v > (static_cast<unsigned long>(LONG_MAX) - digit) / 10)
			return false;
		v = v * 10 + digit;
	}
	*value = v;
	return true;
}

bool model_sum(unsigned long a, unsigned long b, unsigned long *sum)
{
	if (a > static_cast<unsigned long>(LONG_MAX) - b)
		return false;
	*sum = a + b;
	return true;
}

// One "cpu" or "cpuN" line (without its newline); false when it is malformed.
bool model_cpu_line(const std::string &line, ModelReading *m, bool *total_line)
{
	size_t at = 3;
	unsigned long cpu = 0;
	bool numbered = false;
	while (at < line.size() && is_digit(static_cast<unsigned char>(line[at]))) {
		cpu = cpu * 10 + static_cast<unsigned long>(line[at] - '0');
		numbered = true;
		if (cpu >= COUNTER_FILE_CPU_LIMIT)
			return false;
		++at;
	}
	if (at < line.size() && line[at] != ' ' && line[at] != '\t')
		return false;

	unsigned long f[10] = {};
	size_t fields = 0;
	while (at < line.size()) {
		if (line[at] == ' ' || line[at] == '\t') {
			++at;
			continue;
		}
		size_t end = at;
		while (end < line.size() && line[end] != ' ' && line[end] != '\t')
			++end;
		unsigned long value = 0;
		if (!model_value(line.substr(at, end - at), &value))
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
	const long slots[CPUSTATES] = {static_cast<long>(f[0]), static_cast<long>(f[1]),
	                               static_cast<long>(f[2]), static_cast<long>(interrupt),
	                               static_cast<long>(idle)};
	long *record = m->total;
	*total_line = !numbered;
	if (numbered) {
		if (m->records.size() < (cpu + 1) * CPUSTATES)
			m->records.resize((cpu + 1) * CPUSTATES, 0);
		record = &m->records[cpu * CPUSTATES];
	} else {
		m->has_total = true;
	}
	memcpy(record, slots, sizeof slots);
	return true;
}

// Lines before the first cpu line are skipped; the first other line after
// one ends the text. With total_only the "cpu" line ends it too.
ModelReading model_parse(const std::string &text, bool total_only)
{
	ModelReading m{};
	bool seen_cpu_line = false;
	size_t start = 0;
	while (start < text.size()) {
		size_t newline = text.find('\n', start);
		if (newline == std::string::npos)
			newline = text.size();
		const std::string line = text.substr(start, newline - start);
		start = newline + 1;
		if (line.compare(0, 3, "cpu") != 0 || line.size() < 3) {
			if (seen_cpu_line)
				break;
			continue;
		}
		bool total_line = false;
		if (!model_cpu_line(line, &m, &total_line)) {
			m.malformed = true;
			return m;
		}
		seen_cpu_line = true;
		if (total_only && total_line)
			break;
	}
	return m;
}

// Fills records with a pattern that a parse must not leave in a record it covers.
constexpr long UNTOUCHED = 0x5a5a5a5a5a5a5a5aL;

std::string describe(const char *how, size_t room, bool total_only)
{
	return std::string(how) + ", room " + std::to_string(room) + ", total_only " +
	       std::to_string(total_only);
}

// A parse's table against the model.
void check_table(int outcome, const CounterTable &table, const long *records, size_t room,
                 const ModelReading &m, const std::string &how)
{
	if (outcome != 0 && outcome != -1)
		fail("outcome neither 0 nor -1", how + ": " + std::to_string(outcome));
	if ((outcome == -1) != m.malformed)
		fail(m.malformed ? "malformed text accepted" : "good text refused", how);
	if (m.malformed)
		return;
	const size_t count = m.records.size() / CPUSTATES;
	if (table.record_count != count)
		fail("record count differs from the model", how + ": " +
		                                                std::to_string(table.record_count) +
		                                                ", model " + std::to_string(count));
	if ((table.has_total != 0) != m.has_total)
		fail("has_total differs from the model", how);
	for (int k = 0; k < CPUSTATES; ++k) {
		if (table.total[k] != (m.has_total ? m.total[k] : 0))
			fail("total slot differs from the model", how + ", slot " + std::to_string(k));
	}
	for (size_t r = 0; r < room; ++r) {
		for (int k = 0; k < CPUSTATES; ++k) {
			const long got = records[r * CPUSTATES + k];
			const long expected = r < count ? m.records[r * CPUSTATES + k] : UNTOUCHED;
			if (got != expected)
				fail("record slot differs from the model",
				     how + ", cpu " + std::to_string(r) + " slot " + std::to_string(k) + ": " +
				         std::to_string(got) + ", model " + std::to_string(expected));
		}
	}
}

// Rooms: none, a few (records past it are counted, not stored) and plenty.
const size_t ROOMS[] = {0, 3, 40};

void parse_whole(const std::string &text, const ModelReading &m, size_t room, bool total_only)
{
	// A block of exactly the room, so that a write past it is caught.
	long *records = static_cast<long *>(malloc((room ? room : 1) * CPUSTATES * sizeof(long)));
	for (size_t i = 0; i < room * CPUSTATES; ++i)
		records[i] = UNTOUCHED;
	CounterTable table = {};
	table.records = room ? records : nullptr;
	table.record_room = room;
	// The text in a block of its own size: no byte past it can be read unseen.
	char *copy = static_cast<char *>(malloc(text.size() ? text.size() : 1));
	memcpy(copy, text.data(), text.size());
	const int outcome = parse_counter_text(copy, text.size(), &table, total_only);
	free(copy);
	check_table(outcome, table, records, room, m, describe("whole", room, total_only));
	free(records);
}

void parse_chunked(const std::string &text, const ModelReading &m, size_t chunk, bool total_only)
{
	const size_t room = 40;
	long records[room * CPUSTATES];
	for (long &slot : records)
		slot = UNTOUCHED;
	CounterTable table = {};
	table.records = records;
	table.record_room = room;
	CounterParser parser;
	counter_parser_start(&parser, &table, total_only);
	int outcome = 0;
	for (size_t at = 0; at < text.size() && outcome == 0; at += chunk) {
		const size_t length = text.size() - at < chunk ? text.size() - at : chunk;
		char *piece = static_cast<char *>(malloc(length));
		memcpy(piece, text.data() + at, length);
		outcome = counter_parser_feed(&parser, piece, length);
		free(piece);
	}
	if (outcome == 0)
		outcome = counter_parser_finish(&parser);
	else if (outcome == 1)
		outcome = 0;
	check_table(outcome, table, records, room,
	            m, describe(("chunks of " + std::to_string(chunk)).c_str(), room, total_only));
}

// The stand-ins read the text from a file, as the program does.
int file_fd = -1;

void check_stand_ins(const std::string &text, const ModelReading &all, const ModelReading &total)
{
	if (ftruncate(file_fd, 0) != 0 ||
	    pwrite(file_fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
		fail("cannot write the counter file", strerror(errno));

	const bool per_cpu_ok = !all.malformed && !all.records.empty();
	int mib[2] = {0, 0};
	size_t mib_length = 2;
	const int resolved = sysctlnametomib("kern.cp_times", mib, &mib_length);
	if ((resolved == 0) != per_cpu_ok)
		fail("kern.cp_times resolved against the model", std::to_string(resolved));
	if (resolved == 0) {
		const size_t count = all.records.size() / CPUSTATES;
		long buffer[16 * CPUSTATES];
		size_t length = sizeof buffer;
		const int got = sysctl(mib, 2, buffer, &length, nullptr, 0);
		const size_t expected_length = count * CPUSTATES * sizeof(long);
		if (count <= 16) {
			if (got != 0 || length != expected_length ||
			    memcmp(buffer, all.records.data(), expected_length) != 0)
				fail("kern.cp_times read differs from the model", std::to_string(count) + " cpus");
		} else if (got != -1 || errno != ENOMEM) {
			fail("kern.cp_times read past a short buffer did not fail with ENOMEM",
			     std::to_string(count) + " cpus");
		}
	}

	const bool total_ok = !total.malformed && total.has_total;
	mib_length = 2;
	if ((sysctlnametomib("kern.cp_time", mib, &mib_length) == 0) != total_ok)
		fail("kern.cp_time resolved against the model", "");
	if (total_ok) {
		long slots[CPUSTATES];
		size_t length = sizeof slots;
		if (sysctl(mib, 2, slots, &length, nullptr, 0) != 0 || length != sizeof slots ||
		    memcmp(slots, total.total, sizeof slots) != 0)
			fail("kern.cp_time read differs from the model", "");
	}

	kvm_t *kvm = kvm_open(nullptr, nullptr, nullptr, 0, "kvm_open");
	if (kvm == nullptr)
		fail("kvm_open failed on a readable file", "");
	struct nlist list[2] = {{"_cp_time", 0, 0}, {nullptr, 0, 0}};
	kvm_nlist(kvm, list);
	if ((list[0].n_type != 0) != total_ok)
		fail("_cp_time found against the model", "");
	if (total_ok) {
		long slots[CPUSTATES];
		if (kvm_read(kvm, list[0].n_value, slots, sizeof slots) != sizeof slots ||
		    memcmp(slots, total.total, sizeof slots) != 0)
			fail("kvm_read differs from the model", "");
	}
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	file_fd = memfd_create("counter-file", 0);
	if (file_fd < 0)
		fail("cannot make the counter file", strerror(errno));
	snprintf(settings.stat_device, sizeof settings.stat_device, "/proc/self/fd/%d", file_fd);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	const ModelReading all = model_parse(text, false);
	const ModelReading total = model_parse(text, true);

	for (size_t room : ROOMS) {
		parse_whole(text, all, room, false);
		parse_whole(text, total, room, true);
	}
	// Chunks cut lines anywhere; small ones keep every line off the fast path.
	for (size_t chunk : {size_t{1}, size_t{7}, size_t{29}}) {
		parse_chunked(text, all, chunk, false);
		parse_chunked(text, total, chunk, true);
	}
	check_stand_ins(text, all, total);
	return 0;
}
