// Harness for tests of the built dovik binary on a private X server: Xvfb, counter files, processes, windows, pixels.
#include "tests/e2e/harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#if DOVIK_E2E_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Scratch directory -----------------------------------------------------

std::string make_work_dir()
{
	// An unset or empty TMPDIR falls back to /tmp. With TMPDIR=/var/tmp the pattern becomes
	// /var/tmp/dovik-e2e-XXXXXX.
	const char *base = getenv("TMPDIR");
	std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/dovik-e2e-XXXXXX";
	// mkdtemp writes the unique suffix over the six X characters, so it needs a writable,
	// null-terminated copy and not the string itself. On failure the empty result leaves errno for
	// begin_session to report.
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	if (mkdtemp(buffer.data()) == nullptr)
		return "";
	return buffer.data();
}

// Deletes depth first, because rmdir accepts just an empty directory. Results are ignored:
// whatever can't be removed stays, and its parents stay with it.
void remove_work_dir(const std::string &dir)
{
	if (dir.empty())
		return;
	DIR *listing = opendir(dir.c_str());
	if (listing != nullptr) {
		while (dirent *entry = readdir(listing)) {
			// Following "." would recurse without end, and ".." would climb out of the scratch
			// directory.
			if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
				continue;
			std::string path = dir + "/" + entry->d_name;
			struct stat info;
			// lstat looks at the entry itself, so a symbolic link to a directory is unlinked and
			// the directory it points to is left alone.
			if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
				remove_work_dir(path);
			else
				unlink(path.c_str());
		}
		closedir(listing);
	}
	rmdir(dir.c_str());
}

// ---- Waiting ---------------------------------------------------------------

static constexpr long POLL_INTERVAL_NS = 10 * 1000 * 1000;

// Turns a timeout into an absolute deadline, so the time a caller spends on its checks between
// pauses counts against the timeout too. The monotonic clock keeps a change of the system time
// from stretching or cutting the wait.
Wait begin_wait(int timeout_ms)
{
	Wait wait;
	clock_gettime(CLOCK_MONOTONIC, &wait.deadline);
	wait.deadline.tv_sec += timeout_ms / 1000;
	wait.deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
	// tv_nsec must stay below one second for keep_waiting's comparison to hold. At 10.7 s with a
	// timeout of 1500 ms the sums are 11 s and 1200000000 ns, which this carries to 12 s and
	// 200000000 ns.
	if (wait.deadline.tv_nsec >= 1000000000L) {
		wait.deadline.tv_sec += 1;
		wait.deadline.tv_nsec -= 1000000000L;
	}
	wait.timeout_ms = timeout_ms;
	return wait;
}

// Meant to be called after a failed check: it either reports that the deadline has passed, without
// sleeping, or sleeps one interval and asks for another check. The condition is therefore tested
// at least once, even with a timeout of 0, and once more after the last pause.
bool keep_waiting(Wait *wait)
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	if (now.tv_sec > wait->deadline.tv_sec ||
	    (now.tv_sec == wait->deadline.tv_sec && now.tv_nsec >= wait->deadline.tv_nsec))
		return false;
	timespec pause = {0, POLL_INTERVAL_NS};
	nanosleep(&pause, nullptr);
	return true;
}

// ---- Processes -------------------------------------------------------------

static std::string read_file(const std::string &path)
{
	// A file that can't be opened gives the same empty string as an empty one. Reading in blocks
	// up to end of file also suits /proc files, whose reported size is 0.
	std::string content;
	FILE *file = fopen(path.c_str(), "rb");
	if (file == nullptr)
		return content;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
		content.append(buffer, got);
	fclose(file);
	return content;
}

