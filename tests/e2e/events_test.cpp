// SPDX-License-Identifier: BSD-2-Clause
// How dovik answers X events: the delete request ends it, other client messages don't, each button press runs the command.
#include "tests/e2e/dock_test.h"

namespace {

const std::vector<std::string> QUIET_ARGS = {"-u", "1000"};

// Starts dovik with args after the quiet ones and waits until set-up is over
// (the first column is drawn), so that no event goes to its first-event wait.
::testing::AssertionResult start_ready(DockTest *test, const std::vector<std::string> &args)
{
	std::vector<std::string> all_args = QUIET_ARGS;
	all_args.insert(all_args.end(), args.begin(), args.end());
	Pixels seen;
	return start_and_wait_for_first_column(test, all_cpus_file(BOOT), all_args,
	                                       stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS), &seen);
}

// The click command: one line in the marks file per run.
std::string marks_path(const Session &session)
{
	return session.work_dir + "/marks";
}

std::string mark_command(const Session &session)
{
	return "echo pressed >> " + marks_path(session);
}

// Waits until the marks file has lines lines.
::testing::AssertionResult wait_for_marks(DockTest *test, int lines)
{
	Wait wait = begin_wait(READY_MS);
	while (count_lines(marks_path(test->session)) < lines)
		if (!process_running(&test->session.applet) || !keep_waiting(&wait))
			return ::testing::AssertionFailure()
			       << "the click command ran " << count_lines(marks_path(test->session)) << " times, not " << lines
			       << " (dovik: " << describe_end(test->session.applet) << ")";
	if (count_lines(marks_path(test->session)) != lines)
		return ::testing::AssertionFailure()
		       << "the click command ran " << count_lines(marks_path(test->session)) << " times, not " << lines;
	return ::testing::AssertionSuccess();
}

struct DeleteCase {
	const char *label;
	bool to_icon_window;
};

using DeleteRequest = DockTestWith<DeleteCase>;

TEST_P(DeleteRequest, EndsTheProgramWithStatusZero)
{
	ASSERT_TRUE(start_ready(this, {}));
	Window target = main_window;
	if (GetParam().to_icon_window)
		target = icon_window_of(session.server.display, main_window);
	ASSERT_NE(target, 0u);
	ASSERT_TRUE(delete_and_wait_for_exit(this, target));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

// The window of the message is not looked at: the icon window's delete counts too.
INSTANTIATE_TEST_SUITE_P(Windows, DeleteRequest,
                         ::testing::Values(DeleteCase{"mainWindow", false}, DeleteCase{"iconWindow", true}),
                         case_label<DeleteCase>);

TEST_F(DockTest, OtherClientMessagesChangeNothing)
{
	ASSERT_TRUE(start_ready(this, {"-exe", mark_command(session)}));
	Display *display = session.server.display;
	Atom protocols = atom(display, "WM_PROTOCOLS");
	Atom delete_window = atom(display, "WM_DELETE_WINDOW");
	send_client_message(display, main_window, protocols, static_cast<long>(atom(display, "WM_TAKE_FOCUS")));
	send_client_message(display, main_window, protocols, 0);
	send_client_message(display, main_window, atom(display, "DOVIK_TEST_MESSAGE"), static_cast<long>(delete_window));
	send_client_message(display, main_window, delete_window, static_cast<long>(delete_window));

	// Events are handled in order: once the click has run its command, the
	// messages before it have been handled, and dovik must still be there.
	click_at(display, 27, 27, Button1);
	ASSERT_TRUE(wait_for_marks(this, 1));
	ASSERT_TRUE(process_running(&session.applet)) << describe_end(session.applet);
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
	                            stack_runs(BOOT_HEIGHTS, DEFAULT_COLOURS), READY_MS, &seen));

	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
}

TEST_F(DockTest, EveryButtonPressRunsTheCommandOnce)
{
	ASSERT_TRUE(start_ready(this, {"-exe", mark_command(session)}));
	Display *display = session.server.display;
	// Left, right and both wheel directions, as a user's pointer on the tile makes them.
	int presses = 0;
	for (unsigned int button : {Button1, Button3, Button4, Button5}) {
		click_at(display, 27, 27, button);
		ASSERT_TRUE(wait_for_marks(this, ++presses)) << "after button " << button;
	}
	// A press on the icon window counts as well (a dock shows that one).
	send_button_press(display, icon_window_of(display, main_window), Button2);
	ASSERT_TRUE(wait_for_marks(this, ++presses)) << "after the press on the icon window";

	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(count_lines(marks_path(session)), presses);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

TEST_F(DockTest, ClickWithoutCommandChangesNothing)
{
	ASSERT_TRUE(start_ready(this, {}));
	Display *display = session.server.display;
	click_at(display, 27, 27, Button1);
	click_at(display, 27, 27, Button3);
	// Handled in order: a delete request after the clicks still finds dovik
	// running and ends it cleanly, with nothing said.
	ASSERT_TRUE(process_running(&session.applet)) << describe_end(session.applet);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_EQ(process_stderr(session.applet), "");
}

}  // namespace
