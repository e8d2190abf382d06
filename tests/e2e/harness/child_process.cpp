// SPDX-License-Identifier: BSD-2-Clause
// Children of the test runner: fork and exec with captured output, reaping, and reports of how they ended.
#include "tests/e2e/harness/child_process.h"

#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/waiting.h"

// The child's side of spawn_process: never returns. The test runner has one
// thread, so the environment can be changed between fork and exec.
[[noreturn]] static void exec_child(char *const *argv, const char *display_name, char *const *environment,
                                    int out_fd, int err_fd, int extra_fd)
{
#ifdef __linux__
	// A test runner that dies (an assertion, an X error) takes its servers and applets along.
	prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
	if (display_name[0] != '\0')
		setenv("DISPLAY", display_name, 1);
	else
		unsetenv("DISPLAY");
	for (char *const *entry = environment; *entry != nullptr; ++entry)
		putenv(*entry);
	// Standard input comes from /dev/null, so a child that reads it gets end of file at once
	// instead of sharing the test runner's input.
	int null_fd = open("/dev/null", O_RDONLY);
	if (null_fd >= 0)
		dup2(null_fd, 0);
	// The files were opened close-on-exec, but a descriptor made by dup2 doesn't have that flag,
	// so 1 and 2 survive the exec. Both copies come before extra_fd is put on 3: that step would
	// overwrite out_fd or err_fd if one of them were 3.
	dup2(out_fd, 1);
	dup2(err_fd, 2);
	if (extra_fd == 3)
		fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
	else if (extra_fd >= 0)
		dup2(extra_fd, 3);
	// Nothing else of the test runner (its X connection, pipes) leaks into the child.
	for (int fd = extra_fd >= 0 ? 4 : 3; fd < 1024; ++fd)
		close(fd);
	// An ignored signal stays ignored across exec, so the default is restored: the child doesn't
	// inherit the runner's choice for SIGPIPE.
	signal(SIGPIPE, SIG_DFL);
	execvp(argv[0], argv);
	// Reached only when execvp fails. Descriptor 2 is already the child's stderr file, so
	// process_report shows this text.
	static const char message[] = "exec failed\n";
	ssize_t ignored = write(2, message, sizeof message - 1);
	(void)ignored;
	// _exit leaves out the exit handlers and stdio buffers that fork copied from the runner. 127
	// is also what a shell gives for a command it can't find.
	_exit(127);
}

