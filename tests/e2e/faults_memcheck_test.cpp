// SPDX-License-Identifier: BSD-2-Clause
// A short run of the real applet under valgrind's memcheck: no error, no leak, through to the orderly end.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/e2e/faults.h"

namespace {

std::string read_text(const std::string &path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The lines of text that contain any of the words, for the figures.
std::string lines_with(const std::string &text, const std::vector<std::string> &words)
{
	std::stringstream lines(text);
	std::string line, found;
	while (std::getline(lines, line))
		for (const std::string &word : words)
			if (line.find(word) != std::string::npos) {
				found += line + "\n";
				break;
			}
	return found;
}

TEST_F(DockTest, MemcheckFindsNoErrorAndNoLeakOverUpdatesAClickAndTheEnd)
{
	const std::string log = session.work_dir + "/memcheck.log";
	const std::string marks = session.work_dir + "/marks";
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(BOOT)));
	// Every kind of loss counts as an error. What stays reachable at the end is
	// what the program keeps for its whole life on purpose (the frame's XPM
	// attributes, the GC's record in Xlib), so no suppression is needed.
	std::vector<std::string> argv = {"valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
	                                 "--show-leak-kinds=all", "--errors-for-leak-kinds=definite,indirect,possible",
	                                 "--log-file=" + log};
	const std::vector<std::string> applet = applet_command(
	    dovik_binary(), {"-dev", counter_path(session), "-u", "1", "-samples", "3", "-idle", colour_text(OWN_IDLE),
	                     "-exe", "echo x >> " + marks});
	argv.insert(argv.end(), applet.begin(), applet.end());
	ASSERT_TRUE(start_process(&session.applet, "dovik", argv, session.server.name, session.work_dir));
	ASSERT_TRUE(wait_for_main_window(session.server.display, &session.applet, SLOW_READY_MS, &main_window))
	    << read_text(log);

	// The first update, then one with the counters moved on (the ring holds both), then a click.
	// Each column shows in the newest place for one second only, and a
	// valgrind run on a busy machine may not be looked at in that second: it is
	// looked for wherever it has scrolled to.
	int found = 0;
	ASSERT_TRUE(wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
	                                  LAST_ROW, stack_runs(BOOT_HEIGHTS, OWN_IDLE_COLOURS), SLOW_READY_MS, &found));
	ASSERT_TRUE(replace_file(counter_path(session), all_cpus_file(AFTER_INTERVAL)));
	ASSERT_TRUE(wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
	                                  LAST_ROW, stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS), SLOW_READY_MS,
	                                  &found));
	click_at(session.server.display, 27, 27, Button1);
	Wait wait = begin_wait(SLOW_READY_MS);
	while (count_lines(marks) < 1)
		ASSERT_TRUE(keep_waiting(&wait)) << "the click command never ran";

	// The delete request ends it through shutdown, which frees what the program allocated.
	Display *display = session.server.display;
	send_client_message(display, main_window, atom(display, "WM_PROTOCOLS"),
	                    static_cast<long>(atom(display, "WM_DELETE_WINDOW")));
	ASSERT_TRUE(wait_for_exit(&session.applet, SLOW_READY_MS)) << "still running under valgrind";
	const std::string report = read_text(log);
	printf("[ figures  ] memcheck:\n%s",
	       lines_with(report, {"ERROR SUMMARY", "in use at exit", "total heap usage", "definitely lost",
	                           "indirectly lost", "possibly lost", "still reachable", "suppressed:"})
	           .c_str());
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet) << "\n" << report;
	EXPECT_NE(report.find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos) << report;
	EXPECT_EQ(process_stdout(session.applet), "");
}

}  // namespace
