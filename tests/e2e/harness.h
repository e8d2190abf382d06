// SPDX-License-Identifier: BSD-2-Clause
// The end-to-end harness in one include: each part has a header of its own under tests/e2e/harness/.
#pragma once
#include "tests/e2e/harness/applet.h"         // the binary under test and how it is started
#include "tests/e2e/harness/child_process.h"  // children with captured output, reaped
#include "tests/e2e/harness/counters.h"       // lines of a statistics file
#include "tests/e2e/harness/files.h"          // scratch directory, whole-file reads, atomic replacements
#include "tests/e2e/harness/fixture.h"        // DockTest: one session per test
#include "tests/e2e/harness/input.h"          // client messages and clicks
#include "tests/e2e/harness/outcome.h"        // the one error style
#include "tests/e2e/harness/pixels.h"         // images, colours, columns as runs
#include "tests/e2e/harness/process_state.h"  // children, descriptors and memory from /proc
#include "tests/e2e/harness/session.h"        // scratch directory + server + applet, waits on the drawing
#include "tests/e2e/harness/waiting.h"        // deadlines for polling loops
#include "tests/e2e/harness/windows.h"        // the applet's windows, properties, places, ends
#include "tests/e2e/harness/x_server.h"       // the private Xvfb
