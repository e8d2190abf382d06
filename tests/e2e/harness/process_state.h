// SPDX-License-Identifier: BSD-2-Clause
// What /proc shows of a running process: its children, its open descriptors, its resident memory.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A child of a process as /proc shows it; state 'Z' is a zombie.
struct ChildProcess {
	pid_t pid;
	char state;
	std::string command;  // the kernel's short name
};

// The processes whose parent is pid, zombies included.
std::vector<ChildProcess> children_of(pid_t pid);

// "123 sh (Z), 124 sleep (S)", for messages.
std::string describe_children(const std::vector<ChildProcess> &children);

// Number of open file descriptors of pid (entries of /proc/PID/fd); -1 when unreadable.
int open_descriptor_count(pid_t pid);

// Resident set size of pid in KiB (VmRSS of /proc/PID/status); -1 when unreadable.
long resident_kib(pid_t pid);

// The resident anonymous memory of pid in KiB (RssAnon: heap, stacks, private
// mappings); -1 when unreadable. Unlike the whole RSS it holds no pages of
// mapped files, which the kernel may drop and read back at any time.
long anonymous_kib(pid_t pid);

// Where pid is in the kernel, for messages about a process that does not
// end: "state S, waiting in do_epoll_wait, system call 232 ...".
std::string describe_kernel_wait(pid_t pid);

// The processes of a session other than its leader that have not ended: for
// a session bus's, the services it started for a panel (mate-panel's applets,
// xfconfd).
std::vector<pid_t> session_members(pid_t session);