// The child's side of start_process: never returns. The test runner has one
// thread, so the environment can be changed between fork and exec.
[[noreturn]] static void exec_child(char *const *argv, const char *display_name, char *const *environment,
                                    int out_fd, int err_fd, int extra_fd)
{
#ifdef __linux__
	// A test runner that dies (an assertion, an X error) takes its servers and applets along.
	prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
	// An empty display name removes the variable, so the child can't fall back on the display of
	// whoever runs the tests.
	if (display_name[0] != '\0')
		setenv("DISPLAY", display_name, 1);
	else
		unsetenv("DISPLAY");
	// Applied after DISPLAY, so an entry such as "DISPLAY=:5" overrides the value set above.
	for (char *const *entry = environment; *entry != nullptr; ++entry)
		putenv(*entry);
	int null_fd = open("/dev/null", O_RDONLY);
	if (null_fd >= 0)
		dup2(null_fd, 0);
	// The copies that dup2 makes don't carry close-on-exec, so they survive the exec although
	// out_fd and err_fd were opened with O_CLOEXEC.
	dup2(out_fd, 1);
	dup2(err_fd, 2);
	if (extra_fd == 3)
		fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
	else if (extra_fd >= 0)
		dup2(extra_fd, 3);
	// Nothing else of the test runner (its X connection, pipes) leaks into the child.
	for (int fd = extra_fd >= 0 ? 4 : 3; fd < 1024; ++fd)
		close(fd);
	// An ignored signal stays ignored across exec. With the default restored, the program meets a
	// broken pipe as it would when started normally.
	signal(SIGPIPE, SIG_DFL);
	// execvp searches PATH when the name has no slash, as with "Xvfb", and returns only on
	// failure. The message then lands in the child's stderr file, where process_report picks it
	// up.
	execvp(argv[0], argv);
	static const char message[] = "exec failed\n";
	ssize_t ignored = write(2, message, sizeof message - 1);
	(void)ignored;
	// _exit skips the exit handlers and stdio buffers inherited from the test runner, which belong
	// to the parent. Status 127 is what shells use for a command that can't be run.
	_exit(127);
}

