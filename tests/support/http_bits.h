// SPDX-License-Identifier: BSD-2-Clause
// The few pieces of HTTP/1.1 that the tests' own servers speak: a whole send, a request's head, a chunk.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// A socket listening on a port of 127.0.0.1 that the system picks, its
// port in *port; -1 when there is none (errno says why).
inline int listen_on_loopback(int *port)
{
	const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof address;
	if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
	    listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
		if (listener >= 0)
			close(listener);
		return -1;
	}
	*port = ntohs(address.sin_port);
	return listener;
}

// Sends all of text; false when the client went away.
inline bool send_all(int fd, const std::string &text)
{
	size_t at = 0;
	while (at < text.size()) {
		const ssize_t sent = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
		if (sent <= 0)
			return false;
		at += static_cast<size_t>(sent);
	}
	return true;
}

// Reads one request's head, up to its blank line; empty when the connection closed first.
inline std::string read_request(int fd)
{
	std::string request;
	char buffer[4096];
	while (request.find("\r\n\r\n") == std::string::npos) {
		const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
		if (got <= 0)
			return "";
		request.append(buffer, static_cast<size_t>(got));
	}
	return request;
}

// text as one chunk of a chunked body.
inline std::string chunk(const std::string &text)
{
	char size[32];
	snprintf(size, sizeof size, "%zx\r\n", text.size());
	return size + text + "\r\n";
}
