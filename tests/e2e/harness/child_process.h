// SPDX-License-Identifier: BSD-2-Clause
// Children of the test runner: started with their output in files, reaped, and reported on.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/outcome.h"

// A child process with its standard output and error captured to files.
struct Process {
	pid_t pid = -1;
	std::string name;         // for messages
	std::string stdout_path;
	std::string stderr_path;
	bool ended = false;       // reaped; wait_status holds how it ended
	int wait_status = 0;
};

// What a child is started with: argv[0] is looked up on PATH; DISPLAY is set
// to display_name, or unset when it is empty; environment adds "NAME=value"
// entries; output goes to files in work_dir named after name; extra_fd, when
// not -1, is the child's descriptor 3.
struct ProcessStart {
	std::string name;
	std::vector<std::string> argv;
	std::vector<std::string> environment;
	std::string display_name;
	std::string work_dir;
	int extra_fd = -1;
};

// Starts a child as described; the reason when it can't be started.
::testing::AssertionResult spawn_process(Process *process, const ProcessStart &start, std::string *error = nullptr);

// Starts argv with DISPLAY set to display_name (or unset when empty), output in work_dir.
::testing::AssertionResult start_process(Process *process, const std::string &name,
                                         const std::vector<std::string> &argv, const std::string &display_name,
                                         const std::string &work_dir, std::string *error = nullptr);

// start_process with extra variables, "NAME=value" each, in the child's environment.
::testing::AssertionResult start_process_with_environment(Process *process, const std::string &name,
                                                          const std::vector<std::string> &argv,
                                                          const std::vector<std::string> &environment,
                                                          const std::string &display_name,
                                                          const std::string &work_dir, std::string *error = nullptr);

// Reaps the process if it has ended; true while it is still running.
bool process_running(Process *process);

// Waits up to timeout_ms for the process to end; true when it has.
bool wait_for_exit(Process *process, int timeout_ms);

// Ends a running process with SIGTERM (SIGKILL after a second) and reaps it.
void stop_process(Process *process);

// Sends signal_number to the whole session of a process that was started in
// a session of its own (through setsid), so that the helpers it forked go
// with it. The leader must not be reaped yet: until then its id still names
// the group. Nothing is sent to a process that has ended.
void signal_session(Process *process, int signal_number);

// True when the process ended through exit with this status.
bool exited_with(const Process &process, int status);

// How the process ended, for messages: "running", "exit status 1", "killed by signal 9".
std::string describe_end(const Process &process);

// Everything the process wrote so far on standard output.
std::string process_stdout(const Process &process);

// Everything the process wrote so far on standard error.
std::string process_stderr(const Process &process);

// Both outputs and the way it ended, labelled, for failure messages.
std::string process_report(const Process &process);
