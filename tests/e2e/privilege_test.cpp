// SPDX-License-Identifier: BSD-2-Clause
// A set-group-ID copy of dovik run by an unprivileged user: raised group until the first click, gone for good after.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/tile_geometry.h"

namespace {

constexpr int WAIT_MS = 10000;

// Who runs the copy and which group it is set to.
struct Accounts {
	uid_t user_uid;
	gid_t user_gid;
	gid_t raised_gid;
};

// The accounts, or the reason the test can't run here.
bool find_accounts(Accounts *accounts, std::string *reason)
{
	if (geteuid() != 0) {
		*reason = "needs root: it makes a copy owned by group kmem and runs it as user nobody";
		return false;
	}
	const passwd *nobody = getpwnam("nobody");
	const group *kmem = getgrnam("kmem");
	if (nobody == nullptr || kmem == nullptr) {
		*reason = "needs the user nobody and the group kmem";
		return false;
	}
	*accounts = {nobody->pw_uid, nobody->pw_gid, kmem->gr_gid};
	if (accounts->user_gid == accounts->raised_gid) {
		*reason = "nobody's own group is kmem";
		return false;
	}
	return true;
}

// True when a user other than the owner can reach path: every directory on the way is o+x.
bool others_can_traverse(const std::string &path)
{
	for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
		struct stat info;
		std::string prefix = end == std::string::npos ? path : path.substr(0, end);
		if (stat(prefix.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
			return false;
		if (end == std::string::npos)
			return true;
	}
}

// Copies the built binary to path, owned by root and the raised group, mode 2755.
::testing::AssertionResult make_setgid_copy(const std::string &path, gid_t group)
{
	FILE *in = fopen(dovik_binary().c_str(), "rb");
	FILE *out = fopen(path.c_str(), "wb");
	bool copied = in != nullptr && out != nullptr;
	char buffer[65536];
	size_t got;
	while (copied && (got = fread(buffer, 1, sizeof buffer, in)) > 0)
		copied = fwrite(buffer, 1, got, out) == got;
	if (in != nullptr)
		fclose(in);
	if (out != nullptr && fclose(out) != 0)
		copied = false;
	// chown clears the set-group-ID bit, so the mode comes after it.
	if (!copied || chown(path.c_str(), 0, group) != 0 || chmod(path.c_str(), 02755) != 0)
		return ::testing::AssertionFailure() << "can't make the set-group-ID copy " << path << " of "
		                                     << dovik_binary();
	struct stat info;
	if (stat(path.c_str(), &info) != 0 || (info.st_mode & 07777) != 02755 || info.st_gid != group)
		return ::testing::AssertionFailure() << path << " did not end up mode 2755 with the raised group";
	return ::testing::AssertionSuccess();
}

// The ids after the label of a line of /proc/PID/status ("Uid:", "Gid:",
// "Groups:"), separated by single spaces; "(no such line)" when missing.
std::string status_ids(pid_t pid, const char *label)
{
	std::string path = "/proc/" + std::to_string(pid) + "/status";
	FILE *file = fopen(path.c_str(), "r");
	if (file == nullptr)
		return "(no " + path + ")";
	std::string ids = "(no such line)";
	char line[512];
	const std::string wanted = std::string(label) + "\t";
	while (fgets(line, sizeof line, file) != nullptr) {
		std::string text = line;
		if (text.compare(0, wanted.size(), wanted) != 0)
			continue;
		ids.clear();
		std::string number;
		for (size_t i = wanted.size(); i <= text.size(); ++i) {
			char c = i < text.size() ? text[i] : ' ';
			if (c >= '0' && c <= '9') {
				number.push_back(c);
			} else if (!number.empty()) {
				ids += (ids.empty() ? "" : " ") + number;
				number.clear();
			}
		}
		break;
	}
	fclose(file);
	return ids;
}

std::string four(unsigned long real, unsigned long effective, unsigned long saved, unsigned long filesystem)
{
	return std::to_string(real) + " " + std::to_string(effective) + " " + std::to_string(saved) + " " +
	       std::to_string(filesystem);
}

// A scratch directory that nobody can reach, on a file system that honours
// the set-group-ID bit, with a copy of dovik in it. A failure with *reason
// set means the test can't run here and is skipped.
::testing::AssertionResult prepare(Session *session, const Accounts &accounts, std::string *copy,
                                   std::string *reason)
{
	const std::string &dir = session->work_dir;
	struct statvfs file_system;
	if (statvfs(dir.c_str(), &file_system) == 0 && (file_system.f_flag & ST_NOSUID) != 0) {
		*reason = dir + " is on a file system mounted nosuid";
		return ::testing::AssertionFailure() << *reason;
	}
	if (chmod(dir.c_str(), 0755) != 0 || !others_can_traverse(dir)) {
		*reason = "user nobody can't reach " + dir + " (set TMPDIR to a directory others can enter)";
		return ::testing::AssertionFailure() << *reason;
	}
	*copy = dir + "/dovik-setgid";
	return make_setgid_copy(*copy, accounts.raised_gid);
}

// Starts the copy as the user, with no supplementary groups, and the given arguments.
::testing::AssertionResult start_as_user(Session *session, const Accounts &accounts, const std::string &copy,
                                         const std::vector<std::string> &args)
{
	std::vector<std::string> argv = {"setpriv", "--reuid=" + std::to_string(accounts.user_uid),
	                                 "--regid=" + std::to_string(accounts.user_gid), "--clear-groups"};
	const std::vector<std::string> applet = applet_command(copy, args);
	argv.insert(argv.end(), applet.begin(), applet.end());
	return start_process(&session->applet, "dovik", argv, session->server.name, session->work_dir);
}

// Waits for a file that the click command renames into place once written.
::testing::AssertionResult wait_for_file(Session *session, const std::string &path, std::string *content)
{
	Wait wait = begin_wait(WAIT_MS);
	for (;;) {
		if (access(path.c_str(), F_OK) == 0) {
			FILE *file = fopen(path.c_str(), "r");
			char buffer[1024];
			size_t got = file != nullptr ? fread(buffer, 1, sizeof buffer, file) : 0;
			if (file != nullptr)
				fclose(file);
			content->assign(buffer, got);
			return ::testing::AssertionSuccess();
		}
		if (!process_running(&session->applet))
			return ::testing::AssertionFailure() << "dovik ended before the click command wrote " << path;
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << "the click command wrote no " << path << " within " << WAIT_MS
			                                     << " ms";
	}
}

// Each test needs root, the two accounts and a file system that honours the
// set-group-ID bit, or it is skipped; it gets a session and the copy. The
// session ends after the test.
struct PrivilegeDrop : public ::testing::Test {
	Accounts accounts;
	Session session;
	bool session_begun = false;
	std::string copy;

	void SetUp() override
	{
		std::string reason;
		if (!find_accounts(&accounts, &reason))
			GTEST_SKIP() << reason;
		ASSERT_TRUE(begin_session(&session));
		session_begun = true;
		const ::testing::AssertionResult prepared = prepare(&session, accounts, &copy, &reason);
		if (!prepared && !reason.empty())
			GTEST_SKIP() << reason;
		ASSERT_TRUE(prepared);
	}
	void TearDown() override
	{
		if (!session_begun)
			return;
		const ::testing::AssertionResult ended = end_session(&session, HasFailure());
		if (!IsSkipped()) {
			EXPECT_TRUE(ended);
		}
	}

	// The counter file (all user time) and the commands' output directory
	// belong to the user's world; the copy starts as the user on that file
	// with args, and once its first column shows, the set-up is over and the
	// main loop handles events. That column is all user time, #20b2aa
	// darkened by 1.4 (0x20/1.4 = 22.9 -> 0x16, 0xb2/1.4 = 127.1 -> 0x7f,
	// 0xaa/1.4 = 121.4 -> 0x79) from row 1 to row 52.
	::testing::AssertionResult start_in_the_users_world(const std::vector<std::string> &args, Window *main_window)
	{
		const std::string counters = session.work_dir + "/stat";
		const CpuTimes all_user = {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
		::testing::AssertionResult done = replace_file(counters, stat_line("cpu", all_user));
		if (!done)
			return done;
		if (chmod(counters.c_str(), 0644) != 0 || mkdir(out_dir().c_str(), 0755) != 0 ||
		    chown(out_dir().c_str(), accounts.user_uid, accounts.user_gid) != 0)
			return ::testing::AssertionFailure() << "can't give the user the counter file and " << out_dir();
		std::vector<std::string> all_args = {"-dev", counters};
		all_args.insert(all_args.end(), args.begin(), args.end());
		if (!(done = start_as_user(&session, accounts, copy, all_args)))
			return done;
		if (!(done = wait_for_main_window(session.server.display, &session.applet, WAIT_MS, main_window)))
			return done;
		// Wherever it has scrolled to: with -u 1 the first column is the
		// newest only until the clock's next second, maybe milliseconds later.
		int found = 0;
		if (!(done = wait_for_column_among(&session, *main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
		                                   LAST_ROW, "1-52 #167f79", WAIT_MS, &found)))
			return done << " (the set-group-ID copy did not draw its first column)";
		return ::testing::AssertionSuccess();
	}

	std::string out_dir() const
	{
		return session.work_dir + "/out";
	}

	// The delete request ends the copy with status 0.
	void expect_end_on_delete_request(Window main_window)
	{
		Display *display = session.server.display;
		send_client_message(display, main_window, atom(display, "WM_PROTOCOLS"),
		                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
		ASSERT_TRUE(wait_for_exit(&session.applet, WAIT_MS)) << "dovik still runs after the delete request";
		EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	}
};

// Before the first click the process holds the raised group as its
// effective and saved group; the click gives up all three group ids for
// good, and the command it starts runs with the user's own group alone.
TEST_F(PrivilegeDrop, SetGroupIdCopyKeepsItsGroupUntilTheFirstClickAndThenNever)
{
	// Written in one piece and renamed, so a file that exists is complete.
	const std::string result = out_dir() + "/ids";
	const std::string command = "(id -G; grep Gid /proc/self/status) > " + out_dir() + "/ids.part && mv " +
	                            out_dir() + "/ids.part " + result;
	Window main_window = 0;
	ASSERT_TRUE(start_in_the_users_world({"-exe", command}, &main_window));

	const std::string user_ids = four(accounts.user_uid, accounts.user_uid, accounts.user_uid, accounts.user_uid);
	const std::string user_groups =
	    four(accounts.user_gid, accounts.user_gid, accounts.user_gid, accounts.user_gid);
	const pid_t pid = session.applet.pid;
	EXPECT_EQ(status_ids(pid, "Gid:"),
	          four(accounts.user_gid, accounts.raised_gid, accounts.raised_gid, accounts.raised_gid))
	    << "before the first click: real the user's group, effective and saved the raised one";
	EXPECT_EQ(status_ids(pid, "Uid:"), user_ids);
	EXPECT_EQ(status_ids(pid, "Groups:"), "");

	WindowPlace place;
	ASSERT_TRUE(window_place(session.server.display, main_window, &place)) << "the main window is gone";
	click_at(session.server.display, place.x + 27, place.y + 27, 1);
	std::string ids;
	ASSERT_TRUE(wait_for_file(&session, result, &ids));
	// The process's own ids tell whether the drop was for good; the
	// command's are a weaker witness, since Debian's sh drops an
	// effective group that differs from the real one by itself.
	const std::string group = std::to_string(accounts.user_gid);
	EXPECT_EQ(ids, group + "\nGid:\t" + group + "\t" + group + "\t" + group + "\t" + group + "\n")
	    << "the click command must run with the user's own group alone";
	EXPECT_EQ(status_ids(pid, "Gid:"), user_groups) << "after the click: real, effective and saved group all the user's";
	EXPECT_EQ(status_ids(pid, "Uid:"), user_ids);
	expect_end_on_delete_request(main_window);
}

// A press that runs nothing gives the group up all the same: with -nowheel a
// wheel notch is the first press, and the left button's own command, run
// next, has the user's own group alone.
TEST_F(PrivilegeDrop, AQuietWheelNotchDropsTheGroupAndAButtonsOwnCommandRunsWithoutIt)
{
	const std::string result = out_dir() + "/ids";
	const std::string command =
	    "grep Gid /proc/self/status > " + out_dir() + "/ids.part && mv " + out_dir() + "/ids.part " + result;
	Window main_window = 0;
	ASSERT_TRUE(start_in_the_users_world({"-nowheel", "-left", command, "-exe", "touch " + out_dir() + "/exe"},
	                                     &main_window));
	const pid_t pid = session.applet.pid;
	const std::string user_groups =
	    four(accounts.user_gid, accounts.user_gid, accounts.user_gid, accounts.user_gid);
	EXPECT_EQ(status_ids(pid, "Gid:"),
	          four(accounts.user_gid, accounts.raised_gid, accounts.raised_gid, accounts.raised_gid));
	WindowPlace place;
	ASSERT_TRUE(window_place(session.server.display, main_window, &place)) << "the main window is gone";

	click_at(session.server.display, place.x + 27, place.y + 27, Button4);
	Wait wait = begin_wait(WAIT_MS);
	while (status_ids(pid, "Gid:") != user_groups && keep_waiting(&wait)) {
	}
	EXPECT_EQ(status_ids(pid, "Gid:"), user_groups) << "after a wheel notch that runs nothing";
	click_at(session.server.display, place.x + 27, place.y + 27, Button1);
	std::string ids;
	ASSERT_TRUE(wait_for_file(&session, result, &ids));
	const std::string group = std::to_string(accounts.user_gid);
	EXPECT_EQ(ids, "Gid:\t" + group + "\t" + group + "\t" + group + "\t" + group + "\n");
	EXPECT_NE(access((out_dir() + "/exe").c_str(), F_OK), 0) << "the wheel or the left button ran -exe";
	expect_end_on_delete_request(main_window);
}

// The raised group never opens the counter file: one that only the group
// can read is refused as if the user had started a plain copy.
TEST_F(PrivilegeDrop, SetGroupIdCopyReadsTheCounterFileWithTheUsersOwnIds)
{
	const std::string counters = session.work_dir + "/stat";
	CpuTimes some = {100, 0, 100, 800, 0, 0, 0, 0, 0, 0};
	ASSERT_TRUE(replace_file(counters, stat_line("cpu", some)));
	ASSERT_EQ(chown(counters.c_str(), 0, accounts.raised_gid), 0);
	ASSERT_EQ(chmod(counters.c_str(), 0640), 0);
	ASSERT_TRUE(start_as_user(&session, accounts, copy, {"-dev", counters}));
	ASSERT_TRUE(wait_for_exit(&session.applet, WAIT_MS)) << "dovik still runs on a counter file it can't read";
	EXPECT_TRUE(exited_with(session.applet, 1)) << describe_end(session.applet);
	// The file is opened with the user's rights, which it refuses.
	EXPECT_EQ(process_stdout(session.applet), "dovik: cannot read " + counters + ": Permission denied; dovik stops\n");
}

}  // namespace