// start_process with an optional descriptor that the child sees as fd 3.
static bool spawn(Process *process, const std::string &name, const std::vector<std::string> &argv,
                  const std::vector<std::string> &environment, const std::string &display_name,
                  const std::string &work_dir, int extra_fd, std::string *error)
{
	*process = Process{};
	// The name also forms the output file names, so starting a second process with the same name
	// in the same directory truncates the output of the first.
	process->name = name;
	process->stdout_path = work_dir + "/" + name + ".stdout";
	process->stderr_path = work_dir + "/" + name + ".stderr";
	int out_fd = open(process->stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	int err_fd = open(process->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (out_fd < 0 || err_fd < 0) {
		*error = "can't create the output files of " + name + " in " + work_dir + ": " + strerror(errno);
		if (out_fd >= 0)
			close(out_fd);
		if (err_fd >= 0)
			close(err_fd);
		return false;
	}
	// The pointers refer to the strings in argv, which outlive the fork, and the list must end
	// with a null pointer for execvp.
	std::vector<char *> args;
	for (const std::string &arg : argv)
		args.push_back(const_cast<char *>(arg.c_str()));
	args.push_back(nullptr);
	// putenv keeps the text it is given: the child's copies of these strings live until its exec.
	std::vector<char *> variables;
	for (const std::string &variable : environment)
		variables.push_back(const_cast<char *>(variable.c_str()));
	variables.push_back(nullptr);
	// fork copies unwritten stdio buffers as well. Flushing first leaves the child nothing to
	// print a second time.
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid == 0)
		exec_child(args.data(), display_name.c_str(), variables.data(), out_fd, err_fd, extra_fd);
	// The child has its own copies of both descriptors, so the parent's can go whether or not fork
	// succeeded.
	close(out_fd);
	close(err_fd);
	if (pid < 0) {
		*error = "fork failed for " + name + ": " + strerror(errno);
		return false;
	}
	// Success means that fork worked, not that the program runs: a failed exec shows up later as
	// exit status 127.
	process->pid = pid;
	return true;
}

// Output goes to files in work_dir and not to pipes, so a child that prints a lot can't block on a
// reader, and its output can still be read after it has ended.
bool start_process(Process *process, const std::string &name, const std::vector<std::string> &argv,
                   const std::string &display_name, const std::string &work_dir, std::string *error)
{
	return spawn(process, name, argv, {}, display_name, work_dir, -1, error);
}

// Each environment entry has the form "NAME=value" and is added to the inherited environment,
// replacing a variable of the same name.
bool start_process_with_environment(Process *process, const std::string &name, const std::vector<std::string> &argv,
                                    const std::vector<std::string> &environment, const std::string &display_name,
                                    const std::string &work_dir, std::string *error)
{
	return spawn(process, name, argv, environment, display_name, work_dir, -1, error);
}

// This is more than a query: it reaps a child that has ended and stores its wait status for
// exited_with and describe_end. Until it is reaped, an ended child keeps its pid, so a signal sent
// right after a true result can't reach an unrelated process.
bool process_running(Process *process)
{
	// A reaped pid may be given to another process, so once ended is set the pid is not waited for
	// again.
	if (process->pid <= 0 || process->ended)
		return false;
	int status = 0;
	pid_t got = waitpid(process->pid, &status, WNOHANG);
	if (got == process->pid) {
		process->ended = true;
		process->wait_status = status;
		return false;
	}
	return true;
}

// False means a timeout, or a process that was never started. After true the wait status is filled
// in. A process that was reaped earlier gives true at once.
bool wait_for_exit(Process *process, int timeout_ms)
{
	Wait wait = begin_wait(timeout_ms);
	while (process_running(process))
		if (!keep_waiting(&wait))
			return false;
	return process->pid > 0;
}

// Does nothing for a process that was never started or has been reaped, so repeated calls are
// harmless. A process that ends on SIGTERM within 1 s gets the chance to clean up; otherwise
// SIGKILL follows.
void stop_process(Process *process)
{
	if (!process_running(process))
		return;
	kill(process->pid, SIGTERM);
	if (wait_for_exit(process, 1000))
		return;
	kill(process->pid, SIGKILL);
	int status = 0;
	// This wait can block without a time limit because SIGKILL can't be caught or ignored.
	if (waitpid(process->pid, &status, 0) == process->pid) {
		process->ended = true;
		process->wait_status = status;
	}
}

// A process killed by a signal doesn't match any status, and neither does one whose end hasn't yet
// been collected by process_running or stop_process.
bool exited_with(const Process &process, int status)
{
	return process.ended && WIFEXITED(process.wait_status) && WEXITSTATUS(process.wait_status) == status;
}

// Works from the stored fields alone, so "running" means that no end has been collected so far.
std::string describe_end(const Process &process)
{
	if (process.pid <= 0)
		return "never started";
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
	return read_file(process.stdout_path);
}

std::string process_stderr(const Process &process)
{
	return read_file(process.stderr_path);
}

// Can be used on a live process too; it then shows what has reached the files up to now.
std::string process_report(const Process &process)
{
	return "---- " + process.name + " (" + describe_end(process) + ") stdout ----\n" + process_stdout(process) +
	       "---- " + process.name + " stderr ----\n" + process_stderr(process) + "---- end of " + process.name +
	       " ----\n";
}

// Walks /proc and keeps the processes whose parent is pid. Ended children that their parent hasn't
// reaped are listed too, with state Z.
std::vector<ChildProcess> children_of(pid_t pid)
{
	std::vector<ChildProcess> children;
	DIR *listing = opendir("/proc");
	if (listing == nullptr)
		return children;
	while (dirent *entry = readdir(listing)) {
		// Process directories have numeric names; the rest of /proc holds other kernel files.
		if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
			continue;
		// "pid (command) state ppid ...": the command may hold spaces and parentheses.
		std::string stat = read_file(std::string("/proc/") + entry->d_name + "/stat");
		// The first "(" and the last ")" enclose the command whatever it contains. In "57 (my (x)
		// app) Z 41" they sit at 3 and 14, so the state is at 16, the parent's pid starts at 18,
		// and the command is "my (x) app".
		size_t open = stat.find('(');
		size_t close = stat.rfind(')');
		// Also skips a process that ended between readdir and the read, since its stat text is
		// then empty.
		if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
			continue;
		char state = stat[close + 2];
		long parent = strtol(stat.c_str() + close + 4, nullptr, 10);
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
		text += std::to_string(child.pid) + " " + child.command + " (" + child.state + ")";
	}
	return text.empty() ? "none" : text;
}

// Returns -1 when the directory can't be opened, for instance because the process is gone, which
// keeps that case apart from a count of 0.
int open_descriptor_count(pid_t pid)
{
	DIR *listing = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
	if (listing == nullptr)
		return -1;
	int count = 0;
	// The names here are descriptor numbers, apart from "." and "..".
	while (dirent *entry = readdir(listing))
		if (entry->d_name[0] != '.')
			++count;
	closedir(listing);
	return count;
}

long resident_kib(pid_t pid)
{
	std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
	// The leading newline ties the match to the start of a line. Those 7 characters are skipped,
	// and strtol passes over the blanks before the number. A process without this line, such as a
	// zombie, gives -1.
	size_t at = status.find("\nVmRSS:");
	if (at == std::string::npos)
		return -1;
	return strtol(status.c_str() + at + 7, nullptr, 10);
}

// ---- Private X server ------------------------------------------------------

// Reads the display number that Xvfb writes on its -displayfd descriptor.
static bool read_display_number(int fd, Process *server, std::string *number, std::string *error)
{
	// Xvfb writes the number once it is ready for connections, so this wait also covers its
	// startup.
	Wait wait = begin_wait(10000);
	for (;;) {
		pollfd ready = {fd, POLLIN, 0};
		if (poll(&ready, 1, 10) > 0) {
			char byte;
			// One byte at a time, up to the newline: the bytes "9", "9", "\n" give "99". The
			// newline matters, because "9" alone could be the first half of a longer number.
			ssize_t got = read(fd, &byte, 1);
			if (got == 1 && byte == '\n' && !number->empty())
				return true;
			if (got == 1 && byte >= '0' && byte <= '9') {
				number->push_back(byte);
				continue;
			}
			// End of file arrives when no process holds the write end any more, which is why
			// start_xserver closes its own copy before calling this.
			if (got == 0) {
				*error = "Xvfb closed its display descriptor without a display number";
				return false;
			}
		}
		if (!process_running(server)) {
			*error = "Xvfb ended before it had a display (" + describe_end(*server) + ")";
			return false;
		}
		if (!keep_waiting(&wait)) {
			*error = "Xvfb gave no display number within 10 s";
			return false;
		}
	}
}

// On success the server runs and the runner holds an open connection to it. On failure no server
// is left behind, and the error includes the output of Xvfb if it was started.
bool start_xserver(XServer *server, const std::string &work_dir, std::string *error)
{
	*server = XServer{};
	int channel[2];
	// Close-on-exec keeps the pipe from leaking through an exec; spawn hands the write end to Xvfb
	// on purpose, as descriptor 3.
	if (pipe2(channel, O_CLOEXEC) != 0) {
		*error = std::string("pipe failed: ") + strerror(errno);
		return false;
	}
	// With -displayfd the server picks a free display number itself, so test runs side by side
	// don't collide. The 3 must agree with the descriptor exec_child sets up, and depth 24 suits
	// the visual check in read_pixels.
	std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
	bool started = spawn(&server->process, "Xvfb", argv, {}, "", work_dir, channel[1], error);
	close(channel[1]);
	std::string number;
	bool got_number = started && read_display_number(channel[0], &server->process, &number, error);
	close(channel[0]);
	if (!got_number) {
		if (started) {
			// Stopped before the report is made, so that the report shows how the process ended
			// and its complete output.
			stop_process(&server->process);
			*error += "\n" + process_report(server->process);
		}
		return false;
	}
	server->name = ":" + number;
	server->display = XOpenDisplay(server->name.c_str());
	if (server->display == nullptr) {
		*error = "can't connect to the private Xvfb on " + server->name + "\n" + process_report(server->process);
		stop_process(&server->process);
		return false;
	}
	return true;
}

// Checks as well as stops: a server that ended early, needs more than 5 s or exits with a status
// other than 0 counts as a failure. One that never started, or that kill_xserver ended on purpose,
// counts as success.
bool stop_xserver(XServer *server, std::string *error)
{
	if (server->display != nullptr) {
		// Closed before the signal, because Xlib ends the whole program when it finds its
		// connection broken. The null pointer prevents a second close.
		XCloseDisplay(server->display);
		server->display = nullptr;
	}
	if (server->process.pid <= 0 || server->killed)
		return true;
	if (!process_running(&server->process)) {
		*error = "Xvfb on " + server->name + " had already ended\n" + process_report(server->process);
		return false;
	}
	kill(server->process.pid, SIGTERM);
	if (!wait_for_exit(&server->process, 5000)) {
		stop_process(&server->process);
		*error = "Xvfb on " + server->name + " did not end within 5 s of SIGTERM\n" +
		         process_report(server->process);
		return false;
	}
	if (!exited_with(server->process, 0)) {
		*error = "Xvfb on " + server->name + " did not shut down cleanly\n" + process_report(server->process);
		return false;
	}
	return true;
}

// Ends the server in the middle of a test, to see how its clients cope. The runner's own
// connection goes first, for the same reason as in stop_xserver, so server->display is null
// afterwards even on failure.
bool kill_xserver(XServer *server, int signal_number, int timeout_ms, std::string *error)
{
	if (server->display != nullptr) {
		XCloseDisplay(server->display);
		server->display = nullptr;
	}
	if (!process_running(&server->process)) {
		*error = "Xvfb on " + server->name + " had already ended\n" + process_report(server->process);
		return false;
	}
	kill(server->process.pid, signal_number);
	if (!wait_for_exit(&server->process, timeout_ms)) {
		stop_process(&server->process);
		*error = "Xvfb on " + server->name + " did not end within " + std::to_string(timeout_ms) +
		         " ms of signal " + std::to_string(signal_number);
		return false;
	}
	// Tells stop_xserver that this end was intended; without it the session's cleanup would report
	// a server that had already ended.
	server->killed = true;
	return true;
}

// ---- Counter files ---------------------------------------------------------

std::string stat_line(const std::string &label, const CpuTimes &times)
{
	// The order is that of a cpu line in /proc/stat, where position alone gives a number its
	// meaning. Label "cpu" with user 5 and idle 10 gives "cpu 5 0 0 10 0 0 0 0 0 0".
	const uint64_t fields[10] = {times.user,    times.nice,  times.system,  times.idle,  times.iowait,
	                             times.irq,     times.softirq, times.steal, times.guest, times.guest_nice};
	std::string line = label;
	for (uint64_t field : fields)
		line += " " + std::to_string(field);
	return line + "\n";
}

// Writes the content to a neighbouring file and renames it over the target. A reader that opens
// path while this runs gets the complete old content or the complete new content, not a
// half-written mix.
bool replace_file(const std::string &path, const std::string &content, std::string *error)
{
	// In the same directory as the target, because rename can't cross file systems.
	std::string temporary = path + ".new";
	FILE *file = fopen(temporary.c_str(), "wb");
	if (file == nullptr) {
		*error = "can't create " + temporary + ": " + strerror(errno);
		return false;
	}
	bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
	// Buffered data may not reach the file until fclose, so its result counts as much as that of
	// fwrite. fclose comes first in the condition so that the file is closed even after a short
	// write.
	if (fclose(file) != 0 || !written) {
		*error = "can't write " + temporary;
		return false;
	}
	if (rename(temporary.c_str(), path.c_str()) != 0) {
		*error = "can't rename " + temporary + " to " + path + ": " + strerror(errno);
		return false;
	}
	return true;
}

// Counts newlines, so a last line that is still being written doesn't count: "a\nb" gives 1. A
// missing file gives 0.
int count_lines(const std::string &path)
{
	int lines = 0;
	for (char c : read_file(path))
		if (c == '\n')
			++lines;
	return lines;
}

// ---- The applet ------------------------------------------------------------

std::string dovik_binary()
{
	// The environment variable wins over the path compiled in, so one test build can run against
	// another binary. The bare name at the end is looked up in PATH by execvp.
	const char *from_environment = getenv("DOVIK_BINARY");
	if (from_environment != nullptr && from_environment[0] != '\0')
		return from_environment;
#ifdef DOVIK_BINARY
	return DOVIK_BINARY;
#else
	return "dovik";
#endif
}

// The process name is fixed, so starting the applet again in the same work_dir overwrites
// dovik.stdout and dovik.stderr. Read them first if they are still needed.
bool start_applet(Process *applet, const std::vector<std::string> &args, const std::string &display_name,
                  const std::string &work_dir, std::string *error)
{
	std::vector<std::string> argv = {dovik_binary()};
	argv.insert(argv.end(), args.begin(), args.end());
	return start_process(applet, "dovik", argv, display_name, work_dir, error);
}

bool start_applet_with_environment(Process *applet, const std::vector<std::string> &args,
                                   const std::vector<std::string> &environment, const std::string &display_name,
                                   const std::string &work_dir, std::string *error)
{
	std::vector<std::string> argv = {dovik_binary()};
	argv.insert(argv.end(), args.begin(), args.end());
	return start_process_with_environment(applet, "dovik", argv, environment, display_name, work_dir, error);
}

// ---- Windows and properties ------------------------------------------------

Window find_window_by_class(Display *display, const char *res_name, const char *res_class)
{
	// Looks at direct children of the root window and takes the first that matches both strings,
	// or returns 0. XQueryTree lists them from bottom to top, so of several matches the lowest in
	// the stack wins.
	Window root_return, parent_return;
	Window *children = nullptr;
	unsigned int count = 0;
	Window found = 0;
	XGrabServer(display);  // the tree must not change while the class hints are read
	if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count)) {
		for (unsigned int i = 0; i < count && found == 0; ++i) {
			XClassHint hint = {nullptr, nullptr};
			if (XGetClassHint(display, children[i], &hint)) {
				if (hint.res_name != nullptr && hint.res_class != nullptr &&
				    strcmp(hint.res_name, res_name) == 0 && strcmp(hint.res_class, res_class) == 0)
					found = children[i];
				// Xlib allocates both strings, and the caller has to free them, matching or not.
				XFree(hint.res_name);
				XFree(hint.res_class);
			}
		}
		if (children != nullptr)
			XFree(children);
	}
	XUngrabServer(display);
	// The ungrab sits in Xlib's buffer until it is sent. Without this the server could stay closed
	// to other clients, the applet among them, while the runner sleeps.
	XSync(display, False);
	return found;
}

