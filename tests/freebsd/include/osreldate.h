// SPDX-License-Identifier: BSD-2-Clause
// FreeBSD's release number, which libcurl's header reads, for the FreeBSD compile check only.
#pragma once
// FreeBSD 14.0.
#define __FreeBSD_version 1400097
