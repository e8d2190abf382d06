// SPDX-License-Identifier: BSD-2-Clause
// The reader of a Prometheus server's answer: a fleet's rates by mode, its machines, its errors, and text that is not the answer.
#include <string>

#include <gtest/gtest.h>

#include "sampling/prometheus_answer.h"

namespace {

// The length goes along with the pointer, so the reader is told where the text ends. The fault
// comes back as the result, and the rates, counts or error text land in *answer.
PrometheusFault read(const std::string &text, PrometheusAnswer *answer)
{
	return read_prometheus_answer(text.data(), text.size(), answer);
}

TEST(PrometheusAnswer, RatesByModeAndTheMachines)
{
	// As Prometheus 2.42 answers, with the two rows of counts the query adds.
	const std::string text =
	    "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":["
	    "{\"metric\":{\"mode\":\"idle\"},\"value\":[1799026830.226,\"16.9977966101694\"]},"
	    "{\"metric\":{\"mode\":\"iowait\"},\"value\":[1799026830.226,\"0.25\"]},"
	    "{\"metric\":{\"mode\":\"irq\"},\"value\":[1799026830.226,\"0\"]},"
	    "{\"metric\":{\"mode\":\"nice\"},\"value\":[1799026830.226,\"0.125\"]},"
	    "{\"metric\":{\"mode\":\"softirq\"},\"value\":[1799026830.226,\"0.5\"]},"
	    "{\"metric\":{\"mode\":\"steal\"},\"value\":[1799026830.226,\"1e-3\"]},"
	    "{\"metric\":{\"mode\":\"system\"},\"value\":[1799026830.226,\"1.5\"]},"
	    "{\"metric\":{\"mode\":\"user\"},\"value\":[1799026830.226,\"2.75\"]},"
	    "{\"metric\":{\"mode\":\"answered\"},\"value\":[1799026830.226,\"3\"]},"
	    "{\"metric\":{\"mode\":\"down\"},\"value\":[1799026830.226,\"1\"]}]}}";
	PrometheusAnswer answer;
	// ASSERT ends the test on a fault, since the rates below are worth comparing only after
	// PROMETHEUS_OK.
	ASSERT_EQ(read(text, &answer), PROMETHEUS_OK);
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_USER], 2.75);
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_NICE], 0.125);
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_SYSTEM], 1.5);
	// Three rows share this slot: irq 0, softirq 0.5 and steal 1e-3 add up to 0.501. The last one
	// also shows that an exponent is read.
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_INTERRUPT], 0.501);
	// Time waiting for I/O counts as idle here: 16.9977966101694 + 0.25.
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_IDLE], 16.9977966101694 + 0.25);
#if !defined(__FreeBSD__)
	// This slot and the next repeat amounts already inside the interrupt and idle slots, so adding
	// up all the slots would count steal and iowait twice.
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_STEAL], 0.001);
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_IOWAIT], 0.25);
#endif
	EXPECT_EQ(answer.machines_answered, 3);
	EXPECT_EQ(answer.machines_down, 1);
}

TEST(PrometheusAnswer, RowsOfOneModeAddUpAndOtherMembersAreSkipped)
{
	// A recording rule kept per machine, with blanks, escapes and members
	// Prometheus may add one day, in an order of their own.
	const std::string text =
	    " {\"data\" : {\"result\":[ {\"value\":[1,\"1\"],\"metric\":{\"instance\":\"a\\\"\\u00e9\",\"mode\":\"user\"}},\n"
	    "{\"metric\":{\"mode\":\"user\",\"x\":[{},[],null,true,false,-1.5e+3]},\"value\":[2,\"2\"]},"
	    "{\"metric\":{\"mode\":\"guest\"},\"value\":[2,\"50\"]},"
	    "{\"metric\":{\"mode\":\"idle\"},\"value\":[2,\"4\"]}],\"resultType\":\"vector\"},"
	    "\"warnings\":[\"w\"],\"status\":\"success\"}\r\n";
	PrometheusAnswer answer;
	ASSERT_EQ(read(text, &answer), PROMETHEUS_OK);
	// The two user rows give 1 + 2. The guest row's 50 must stay out, as Linux already counts
	// guest time as user time. The first row has its value ahead of its metric, so the mode can't
	// be assumed known when the value is met.
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_USER], 3);
	EXPECT_DOUBLE_EQ(answer.rates[SLOT_IDLE], 4);
	// With no rows of counts, both numbers must read 0 rather than be left unset.
	EXPECT_EQ(answer.machines_answered, 0);
	EXPECT_EQ(answer.machines_down, 0);
}