bool wait_for_main_window(Display *display, Process *applet, int timeout_ms, Window *window, std::string *error)
{
	// Each round looks for the window before it checks the process, so the error about an ended
	// applet is given only when that round found no window.
	Wait wait = begin_wait(timeout_ms);
	for (;;) {
		*window = find_window_by_class(display, "dovik", "DOVIK");
		if (*window != 0)
			return true;
		if (!process_running(applet)) {
			*error = "dovik ended before its main window appeared\n" + process_report(*applet);
			return false;
		}
		if (!keep_waiting(&wait)) {
			*error = "no top-level window with WM_CLASS dovik/DOVIK within " + std::to_string(timeout_ms) +
			         " ms\n" + process_report(*applet);
			return false;
		}
	}
}

// Returns 0 both for a window without WM_HINTS and for hints that name no icon window. The flag
// must be tested because the icon_window field means nothing without it.
Window icon_window_of(Display *display, Window window)
{
	XWMHints *hints = XGetWMHints(display, window);
	if (hints == nullptr)
		return 0;
	Window icon = (hints->flags & IconWindowHint) ? hints->icon_window : 0;
	XFree(hints);
	return icon;
}

// The result keeps exists false when the property is missing. Text and other 8-bit data go to
// bytes; 16-bit and 32-bit values go to items.
Property read_property(Display *display, Window window, const char *name)
{
	Property property;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	// The length is counted in 32-bit units, so 1 << 20 reads up to 4 MiB. False leaves the
	// property in place, and AnyPropertyType accepts whatever type it has, so a test can check the
	// type itself.
	if (XGetWindowProperty(display, window, atom(display, name), 0, 1 << 20, False, AnyPropertyType, &type,
	                       &format, &count, &remaining, &data) != Success)
		return property;
	// For a missing property the call still succeeds but sets the type to None.
	if (type != None) {
		property.exists = true;
		property.type = type;
		property.format = format;
		if (format == 8) {
			property.bytes.assign(reinterpret_cast<const char *>(data), count);
		} else if (format == 16) {
			for (unsigned long i = 0; i < count; ++i)
				property.items.push_back(reinterpret_cast<const unsigned short *>(data)[i]);
		} else if (format == 32) {
			// Xlib hands 32-bit items over as longs.
			for (unsigned long i = 0; i < count; ++i)
				property.items.push_back(reinterpret_cast<const unsigned long *>(data)[i]);
		}
	}
	if (data != nullptr)
		XFree(data);
	return property;
}

