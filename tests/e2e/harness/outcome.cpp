// SPDX-License-Identifier: BSD-2-Clause
// The harness's one way to fail, told to the callers that gather the reasons themselves.
#include "tests/e2e/harness/outcome.h"

::testing::AssertionResult told(const ::testing::AssertionResult &result, std::string *error)
{
	if (error != nullptr && !result)
		*error = result.message();
	return result;
}

::testing::AssertionResult failed(const std::string &message, std::string *error)
{
	return told(::testing::AssertionFailure() << message, error);
}
