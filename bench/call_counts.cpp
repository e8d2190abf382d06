// SPDX-License-Identifier: BSD-2-Clause
// Wrappers that count allocations, X round trips and X requests, in a program or as a preload.
//
// Built into a benchmark, they count while call_counting is 1. Built as the
// preload library (DOVIK_COUNT_PRELOAD), they start counting at the first
// sleep between two ticks, when the measured program has finished its set-up
// and entered its loop, or after DOVIK_COUNT_SKIP further sleeps, and copy the
// counters into the file named by DOVIK_COUNT_FILE at every sleep, so a script
// can read them while the program runs.
#include "bench/call_counts.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>

CallCounts call_counts;
int call_counting = 0;

// glibc's own allocator entry points: the wrappers can't look up "malloc"
// with dlsym, since dlsym itself allocates.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);

// libxcb, through which Xlib talks to the server; declared here so that the
// wrappers need no xcb headers. Only pointers pass through.
struct xcb_connection_t;
struct xcb_generic_error_t;
struct xcb_generic_event_t;
}

namespace {

void count_allocation()
{
	if (call_counting)
		call_counts.allocations += 1;
}

// The next definition of a symbol after ours: the library's own.
template <typename Function>
Function next_definition(const char *name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void *malloc(size_t size) noexcept
{
	count_allocation();
	return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept
{
	count_allocation();
	return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) noexcept
{
	count_allocation();
	return __libc_realloc(block, size);
}

void *memalign(size_t alignment, size_t size) noexcept
{
	count_allocation();
	return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
	count_allocation();
	return __libc_memalign(alignment, size);
}

int posix_memalign(void **result, size_t alignment, size_t size) noexcept
{
	count_allocation();
	void *block = __libc_memalign(alignment, size);
	if (block == nullptr)
		return ENOMEM;
	*result = block;
	return 0;
}

void *valloc(size_t size) noexcept
{
	count_allocation();
	return __libc_valloc(size);
}

void *pvalloc(size_t size) noexcept
{
	count_allocation();
	return __libc_pvalloc(size);
}

// Every Xlib round trip (_XReply, so XSync and every query) waits here.
void *xcb_wait_for_reply(xcb_connection_t *connection, unsigned int request, xcb_generic_error_t **error)
{
	using Function = void *(*)(xcb_connection_t *, unsigned int, xcb_generic_error_t **);
	static Function next = next_definition<Function>("xcb_wait_for_reply");
	if (call_counting)
		call_counts.round_trips += 1;
	return next(connection, request, error);
}

void *xcb_wait_for_reply64(xcb_connection_t *connection, uint64_t request, xcb_generic_error_t **error)
{
	using Function = void *(*)(xcb_connection_t *, uint64_t, xcb_generic_error_t **);
	static Function next = next_definition<Function>("xcb_wait_for_reply64");
	if (call_counting)
		call_counts.round_trips += 1;
	return next(connection, request, error);
}

// XNextEvent with an empty queue blocks here.
xcb_generic_event_t *xcb_wait_for_event(xcb_connection_t *connection)
{
	using Function = xcb_generic_event_t *(*)(xcb_connection_t *);
	static Function next = next_definition<Function>("xcb_wait_for_event");
	if (call_counting)
		call_counts.blocking_waits += 1;
	return next(connection);
}

// Xlib hands its whole request buffer to xcb here, with the number of requests in it.
int xcb_writev(xcb_connection_t *connection, struct iovec *vector, int count, uint64_t requests)
{
	using Function = int (*)(xcb_connection_t *, struct iovec *, int, uint64_t);
	static Function next = next_definition<Function>("xcb_writev");
	if (call_counting) {
		call_counts.flushes += 1;
		call_counts.requests += requests;
	}
	return next(connection, vector, count, requests);
}

}  // extern "C"

#if defined(DOVIK_COUNT_PRELOAD)

namespace {

CallCounts *published = nullptr;

// usleep calls still to pass before counting starts; -1 until the first.
long ticks_to_skip = -1;

// Maps the count file once, before counting starts, so publishing is a copy.
void map_count_file()
{
	const char *path = getenv("DOVIK_COUNT_FILE");
	if (path == nullptr)
		return;
	const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	if (ftruncate(fd, sizeof(CallCounts)) == 0) {
		void *mapping = mmap(nullptr, sizeof(CallCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		if (mapping != MAP_FAILED)
			published = static_cast<CallCounts *>(mapping);
	}
	::close(fd);
}

template <typename Function>
Function next_open(const char *name)
{
	return next_definition<Function>(name);
}

int open_mode(int flags, va_list arguments)
{
	return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

void count_open()
{
	if (call_counting)
		call_counts.opens += 1;
}

}  // namespace

extern "C" {

// Starts counting once the loop has begun, and publishes the counts at each tick.
static void count_tick()
{
	if (ticks_to_skip < 0) {
		const char *skip = getenv("DOVIK_COUNT_SKIP");
		ticks_to_skip = skip != nullptr ? atol(skip) : 0;
		map_count_file();
	}
	if (!call_counting && ticks_to_skip-- <= 0)
		call_counting = 1;
	if (call_counting)
		call_counts.ticks += 1;
	if (published != nullptr)
		memcpy(published, &call_counts, sizeof call_counts);
}

// The sleep of each period: usleep in the floors, sigtimedwait in the
// applet's 10 ms loop, epoll_wait in its -wait loop (or poll() with a timeout
// or beside the clock timer, where epoll can't be had). xcb's own poll(),
// before a write, has one descriptor and no timeout.
int usleep(useconds_t microseconds)
{
	using Function = int (*)(useconds_t);
	static Function next = next_definition<Function>("usleep");
	count_tick();
	return next(microseconds);
}

int sigtimedwait(const sigset_t *set, siginfo_t *info, const struct timespec *timeout)
{
	using Function = int (*)(const sigset_t *, siginfo_t *, const struct timespec *);
	static Function next = next_definition<Function>("sigtimedwait");
	count_tick();
	return next(set, info, timeout);
}

int poll(struct pollfd *fds, nfds_t count, int timeout)
{
	using Function = int (*)(struct pollfd *, nfds_t, int);
	static Function next = next_definition<Function>("poll");
	if (count != 1 || timeout >= 0)
		count_tick();
	return next(fds, count, timeout);
}

// poll() as a program built with _FORTIFY_SOURCE calls it.
int __poll_chk(struct pollfd *fds, nfds_t count, int timeout, size_t fds_size)
{
	using Function = int (*)(struct pollfd *, nfds_t, int, size_t);
	static Function next = next_definition<Function>("__poll_chk");
	if (count != 1 || timeout >= 0)
		count_tick();
	return next(fds, count, timeout, fds_size);
}

int epoll_wait(int set, struct epoll_event *events, int room, int timeout)
{
	using Function = int (*)(int, struct epoll_event *, int, int);
	static Function next = next_definition<Function>("epoll_wait");
	count_tick();
	return next(set, events, room, timeout);
}

int open(const char *path, int flags, ...)
{
	using Function = int (*)(const char *, int, ...);
	static Function next = next_open<Function>("open");
	va_list arguments;
	va_start(arguments, flags);
	const int mode = open_mode(flags, arguments);
	va_end(arguments);
	count_open();
	return next(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
	using Function = int (*)(const char *, int, ...);
	static Function next = next_open<Function>("open64");
	va_list arguments;
	va_start(arguments, flags);
	const int mode = open_mode(flags, arguments);
	va_end(arguments);
	count_open();
	return next(path, flags, mode);
}

int openat(int directory, const char *path, int flags, ...)
{
	using Function = int (*)(int, const char *, int, ...);
	static Function next = next_open<Function>("openat");
	va_list arguments;
	va_start(arguments, flags);
	const int mode = open_mode(flags, arguments);
	va_end(arguments);
	count_open();
	return next(directory, path, flags, mode);
}

}  // extern "C"

#endif
