// SPDX-License-Identifier: BSD-2-Clause
// The command line: options matched by prefix, the usage text and the version line.
#pragma once

// Applies the options left to right to settings. Returns only when every
// argument was accepted; help and -V end the process with 0, refusals with 1.
void parse_command_line(int argc, char **argv);

// Writes the usage text and ends the process with exit_status.
[[noreturn]] void print_usage(int exit_status);

// Writes the version line.
void print_version();

// ---- For the resource step, once the command line has been parsed ----

// Number of entries in the option table.
int option_count();

// The resource name of table entry index, its option name without the dash,
// or nullptr when no resource may set it: the command line gave it, or it is
// -V, -display, -name or -xrm. *takes_value: false for a flag.
const char *option_resource_name(int index, bool *takes_value);

// Applies table entry index with value (nullptr for a flag), read, clamped
// and refused exactly as on the command line.
void apply_resource_option(int index, const char *value);

// The next -xrm value of the command line at or after argument *cursor, in
// the order given, and moves *cursor past it; nullptr when none is left.
// Start with *cursor at 1: reading them all takes one pass over argv.
const char *next_command_line_xrm(int *cursor);
