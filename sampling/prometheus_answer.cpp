// SPDX-License-Identifier: BSD-2-Clause
// The reader of a Prometheus server's answer to an instant query: rates by CPU mode, and how many machines are up and down.
#include "sampling/prometheus_answer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sampling/exporter_text.h"

namespace {

// Prometheus nests four deep; the bound only stops hostile text.
constexpr int DEPTH_LIMIT = 32;

// No fleet has a billion CPUs; a larger rate is a broken rule.
constexpr double RATE_LIMIT = 1e9;

// The longest value text kept for strtod: Go's shortest digits of a double
// take at most 24 bytes.
constexpr size_t VALUE_ROOM = 64;

// A cursor over the bytes from at up to end. Nothing relies on a NUL after the text, so a byte is
// read only once at is known to be below end.
struct Scanner {
	const char *at;
	const char *end;
	bool bad;  // the text is not JSON
};

// A span of the text: a string's bytes between its quotes, escapes unread.
struct Span {
	// Points into the answer's text, so a span is good only while that text is. A null start means
	// that no string was read.
	const char *start;
	size_t length;
};

bool span_is(Span span, const char *word)
{
	return strlen(word) == span.length && memcmp(span.start, word, span.length) == 0;
}

void skip_blanks(Scanner *s)
{
	while (s->at < s->end && (*s->at == ' ' || *s->at == '\t' || *s->at == '\n' || *s->at == '\r'))
		++s->at;
}

// Takes c after blanks; false (and nothing taken) when another byte is there.
bool take(Scanner *s, char c)
{
	skip_blanks(s);
	if (s->at < s->end && *s->at == c) {
		++s->at;
		return true;
	}
	return false;
}

// Returns false so that a caller can mark the text bad and give up in one statement. Nothing
// clears the mark during a parse.
bool fail(Scanner *s)
{
	s->bad = true;
	return false;
}

bool is_hex(char c)
{
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool scan_string(Scanner *s, Span *span)
{
	if (!take(s, '"'))
		return fail(s);
	span->start = s->at;
	while (s->at < s->end && *s->at != '"') {
		const unsigned char c = static_cast<unsigned char>(*s->at);
		if (c < 0x20)
			return fail(s);
		if (c == '\\') {
			if (s->end - s->at < 2)
				return fail(s);
			const char escape = s->at[1];
			if (escape == 'u') {
				// The whole escape is six bytes: the backslash, the u and four hex digits. The
				// length is tested first, so no digit is looked for past the end.
				if (s->end - s->at < 6 || !is_hex(s->at[2]) || !is_hex(s->at[3]) || !is_hex(s->at[4]) ||
				    !is_hex(s->at[5]))
					return fail(s);
				s->at += 6;
				continue;
			}
			// strchr() also finds the word's own terminating NUL, so a NUL byte after the
			// backslash has to be refused separately.
			if (strchr("\"\\/bfnrt", escape) == nullptr || escape == '\0')
				return fail(s);
			s->at += 2;
			continue;
		}
		++s->at;
	}
	if (s->at >= s->end)
		return fail(s);
	span->length = static_cast<size_t>(s->at - span->start);
	++s->at;
	return true;
}

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

// A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool scan_number(Scanner *s)
{
	skip_blanks(s);
	const char *&at = s->at;
	if (at < s->end && *at == '-')
		++at;
	if (at >= s->end || !is_digit(*at))
		return fail(s);
	// A leading zero stands alone. In "012" the scan stops after the 0, and the caller then fails
	// on finding a 1 where it needs a comma or a closing bracket.
	if (*at == '0')
		++at;
	else
		while (at < s->end && is_digit(*at))
			++at;
	if (at < s->end && *at == '.') {
		++at;
		if (at >= s->end || !is_digit(*at))
			return fail(s);
		while (at < s->end && is_digit(*at))
			++at;
	}
	if (at < s->end && (*at == 'e' || *at == 'E')) {
		++at;
		if (at < s->end && (*at == '+' || *at == '-'))
			++at;
		if (at >= s->end || !is_digit(*at))
			return fail(s);
		while (at < s->end && is_digit(*at))
			++at;
	}
	return true;
}

// What follows the word is left to the caller: "truex" passes here and fails where a comma or a
// closer is due.
bool scan_word(Scanner *s, const char *word)
{
	const size_t length = strlen(word);
	if (static_cast<size_t>(s->end - s->at) < length || memcmp(s->at, word, length) != 0)
		return fail(s);
	s->at += length;
	return true;
}

bool skip_value(Scanner *s, int depth);

// Which object of the answer is being read, so that read_member knows what
// its keys mean: the answer itself, its "data", a sample of the result, a
// sample's "metric", or any other object, whose members are skipped.
enum ObjectKind { TOP_OBJECT, DATA_OBJECT, SAMPLE_OBJECT, METRIC_OBJECT, OTHER_OBJECT };

// The state of one parse. The status, type and result flags last for the whole answer, while mode
// and has_value start afresh at each sample.
struct Reading {
	PrometheusAnswer *answer;
	PrometheusFault fault;
	bool success;
	bool has_status;
	bool is_vector;
	bool has_result;
	Span mode;    // of the sample being read
	Span value;   // its value text
	bool has_value;
};

bool read_object(Scanner *s, int depth, ObjectKind kind, Reading *r);
bool read_result(Scanner *s, int depth, Reading *r);

// [time, "value"]: the time is not needed, the value is kept as text.
bool read_pair(Scanner *s, Reading *r)
{
	if (!take(s, '[') || !scan_number(s) || !take(s, ','))
		return fail(s);
	if (!scan_string(s, &r->value) || !take(s, ']'))
		return fail(s);
	r->has_value = true;
	return true;
}

// Reads the value after a key. A key not known for this kind of object, or a container key whose
// value opens with the wrong byte, falls through to skip_value(), which still checks the JSON.
bool read_member(Scanner *s, int depth, ObjectKind kind, Span key, Reading *r)
{
	skip_blanks(s);
	switch (kind) {
	case TOP_OBJECT:
		if (span_is(key, "status")) {
			Span status = {};
			if (!scan_string(s, &status))
				return false;
			r->has_status = true;
			r->success = span_is(status, "success");
			return true;
		}
		if (span_is(key, "error")) {
			Span text = {};
			if (!scan_string(s, &text))
				return false;
			// A longer message is cut to leave room for the terminating NUL, and its escapes are
			// copied as they stand.
			const size_t kept = text.length < PROMETHEUS_ERROR_ROOM - 1 ? text.length : PROMETHEUS_ERROR_ROOM - 1;
			memcpy(r->answer->error, text.start, kept);
			r->answer->error[kept] = '\0';
			return true;
		}
		if (span_is(key, "data") && s->at < s->end && *s->at == '{')
			return read_object(s, depth, DATA_OBJECT, r);
		break;
	case DATA_OBJECT:
		if (span_is(key, "resultType")) {
			Span type = {};
			if (!scan_string(s, &type))
				return false;
			// Only noted here, because the members may come in any order and "result" may already
			// have been read. The verdict waits for the end of the text.
			r->is_vector = span_is(type, "vector");
			return true;
		}
		if (span_is(key, "result") && s->at < s->end && *s->at == '[')
			return read_result(s, depth, r);
		break;
	case SAMPLE_OBJECT:
		if (span_is(key, "metric") && s->at < s->end && *s->at == '{')
			return read_object(s, depth, METRIC_OBJECT, r);
		if (span_is(key, "value") && s->at < s->end && *s->at == '[')
			return read_pair(s, r);
		break;
	case METRIC_OBJECT:
		if (span_is(key, "mode") && s->at < s->end && *s->at == '"')
			return scan_string(s, &r->mode);
		break;
	case OTHER_OBJECT:
		break;
	}
	return skip_value(s, depth);
}

bool read_object(Scanner *s, int depth, ObjectKind kind, Reading *r)
{
	if (depth >= DEPTH_LIMIT || !take(s, '{'))
		return fail(s);
	if (take(s, '}'))
		return true;
	// A comma must be followed by another key, so a trailing comma before the brace is refused.
	do {
		Span key = {};
		if (!scan_string(s, &key) || !take(s, ':'))
			return fail(s);
		if (!read_member(s, depth + 1, kind, key, r))
			return fail(s);
	} while (take(s, ','));
	return take(s, '}') || fail(s);
}

bool skip_array(Scanner *s, int depth)
{
	if (depth >= DEPTH_LIMIT || !take(s, '['))
		return fail(s);
	if (take(s, ']'))
		return true;
	do {
		if (!skip_value(s, depth + 1))
			return false;
	} while (take(s, ','));
	return take(s, ']') || fail(s);
}

bool skip_value(Scanner *s, int depth)
{
	skip_blanks(s);
	if (s->at >= s->end)
		return fail(s);
	// Members of an OTHER_OBJECT store nothing, so a "mode" or "value" nested in a skipped object
	// can't reach the sample being read.
	Reading unused = {};
	Span span = {};
	switch (*s->at) {
	case '{':
		return read_object(s, depth, OTHER_OBJECT, &unused);
	case '[':
		return skip_array(s, depth);
	case '"':
		return scan_string(s, &span);
	case 't':
		return scan_word(s, "true");
	case 'f':
		return scan_word(s, "false");
	case 'n':
		return scan_word(s, "null");
	default:
		return scan_number(s);
	}
}

// Adds one sample's value to the row of its mode.
void store_sample(Reading *r)
{
	if (r->mode.start == nullptr || !r->has_value) {
		r->fault = PROMETHEUS_NOT_VECTOR;
		return;
	}
	char text[VALUE_ROOM];
	// An empty text is refused here because strtod() would stop at once on the NUL and pass it as
	// 0. At most 63 bytes are taken, which leaves one for the NUL that strtod() needs.
	if (r->value.length == 0 || r->value.length >= VALUE_ROOM) {
		r->fault = PROMETHEUS_BAD_VALUE;
		return;
	}
	memcpy(text, r->value.start, r->value.length);
	text[r->value.length] = '\0';
	char *stop = nullptr;
	const double rate = strtod(text, &stop);
	// Refuses trailing junk, and also "NaN" and "+Inf", which strtod() itself accepts. The limits
	// hold for the machine counts below too.
	if (*stop != '\0' || !std::isfinite(rate) || rate < 0 || rate > RATE_LIMIT) {
		r->fault = PROMETHEUS_BAD_VALUE;
		return;
	}
	PrometheusAnswer *answer = r->answer;
	// These two labels count machines, not CPU time. They return before modes_seen is touched, so
	// an answer with nothing else ends as PROMETHEUS_NO_SAMPLES.
	if (span_is(r->mode, "answered")) {
		answer->machines_answered += rate;
		return;
	}
	if (span_is(r->mode, "down")) {
		answer->machines_down += rate;
		return;
	}
	const ExporterMode mode = exporter_mode(r->mode.start, r->mode.length);
	if (mode == MODE_UNKNOWN)
		return;
	int slot = 0;
	int detail_slot = -1;
	exporter_mode_slots(mode, &slot, &detail_slot);
	// Samples of the same mode add up. A mode with a detail slot is added to both slots, so
	// summing every slot would count it twice.
	answer->rates[slot] += rate;
	if (detail_slot >= 0)
		answer->rates[detail_slot] += rate;
	// Marks the mode even when its rate is 0, so an idle reading differs from a missing one.
	answer->modes_seen = static_cast<uint16_t>(answer->modes_seen | (1u << mode));
}

bool read_result(Scanner *s, int depth, Reading *r)
{
	// Set before the elements are read, so an empty vector counts as a result and ends as
	// PROMETHEUS_NO_SAMPLES, not PROMETHEUS_NOT_VECTOR.
	r->has_result = true;
	if (depth >= DEPTH_LIMIT || !take(s, '['))
		return fail(s);
	if (take(s, ']'))
		return true;
	do {
		// Without this reset a sample lacking a mode or value would take the previous one's. The
		// value span may stay, as has_value guards it.
		r->mode = Span{};
		r->has_value = false;
		skip_blanks(s);
		if (s->at >= s->end || *s->at != '{')
			return fail(s);
		if (!read_object(s, depth + 1, SAMPLE_OBJECT, r))
			return false;
		// The first fault is kept and later samples are not stored, but they are still parsed, so
		// broken JSON further on is reported instead.
		if (r->fault == PROMETHEUS_OK)
			store_sample(r);
	} while (take(s, ','));
	return take(s, ']') || fail(s);
}

}  // namespace

// Parses the whole text first, then judges it: syntax comes before a failed query, that before a
// wrong result type, and that before a bad sample. The rates may be partly filled when the outcome
// is not PROMETHEUS_OK.
PrometheusFault read_prometheus_answer(const char *text, size_t length, PrometheusAnswer *answer)
{
	*answer = PrometheusAnswer{};
	Scanner s = {text, text + length, false};
	Reading r = {};
	r.answer = answer;
	skip_blanks(&s);
	if (s.at >= s.end || *s.at != '{' || !read_object(&s, 0, TOP_OBJECT, &r))
		return PROMETHEUS_BAD_JSON;
	skip_blanks(&s);
	if (s.at != s.end || s.bad || !r.has_status)
		return PROMETHEUS_BAD_JSON;
	if (!r.success)
		return PROMETHEUS_ERROR;
	if (!r.is_vector || !r.has_result)
		return PROMETHEUS_NOT_VECTOR;
	if (r.fault != PROMETHEUS_OK)
		return r.fault;
	const uint16_t any_time = (1u << MODE_USER) | (1u << MODE_SYSTEM) | (1u << MODE_IDLE);
	// One of these three modes is enough; an answer with only other modes counts as having no
	// samples.
	if ((answer->modes_seen & any_time) == 0)
		return PROMETHEUS_NO_SAMPLES;
	return PROMETHEUS_OK;
}

const char *prometheus_fault_text(PrometheusFault fault)
{
	switch (fault) {
	case PROMETHEUS_OK:
		return "read";
	case PROMETHEUS_BAD_JSON:
		return "an answer that is not Prometheus's JSON";
	case PROMETHEUS_ERROR:
		return "the query failed";
	case PROMETHEUS_NOT_VECTOR:
		return "an answer without a vector of samples";
	case PROMETHEUS_BAD_VALUE:
		return "a rate that is not a number of CPUs";
	case PROMETHEUS_NO_SAMPLES:
		return "no machine answered";
	}
	// Reached only by a value that none of the cases names.
	return "bad answer";
}
