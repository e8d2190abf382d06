// SPDX-License-Identifier: BSD-2-Clause
// The test's own files: a scratch directory, whole-file reads, and replacements a reader never sees half done.
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/harness/outcome.h"

// Makes a fresh directory for one test's files; empty string on failure.
std::string make_work_dir();

// Removes the directory and everything in it.
void remove_work_dir(const std::string &dir);

// The whole content of a file; empty when it can't be read.
std::string read_whole_file(const std::string &path);

// Replaces path with content at once: writes a file beside it and renames
// it over path, so a reader sees the old file or the new one, never half.
::testing::AssertionResult replace_file(const std::string &path, const std::string &content,
                                        std::string *error = nullptr);

// Number of lines in a file; 0 when it does not exist.
int count_lines(const std::string &path);

// A config file of a panel or a tray, copied from a folder of the tests into
// the test's HOME.
struct ConfigFile {
	const char *source;       // under the folder the test names
	const char *destination;  // under HOME
};

// Makes home, private to the test, with the folders desktop programs write
// to (.config, .cache, .local/share and run), and copies each of files from
// source_dir into it, making the folders its destination names.
::testing::AssertionResult make_host_home(const std::string &home, const std::vector<ConfigFile> &files,
                                          const std::string &source_dir);
