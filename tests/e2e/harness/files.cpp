// SPDX-License-Identifier: BSD-2-Clause
// The test's own files: the scratch directory, reads, atomic replacements, line counts.
#include "tests/e2e/harness/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::string make_work_dir()
{
	const char *base = getenv("TMPDIR");
	// An empty TMPDIR counts as unset. mkdtemp writes the final name over the X characters, hence
	// the writable, null-terminated copy below.
	std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/dovik-e2e-XXXXXX";
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	if (mkdtemp(buffer.data()) == nullptr)
		return "";
	return buffer.data();
}

void remove_work_dir(const std::string &dir)
{
	if (dir.empty())
		return;
	DIR *listing = opendir(dir.c_str());
	if (listing != nullptr) {
		while (dirent *entry = readdir(listing)) {
			// Following ".." would take the removal up into the parent directory.
			if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
				continue;
			std::string path = dir + "/" + entry->d_name;
			struct stat info;
			// lstat doesn't follow links, so a symbolic link to a directory is unlinked and what
			// it points to stays.
			if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
				remove_work_dir(path);
			else
				unlink(path.c_str());
		}
		closedir(listing);
	}
	// rmdir takes only an empty directory, so it has to come after the loop.
	rmdir(dir.c_str());
}

std::string read_whole_file(const std::string &path)
{
	std::string content;
	FILE *file = fopen(path.c_str(), "rb");
	if (file == nullptr)
		return content;
	char buffer[4096];
	size_t got;
	// Reads until nothing more comes rather than asking for the size first, since files under
	// /proc report a size of 0.
	while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
		content.append(buffer, got);
	fclose(file);
	return content;
}

::testing::AssertionResult replace_file(const std::string &path, const std::string &content, std::string *error)
{
	// The temporary file shares path's directory because rename can't move a file between file
	// systems.
	std::string temporary = path + ".new";
	FILE *file = fopen(temporary.c_str(), "wb");
	if (file == nullptr)
		return failed("can't create " + temporary + ": " + strerror(errno), error);
	bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
	// fwrite may only have filled a buffer, so a full disk can first show in fclose. It is called
	// first in the condition so that the file is closed after a short write too.
	if (fclose(file) != 0 || !written)
		return failed("can't write " + temporary, error);
	if (rename(temporary.c_str(), path.c_str()) != 0)
		return failed("can't rename " + temporary + " to " + path + ": " + strerror(errno), error);
	return ::testing::AssertionSuccess();
}

int count_lines(const std::string &path)
{
	int lines = 0;
	// Counts newlines, so an unfinished last line is left out: "a\nb" gives 1.
	for (char c : read_whole_file(path))
		if (c == '\n')
			++lines;
	return lines;
}

::testing::AssertionResult make_host_home(const std::string &home, const std::vector<ConfigFile> &files,
                                          const std::string &source_dir)
{
	// Parents stand before their children, as mkdir makes one level at a time. A folder that
	// already exists is a failure, so home must be new.
	for (const std::string &dir : {home, home + "/.config", home + "/.cache", home + "/.local",
	                               home + "/.local/share", home + "/run"})
		if (mkdir(dir.c_str(), 0700) != 0)
			return ::testing::AssertionFailure() << "can't make " << dir << ": " << strerror(errno);
	for (const ConfigFile &file : files) {
		const std::string path = home + "/" + file.destination;
		// The search starts past home's own slash: for ".config/a/b" it makes .config, then
		// .config/a. Results are ignored because a folder may exist already; one that is really
		// lacking makes replace_file fail.
		for (size_t slash = path.find('/', home.size() + 1); slash != std::string::npos;
		     slash = path.find('/', slash + 1))
			mkdir(path.substr(0, slash).c_str(), 0700);
		const std::string text = read_whole_file(source_dir + "/" + file.source);
		// An empty source file is refused as well, since read_whole_file gives the same result for
		// both.
		if (text.empty())
			return ::testing::AssertionFailure() << "can't read " << file.source;
		::testing::AssertionResult copied = replace_file(path, text);
		if (!copied)
			return copied;
	}
	return ::testing::AssertionSuccess();
}
