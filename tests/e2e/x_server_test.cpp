// SPDX-License-Identifier: BSD-2-Clause
// The private Xvfb itself: it keeps its state when its last client leaves, so that the end of a test is only its end.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

#include <X11/Xatom.h>

namespace {

// By default an X server starts itself afresh when its last client leaves,
// which at the end of every test is the test's own connection: a SIGTERM
// then waits for the new start, for seconds on a loaded machine. A server
// that did start afresh has forgotten the root window's properties.
TEST(PrivateServer, KeepsTheRootWindowsPropertiesWhenItsLastClientLeaves)
{
	const std::string work_dir = make_work_dir();
	ASSERT_FALSE(work_dir.empty());
	XServer server;
	std::string error;
	ASSERT_TRUE(start_xserver(&server, work_dir, &error)) << error;
	const Atom mark = XInternAtom(server.display, "DOVIK_TEST_MARK", False);
	const unsigned char value[] = "kept";
	XChangeProperty(server.display, DefaultRootWindow(server.display), mark, XA_STRING, 8, PropModeReplace, value,
	                4);
	XCloseDisplay(server.display);
	// A server that starts afresh accepts the next connection only after it.
	server.display = XOpenDisplay(server.name.c_str());
	ASSERT_NE(server.display, nullptr) << process_report(server.process);
	const Property kept = read_property(server.display, DefaultRootWindow(server.display), "DOVIK_TEST_MARK");
	EXPECT_EQ(kept.bytes, "kept");
	EXPECT_TRUE(stop_xserver(&server, &error)) << error;
	remove_work_dir(work_dir);
}

}  // namespace
