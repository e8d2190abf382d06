// SPDX-License-Identifier: BSD-2-Clause
/* The floors of a 10 ms polling loop: the sleep alone, or the sleep and one non-blocking read. */
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* With the argument "look", each period also makes one non-blocking read of
   an idle socket: the least a loop that watches a connection can do. */
int main(int argc, char **argv)
{
	int look = argc > 1 && strcmp(argv[1], "look") == 0;
	int sockets[2];
	char byte;
	if (look && socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
		return 1;
	for (;;) {
		if (look)
			(void)recv(sockets[0], &byte, 1, MSG_DONTWAIT);
		usleep(10000);
	}
}
