// SPDX-License-Identifier: BSD-2-Clause
// One HTTP fetch at a time of a remote machine's counters, run by the main loop's waits and never blocking them.
//
// libcurl asks for four registrations, kept thin and all in this file: the
// socket and timer functions turn its wishes into wait-list entries, the
// header function refuses a compressed answer, and the write function
// counts the bytes against the cap and hands them on.
#include "sampling/http_fetch.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "waiting/wait_list.h"

namespace {

struct Fetch {
	CURLM *multi;
	CURL *easy;
	curl_slist *headers;
	bool running;
	bool over_cap;
	bool compressed;
	size_t bytes;
	long http_status;
	char error[CURL_ERROR_SIZE];
};

Fetch fetch = {};

// libcurl is loaded when a URL is first fetched, not when the program
// starts: a program that reads only its own counters then loads none of the
// thirty libraries libcurl brings (TLS, Kerberos, LDAP, ...), which would
// take 4 ms of its start-up and 8 MB of its memory. These are the calls used.
struct CurlCalls {
	decltype(&::curl_easy_cleanup) easy_cleanup;
	decltype(&::curl_easy_getinfo) easy_getinfo;
	decltype(&::curl_easy_init) easy_init;
	decltype(&::curl_easy_setopt) easy_setopt;
	decltype(&::curl_easy_strerror) easy_strerror;
	decltype(&::curl_global_init) global_init;
	decltype(&::curl_multi_add_handle) multi_add_handle;
	decltype(&::curl_multi_cleanup) multi_cleanup;
	decltype(&::curl_multi_info_read) multi_info_read;
	decltype(&::curl_multi_init) multi_init;
	decltype(&::curl_multi_remove_handle) multi_remove_handle;
	decltype(&::curl_multi_setopt) multi_setopt;
	decltype(&::curl_multi_socket_action) multi_socket_action;
	decltype(&::curl_slist_append) slist_append;
	decltype(&::curl_slist_free_all) slist_free_all;
};

CurlCalls curl = {};

// The library's name on Linux and FreeBSD alike; its ABI has kept it since 2006.
constexpr char LIBCURL[] = "libcurl.so.4";

// Finds one call in the library; false when it is missing.
template <typename Call>
bool find_call(void *library, const char *name, Call *call)
{
	void *address = dlsym(library, name);
	if (address == nullptr)
		return false;
	memcpy(call, &address, sizeof *call);
	return true;
}

// Loads libcurl and finds its calls, once; false with why in *outcome.
bool load_libcurl(FetchOutcome *outcome)
{
	if (curl.easy_init != nullptr)
		return true;
	void *library = dlopen(LIBCURL, RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr) {
		snprintf(outcome->detail, sizeof outcome->detail, "cannot load %s: %s", LIBCURL, dlerror());
		return false;
	}
	CurlCalls found = {};
	const bool complete = find_call(library, "curl_easy_cleanup", &found.easy_cleanup) &&
	                      find_call(library, "curl_easy_getinfo", &found.easy_getinfo) &&
	                      find_call(library, "curl_easy_init", &found.easy_init) &&
	                      find_call(library, "curl_easy_setopt", &found.easy_setopt) &&
	                      find_call(library, "curl_easy_strerror", &found.easy_strerror) &&
	                      find_call(library, "curl_global_init", &found.global_init) &&
	                      find_call(library, "curl_multi_add_handle", &found.multi_add_handle) &&
	                      find_call(library, "curl_multi_cleanup", &found.multi_cleanup) &&
	                      find_call(library, "curl_multi_info_read", &found.multi_info_read) &&
	                      find_call(library, "curl_multi_init", &found.multi_init) &&
	                      find_call(library, "curl_multi_remove_handle", &found.multi_remove_handle) &&
	                      find_call(library, "curl_multi_setopt", &found.multi_setopt) &&
	                      find_call(library, "curl_multi_socket_action", &found.multi_socket_action) &&
	                      find_call(library, "curl_slist_append", &found.slist_append) &&
	                      find_call(library, "curl_slist_free_all", &found.slist_free_all);
	if (!complete) {
		snprintf(outcome->detail, sizeof outcome->detail, "%s lacks a call this program needs", LIBCURL);
		return false;
	}
	curl = found;
	return true;
}

// The entry of libcurl's deadline: kind WAIT_FETCH with no descriptor.
constexpr int DEADLINE_FD = -1;

int on_socket(CURL *, curl_socket_t socket, int what, void *, void *)
{
	if (what == CURL_POLL_REMOVE) {
		unwatch_descriptor(WAIT_FETCH, socket);
		return 0;
	}
	const uint16_t wanted = static_cast<uint16_t>(((what & CURL_POLL_IN) != 0 ? WAIT_READABLE : 0) |
	                                              ((what & CURL_POLL_OUT) != 0 ? WAIT_WRITABLE : 0));
	// A full list fails the fetch (libcurl ends it with an error) rather than
	// leave a socket no one watches.
	return watch_descriptor(WAIT_FETCH, socket, wanted) != nullptr ? 0 : -1;
}

int on_timer(CURLM *, long timeout_ms, void *)
{
	if (timeout_ms < 0) {
		unwatch_descriptor(WAIT_FETCH, DEADLINE_FD);
		return 0;
	}
	WaitEntry *entry = watch_descriptor(WAIT_FETCH, DEADLINE_FD, 0);
	if (entry == nullptr)
		return -1;
	entry->deadline_ms = monotonic_ms() + timeout_ms;
	return 0;
}

// Refuses any Content-Encoding but identity: none was asked for, so libcurl
// would hand the compressed bytes on as they are, and a compressed answer
// can inflate a thousandfold.
size_t on_header(char *line, size_t size, size_t count, void *)
{
	const size_t length = size * count;
	constexpr char NAME[] = "content-encoding:";
	constexpr size_t NAME_LENGTH = sizeof NAME - 1;
	if (length > NAME_LENGTH && strncasecmp(line, NAME, NAME_LENGTH) == 0) {
		const char *value = line + NAME_LENGTH;
		const char *end = line + length;
		while (value < end && (*value == ' ' || *value == '\t'))
			++value;
		if (!(end - value >= 8 && strncasecmp(value, "identity", 8) == 0)) {
			fetch.compressed = true;
			return 0;
		}
	}
	return length;
}

size_t on_body(char *bytes, size_t size, size_t count, void *)
{
	const size_t length = size * count;
	if (length > ANSWER_BYTE_CAP - fetch.bytes) {
		fetch.over_cap = true;
		return 0;  // libcurl ends the fetch with CURLE_WRITE_ERROR
	}
	fetch.bytes += length;
	if (fetch.http_status == 0)
		curl.easy_getinfo(fetch.easy, CURLINFO_RESPONSE_CODE, &fetch.http_status);
	take_answer_bytes(fetch.http_status, bytes, length);
	return length;
}

void copy_detail(FetchOutcome *outcome, const char *text)
{
	snprintf(outcome->detail, sizeof outcome->detail, "%s", text);
}

FetchFault fault_of(CURLcode code)
{
	switch (code) {
	case CURLE_OK:
		return FETCH_OK;
	case CURLE_COULDNT_CONNECT:
	case CURLE_RECV_ERROR:
	case CURLE_SEND_ERROR:
	case CURLE_GOT_NOTHING:
		return FETCH_REFUSED;
	case CURLE_OPERATION_TIMEDOUT:
		return FETCH_TIMED_OUT;
	case CURLE_COULDNT_RESOLVE_HOST:
		return FETCH_NO_HOST;
	case CURLE_FILESIZE_EXCEEDED:
		return FETCH_TOO_LARGE;
	case CURLE_PARTIAL_FILE:
		return FETCH_CUT_SHORT;
	case CURLE_PEER_FAILED_VERIFICATION:
	case CURLE_SSL_CONNECT_ERROR:
	case CURLE_SSL_CACERT_BADFILE:
	case CURLE_SSL_CERTPROBLEM:
		return FETCH_TLS;
	default:
		return FETCH_FAILED;
	}
}

// What a finished fetch gave.
void finish(CURLcode code, FetchOutcome *outcome)
{
	curl.easy_getinfo(fetch.easy, CURLINFO_RESPONSE_CODE, &fetch.http_status);
	curl.multi_remove_handle(fetch.multi, fetch.easy);  // the connection stays cached for the next
	fetch.running = false;
	*outcome = FetchOutcome{};
	outcome->http_status = fetch.http_status;
	outcome->bytes = fetch.bytes;
	outcome->fault = fault_of(code);
	if (fetch.over_cap)
		outcome->fault = FETCH_TOO_LARGE;
	else if (fetch.compressed)
		outcome->fault = FETCH_COMPRESSED;
	else if (outcome->fault == FETCH_OK && fetch.http_status != 200)
		outcome->fault = FETCH_HTTP_STATUS;
	copy_detail(outcome, code != CURLE_OK ? (fetch.error[0] != '\0' ? fetch.error : curl.easy_strerror(code)) : "");
}

// The fetch's descriptors as poll() entries, at most room of them;
// *deadline_ms is lowered to the fetch's deadline when that comes sooner.
int fetch_poll_entries(pollfd *fds, int room, int64_t *deadline_ms)
{
	int count = 0;
	for (int index = 0; index < wait_list.count; ++index) {
		const WaitEntry &entry = wait_list.entries[index];
		if (entry.kind != WAIT_FETCH)
			continue;
		if (entry.deadline_ms != NO_DEADLINE && (*deadline_ms == NO_DEADLINE || entry.deadline_ms < *deadline_ms))
			*deadline_ms = entry.deadline_ms;
		if (entry.fd < 0 || count >= room)
			continue;
		fds[count].fd = entry.fd;
		fds[count].events = static_cast<short>(((entry.wanted & WAIT_READABLE) != 0 ? POLLIN : 0) |
		                                       ((entry.wanted & WAIT_WRITABLE) != 0 ? POLLOUT : 0));
		fds[count].revents = 0;
		++count;
	}
	return count;
}

// Notes what a poll() of them saw, for service_fetch().
void note_fetch_arrivals(const pollfd *fds, int count)
{
	for (int index = 0; index < count; ++index) {
		WaitEntry *entry = find_wait_entry(WAIT_FETCH, fds[index].fd);
		const short revents = fds[index].revents;
		if (entry == nullptr || revents == 0)
			continue;
		entry->arrived = static_cast<uint16_t>(((revents & POLLIN) != 0 ? WAIT_READABLE : 0) |
		                                       ((revents & POLLOUT) != 0 ? WAIT_WRITABLE : 0) |
		                                       ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? WAIT_HANGUP : 0));
	}
}

}  // namespace

