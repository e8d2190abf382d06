// SPDX-License-Identifier: BSD-2-Clause
// Lines of a statistics file in the form /proc/stat gives them.
#pragma once
#include <cstdint>
#include <string>

// The ten fields of a cpu line of /proc/stat, in the file's order.
struct CpuTimes {
	uint64_t user, nice, system, idle, iowait, irq, softirq, steal, guest, guest_nice;
};

// One line "LABEL user nice ... guest_nice\n" of a statistics file.
std::string stat_line(const std::string &label, const CpuTimes &times);
