/* SPDX-License-Identifier: BSD-2-Clause */
/* The read floor for HTTP: fetches one URL at every second boundary with libcurl's multi interface and poll(), and does nothing else.
 *
 * Usage: http_floor URL [SECONDS]
 * It is what dovik -wait -u 1 -dev URL must do at the least for its
 * readings: the same library, the same options (one kept connection, a
 * connect deadline of 1 s, a whole-fetch deadline of 0.9 s, no redirects,
 * no compression) and one wake-up a second, at the same moment of the
 * second; it parses nothing and draws nothing. It prints the fetches that
 * answered 200 and those that did not. */
#define _GNU_SOURCE
#include <curl/curl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static struct pollfd fds[8];
static int fd_count;
static long long deadline_ms = -1;

static long long now_ms(void)
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

/* The two registrations libcurl asks for: its sockets kept in the poll set, its deadline kept. */
static int on_socket(CURL *easy, curl_socket_t s, int what, void *user, void *socket_data)
{
	(void)easy, (void)user, (void)socket_data;
	int at = 0;
	while (at < fd_count && fds[at].fd != s)
		at++;
	if (what == CURL_POLL_REMOVE) {
		if (at < fd_count)
			fds[at] = fds[--fd_count];
		return 0;
	}
	if (at == fd_count) {
		if (fd_count == 8)
			return -1;
		fd_count++;
	}
	fds[at].fd = s;
	fds[at].events = (short)(((what & CURL_POLL_IN) ? POLLIN : 0) | ((what & CURL_POLL_OUT) ? POLLOUT : 0));
	return 0;
}

static int on_timer(CURLM *multi, long ms, void *user)
{
	(void)multi, (void)user;
	deadline_ms = ms < 0 ? -1 : now_ms() + ms;
	return 0;
}

static size_t on_body(char *bytes, size_t size, size_t count, void *user)
{
	(void)bytes, (void)user;
	return size * count;
}

/* Milliseconds to the next second boundary of the wall clock. */
static int ms_to_next_second(void)
{
	struct timespec t;
	clock_gettime(CLOCK_REALTIME, &t);
	return (int)((1000000000L - t.tv_nsec + 999999) / 1000000);
}

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s URL [SECONDS]\n", argv[0]);
		return 2;
	}
	const int seconds = argc > 2 ? atoi(argv[2]) : 60;
	curl_global_init(CURL_GLOBAL_DEFAULT);
	CURLM *multi = curl_multi_init();
	curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, on_socket);
	curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, on_timer);
	CURL *easy = curl_easy_init();
	curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
	curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
	curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 1000L);
	curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 900L);
	curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
	curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
	int good = 0, bad = 0, running = 0;
	for (int second = 0; second < seconds; second++) {
		/* Sleep to the second boundary, as dovik -wait does. */
		poll(NULL, 0, ms_to_next_second());
		curl_multi_add_handle(multi, easy);
		curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
		int done = 0;
		while (!done) {
			long long wait = deadline_ms < 0 ? 1000 : deadline_ms - now_ms();
			int ready = poll(fds, (nfds_t)fd_count, wait < 0 ? 0 : (int)wait);
			if (ready > 0) {
				struct pollfd seen[8];
				int count = fd_count;
				for (int i = 0; i < count; i++)
					seen[i] = fds[i];
				for (int i = 0; i < count; i++)
					if (seen[i].revents)
						curl_multi_socket_action(multi, seen[i].fd,
						                         ((seen[i].revents & POLLIN) ? CURL_CSELECT_IN : 0) |
						                             ((seen[i].revents & POLLOUT) ? CURL_CSELECT_OUT : 0) |
						                             ((seen[i].revents & (POLLERR | POLLHUP)) ? CURL_CSELECT_ERR : 0),
						                         &running);
			} else if (deadline_ms >= 0 && now_ms() >= deadline_ms) {
				deadline_ms = -1;
				curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
			}
			int left;
			CURLMsg *message;
			while ((message = curl_multi_info_read(multi, &left)) != NULL)
				if (message->msg == CURLMSG_DONE) {
					long status = 0;
					curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
					if (message->data.result == CURLE_OK && status == 200)
						good++;
					else
						bad++;
					curl_multi_remove_handle(multi, easy);
					done = 1;
				}
		}
	}
	printf("%d fetches answered, %d did not\n", good, bad);
	curl_easy_cleanup(easy);
	curl_multi_cleanup(multi);
	curl_global_cleanup();
	return 0;
}
