// SPDX-License-Identifier: BSD-2-Clause
// The fixture every end-to-end test starts from: a session of its own, ended after the test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness/session.h"

// Each test gets a scratch directory and its own Xvfb; a failing test echoes
// the applet's output and keeps the directory.
struct DockTest : public ::testing::Test {
	Session session;
	Window main_window = 0;
	const char *screen = DEFAULT_SCREEN;  // a test that needs a smaller screen sets it before SetUp

	void SetUp() override { ASSERT_TRUE(begin_session(&session, nullptr, screen)); }
	void TearDown() override { EXPECT_TRUE(end_session(&session, HasFailure())); }
};

// DockTest for a table of cases.
template <typename Case>
struct DockTestWith : public DockTest, public ::testing::WithParamInterface<Case> {};

// Names a case of a table by its label field, for INSTANTIATE_TEST_SUITE_P.
template <typename Case>
std::string case_label(const ::testing::TestParamInfo<Case> &param_info)
{
	return param_info.param.label;
}
