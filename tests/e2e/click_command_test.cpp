// SPDX-License-Identifier: BSD-2-Clause
// The click command as the user wrote it: started detached whatever its shape, what it inherits, a command per button.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/e2e/faults.h"

namespace {

// The commands write into a directory of their own, so that the counter file's
// directory sees nothing but dovik's opens of it.
std::string out_dir(const Session &session)
{
	return session.work_dir + "/out";
}

bool exists(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// Replaces every DIR in text with dir.
std::string with_dir(std::string text, const std::string &dir)
{
	for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
		text.replace(at, 3, dir);
	return text;
}

// Writes the counters, starts dovik with args and waits for its first column:
// set-up is over, so no event goes to its wait for the first one.
::testing::AssertionResult start_ready(DockTest *test, const std::vector<std::string> &args)
{
	if (mkdir(out_dir(test->session).c_str(), 0755) != 0)
		return ::testing::AssertionFailure() << "can't make " << out_dir(test->session);
	std::vector<std::string> all_args = {"-u", "1000"};
	all_args.insert(all_args.end(), args.begin(), args.end());
	Pixels seen;
	return start_and_wait_for_first_column(test, all_cpus_file(BOOT), all_args,
	                                       stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS), &seen);
}

// Waits for path to exist; the command runs on its own, so it may come after dovik's end.
::testing::AssertionResult wait_for_file(const std::string &path)
{
	Wait wait = begin_wait(READY_MS);
	while (!exists(path))
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << path << " never appeared";
	return ::testing::AssertionSuccess();
}

// ---- Commands of every shape ---------------------------------------------------------

struct ShapeCase {
	const char *label;
	const char *command;      // DIR stands for the commands' directory
	bool makes_file;          // the command creates DIR/made
	const char *shell_error;  // a part of what the shell says on standard error, or "" for nothing said
};

// Commands that wait do so until the test makes DIR/go; the fixture makes it at
// the end whatever happened, so that no waiting shell outlives the test.
struct CommandShape : public DockTestWith<ShapeCase> {
	void TearDown() override
	{
		if (!out_dir(session).empty())
			std::ofstream(out_dir(session) + "/go");
		DockTestWith<ShapeCase>::TearDown();
	}
};

#define UNTIL_GO "until [ -e DIR/go ]; do sleep 0.05; done"

// A click runs the command in the background just as the user wrote it: dovik
// answers the delete request behind the click while the command still waits,
// and the command goes on after dovik's end.
TEST_P(CommandShape, RunsInTheBackgroundAsWritten)
{
	const ShapeCase &c = GetParam();
	const std::string dir = out_dir(session);
	ASSERT_TRUE(start_ready(this, {"-exe", with_dir(c.command, dir)}));
	click_at(session.server.display, 27, 27, Button1);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window)) << "the click command holds dovik";
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "");
	if (c.makes_file && std::string(c.command).find("DIR/go") != std::string::npos) {
		EXPECT_FALSE(exists(dir + "/made")) << "the command went on before it was let go";
	}

	std::ofstream(dir + "/go");
	if (c.makes_file) {
		ASSERT_TRUE(wait_for_file(dir + "/made")) << process_report(session.applet);
		EXPECT_EQ(process_stderr(session.applet), "");
	} else if (c.shell_error[0] != '\0') {
		// The shell reports the command's own fault, after dovik has ended.
		Wait wait = begin_wait(READY_MS);
		while (process_stderr(session.applet).find(c.shell_error) == std::string::npos)
			ASSERT_TRUE(keep_waiting(&wait)) << "the shell never said \"" << c.shell_error << "\"\n"
			                                 << process_report(session.applet);
		EXPECT_EQ(process_stderr(session.applet).find("\"&\" unexpected"), std::string::npos)
		    << process_report(session.applet);
		EXPECT_FALSE(exists(dir + "/made"));
	} else {
		EXPECT_EQ(process_stderr(session.applet), "");
	}
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CommandShape,
    ::testing::Values(
        // A foreground part before the last command, which alone went to the background.
        ShapeCase{"aSequence", UNTIL_GO "; touch DIR/made", true, ""},
        // A comment at the end, which took the appended ampersand with it.
        ShapeCase{"aCommentAtTheEnd", UNTIL_GO "; touch DIR/made # made once let go", true, ""},
        // Two lines: only the second one went to the background.
        ShapeCase{"twoLines", UNTIL_GO "\ntouch DIR/made", true, ""},
        // A launcher's habit: its own ampersand, or a closing semicolon.
        ShapeCase{"itsOwnAmpersand", "touch DIR/made &", true, ""},
        ShapeCase{"aClosingSemicolon", "touch DIR/made;", true, ""},
        ShapeCase{"waitsAndItsOwnAmpersand", UNTIL_GO "; touch DIR/made &", true, ""},
        // Incomplete as written: the shell names that, and runs nothing.
        ShapeCase{"anOpenAndList", "touch DIR/made &&", false, "end of file"},
        // An empty command runs nothing and says nothing.
        ShapeCase{"empty", "", false, ""}),
    case_label<ShapeCase>);

