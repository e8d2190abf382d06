// The command line: options matched by prefix, the usage text and the version line.
#pragma once

// Applies the options left to right to settings. Returns only when every
// argument was accepted; help and -V end the process with 0, refusals with 1.
void parse_command_line(int argc, char **argv);

// Writes the usage text and ends the process with exit_status.
[[noreturn]] void print_usage(int exit_status);

// Writes the version line.
void print_version();
