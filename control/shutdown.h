// SPDX-License-Identifier: BSD-2-Clause
// The program's one orderly end: the display connection closed and the average ring freed.
#pragma once

// Closes the display, frees the average ring and exits with exit_status.
[[noreturn]] void shutdown(int exit_status);
