// SPDX-License-Identifier: BSD-2-Clause
// The read loop behind the Linux kernel stand-ins, open to tests; the stand-ins themselves are in kernel_interface.h.
#pragma once
#include <cstddef>

#include "sampling/linux_counter_parser.h"

// The path of the counter file the stand-ins read (-dev); control points it
// at the setting at start-up, before the counter sources are bound.
extern const char *counter_file_path;

// Room for the path of a held counter file: -dev's 255 bytes and the end.
// A longer path is read, but opened afresh at every read.
constexpr size_t COUNTER_PATH_ROOM = 256;

// The file system whose counter files are held open between reads, as
// fstatfs() gives its f_type: procfs, where a read from offset 0 makes the
// contents anew and no file can be renamed into another's place. The first
// read that opens such a file keeps its descriptor (close-on-exec) and later
// reads take it from offset 0 with pread(). 0 holds none, as where there is
// no fstatfs(). Tests point it at their own directory's file system.
extern long held_file_system;

// Reads the counter text from fd into table (see counter_parser_start), at
// most read_size bytes a read, through the layer's one 128 KiB buffer, up
// to the lines needed or the end. 0, or -1 with errno: EINVAL when the text
// is malformed, EFBIG when it runs past COUNTER_FILE_BYTE_LIMIT without the
// lines needed, else read's own.
int read_counter_lines(int fd, size_t read_size, CounterTable *table, int total_only);

// As read_counter_lines, but by pread() from offset 0 on, wherever fd stands:
// the reading of a held counter file.
int pread_counter_lines(int fd, size_t read_size, CounterTable *table, int total_only);

// Closes the held counter file, if any, and forgets what was learnt of the
// path's file system: for tests that change held_file_system or the file.
void forget_held_counter_file();

// Drops the "cpu" line that the last read of the "cpuN" lines keeps for the
// read of the total right after it, so that the next read of the total reads
// the file: for tests that change the file between the two.
void forget_kept_total();