// ---- A command per button ------------------------------------------------------------

struct ButtonCase {
	const char *label;
	std::vector<std::string> args;  // besides -exe; "MARK x" stands for a command that writes x
	const char *runs;               // what buttons 1 to 5, pressed once each, write, sorted
};

// The test's process adopts the orphaned commands (a child subreaper), so it
// can wait for every one of them to end before it reads what they wrote.
struct ButtonCommands : public DockTestWith<ButtonCase> {
	void SetUp() override
	{
		ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
		DockTestWith<ButtonCase>::SetUp();
	}
	void TearDown() override
	{
		DockTestWith<ButtonCase>::TearDown();
		prctl(PR_SET_CHILD_SUBREAPER, 0);
	}
};

// Reaps every child of the test but the X server: the commands dovik started.
::testing::AssertionResult reap_commands(const Session &session)
{
	Wait wait = begin_wait(READY_MS);
	for (;;) {
		bool others = false;
		for (const ChildProcess &child : children_of(getpid()))
			if (child.pid != session.server.process.pid) {
				others = true;
				waitpid(child.pid, nullptr, WNOHANG);
			}
		if (!others)
			return ::testing::AssertionSuccess();
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure()
			       << "commands still running: " << describe_children(children_of(getpid()));
	}
}

// The lines of path, sorted and joined by spaces.
std::string sorted_lines(const std::string &path)
{
	std::ifstream file(path);
	std::vector<std::string> lines;
	for (std::string line; std::getline(file, line);)
		lines.push_back(line);
	std::sort(lines.begin(), lines.end());
	std::string joined;
	for (const std::string &line : lines)
		joined += (joined.empty() ? "" : " ") + line;
	return joined;
}

// Buttons 1 to 5 are pressed once each, then the delete request: handled in
// that order, so once dovik has ended every command is started, and once the
// test has reaped them all every line is written.
TEST_P(ButtonCommands, EachButtonRunsItsOwnCommandOrElseTheClickCommand)
{
	const std::string marks = out_dir(session) + "/marks";
	std::vector<std::string> args = {"-exe", "echo exe >> " + marks};
	for (const std::string &arg : GetParam().args)
		args.push_back(arg.compare(0, 5, "MARK ") == 0 ? "echo " + arg.substr(5) + " >> " + marks : arg);
	ASSERT_TRUE(start_ready(this, args));
	for (unsigned int button = Button1; button <= Button5; ++button)
		click_at(session.server.display, 27, 27, button);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	ASSERT_TRUE(reap_commands(session));
	EXPECT_EQ(sorted_lines(marks), GetParam().runs);
	EXPECT_EQ(process_stderr(session.applet), "");
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonCommands,
    ::testing::Values(
        ButtonCase{"noneOfTheirOwn", {}, "exe exe exe exe exe"},
        ButtonCase{"left", {"-left", "MARK left"}, "exe exe exe exe left"},
        ButtonCase{"middle", {"-middle", "MARK middle"}, "exe exe exe exe middle"},
        ButtonCase{"right", {"-right", "MARK right"}, "exe exe exe exe right"},
        ButtonCase{"allThree", {"-left", "MARK left", "-middle", "MARK middle", "-right", "MARK right"},
                   "exe exe left middle right"},
        // An empty command of its own silences a button; -exe '' all the others.
        ButtonCase{"leftSilenced", {"-left", ""}, "exe exe exe exe"},
        ButtonCase{"quietWheel", {"-nowheel"}, "exe exe exe"},
        ButtonCase{"quietWheelAndAllThree",
                   {"-nowheel", "-left", "MARK left", "-middle", "MARK middle", "-right", "MARK right"},
                   "left middle right"},
        ButtonCase{"onlyTheRightButton", {"-exe", "", "-left", "", "-nowheel", "-right", "MARK right"}, "right"}),
    case_label<ButtonCase>);

