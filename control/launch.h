// SPDX-License-Identifier: BSD-2-Clause
// Starting a shell command that lives on its own, apart from the applet.
#pragma once

// Starts /bin/sh -c command detached from the applet: its own session, the
// default signal dispositions and mask, descriptors 0-2 alone. Waits for
// nothing: the short-lived first fork, and with it every child of the
// applet, is reaped by the kernel (SIGCHLD ignored from the first call on).
// An empty command starts nothing; a failure to start is not reported, like
// a command that fails. A non-empty activation_token, which a panel gave for
// the click, reaches the command as XDG_ACTIVATION_TOKEN, so that the
// window it opens may take the focus.
void start_detached_command(const char *command, const char *activation_token = nullptr);
