// SPDX-License-Identifier: BSD-2-Clause
// A small HTTP server that misbehaves on request, for the tests of the remote counters.
//
// usage: fault_server MODE_FILE BODY_FILE REQUEST_LOG
// It listens on a port of 127.0.0.1 that the system picks and prints
// "port N" on standard output. Each connection is served by a child of its
// own, which reads MODE_FILE at each request: its first word says how to
// answer (see serve_request), so a test changes the server's ways by
// replacing the file. "ok" answers BODY_FILE as a node exporter would,
// chunked; "clock user=1 idle=3" answers one CPU whose counters grow at
// those CPU-seconds per second since the server started, for a Prometheus
// server to scrape. Each request adds a line to REQUEST_LOG, so that a test can wait
// for the fetches it needs. A child ends when its client goes, or after a
// minute at most.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/http_bits.h"

namespace {

// When the server started, on CLOCK_MONOTONIC: the zero of the "clock" counters.
double started_s = 0;

double monotonic_s()
{
	timespec now = {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string read_file(const char *path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Waits for the client to go: the end of a silent answer.
void wait_for_close(int fd)
{
	char buffer[256];
	while (recv(fd, buffer, sizeof buffer, 0) > 0)
		continue;
}

// Answers one request as the mode says; false when the connection is done.
bool serve_request(int fd, const std::string &mode, const char *body_file)
{
	std::istringstream words(mode);
	std::string how;
	words >> how;
	if (how == "ok") {
		const std::string body = read_file(body_file);
		return send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4\r\n"
		                    "Transfer-Encoding: chunked\r\n\r\n" +
		                        (body.empty() ? "" : chunk(body)) + "0\r\n\r\n");
	}
	if (how == "clock") {
		const double elapsed = monotonic_s() - started_s;
		const std::string rates[8] = {"idle", "iowait", "irq", "nice", "softirq", "steal", "system", "user"};
		double per_second[8] = {};
		std::string word;
		while (words >> word)
			for (int index = 0; index < 8; ++index)
				if (word.rfind(rates[index] + "=", 0) == 0)
					per_second[index] = atof(word.c_str() + rates[index].size() + 1);
		std::string body;
		for (int index = 0; index < 8; ++index) {
			char line[128];
			snprintf(line, sizeof line, "node_cpu_seconds_total{cpu=\"0\",mode=\"%s\"} %.2f\n", rates[index].c_str(),
			         per_second[index] * elapsed);
			body += line;
		}
		return send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4\r\n"
		                    "Transfer-Encoding: chunked\r\n\r\n" + chunk(body) + "0\r\n\r\n");
	}
	if (how == "status") {
		std::string code = "500";
		words >> code;
		return send_all(fd, "HTTP/1.1 " + code + " Oops\r\nContent-Length: 5\r\n\r\noops\n");
	}
	if (how == "redirect")
		return send_all(fd, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/metrics\r\nContent-Length: 0\r\n\r\n");
	if (how == "huge") {
		send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");
		const std::string block(65536, '#');
		while (send_all(fd, block))
			continue;
		return false;
	}
	if (how == "endless") {
		send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
		const std::string block = chunk("node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 1\n" + std::string(65000, '#'));
		while (send_all(fd, block))
			continue;
		return false;
	}
	if (how == "gzip") {
		// The head of a gzip stream of zeros: enough for a client that
		// inflates to go on, and none that refuses it reads further.
		send_all(fd, std::string("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n") +
		                 chunk(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + std::string(4096, '\0')));
		wait_for_close(fd);
		return false;
	}
	if (how == "cut") {
		send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 83000\r\n\r\n" + std::string(40000, '#'));
		return false;
	}
	if (how == "reset") {
		send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 83000\r\n\r\n" + std::string(4000, '#'));
		linger hard = {1, 0};
		setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
		return false;
	}
	if (how == "garbage") {
		send_all(fd, std::string("\x00\x01\x02\xff garbage, not HTTP\r\n\r\n", 25));
		return false;
	}
	if (how == "drip") {
		const std::string text = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
		for (char c : text) {
			if (!send_all(fd, std::string(1, c)))
				return false;
			sleep(1);
		}
		return false;
	}
	// "silent", and anything else: accept and never answer.
	wait_for_close(fd);
	return false;
}

}  // namespace

int main(int argc, char **argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: %s MODE_FILE BODY_FILE REQUEST_LOG\n", argv[0]);
		return 2;
	}
	started_s = monotonic_s();
	signal(SIGCHLD, SIG_IGN);  // the children are reaped by the system
	int port = 0;
	const int listener = listen_on_loopback(&port);
	if (listener < 0) {
		perror("fault_server");
		return 1;
	}
	printf("port %d\n", port);
	fflush(stdout);
	for (;;) {
		const int fd = accept(listener, nullptr, nullptr);
		if (fd < 0)
			continue;
		if (fork() == 0) {
			close(listener);
			alarm(60);
			for (;;) {
				if (read_request(fd).empty())
					break;
				const int log = open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
				if (log >= 0) {
					(void)!write(log, "request\n", 8);
					close(log);
				}
				if (!serve_request(fd, read_file(argv[1]), argv[2]))
					break;
			}
			close(fd);
			_exit(0);
		}
		close(fd);
	}
}
