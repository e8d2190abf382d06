// SPDX-License-Identifier: BSD-2-Clause
// Linux stand-ins for sysctl and libkvm: the counter file at counter_file_path, read afresh each time, and why a read failed.
#include "sampling/linux_counter_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>


const char *counter_file_path = nullptr;

#ifdef __linux__
long held_file_system = 0x9fa0;  // procfs's PROC_SUPER_MAGIC
#else
long held_file_system = 0;
#endif

struct kvm_t {
	int unused;  // one descriptor for the process; it holds nothing
};

namespace {

constexpr size_t RECORD_SIZE = CPUSTATES * sizeof(long);

// The numeric names handed out for the two names; any name whose first entry
// is not zero counts as resolved.
constexpr int CP_TIMES_MIB[2] = {1, 1001};
constexpr int CP_TIME_MIB[2] = {1, 1002};

// The address kvm_nlist gives "_cp_time".
constexpr unsigned long CP_TIME_ADDRESS = 0x1000;

kvm_t the_kvm;

// One read of the file at a time; static so that a read allocates nothing.
// Large enough for the cpu lines of about 1500 CPUs in one read() call; the
// total, which comes first, asks for much less, so as not to copy the rest.
// A cpu line must fit in it whole.
char read_buffer[131072];
constexpr size_t TOTAL_READ_SIZE = 16384;

int fail_with(int error)
{
	errno = error;
	return -1;
}

// Set once every user and group id was found equal and not root's: without
// root's rights no set*id call can make them differ again, so the ids need
// not be asked at every read (four system calls at each update).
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
	const int fd = open(counter_file_path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	const int error = errno;
	if (raised)
		restore_effective_ids(effective_uid, effective_gid);
	errno = error;
	return fd;
}

// The counter file held open between reads, when it is on held_file_system.
// A procfs file such as /proc/stat makes its contents anew at every read
// from offset 0 and can't be replaced by renaming, so a pread() of the held
// descriptor reads what an open by the path would, without the open and the
// close at each update. Any other file is opened by its path at every read,
// so that a file renamed into its place is followed.
struct HeldFile {
	int fd;                           // -1 when none is held
	bool plain;                       // the file at path was found on another file system
	char path[COUNTER_PATH_ROOM];     // the path fd or plain is for
};

HeldFile held = {-1, false, {}};

void forget_held()
{
	if (held.fd >= 0)
		close(held.fd);
	held.fd = -1;
	held.plain = false;
	held.path[0] = '\0';
}

// True when the file open at fd is on the file system whose files are held.
bool on_held_file_system(int fd)
{
#ifdef __linux__
	struct statfs about;
	return held_file_system != 0 && fstatfs(fd, &about) == 0 &&
	       static_cast<long>(about.f_type) == held_file_system;
#else
	(void)fd;
	return false;
#endif
}

// The line where the last malformed text stopped its parse.
size_t bad_line = 0;

// Why the last failed read of the counter file failed, in words for a
// message; set by every read that fails, so it never speaks of an older one.
char failure_reason[96];

void note_reason(const char *reason)
{
	snprintf(failure_reason, sizeof failure_reason, "%s", reason);
}

// Set when the last read found no cpu line in what is not a file, such as a
// directory or a FIFO: that is the reason to give, not the missing lines. A
// character device may stream counter text, so it is judged by what it gave.
bool last_read_not_a_file = false;

bool is_not_a_file(int fd)
{
	struct stat status;
	return fstat(fd, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode);
}

// The reason for a read that found no line it needs.
void note_missing_lines()
{
	note_reason(last_read_not_a_file ? "not a regular file" : "no cpu line");
}

// The words for a read of fd that failed with error.
void note_read_failure(int fd, int error)
{
	if (is_not_a_file(fd))
		note_reason("not a regular file");
	else if (error == EINVAL)
		snprintf(failure_reason, sizeof failure_reason, "not in /proc/stat's format: line %zu", bad_line);
	else if (error == EFBIG)
		note_reason("no cpu line in its first 4 MiB");
	else
		note_reason(strerror(error));
}

// Reads the counter text from fd into table, by read() from where fd stands
// or, when positioned, by pread() from offset 0 on.
int read_lines(int fd, size_t read_size, CounterTable *table, int total_only, bool positioned)
{
	CounterParser parser;
	counter_parser_start(&parser, table, total_only, read_buffer, sizeof read_buffer);
	off_t offset = 0;
	for (;;) {
		size_t room = 0;
		char *at = counter_parser_room(&parser, &room);
		const size_t asked = room < read_size ? room : read_size;
		const ssize_t got = positioned ? pread(fd, at, asked, offset) : read(fd, at, asked);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return -1;
		offset += got;
		const int outcome = got == 0 ? counter_parser_finish(&parser)
		                             : counter_parser_take(&parser, static_cast<size_t>(got));
		if (outcome < 0) {
			bad_line = counter_parser_bad_line(&parser);
			return fail_with(counter_parser_over_limit(&parser) ? EFBIG : EINVAL);
		}
		if (outcome > 0)
			return 0;
	}
}

// Reads the file into table, by the held descriptor or else by its path; 0,
// or -1 with errno (EINVAL when it is malformed, EFBIG when it runs on past
// the bound).
int read_file_afresh(CounterTable *table, int total_only)
{
	const size_t read_size = total_only ? TOTAL_READ_SIZE : sizeof read_buffer;
	if (held.path[0] != '\0' && strcmp(held.path, counter_file_path) != 0)
		forget_held();
	last_read_not_a_file = false;
	if (held.fd >= 0) {
		if (read_lines(held.fd, read_size, table, total_only, true) == 0)
			return 0;
		// Whatever failed, the reading is taken once more as it is without a
		// held descriptor, by an open of the path. A failed reading ends the
		// program at once, so there is no later update that could reopen the
		// file: only a failure of that open and read should end it.
		forget_held();
	}
	const int fd = open_counter_file();
	if (fd < 0) {
		note_reason(strerror(errno));
		return -1;
	}
	// Asked once for a path: a file renamed into its place is on the same
	// file system. The read of a fresh open is the plain one, as it always
	// was, even of a file to be held, so that a file that pread() can't read
	// still reads here.
	const bool hold = !held.plain && on_held_file_system(fd);
	const int result = read_lines(fd, read_size, table, total_only, false);
	const int error = errno;
	if (result != 0)
		note_read_failure(fd, error);
	last_read_not_a_file = result == 0 && !table->has_total && table->record_count == 0 && is_not_a_file(fd);
	if (result == 0 && strlen(counter_file_path) < sizeof held.path) {
		strcpy(held.path, counter_file_path);
		held.plain = !hold;
		if (hold) {
			held.fd = fd;
			return 0;
		}
	}
	close(fd);
	errno = error;
	return result;
}

// The one reading that answers every call while a reading is held, with
// room for the cpu lines of the largest machine Linux builds for.
constexpr size_t HELD_READING_ROOM = 8192;
long held_records[HELD_READING_ROOM * CPUSTATES];

struct HeldReading {
	bool holding;       // between hold_counter_reading() and release_counter_reading()
	bool taken;         // the file has been read since the hold began
	int result;         // that read's outcome: 0, or -1 with error
	int error;
	char reason[sizeof failure_reason];
	bool not_a_file;    // last_read_not_a_file after that read
	CounterTable table; // what it found, its records in held_records
};

HeldReading held_reading = {};

// Reads the file into table, from the held reading while there is one;
// 0, or -1 with errno (EINVAL when it is malformed, EFBIG when it runs on
// past the bound).
int read_counter_file(CounterTable *table, int total_only)
{
	if (!held_reading.holding)
		return read_file_afresh(table, total_only);
	HeldReading &h = held_reading;
	if (!h.taken) {
		h.table = CounterTable{};
		h.table.records = held_records;
		h.table.record_room = HELD_READING_ROOM;
		h.result = read_file_afresh(&h.table, 0);
		h.error = errno;
		memcpy(h.reason, failure_reason, sizeof h.reason);
		h.not_a_file = last_read_not_a_file;
		h.taken = true;
	}
	last_read_not_a_file = h.not_a_file;
	if (h.result != 0) {
		memcpy(failure_reason, h.reason, sizeof failure_reason);
		return fail_with(h.error);
	}
	const size_t wanted = table->records == nullptr ? 0
	                      : table->record_room < h.table.record_count ? table->record_room
	                                                                  : h.table.record_count;
	if (wanted > HELD_READING_ROOM)
		return read_file_afresh(table, total_only);  // more CPUs than the held reading keeps
	memcpy(table->total, h.table.total, sizeof table->total);
	table->has_total = h.table.has_total;
	table->record_count = h.table.record_count;
	if (wanted != 0)
		memcpy(table->records, held_records, wanted * RECORD_SIZE);
	return 0;
}

// The "cpu" line of the latest read of the table of "cpuN" lines, for the
// read of the total that comes next: -cores wants both at each update, and
// one read of the file gives both. Any later read of the lines drops it or
// takes its place, and the total read after it uses it up, so it is never
// older than that read.
long kept_total[CPUSTATES];
bool total_kept = false;

// The "cpu" line; ENOENT when the file has none.
int read_total(long *slots)
{
	if (total_kept) {
		total_kept = false;
		memcpy(slots, kept_total, RECORD_SIZE);
		return 0;
	}
	CounterTable table = {};
	if (read_counter_file(&table, 1) != 0)
		return -1;
	if (!table.has_total) {
		note_missing_lines();
		return fail_with(ENOENT);
	}
	memcpy(slots, table.total, RECORD_SIZE);
	return 0;
}

// The "cpuN" lines into records (room for room records); the table's size
// in records, or -1. A file with its "cpu" line but no "cpuN" line (every
// CPU offline) has a table of 0 records; one with no cpu line at all is no
// counter file (ENOENT). A read of the table itself (records not null) keeps
// the "cpu" line for the total read after it.
long read_records(long *records, size_t room)
{
	CounterTable table = {};
	table.records = records;
	table.record_room = room;
	total_kept = false;
	if (read_counter_file(&table, 0) != 0)
		return -1;
	if (table.record_count == 0 && !table.has_total) {
		note_missing_lines();
		return fail_with(ENOENT);
	}
	// Only a total the file had: without one the read of the total looks for
	// itself and fails as it always has.
	if (table.has_total && records != nullptr) {
		memcpy(kept_total, table.total, RECORD_SIZE);
		total_kept = true;
	}
	return static_cast<long>(table.record_count);
}

bool is_name(const int *name, unsigned int namelen, const int *mib)
{
	return namelen == 2 && name[0] == mib[0] && name[1] == mib[1];
}

}  // namespace

