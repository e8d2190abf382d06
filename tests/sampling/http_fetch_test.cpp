// SPDX-License-Identifier: BSD-2-Clause
// The fetch against a small server of the test's own: answers good and hostile, and what each fetch says of them.
//
// The server is a child process on a port of 127.0.0.1 chosen at run time;
// each case names how it answers. The test drives the fetch as the main
// loop does, with the wait list's entries and their deadline, and takes the
// answer's bytes in place of the remote source.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "sampling/http_fetch.h"
#include "tests/support/http_bits.h"
#include "waiting/wait_list.h"

namespace {

// What the fetch handed on, in place of the remote source.
std::string answer;
int answers_begun = 0;

}  // namespace

void begin_answer()
{
	answer.clear();
	answers_begun += 1;
}

void take_answer_bytes(long, const char *bytes, size_t length)
{
	answer.append(bytes, length);
}

namespace {

enum Behaviour {
	SERVE_ECHO,          // 200, chunked, the request as the body; keeps the connection
	SERVE_SILENT,        // accepts and never answers
	SERVE_LENGTH_HUGE,   // Content-Length of 100 MB
	SERVE_ENDLESS,       // chunked, without end
	SERVE_GZIP,          // Content-Encoding: gzip
	SERVE_REDIRECT,      // 302 to elsewhere
	SERVE_ERROR,         // 500
	SERVE_CUT,           // Content-Length 100, 40 bytes sent, closed
	SERVE_GARBAGE,       // bytes that are not HTTP
};

[[noreturn]] void serve(int listener, Behaviour behaviour)
{
	for (;;) {
		const int fd = accept(listener, nullptr, nullptr);
		if (fd < 0)
			_exit(0);
		for (;;) {
			const std::string request = read_request(fd);
			if (request.empty())
				break;
			switch (behaviour) {
			case SERVE_ECHO:
				send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(request) + "0\r\n\r\n");
				continue;
			case SERVE_SILENT:
				pause();
				break;
			case SERVE_LENGTH_HUGE:
				send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\nnode");
				break;
			case SERVE_ENDLESS: {
				send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
				const std::string piece = chunk(std::string(65536, 'x'));
				for (;;)
					send_all(fd, piece);
			}
			case SERVE_GZIP:
				send_all(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x00");
				break;
			case SERVE_REDIRECT:
				send_all(fd, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n");
				continue;
			case SERVE_ERROR:
				send_all(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops\n");
				continue;
			case SERVE_CUT:
				send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'c'));
				break;
			case SERVE_GARBAGE:
				send_all(fd, std::string("\x00\x01\x02garbage\xff\r\n\r\n", 16));
				break;
			}
			break;
		}
		close(fd);
	}
}

// A server of one behaviour, ended with the test.
struct Server {
	pid_t pid = -1;
	int port = 0;

	explicit Server(Behaviour behaviour)
	{
		const int listener = listen_on_loopback(&port);
		if (listener < 0) {
			ADD_FAILURE() << "no listening socket: " << strerror(errno);
			return;
		}
		pid = fork();
		if (pid == 0)
			serve(listener, behaviour);
		close(listener);
	}

	~Server()
	{
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
	}

	std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/metrics"; }
};

// A port where nothing listens: one that was bound and let go.
int closed_port()
{
	int port = 0;
	const int fd = listen_on_loopback(&port);
	if (fd >= 0)
		close(fd);
	return port;
}

constexpr long WHOLE_MS = 700;

class HttpFetch : public ::testing::Test {
protected:
	void SetUp() override { reset_wait_list(); }
	void TearDown() override
	{
		stop_http_fetching();
		EXPECT_EQ(wait_list.count, 0) << "the fetch left entries on the wait list";
	}

	void start(const std::string &url, const char *credentials = "")
	{
		url_text = url;
		FetchSetup setup = {url_text.c_str(), credentials, 500, WHOLE_MS};
		FetchOutcome outcome;
		ASSERT_TRUE(start_http_fetching(setup, &outcome)) << outcome.detail;
	}

