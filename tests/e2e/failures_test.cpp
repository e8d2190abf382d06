// SPDX-License-Identifier: BSD-2-Clause
// How dovik fails, seen from outside: no display, colours it can't parse.
#include "tests/e2e/dock_test.h"

#include <X11/xpm.h>

namespace {

// Writes the boot counters, starts dovik with -dev on them and args, with
// DISPLAY set to display_name (empty: none), and waits for it to end.
::testing::AssertionResult start_and_wait_for_exit(DockTest *test, const std::vector<std::string> &args,
                                                   const std::string &display_name)
{
	::testing::AssertionResult step = replace_file(counter_path(test->session), all_cpus_file(BOOT));
	std::vector<std::string> all_args = {"-dev", counter_path(test->session)};
	all_args.insert(all_args.end(), args.begin(), args.end());
	if (step)
		step = start_applet(&test->session.applet, all_args, display_name, test->session.work_dir);
	if (!step)
		return step;
	if (!wait_for_exit(&test->session.applet, READY_MS))
		return ::testing::AssertionFailure() << "dovik still runs";
	return ::testing::AssertionSuccess();
}

// ---- The display can't be opened ------------------------------------------------

struct NoDisplayCase {
	const char *label;
	std::vector<std::string> args;
	bool display_variable;  // DISPLAY names the private server
	const char *message;
};

using NoDisplay = DockTestWith<NoDisplayCase>;

TEST_P(NoDisplay, SaysWhichDisplayAndEndsWithStatusOne)
{
	const NoDisplayCase &c = GetParam();
	ASSERT_TRUE(start_and_wait_for_exit(this, c.args, c.display_variable ? session.server.name : ""));
	EXPECT_TRUE(exited_with(session.applet, 1)) << describe_end(session.applet);
	EXPECT_EQ(process_stdout(session.applet), c.message);
}

// A name without a colon is no display name at all, so no server can answer it;
// -display wins over a DISPLAY variable that would work.
INSTANTIATE_TEST_SUITE_P(
    Names, NoDisplay,
    ::testing::Values(NoDisplayCase{"unusableName", {"-display", "no-such-display"}, true,
                                    "dovik : grrrr... can't open display no-such-display. Sorry ...\n"},
                      NoDisplayCase{"noDisplayVariable", {}, false, "dovik : grrrr... can't open display . Sorry ...\n"}),
    case_label<NoDisplayCase>);

// ---- Colours that can't be parsed -----------------------------------------------

struct BadColourCase {
	const char *label;
	std::vector<std::string> args;
	Colours colours;  // black where a colour failed
	const char *output;
};

using BadColours = DockTestWith<BadColourCase>;

TEST_P(BadColours, AreReportedAndDrawnAsPixelZero)
{
	const BadColourCase &c = GetParam();
	std::vector<std::string> args = c.args;
	args.insert(args.end(), {"-u", "1000"});
	Pixels seen;
	ASSERT_TRUE(start_and_wait_for_first_column(this, all_cpus_file(BOOT), args, stack_runs(BOOT_HEIGHTS, c.colours),
	                                            &seen));
	// Written as they happen: a log of a dock applet that runs for months is
	// no use if its messages only arrive when it ends.
	EXPECT_EQ(process_stdout(session.applet), c.output);
	ASSERT_TRUE(delete_and_wait_for_exit(this, main_window));
	EXPECT_TRUE(exited_with(session.applet, 0)) << describe_end(session.applet);
	EXPECT_EQ(process_stdout(session.applet), c.output);
}

// A foreground that fails is reported for fg_pixel, for the system segment,
// and once by each shade; the shades of components 0 are black.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadColours,
    ::testing::Values(BadColourCase{"segments",
                                    {"-sys", "no-such-colour", "-idle", "#12345"},
                                    {0x000000, 0x000000, 0x1a948d, 0x167f79},
                                    "dovik: can't parse #12345\n"
                                    "dovik: can't parse no-such-colour\n"},
                      BadColourCase{"foreground",
                                    {"-fg", "not-a-colour"},
                                    {0x303030, 0x000000, 0x000000, 0x000000},
                                    "dovik: can't parse not-a-colour\n"
                                    "dovik: can't parse not-a-colour\n"
                                    "dovik: can't parse not-a-colour\n"
                                    "dovik: can't parse not-a-colour\n"}),
    case_label<BadColourCase>);

// A background the frame can't be made from ends the set-up before any window
// exists: once for bg_pixel and once for each shade it is reported, then the
// image library refuses the colour line (XpmColorFailed, no fallback colour).
TEST_F(DockTest, BackgroundThatCannotBeParsedEndsWithStatusOne)
{
	ASSERT_TRUE(start_and_wait_for_exit(this, {"-bg", "no-such-background"}, session.server.name));
	EXPECT_TRUE(exited_with(session.applet, 1)) << describe_end(session.applet);
	EXPECT_EQ(process_stdout(session.applet), "dovik: can't parse no-such-background\n"
	                                          "dovik: can't parse no-such-background\n"
	                                          "dovik: can't parse no-such-background\n"
	                                          "dovik : (" + std::to_string(XpmColorFailed) +
	                                              ") not enough free color cells for background.\n");
	EXPECT_EQ(find_window_by_class(session.server.display, "dovik", "DOVIK"), 0u);
}

}  // namespace
