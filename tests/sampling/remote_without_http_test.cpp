// SPDX-License-Identifier: BSD-2-Clause
// A build without the HTTP library: a URL is refused with its reason, at start-up, and nothing is fetched.
#include <string>

#include <gtest/gtest.h>

#include "sampling/remote_source.h"

TEST(RemoteWithoutHttp, AUrlSaysHttpIsNotBuiltIn)
{
	EXPECT_FALSE(http_built_in());
	RemoteSetup setup = {"http://host:9100/metrics", "", "", 1, -1};
	char fault[512] = "";
	EXPECT_FALSE(bind_remote_source(setup, fault, sizeof fault));
	EXPECT_EQ(std::string(fault), "dovik: http://host:9100/metrics: HTTP is not built in");
	EXPECT_FALSE(begin_fetch());
	unbind_remote_source();
}