std::string atom_name(Display *display, Atom atom)
{
	if (atom == None)
		return "";
	char *name = XGetAtomName(display, atom);
	if (name == nullptr)
		return "";
	std::string text = name;
	XFree(name);
	return text;
}

// False makes the server create an atom that doesn't exist yet, so asking about a name no client
// has used is not an error.
Atom atom(Display *display, const char *name)
{
	return XInternAtom(display, name, False);
}

// The position is relative to the parent, so x and y have to be read together with place->parent.
// On failure place is left as it was.
bool window_place(Display *display, Window window, WindowPlace *place)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return false;
	Window root_return, parent_return;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, window, &root_return, &parent_return, &children, &count))
		return false;
	if (children != nullptr)
		XFree(children);
	place->x = attributes.x;
	place->y = attributes.y;
	place->width = static_cast<unsigned int>(attributes.width);
	place->height = static_cast<unsigned int>(attributes.height);
	place->map_state = attributes.map_state;
	place->parent = parent_return;
	return true;
}

// Must run before the window can go: the server reports events only to clients that have already
// selected them. The sync makes sure that the selection has arrived on return. It replaces the
// runner's earlier event selection on this window.
void watch_window_end(Display *display, Window window)
{
	XSelectInput(display, window, StructureNotifyMask);
	XSync(display, False);
}