::testing::AssertionResult spawn_process(Process *process, const ProcessStart &start, std::string *error)
{
	*process = Process{};
	process->name = start.name;
	// The paths are set before anything can fail, so a report on a child that never started still
	// has its name and files. A second start with the same name and work_dir truncates the first
	// one's output.
	process->stdout_path = start.work_dir + "/" + start.name + ".stdout";
	process->stderr_path = start.work_dir + "/" + start.name + ".stderr";
	int out_fd = open(process->stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	int err_fd = open(process->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (out_fd < 0 || err_fd < 0) {
		// Taken before the close calls below, which may change errno.
		const std::string reason = strerror(errno);
		if (out_fd >= 0)
			close(out_fd);
		if (err_fd >= 0)
			close(err_fd);
		return failed("can't create the output files of " + start.name + " in " + start.work_dir + ": " + reason,
		              error);
	}
	std::vector<char *> args;
	// The pointers lead into start's own strings, which outlive the fork; the child then works on
	// its copy of that memory.
	for (const std::string &arg : start.argv)
		args.push_back(const_cast<char *>(arg.c_str()));
	args.push_back(nullptr);
	// putenv keeps the text it is given: the child's copies of these strings live until its exec.
	std::vector<char *> variables;
	for (const std::string &variable : start.environment)
		variables.push_back(const_cast<char *>(variable.c_str()));
	variables.push_back(nullptr);
	// fork copies stdio buffers too; flushing first leaves no pending output of the runner in the
	// child's copy.
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid == 0)
		exec_child(args.data(), start.display_name.c_str(), variables.data(), out_fd, err_fd, start.extra_fd);
	// The child has its own copies of both descriptors, so the runner doesn't gather two more with
	// each start.
	close(out_fd);
	close(err_fd);
	if (pid < 0)
		return failed("fork failed for " + start.name + ": " + strerror(errno), error);
	// Success means that the fork worked. A program that can't be executed shows up later, as exit
	// status 127.
	process->pid = pid;
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult start_process(Process *process, const std::string &name,
                                         const std::vector<std::string> &argv, const std::string &display_name,
                                         const std::string &work_dir, std::string *error)
{
	return spawn_process(process, {name, argv, {}, display_name, work_dir, -1}, error);
}

::testing::AssertionResult start_process_with_environment(Process *process, const std::string &name,
                                                          const std::vector<std::string> &argv,
                                                          const std::vector<std::string> &environment,
                                                          const std::string &display_name,
                                                          const std::string &work_dir, std::string *error)
{
	return spawn_process(process, {name, argv, environment, display_name, work_dir, -1}, error);
}

bool process_running(Process *process)
{
	if (process->pid <= 0 || process->ended)
		return false;
	int status = 0;
	pid_t got = waitpid(process->pid, &status, WNOHANG);
	if (got == process->pid) {
		// A child can be reaped only once, so the result is kept here. Later calls return early
		// and never ask about an id that the system may have given to another process.
		process->ended = true;
		process->wait_status = status;
		return false;
	}
	return true;
}

bool wait_for_exit(Process *process, int timeout_ms)
{
	// The process is checked before the deadline, so one that has already ended counts even with a
	// timeout of 0.
	Wait wait = begin_wait(timeout_ms);
	while (process_running(process))
		if (!keep_waiting(&wait))
			return false;
	// process_running is also false for a child that was never started; the pid tells that case
	// from a real end.
	return process->pid > 0;
}

void signal_session(Process *process, int signal_number)
{
	// A negative id names a process group, and setsid gives the leader a group id equal to its
	// pid. ended changes only on reaping, so helpers can still be signalled after the leader has
	// exited but before it is reaped.
	if (process->pid > 0 && !process->ended)
		kill(-process->pid, signal_number);
}

void stop_process(Process *process)
{
	if (!process_running(process))
		return;
	kill(process->pid, SIGTERM);
	if (wait_for_exit(process, 1000))
		return;
	kill(process->pid, SIGKILL);
	// SIGKILL can't be caught or ignored, so this wait needs no deadline.
	int status = 0;
	if (waitpid(process->pid, &status, 0) == process->pid) {
		process->ended = true;
		process->wait_status = status;
	}
}

bool exited_with(const Process &process, int status)
{
	// ended must be tested first: wait_status starts at 0, which would otherwise read as an exit
	// with status 0.
	return process.ended && WIFEXITED(process.wait_status) && WEXITSTATUS(process.wait_status) == status;
}

std::string describe_end(const Process &process)
{
	if (process.pid <= 0)
		return "never started";
	// Nothing is reaped here, so a child that has exited reads as "running" until process_running
	// or one of its callers has noticed.
	if (!process.ended)
		return "running";
	if (WIFEXITED(process.wait_status))
		return "exit status " + std::to_string(WEXITSTATUS(process.wait_status));
	if (WIFSIGNALED(process.wait_status))
		return "killed by signal " + std::to_string(WTERMSIG(process.wait_status));
	return "ended with wait status " + std::to_string(process.wait_status);
}

std::string process_stdout(const Process &process)
{
	return read_whole_file(process.stdout_path);
}

std::string process_stderr(const Process &process)
{
	return read_whole_file(process.stderr_path);
}

std::string process_report(const Process &process)
{
	return "---- " + process.name + " (" + describe_end(process) + ") stdout ----\n" + process_stdout(process) +
	       "---- " + process.name + " stderr ----\n" + process_stderr(process) + "---- end of " + process.name +
	       " ----\n";
}
