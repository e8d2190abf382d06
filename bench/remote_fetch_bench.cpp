// SPDX-License-Identifier: BSD-2-Clause
// The remote source's fetches back to back: memory after every thousand, CPU and wall time per fetch.
//
// usage: dovik_remote_fetch_bench URL [FETCHES]
// Binds the remote source on URL (a node exporter or a Prometheus server)
// as start-up does and then runs FETCHES updates' worth of fetches one
// after the other, each to its end, as the loop would run them a second
// apart: the memory that 10,000 updates leave behind, in seconds rather than
// hours. It prints the resident memory after each thousand and the CPU time
// per fetch.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sampling/cpu_counters.h"
#include "sampling/remote_source.h"

namespace {

long resident_kib()
{
	FILE *status = fopen("/proc/self/status", "re");
	if (status == nullptr)
		return -1;
	char line[256];
	long kib = -1;
	while (fgets(line, sizeof line, status) != nullptr)
		if (strncmp(line, "VmRSS:", 6) == 0)
			kib = atol(line + 6);
	fclose(status);
	return kib;
}

double cpu_seconds()
{
	rusage usage = {};
	getrusage(RUSAGE_SELF, &usage);
	return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
	       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s URL [FETCHES]\n", argv[0]);
		return 2;
	}
	const long fetches = argc > 2 ? atol(argv[2]) : 10000;
	RemoteSetup setup = {argv[1], "", "", 1, -1};
	char fault[512] = "";
	if (!bind_remote_source(setup, fault, sizeof fault)) {
		puts(fault);
		return 1;
	}
	if (fault[0] != '\0')
		puts(fault);
	printf("%8s %10s %10s\n", "fetches", "RSS KiB", "taken");
	long taken = 0;
	const double cpu_before = cpu_seconds();
	const int64_t wall_before = monotonic_ms();
	for (long fetch = 1; fetch <= fetches; ++fetch) {
		taken += read_remote_counters() == REMOTE_TAKEN ? 1 : 0;
		while (fetch_running()) {
			poll_fetch_descriptors(monotonic_ms() + 1000);
			service_remote_source(monotonic_ms());
		}
		if (fetch % 1000 == 0 || fetch == 1)
			printf("%8ld %10ld %10ld\n", fetch, resident_kib(), taken);
	}
	const double cpu = cpu_seconds() - cpu_before;
	const double wall = static_cast<double>(monotonic_ms() - wall_before) / 1000.0;
	printf("CPU per fetch %.0f us, wall per fetch %.0f us; %s\n", cpu / static_cast<double>(fetches) * 1e6,
	       wall / static_cast<double>(fetches) * 1e6, remote_status.reason[0] != '\0' ? remote_status.reason : "all read");
	unbind_remote_source();
	return 0;
}