// Needs an earlier watch_window_end. An unmapped window counts as ended as well as a destroyed
// one. The check takes the event off the queue, so keep the result instead of asking again.
bool window_ended(Display *display, Window window)
{
	XEvent event;
	// Brings in the events the server has already generated, since the checks below look without
	// waiting.
	XSync(display, False);
	return XCheckTypedWindowEvent(display, window, DestroyNotify, &event) ||
	       XCheckTypedWindowEvent(display, window, UnmapNotify, &event);
}

// ---- Pixels ----------------------------------------------------------------

bool read_pixels(Display *display, Window window, Pixels *pixels, std::string *error)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes)) {
		*error = "the window is gone";
		return false;
	}
	// XGetImage raises a BadMatch error for a window that isn't viewable, so this must be ruled
	// out first.
	if (attributes.map_state != IsViewable) {
		*error = "the window is not viewable";
		return false;
	}
	// With these masks a pixel value is already 0xRRGGBB and can be stored without conversion.
	Visual *visual = attributes.visual;
	if (visual->c_class != TrueColor || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
	    visual->blue_mask != 0xff) {
		*error = "the window's visual is not 24-bit TrueColor";
		return false;
	}
	XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(attributes.width),
	                          static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
	if (image == nullptr) {
		*error = "XGetImage failed";
		return false;
	}
	pixels->width = attributes.width;
	pixels->height = attributes.height;
	// Stored row after row: in an image 48 pixels wide, x 5 and y 2 are at index 2 * 48 + 5 = 101.
	pixels->rgb.assign(static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height), 0);
	for (int y = 0; y < pixels->height; ++y)
		for (int x = 0; x < pixels->width; ++x)
			pixels->rgb[static_cast<size_t>(y * pixels->width + x)] =
			    static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
	XDestroyImage(image);
	return true;
}