TEST(PrometheusAnswer, TheServersErrorTextIsKept)
{
	const std::string text =
	    "{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"invalid parameter \\\"query\\\": "
	    "1:38: parse error: unclosed left parenthesis\"}";
	PrometheusAnswer answer;
	EXPECT_EQ(read(text, &answer), PROMETHEUS_ERROR);
	// Escapes stay as they came: the kept text still has a backslash before each quote of "query".
	EXPECT_STREQ(answer.error, "invalid parameter \\\"query\\\": 1:38: parse error: unclosed left parenthesis");

	// An error without an errorType, and longer than its room: the first PROMETHEUS_ERROR_ROOM - 1
	// bytes stay, with the last byte left for the NUL. The same answer is used again, so the
	// earlier message must be replaced whole. The 500 must stay at least PROMETHEUS_ERROR_ROOM -
	// 1, or the expected text would be longer than the one sent.
	const std::string long_error = "{\"status\":\"error\",\"error\":\"" + std::string(500, 'e') + "\"}";
	EXPECT_EQ(read(long_error, &answer), PROMETHEUS_ERROR);
	EXPECT_EQ(std::string(answer.error), std::string(PROMETHEUS_ERROR_ROOM - 1, 'e'));
}

TEST(PrometheusAnswer, TextThatIsNotTheAnswerGivesAReason)
{
	// Leaves the result array, data and the outer object open; a case ends them with "]}}".
	const std::string head = "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[";
	// Stops inside the value's string, so a case adds the number, then a quote, "]" and "}" to end
	// the row.
	const std::string sample = "{\"metric\":{\"mode\":\"idle\"},\"value\":[1,\"";
	// PROMETHEUS_BAD_JSON covers more than broken syntax: a missing status and an unquoted sample
	// value get it too. Rows of counts alone are no samples.
	const struct {
		const char *what;
		std::string text;
		PrometheusFault fault;
	} cases[] = {
	    {"good", head + sample + "1\"]}]}}", PROMETHEUS_OK},
	    {"empty", "", PROMETHEUS_BAD_JSON},
	    {"plain text", "404 page not found\n", PROMETHEUS_BAD_JSON},
	    {"cut short", head + sample + "1\"]}", PROMETHEUS_BAD_JSON},
	    {"text after the answer", head + sample + "1\"]}]}}x", PROMETHEUS_BAD_JSON},
	    {"no status", "{\"data\":{}}", PROMETHEUS_BAD_JSON},
	    {"a control byte in a string", head + sample + "1\n\"]}]}}", PROMETHEUS_BAD_JSON},
	    {"a bad escape", head + "{\"metric\":{\"mode\":\"id\\x\"}}]}}", PROMETHEUS_BAD_JSON},
	    {"a bad number", head + "{\"metric\":{},\"value\":[01,\"1\"]}]}}", PROMETHEUS_BAD_JSON},
	    {"nested past the bound", "{\"status\":\"success\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
	     PROMETHEUS_BAD_JSON},
	    {"a matrix", "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[]}}",
	     PROMETHEUS_NOT_VECTOR},
	    {"a sample without a mode", head + "{\"metric\":{},\"value\":[1,\"1\"]}]}}", PROMETHEUS_NOT_VECTOR},
	    {"no result", "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\"}}", PROMETHEUS_NOT_VECTOR},
	    {"no sample", head + "]}}", PROMETHEUS_NO_SAMPLES},
	    {"only the counts", head + "{\"metric\":{\"mode\":\"answered\"},\"value\":[1,\"0\"]}]}}",
	     PROMETHEUS_NO_SAMPLES},
	    {"NaN", head + sample + "NaN\"]}]}}", PROMETHEUS_BAD_VALUE},
	    {"infinity", head + sample + "+Inf\"]}]}}", PROMETHEUS_BAD_VALUE},
	    {"negative", head + sample + "-0.5\"]}]}}", PROMETHEUS_BAD_VALUE},
	    {"past a billion CPUs", head + sample + "2e9\"]}]}}", PROMETHEUS_BAD_VALUE},
	    {"junk in the value", head + sample + "1 CPU\"]}]}}", PROMETHEUS_BAD_VALUE},
	    {"a value as a number", head + "{\"metric\":{\"mode\":\"idle\"},\"value\":[1,1]}]}}", PROMETHEUS_BAD_JSON},
	};
	for (const auto &c : cases) {
		// A new answer for each case, so that nothing read from one text can reach the next.
		PrometheusAnswer answer;
		EXPECT_EQ(read(c.text, &answer), c.fault) << c.what;
		// Asks for the expected fault's text, so PROMETHEUS_OK needs words as well.
		EXPECT_STRNE(prometheus_fault_text(c.fault), "");
	}
}

}  // namespace
