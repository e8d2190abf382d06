// SPDX-License-Identifier: BSD-2-Clause
// The dovik binary under test and its command line.
#include "tests/e2e/harness/applet.h"

#include <cstdlib>

// Builds the command line of the dovik under test and hands it to the child-process starters. The
// path comes from the environment, else from the build's macro, else it is the bare name that
// execvp looks up on PATH. Both starters go through applet_command and name the child "dovik", so
// its captured output lands in dovik.stdout and dovik.stderr of the work directory.
std::string dovik_binary()
{
	const char *from_environment = getenv("DOVIK_BINARY");
	// An empty variable counts as unset, so "DOVIK_BINARY=" falls through to the choices below.
	if (from_environment != nullptr && from_environment[0] != '\0')
		return from_environment;
#ifdef DOVIK_BINARY
	return DOVIK_BINARY;
#else
	return "dovik";
#endif
}

std::vector<std::string> mode_arguments()
{
	const char *mode = getenv("DOVIK_E2E_MODE");
	if (mode == nullptr || mode[0] == '\0')
		return {};
	// The value becomes one argument as it stands, without splitting at spaces.
	return {mode};
}

std::vector<std::string> applet_command(const std::string &binary, const std::vector<std::string> &args)
{
	// The mode comes first, so that a test's own last argument stays last:
	// "-title" at the end must still lack its value.
	std::vector<std::string> argv = {binary};
	const std::vector<std::string> mode = mode_arguments();
	argv.insert(argv.end(), mode.begin(), mode.end());
	argv.insert(argv.end(), args.begin(), args.end());
	return argv;
}

::testing::AssertionResult start_applet(Process *applet, const std::vector<std::string> &args,
                                        const std::string &display_name, const std::string &work_dir,
                                        std::string *error)
{
	return start_process(applet, "dovik", applet_command(dovik_binary(), args), display_name, work_dir, error);
}

::testing::AssertionResult start_applet_with_environment(Process *applet, const std::vector<std::string> &args,
                                                         const std::vector<std::string> &environment,
                                                         const std::string &display_name,
                                                         const std::string &work_dir, std::string *error)
{
	return start_process_with_environment(applet, "dovik", applet_command(dovik_binary(), args), environment,
	                                      display_name, work_dir, error);
}