void forget_kept_total()
{
	total_kept = false;
}

int read_counter_lines(int fd, size_t read_size, CounterTable *table, int total_only)
{
	return read_lines(fd, read_size, table, total_only, false);
}

int pread_counter_lines(int fd, size_t read_size, CounterTable *table, int total_only)
{
	return read_lines(fd, read_size, table, total_only, true);
}

void forget_held_counter_file()
{
	forget_held();
}

int sysctlnametomib(const char *name, int *mibp, size_t *sizep)
{
	const int *mib = nullptr;
	if (strcmp(name, "kern.cp_times") == 0) {
		// The name is there while the file has cpuN lines; the table may
		// later lose them all (every CPU offline) and read as empty.
		const long records = read_records(nullptr, 0);
		if (records <= 0)
			return records < 0 ? -1 : fail_with(ENOENT);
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
		note_reason("more cpu lines than at start");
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

kvm_t *kvm_open(const char *, const char *, const char *, int, const char *)
{
	// Whatever fails is said by the reading that needs the symbol, in the
	// words of word_counter_failure(), so this says nothing of its own.
	long slots[CPUSTATES];
	return read_total(slots) == 0 ? &the_kvm : nullptr;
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

void hold_counter_reading()
{
	held_reading = HeldReading{};
	held_reading.holding = true;
}

void release_counter_reading()
{
	held_reading.holding = false;
	held_reading.taken = false;
}

void word_counter_failure(const char *kernel_words, char *text, size_t room)
{
	if (failure_reason[0] == '\0')
		snprintf(text, room, "%s", kernel_words);
	else
		snprintf(text, room, "dovik: cannot read %s: %s", counter_file_path, failure_reason);
}

void word_missing_cpu_table(char *text, size_t room)
{
	snprintf(text, room, "dovik: no cpuN line in %s, so -cores shows no CPU", counter_file_path);
}
