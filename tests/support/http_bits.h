// SPDX-License-Identifier: BSD-2-Clause
// The few pieces of HTTP/1.1 that the tests' own servers speak: a whole send, a request's head, a chunk.
#pragma once
#include <sys/socket.h>

#include <cstdio>
#include <string>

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
