// SPDX-License-Identifier: BSD-2-Clause
// A preload that refuses the ways of waiting the applet prefers, so that the tests see the ways it falls back on.
//
// DOVIK_TEST_REFUSE names what to refuse, comma-separated: "epoll" fails
// epoll_create1, "signalfd" fails signalfd, "sigio" fails the blocking of
// SIGIO that input signals need. Each refusal appends the call's name, one a
// line, to the file DOVIK_TEST_REFUSED, so that a test knows the refusal was
// made and did not pass for want of it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool refused(const char *what)
{
	const char *list = getenv("DOVIK_TEST_REFUSE");
	if (list == nullptr)
		return false;
	const size_t length = strlen(what);
	for (const char *at = strstr(list, what); at != nullptr; at = strstr(at + 1, what))
		if ((at == list || at[-1] == ',') && (at[length] == '\0' || at[length] == ','))
			return true;
	return false;
}

// Notes the refusal of call and makes it fail with ENOSYS.
int refuse(const char *call)
{
	const char *path = getenv("DOVIK_TEST_REFUSED");
	if (path != nullptr) {
		const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
		if (fd >= 0) {
			const ssize_t wrote = write(fd, call, strlen(call));
			const ssize_t ended = write(fd, "\n", 1);
			(void)wrote;
			(void)ended;
			close(fd);
		}
	}
	errno = ENOSYS;
	return -1;
}

template <typename Function>
Function next_definition(const char *name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int epoll_create1(int flags)
{
	if (refused("epoll"))
		return refuse("epoll_create1");
	static auto next = next_definition<int (*)(int)>("epoll_create1");
	return next(flags);
}

int signalfd(int fd, const sigset_t *mask, int flags)
{
	if (refused("signalfd"))
		return refuse("signalfd");
	static auto next = next_definition<int (*)(int, const sigset_t *, int)>("signalfd");
	return next(fd, mask, flags);
}

int sigprocmask(int how, const sigset_t *set, sigset_t *old)
{
	if (how == SIG_BLOCK && set != nullptr && sigismember(set, SIGIO) == 1 && refused("sigio"))
		return refuse("sigprocmask");
	static auto next = next_definition<int (*)(int, const sigset_t *, sigset_t *)>("sigprocmask");
	return next(how, set, old);
}

}  // extern "C"