	// One fetch, driven as the loop drives it, to its end; the test's own
	// bound is well past the fetch's deadline.
	FetchOutcome fetch_once()
	{
		FetchOutcome outcome = {};
		EXPECT_TRUE(begin_fetch());
		const int64_t give_up = monotonic_ms() + WHOLE_MS + 5000;
		bool ended = false;
		while (!ended && monotonic_ms() < give_up) {
			poll_fetch_descriptors(monotonic_ms() + 100);
			ended = service_fetch(monotonic_ms(), &outcome);
		}
		EXPECT_TRUE(ended) << "the fetch did not end by its deadline";
		EXPECT_FALSE(fetch_running());
		return outcome;
	}

	std::string url_text;
};

TEST_F(HttpFetch, AnswersComeWholeOverOneKeptConnection)
{
	Server server(SERVE_ECHO);
	start(server.url());
	const FetchOutcome first = fetch_once();
	EXPECT_EQ(first.fault, FETCH_OK) << first.detail;
	EXPECT_EQ(first.http_status, 200);
	EXPECT_EQ(first.bytes, answer.size());
	// The request as the server got it: no compression asked for, HTTP/1.1.
	EXPECT_EQ(answer.rfind("GET /metrics HTTP/1.1\r\n", 0), 0u) << answer;
	EXPECT_EQ(answer.find("Accept-Encoding"), std::string::npos) << answer;
	EXPECT_EQ(answer.find("Authorization"), std::string::npos) << answer;

	// The echo server serves one connection at a time, so a second fetch
	// that answers came over the same connection.
	const FetchOutcome second = fetch_once();
	EXPECT_EQ(second.fault, FETCH_OK) << second.detail;
	EXPECT_EQ(answers_begun >= 2, true);
}

TEST_F(HttpFetch, CredentialsGoInTheirHeader)
{
	Server server(SERVE_ECHO);
	start(server.url(), "Bearer s3cret-token");
	EXPECT_EQ(fetch_once().fault, FETCH_OK);
	EXPECT_NE(answer.find("\r\nAuthorization: Bearer s3cret-token\r\n"), std::string::npos) << answer;
	stop_http_fetching();

	start(server.url(), "dovik:pass word");
	EXPECT_EQ(fetch_once().fault, FETCH_OK);
	// base64("dovik:pass word"), worked out by hand.
	EXPECT_NE(answer.find("\r\nAuthorization: Basic ZG92aWs6cGFzcyB3b3Jk\r\n"), std::string::npos) << answer;
}

TEST_F(HttpFetch, OneFetchAtATime)
{
	Server server(SERVE_SILENT);
	start(server.url());
	ASSERT_TRUE(begin_fetch());
	EXPECT_TRUE(fetch_running());
	EXPECT_FALSE(begin_fetch()) << "a second fetch began while one ran";
}

TEST_F(HttpFetch, HostileServersGiveAReasonInBoundedBytesAndTime)
{
	const struct {
		const char *what;
		Behaviour behaviour;
		FetchFault fault;
		long status;
	} cases[] = {
	    {"never answers", SERVE_SILENT, FETCH_TIMED_OUT, 0},
	    {"a length of 100 MB", SERVE_LENGTH_HUGE, FETCH_TOO_LARGE, 200},
	    {"an endless chunked answer", SERVE_ENDLESS, FETCH_TOO_LARGE, 200},
	    {"a compressed answer", SERVE_GZIP, FETCH_COMPRESSED, 200},
	    {"a redirect", SERVE_REDIRECT, FETCH_HTTP_STATUS, 302},
	    {"an error", SERVE_ERROR, FETCH_HTTP_STATUS, 500},
	    {"cut short", SERVE_CUT, FETCH_CUT_SHORT, 200},
	    {"not HTTP", SERVE_GARBAGE, FETCH_FAILED, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Server server(c.behaviour);
		start(server.url());
		const FetchOutcome outcome = fetch_once();
		EXPECT_EQ(outcome.fault, c.fault) << outcome.detail;
		EXPECT_EQ(outcome.http_status, c.status);
		EXPECT_LE(answer.size(), ANSWER_BYTE_CAP);
		EXPECT_STRNE(fetch_fault_text(outcome.fault), "");
		stop_http_fetching();
	}
}

TEST_F(HttpFetch, NobodyListeningIsRefused)
{
	start("http://127.0.0.1:" + std::to_string(closed_port()) + "/metrics");
	const FetchOutcome outcome = fetch_once();
	EXPECT_EQ(outcome.fault, FETCH_REFUSED) << outcome.detail;
	EXPECT_NE(std::string(outcome.detail), "");
}

}  // namespace
