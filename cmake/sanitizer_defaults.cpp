// SPDX-License-Identifier: BSD-2-Clause
// Sanitizer runtime options compiled into every program of the sanitizer build.
#include <unistd.h>

// A distinct exit status keeps a sanitizer report from passing for the
// program's own status 1. LSan checks at every exit; the link-order check is
// off because tests may preload libfaketime ahead of the runtime; a malloc
// too big to serve returns null as it would without ASan, since the program
// reports that itself.
extern "C" const char *__asan_default_options()
{
	// A set-user-ID or set-group-ID process can't be inspected by the leak
	// checker (it is not dumpable, so its threads can't be stopped and read);
	// such runs keep every check but that one.
	const bool set_id = getuid() != geteuid() || getgid() != getegid();
	if (set_id)
		return "halt_on_error=1:detect_leaks=0:exitcode=86:abort_on_error=0:"
		       "verify_asan_link_order=0:allocator_may_return_null=1:strict_string_checks=1:"
		       "check_initialization_order=1:detect_stack_use_after_return=1";
	return "halt_on_error=1:detect_leaks=1:exitcode=86:abort_on_error=0:"
	       "verify_asan_link_order=0:allocator_may_return_null=1:strict_string_checks=1:"
	       "check_initialization_order=1:detect_stack_use_after_return=1";
}

extern "C" const char *__ubsan_default_options()
{
	return "halt_on_error=1:print_stacktrace=1:exitcode=86";
}

extern "C" const char *__lsan_default_options()
{
	return "exitcode=86";
}
