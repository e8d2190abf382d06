// SPDX-License-Identifier: BSD-2-Clause
// Lines of a statistics file, written field by field.
#include "tests/e2e/harness/counters.h"

std::string stat_line(const std::string &label, const CpuTimes &times)
{
	const uint64_t fields[10] = {times.user,    times.nice,  times.system,  times.idle,  times.iowait,
	                             times.irq,     times.softirq, times.steal, times.guest, times.guest_nice};
	std::string line = label;
	for (uint64_t field : fields)
		line += " " + std::to_string(field);
	return line + "\n";
}