bool http_built_in()
{
	return true;
}

bool start_http_fetching(const FetchSetup &setup, FetchOutcome *outcome)
{
	*outcome = FetchOutcome{};
	stop_http_fetching();
	if (!load_libcurl(outcome))
		return false;
	if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
		copy_detail(outcome, "libcurl could not start");
		return false;
	}
	fetch.multi = curl.multi_init();
	fetch.easy = curl.easy_init();
	if (fetch.multi == nullptr || fetch.easy == nullptr) {
		copy_detail(outcome, "libcurl could not make its handles");
		return false;
	}
	curl.multi_setopt(fetch.multi, CURLMOPT_SOCKETFUNCTION, on_socket);
	curl.multi_setopt(fetch.multi, CURLMOPT_TIMERFUNCTION, on_timer);
	// One connection is all a fetch a second needs.
	curl.multi_setopt(fetch.multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 1L);

	CURL *easy = fetch.easy;
	curl.easy_setopt(easy, CURLOPT_URL, setup.url);
	curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
	curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
	curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
	curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, setup.connect_ms);
	curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, setup.whole_ms);
	// Acts when the answer gives its length; a chunked one meets the cap in on_body.
	curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ANSWER_BYTE_CAP));
	curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, fetch.error);
	curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
	curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
	curl.easy_setopt(easy, CURLOPT_USERAGENT, "dovik");
	// Verification is libcurl's default; set all the same, so that no
	// build's default can turn it off.
	curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
	curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

	const char *credentials = setup.credentials != nullptr ? setup.credentials : "";
	if (strncmp(credentials, "Bearer ", 7) == 0) {
		char header[FETCH_DETAIL_ROOM + 32];
		snprintf(header, sizeof header, "Authorization: %s", credentials);
		fetch.headers = curl.slist_append(nullptr, header);
		memset(header, 0, sizeof header);
		if (fetch.headers == nullptr) {
			copy_detail(outcome, "no room for the token's header");
			return false;
		}
		curl.easy_setopt(easy, CURLOPT_HTTPHEADER, fetch.headers);
	} else if (credentials[0] != '\0') {
		curl.easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
		curl.easy_setopt(easy, CURLOPT_USERPWD, credentials);
	}
	return true;
}

