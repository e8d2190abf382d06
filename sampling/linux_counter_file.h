// SPDX-License-Identifier: BSD-2-Clause
// The read loop behind the Linux kernel stand-ins, open to tests; the stand-ins themselves are in kernel_interface.h.
#pragma once
#include <cstddef>

#include "sampling/linux_counter_parser.h"

// The path of the counter file the stand-ins read (-dev); control points it
// at the setting at start-up, before the counter sources are bound.
extern const char *counter_file_path;

// Reads the counter text from fd into table (see counter_parser_start), at
// most read_size bytes a read, through the layer's one 128 KiB buffer, up
// to the lines needed or the end. 0, or -1 with errno: EINVAL when the text
// is malformed, EFBIG when it runs past COUNTER_FILE_BYTE_LIMIT without the
// lines needed, else read's own.
int read_counter_lines(int fd, size_t read_size, CounterTable *table, int total_only);

// Drops the "cpu" line that the last read of the "cpuN" lines keeps for the
// read of the total right after it, so that the next read of the total reads
// the file: for tests that change the file between the two.
void forget_kept_total();
