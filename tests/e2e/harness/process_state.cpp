// SPDX-License-Identifier: BSD-2-Clause
// What /proc shows of a running process, read entry by entry.
#include "tests/e2e/harness/process_state.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/harness/files.h"

std::vector<ChildProcess> children_of(pid_t pid)
{
	std::vector<ChildProcess> children;
	DIR *listing = opendir("/proc");
	if (listing == nullptr)
		return children;
	while (dirent *entry = readdir(listing)) {
		// Processes are the entries of /proc with numeric names.
		if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
			continue;
		// "pid (command) state ppid ...": the command may hold spaces and parentheses.
		std::string stat = read_whole_file(std::string("/proc/") + entry->d_name + "/stat");
		// The first "(" and the last ")" enclose the command whatever it contains. In "42 (a) b) S
		// 7" the command is "a) b", the state stands two characters after the last ")" and the
		// parent's id four.
		size_t open = stat.find('(');
		size_t close = stat.rfind(')');
		// A process may end between the listing and the read; its text is then empty and it is
		// skipped.
		if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
			continue;
		char state = stat[close + 2];
		long parent = strtol(stat.c_str() + close + 4, nullptr, 10);
		// Only direct children match. Those that have ended but aren't reaped are listed too, with
		// state Z.
		if (parent == pid)
			children.push_back({static_cast<pid_t>(atol(entry->d_name)), state,
			                    stat.substr(open + 1, close - open - 1)});
	}
	closedir(listing);
	return children;
}

std::string describe_children(const std::vector<ChildProcess> &children)
{
	std::string text;
	for (const ChildProcess &child : children) {
		if (!text.empty())
			text += ", ";
		// Gives text such as "42 sh (S), 43 cat (Z)".
		text += std::to_string(child.pid) + " " + child.command + " (" + child.state + ")";
	}
	return text.empty() ? "none" : text;
}

int open_descriptor_count(pid_t pid)
{
	DIR *listing = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
	if (listing == nullptr)
		return -1;
	int count = 0;
	// Leaves out "." and "..". When pid is the caller itself, the descriptor that opendir holds is
	// counted as well.
	while (dirent *entry = readdir(listing))
		if (entry->d_name[0] != '.')
			++count;
	closedir(listing);
	return count;
}

// The kB figure after label ("VmRSS:") in /proc/PID/status, or -1.
static long status_kib(pid_t pid, const std::string &label)
{
	std::string status = read_whole_file("/proc/" + std::to_string(pid) + "/status");
	// The newline in front ties the label to the start of a line, so it can't match inside another
	// one.
	size_t at = status.find("\n" + label);
	if (at == std::string::npos)
		return -1;
	// Skips the newline and the label; strtol then passes over the blanks and stops before " kB".
	return strtol(status.c_str() + at + 1 + label.size(), nullptr, 10);
}

long resident_kib(pid_t pid)
{
	// The result is -1 for a process that is gone, and for a zombie, which has no memory figures
	// left.
	return status_kib(pid, "VmRSS:");
}

long anonymous_kib(pid_t pid)
{
	// The anonymous part of the resident memory, without file mappings and shared memory.
	return status_kib(pid, "RssAnon:");
}

std::string describe_kernel_wait(pid_t pid)
{
	const std::string dir = "/proc/" + std::to_string(pid);
	const std::string stat = read_whole_file(dir + "/stat");
	const size_t close = stat.rfind(')');
	// "?" stands for a stat file that couldn't be read. The three files are read one after
	// another, so a process that is moving may show a state and a wait that don't belong together.
	const std::string state = close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
	std::string syscall = read_whole_file(dir + "/syscall");
	while (!syscall.empty() && syscall.back() == '\n')
		syscall.pop_back();
	return "state " + state + ", waiting in " + read_whole_file(dir + "/wchan") + ", system call " + syscall;
}

std::vector<pid_t> session_members(pid_t session)
{
	std::vector<pid_t> members;
	DIR *listing = opendir("/proc");
	if (listing == nullptr)
		return members;
	while (dirent *entry = readdir(listing)) {
		if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
			continue;
		// "pid (command) state ppid pgrp session ...".
		const std::string stat = read_whole_file(std::string("/proc/") + entry->d_name + "/stat");
		const size_t close = stat.rfind(')');
		// Zombies are left out, unlike in children_of, so only members that haven't ended remain.
		if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
			continue;
		long ppid = 0, group = 0, member_of = 0;
		// Reading starts just after the state: "9 (sh) S 5 7 7" gives parent 5, group 7, session
		// 7.
		if (sscanf(stat.c_str() + close + 3, "%ld %ld %ld", &ppid, &group, &member_of) != 3)
			continue;
		const pid_t pid = static_cast<pid_t>(atol(entry->d_name));
		// The leader's pid equals the session id; it is left out, so the result holds only the
		// other members.
		if (member_of == session && pid != session)
			members.push_back(pid);
	}
	closedir(listing);
	return members;
}