bool begin_fetch()
{
	if (fetch.running || fetch.easy == nullptr)
		return false;
	fetch.over_cap = false;
	fetch.compressed = false;
	fetch.bytes = 0;
	fetch.http_status = 0;
	fetch.error[0] = '\0';
	begin_answer();
	if (curl.multi_add_handle(fetch.multi, fetch.easy) != CURLM_OK)
		return false;
	fetch.running = true;
	// Starts the connection now, without waiting for the loop to see the
	// deadline of 0 that adding the handle set.
	int running = 0;
	curl.multi_socket_action(fetch.multi, CURL_SOCKET_TIMEOUT, 0, &running);
	return true;
}

bool fetch_running()
{
	return fetch.running;
}

bool service_fetch(int64_t now_ms, FetchOutcome *outcome)
{
	if (fetch.multi == nullptr)
		return false;
	// libcurl changes the list while it runs, so what arrived is taken first.
	struct Arrival {
		int fd;
		int flags;
	} arrivals[MAX_WAIT_ENTRIES];
	int arrival_count = 0;
	bool deadline_due = false;
	for (int index = 0; index < wait_list.count; ++index) {
		WaitEntry &entry = wait_list.entries[index];
		if (entry.kind != WAIT_FETCH)
			continue;
		if (entry.fd == DEADLINE_FD) {
			deadline_due = entry.deadline_ms != NO_DEADLINE && now_ms >= entry.deadline_ms;
			continue;
		}
		if (entry.arrived == 0)
			continue;
		const int flags = ((entry.arrived & WAIT_READABLE) != 0 ? CURL_CSELECT_IN : 0) |
		                  ((entry.arrived & WAIT_WRITABLE) != 0 ? CURL_CSELECT_OUT : 0) |
		                  ((entry.arrived & WAIT_HANGUP) != 0 ? CURL_CSELECT_ERR : 0);
		arrivals[arrival_count++] = Arrival{entry.fd, flags};
		entry.arrived = 0;
	}
	int running = 0;
	for (int index = 0; index < arrival_count; ++index)
		curl.multi_socket_action(fetch.multi, arrivals[index].fd, arrivals[index].flags, &running);
	if (deadline_due) {
		WaitEntry *entry = find_wait_entry(WAIT_FETCH, DEADLINE_FD);
		if (entry != nullptr)
			entry->deadline_ms = NO_DEADLINE;
		curl.multi_socket_action(fetch.multi, CURL_SOCKET_TIMEOUT, 0, &running);
	}
	int left = 0;
	bool ended = false;
	while (CURLMsg *message = curl.multi_info_read(fetch.multi, &left)) {
		if (message->msg == CURLMSG_DONE && message->easy_handle == fetch.easy) {
			finish(message->data.result, outcome);
			ended = true;
		}
	}
	return ended;
}

