// SPDX-License-Identifier: BSD-2-Clause
// The harness's one way to fail: a ::testing::AssertionResult that carries the reason.
#pragma once
#include <gtest/gtest.h>

#include <string>

// Returns result; when error is given, its message goes there too, for the
// callers that gather the reasons themselves.
::testing::AssertionResult told(const ::testing::AssertionResult &result, std::string *error);

// A failure with message as its reason, told to error as above.
::testing::AssertionResult failed(const std::string &message, std::string *error);
