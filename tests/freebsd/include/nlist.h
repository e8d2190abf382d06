// SPDX-License-Identifier: BSD-2-Clause
// FreeBSD's name list entry, with the fields nlist(3) gives it, for the FreeBSD compile check only.
#pragma once

struct nlist {
	const char *n_name;     // the symbol's name
	unsigned char n_type;   // its type; 0 (N_UNDF) when it was not found
	char n_other;
	short n_desc;
	unsigned long n_value;  // its address
};