// Reads what is really shown, including any overlap of windows. The rectangle must lie within the
// screen, because XGetImage raises BadMatch for a part of the root window outside it.
bool read_screen_area(Display *display, int x, int y, int width, int height, Pixels *pixels, std::string *error)
{
	Visual *visual = DefaultVisual(display, DefaultScreen(display));
	if (visual->c_class != TrueColor || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
	    visual->blue_mask != 0xff) {
		*error = "the screen's visual is not 24-bit TrueColor";
		return false;
	}
	// The root window never goes, and its image holds the windows mapped over it.
	XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned int>(width),
	                          static_cast<unsigned int>(height), AllPlanes, ZPixmap);
	if (image == nullptr) {
		*error = "XGetImage of the root window failed";
		return false;
	}
	pixels->width = width;
	pixels->height = height;
	pixels->rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
	for (int row = 0; row < height; ++row)
		for (int column = 0; column < width; ++column)
			pixels->rgb[static_cast<size_t>(row * width + column)] =
			    static_cast<uint32_t>(XGetPixel(image, column, row) & 0xffffff);
	XDestroyImage(image);
	return true;
}

// Coordinates outside the image give 0xffffffff, which no stored pixel equals because the readers
// mask theirs to 24 bits.
uint32_t pixel_at(const Pixels &pixels, int x, int y)
{
	if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
		return 0xffffffffu;
	return pixels.rgb[static_cast<size_t>(y * pixels.width + x)];
}

std::string colour_text(uint32_t rgb)
{
	char text[16];
	snprintf(text, sizeof text, "#%06x", rgb & 0xffffffu);
	return text;
}

// Describes a column, both end rows included, as runs of equal colour. If rows 0 and 1 are black
// and rows 2 to 4 red, the result is "0-1 #000000, 2-4 #ff0000". An empty range gives an empty
// string.
std::string column_runs(const Pixels &pixels, int x, int first_row, int last_row)
{
	std::string runs;
	int start = first_row;
	for (int y = first_row; y <= last_row; ++y) {
		// A run goes on while the next row has the colour of the run's first row. The last row
		// closes its run without a look beyond the range.
		if (y < last_row && pixel_at(pixels, x, y + 1) == pixel_at(pixels, x, start))
			continue;
		if (!runs.empty())
			runs += ", ";
		runs += std::to_string(start) + "-" + std::to_string(y) + " " + colour_text(pixel_at(pixels, x, start));
		start = y + 1;
	}
	return runs;
}

// ---- Input -----------------------------------------------------------------

void send_client_message(Display *display, Window window, Atom message_type, long first)
{
	// Zeroing the event gives the unused data fields a defined value. With WM_PROTOCOLS as the
	// type and WM_DELETE_WINDOW as the first value, this is the close request a window manager
	// sends.
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = message_type;
	event.xclient.format = 32;
	event.xclient.data.l[0] = first;
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the event goes to the client that created the window, whatever
	// events that client has selected.
	XSendEvent(display, window, False, NoEventMask, &event);
	XSync(display, False);
}

void send_button_press(Display *display, Window window, unsigned int button)
{
	// A synthetic press at a fixed point near the window's corner, with no release after it. It
	// reaches clients that selected ButtonPress on this very window; False keeps it from passing
	// up to the parents.
	XEvent event = {};
	event.xbutton.type = ButtonPress;
	event.xbutton.window = window;
	event.xbutton.root = DefaultRootWindow(display);
	event.xbutton.subwindow = None;
	event.xbutton.time = CurrentTime;
	event.xbutton.x = 1;
	event.xbutton.y = 1;
	event.xbutton.same_screen = True;
	event.xbutton.button = button;
	XSendEvent(display, window, False, ButtonPressMask, &event);
	XSync(display, False);
}

void click_at(Display *display, int x, int y, unsigned int button)
{
#if DOVIK_E2E_HAVE_XTEST
	// The server delivers these as real input, so the pointer must be moved first: the press goes
	// to whatever window lies under it.
	XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
	XTestFakeButtonEvent(display, button, True, 0);
	XTestFakeButtonEvent(display, button, False, 0);
	XSync(display, False);
#else
	Window root = DefaultRootWindow(display);
	Window child = 0;
	int child_x, child_y;
	// Translating from the root to the root leaves the point unchanged; the call is made for
	// child, the top-level window at that point, or 0 for bare background. The press then goes
	// there at send_button_press's own fixed coordinates.
	XTranslateCoordinates(display, root, root, x, y, &child_x, &child_y, &child);
	send_button_press(display, child != 0 ? child : root, button);
#endif
}