// ---- What the command inherits -----------------------------------------------------

// A field of /proc/PID/status ("SigIgn", "PPid"), or "" when the process is gone.
std::string status_field(pid_t pid, const std::string &name)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(file, line))
		if (line.compare(0, name.size() + 1, name + ":") == 0) {
			std::istringstream rest(line.substr(name.size() + 1));
			std::string value;
			rest >> value;
			return value;
		}
	return "";
}

// True when pid waits in nanosleep or clock_nanosleep.
bool asleep(pid_t pid)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
	long number = -1;
	file >> number;
	return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

// The descriptors pid holds, as "0 1 2".
std::string descriptors_of(pid_t pid)
{
	std::string listing;
	for (int fd = 0; fd < 1024; ++fd)
		if (exists("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)))
			listing += (listing.empty() ? "" : " ") + std::to_string(fd);
	return listing;
}

// The session id of pid (field 6 of /proc/PID/stat), or -1.
long session_of(pid_t pid)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	const size_t end_of_name = text.rfind(')');
	if (end_of_name == std::string::npos)
		return -1;
	std::istringstream fields(text.substr(end_of_name + 1));
	std::string state;
	long parent = 0, group = 0, session_id = -1;
	fields >> state >> parent >> group >> session_id;
	return session_id;
}

// dovik is started ignoring SIGHUP, SIGPIPE and the highest real-time signal
// (where a reset that stops at NSIG falls short on FreeBSD) with SIGUSR1 blocked, as a
// careless parent may leave it (and as it may set itself); the command must
// not see any of that, nor the X connection or any other descriptor but the
// standard three, and it belongs to dovik no more: not its child, in a session
// of its own.
TEST_F(DockTest, CommandStartsDetachedWithDefaultSignalsAndTheStandardDescriptorsAlone)
{
	const std::string dir = out_dir(session);
	const std::string command = "echo $$ > DIR/pid.new; mv DIR/pid.new DIR/pid; exec sleep 60";
	sigset_t blocked, was_blocked;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGUSR1);
	sigprocmask(SIG_BLOCK, &blocked, &was_blocked);
	void (*was_hup)(int) = signal(SIGHUP, SIG_IGN);
	void (*was_pipe)(int) = signal(SIGPIPE, SIG_IGN);
	void (*was_rtmax)(int) = signal(SIGRTMAX, SIG_IGN);
	::testing::AssertionResult started = start_ready(this, {"-exe", with_dir(command, dir)});
	signal(SIGHUP, was_hup);
	signal(SIGPIPE, was_pipe);
	signal(SIGRTMAX, was_rtmax);
	sigprocmask(SIG_SETMASK, &was_blocked, nullptr);
	ASSERT_TRUE(started);
	// The harness gives every child SIGPIPE back; SIGHUP ignored and SIGUSR1 blocked stay.
	ASSERT_NE(status_field(session.applet.pid, "SigIgn"), "0000000000000000");

	click_at(session.server.display, 27, 27, Button1);
	ASSERT_TRUE(wait_for_file(dir + "/pid")) << process_report(session.applet);
	pid_t pid = 0;
	std::ifstream(dir + "/pid") >> pid;
	ASSERT_GT(pid, 0);
	// The shell replaces itself with sleep, the same pid; once sleep is in its
	// sleep, it is past its own start-up, which opens files of its own.
	Wait wait = begin_wait(READY_MS);
	while (status_field(pid, "Name") != "sleep" || !asleep(pid))
		ASSERT_TRUE(keep_waiting(&wait)) << "process " << pid << " never went to sleep";

	EXPECT_EQ(status_field(pid, "SigIgn"), "0000000000000000");
	EXPECT_EQ(status_field(pid, "SigBlk"), "0000000000000000");
	EXPECT_EQ(descriptors_of(pid), "0 1 2");
	EXPECT_NE(status_field(pid, "PPid"), std::to_string(session.applet.pid));
	EXPECT_EQ(session_of(pid), static_cast<long>(pid));
	EXPECT_EQ(describe_children(children_of(session.applet.pid)), "none");
	kill(pid, SIGKILL);

	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(process_stderr(session.applet), "");
}

}  // namespace