void poll_fetch_descriptors(int64_t until_ms)
{
	pollfd fds[MAX_WAIT_ENTRIES];
	int64_t deadline = until_ms;
	const int count = fetch_poll_entries(fds, MAX_WAIT_ENTRIES, &deadline);
	const int64_t now = monotonic_ms();
	const int timeout = deadline > now ? static_cast<int>(deadline - now) : 0;
	if (count == 0 && timeout == 0)
		return;
	if (poll(fds, static_cast<nfds_t>(count), timeout) > 0)
		note_fetch_arrivals(fds, count);
}

void stop_http_fetching()
{
	if (curl.easy_init == nullptr)
		return;
	if (fetch.running)
		curl.multi_remove_handle(fetch.multi, fetch.easy);
	if (fetch.easy != nullptr)
		curl.easy_cleanup(fetch.easy);
	if (fetch.multi != nullptr)
		curl.multi_cleanup(fetch.multi);
	curl.slist_free_all(fetch.headers);
	fetch = Fetch{};
	// libcurl closes its sockets as the handles go, but leaves entries it
	// never asked to remove.
	for (int index = wait_list.count - 1; index >= 0; --index)
		if (wait_list.entries[index].kind == WAIT_FETCH)
			unwatch_descriptor(WAIT_FETCH, wait_list.entries[index].fd);
}