// ---- Sessions --------------------------------------------------------------

bool begin_session(Session *session, std::string *error)
{
	*session = Session{};
	// Comes before the server, whose output files are created in this directory.
	session->work_dir = make_work_dir();
	if (session->work_dir.empty()) {
		*error = std::string("can't make a scratch directory: ") + strerror(errno);
		return false;
	}
	return start_xserver(&session->server, session->work_dir, error);
}

bool end_session(Session *session, bool echo_output, std::string *error)
{
	// The applet goes before the server; otherwise it would lose its connection and its end would
	// reflect that and not the test.
	stop_process(&session->applet);
	if (echo_output && session->applet.pid > 0)
		fprintf(stderr, "%s", process_report(session->applet).c_str());
	bool clean = stop_xserver(&session->server, error);
	// The directory is kept after a server failure or when output was asked for, so the files can
	// be examined. Its path goes to stderr.
	if (echo_output || !clean)
		fprintf(stderr, "scratch directory kept: %s\n", session->work_dir.c_str());
	else
		remove_work_dir(session->work_dir);
	return clean;
}

// False can mean that the applet is still running without a window. It stays in session->applet,
// so end_session stops it.
bool launch_applet(Session *session, const std::vector<std::string> &args, Window *main_window,
                   std::string *error)
{
	if (!start_applet(&session->applet, args, session->server.name, session->work_dir, error))
		return false;
	return wait_for_main_window(session->server.display, &session->applet, 5000, main_window, error);
}

// Repeats read_pixels until the column reads exactly as expected_runs, which must have the form
// column_runs produces, with row numbers counted from the top of the window. The last image read
// successfully stays in seen, after a timeout too.
bool wait_for_column(Session *session, Window window, int x, int first_row, int last_row,
                     const std::string &expected_runs, int timeout_ms, Pixels *seen, std::string *error)
{
	Wait wait = begin_wait(timeout_ms);
	std::string runs = "(nothing read)";
	for (;;) {
		std::string read_error;
		if (read_pixels(session->server.display, window, seen, &read_error)) {
			runs = column_runs(*seen, x, first_row, last_row);
			if (runs == expected_runs)
				return true;
		} else {
			// A failed read, such as a window that isn't viewable yet, doesn't end the wait; its
			// text is kept for the message in case the time runs out.
			runs = "(" + read_error + ")";
		}
		if (!process_running(&session->applet)) {
			*error = "dovik ended while column " + std::to_string(x) + " read " + runs + "; expected " +
			         expected_runs + "\n" + process_report(session->applet);
			return false;
		}
		if (!keep_waiting(&wait)) {
			*error = "column " + std::to_string(x) + " rows " + std::to_string(first_row) + "-" +
			         std::to_string(last_row) + " still read\n    " + runs + "\nafter " +
			         std::to_string(timeout_ms) + " ms; expected\n    " + expected_runs;
			return false;
		}
	}
}

// For content whose column isn't known beforehand: succeeds as soon as one column from first_x to
// last_x reads as expected, and stores its position in found.
bool wait_for_column_among(Session *session, Window window, int first_x, int last_x, int first_row, int last_row,
                           const std::string &expected_runs, int timeout_ms, int *found, std::string *error)
{
	Wait wait = begin_wait(timeout_ms);
	std::string seen_text = "(nothing read)";
	for (;;) {
		Pixels seen;
		std::string read_error;
		if (read_pixels(session->server.display, window, &seen, &read_error)) {
			// Searched from right to left, so of several matching columns the rightmost is
			// reported.
			for (int x = last_x; x >= first_x; --x)
				if (column_runs(seen, x, first_row, last_row) == expected_runs) {
					*found = x;
					return true;
				}
			// Quotes just the rightmost column, as a sample for the error message; listing them
			// all would bury it.
			seen_text = "column " + std::to_string(last_x) + " " + column_runs(seen, last_x, first_row, last_row);
		} else {
			seen_text = "(" + read_error + ")";
		}
		if (!process_running(&session->applet)) {
			*error = "dovik ended while no column of " + std::to_string(first_x) + "-" + std::to_string(last_x) +
			         " read " + expected_runs + "; " + seen_text + "\n" + process_report(session->applet);
			return false;
		}
		if (!keep_waiting(&wait)) {
			*error = "no column of " + std::to_string(first_x) + "-" + std::to_string(last_x) + " read\n    " +
			         expected_runs + "\nwithin " + std::to_string(timeout_ms) + " ms; the last read had " + seen_text;
			return false;
		}
	}
}
