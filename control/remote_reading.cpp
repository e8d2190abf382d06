// SPDX-License-Identifier: BSD-2-Clause
// The counters of another machine or a fleet in the program's cycle: started with the others, read at each update, served at each tick.
#include "control/remote_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/settings.h"
#include "sampling/cpu_counters.h"
#include "sampling/remote_source.h"

namespace {

// The tooltip's line, made at each update.
char tooltip_line[64];

// Room for the credentials: a user:password or a Bearer token, one line.
constexpr size_t CREDENTIALS_ROOM = 1024;

// Reads the first line of the credentials file, without its line end, into
// text; ends the program when the file can't be read. The file, not the
// command line, holds them, as ps shows every process's command line.
void read_credentials(char *text, size_t room)
{
	text[0] = '\0';
	if (settings.auth_file[0] == '\0')
		return;
	FILE *file = fopen(settings.auth_file, "re");
	if (file == nullptr) {
		printf("dovik: cannot read %s: %s\n", settings.auth_file, strerror(errno));
		exit(1);
	}
	if (fgets(text, static_cast<int>(room), file) == nullptr)
		text[0] = '\0';
	fclose(file);
	text[strcspn(text, "\r\n")] = '\0';
	if (text[0] == '\0') {
		printf("dovik: %s holds no credentials\n", settings.auth_file);
		exit(1);
	}
}

}  // namespace

bool start_remote_counters()
{
	char credentials[CREDENTIALS_ROOM];
	read_credentials(credentials, sizeof credentials);
	RemoteSetup setup = {};
	setup.url = settings.stat_device;
	setup.rule = settings.remote_rule;
	setup.credentials = credentials;
	setup.update_interval = settings.update_interval;
	setup.cpu = settings.cpu;
	char fault[512] = "";
	const bool bound = bind_remote_source(setup, fault, sizeof fault);
	// libcurl keeps its own copy; this one goes.
	memset(credentials, 0, sizeof credentials);
	if (!bound) {
		puts(fault);
		exit(1);
	}
	const bool told = fault[0] != '\0';
	if (told) {
		puts(fault);
		fflush(stdout);
	}
	(void)read_first_remote_counters();
	remote_status_line(tooltip_line, sizeof tooltip_line);
	return told;
}

CounterReading read_remote_update()
{
	const RemoteReading answer = read_remote_counters();
	remote_status_line(tooltip_line, sizeof tooltip_line);
	CounterReading reading = {};
	switch (answer) {
	case REMOTE_TAKEN:
		reading.outcome = READING_TAKEN;
		break;
	case REMOTE_PENDING:
		reading.outcome = READING_PENDING;
		break;
	case REMOTE_FAILED:
		reading.outcome = READING_FAILED;
		snprintf(reading.fault, sizeof reading.fault, "dovik: %s: %s", settings.stat_device, remote_status.reason);
		break;
	}
	return reading;
}

const char *remote_tooltip_line()
{
	return tooltip_line;
}

bool remote_answering()
{
	return remote_status.answered;
}

void serve_remote_counters()
{
	service_remote_source(monotonic_ms());
}
