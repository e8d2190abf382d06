// SPDX-License-Identifier: BSD-2-Clause
// The remote source over a scripted fetch: what it asks for, the counters each answer gives, and the updates without a reading.
#include <string>

#include <gtest/gtest.h>

#include "sampling/cpu_counters.h"
#include "sampling/cpu_table.h"
#include "sampling/kernel_record.h"
#include "sampling/remote_source.h"
#include "tests/fakes/fake_fetch.h"

namespace {

// An exporter's answer for two CPUs with these seconds of user, system and
// idle time each; nice, iowait, irq, softirq and steal are 0.
std::string exporter_answer(const std::string &user, const std::string &system, const std::string &idle)
{
	std::string text = "# TYPE node_cpu_seconds_total counter\n";
	for (const char *cpu : {"0", "1"})
		for (const char *mode : {"idle", "iowait", "irq", "nice", "softirq", "steal", "system", "user"}) {
			const std::string m = mode;
			const std::string value = m == "user" ? user : m == "system" ? system : m == "idle" ? idle : "0";
			text += std::string("node_cpu_seconds_total{cpu=\"") + cpu + "\",mode=\"" + mode + "\"} " + value + "\n";
		}
	return text;
}

// A Prometheus answer with these rates of user and idle time, and the counts of machines.
std::string fleet_answer(const std::string &user, const std::string &idle, const char *answered, const char *down)
{
	std::string rows = "{\"metric\":{\"mode\":\"user\"},\"value\":[1,\"" + user + "\"]},"
	                   "{\"metric\":{\"mode\":\"idle\"},\"value\":[1,\"" + idle + "\"]},"
	                   "{\"metric\":{\"mode\":\"answered\"},\"value\":[1,\"" + answered + "\"]}";
	if (down != nullptr)
		rows += std::string(",{\"metric\":{\"mode\":\"down\"},\"value\":[1,\"") + down + "\"]}";
	return "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[" + rows + "]}}";
}

FakeAnswer ok(const std::string &body)
{
	return FakeAnswer{FETCH_OK, 200, body};
}

class RemoteSource : public ::testing::Test {
protected:
	void SetUp() override
	{
		reset_fake_fetch();
		current_counters = CpuCounters{};
		previous_counters = CpuCounters{};
	}
	void TearDown() override { unbind_remote_source(); }

	// Binds with the first fetch's answer already queued, as start-up does.
	void bind(const char *url, const FakeAnswer &first, int cpu = -1, const char *rule = "")
	{
		queue_fake_answer(first);
		RemoteSetup setup = {url, rule, "", 1, cpu};
		char fault[512] = "";
		ASSERT_TRUE(bind_remote_source(setup, fault, sizeof fault)) << fault;
		start_fault = fault;
	}

	// The next fetch's answer, ended at now_ms.
	void answer(const FakeAnswer &next, int64_t now_ms = 0)
	{
		queue_fake_answer(next);
		service_remote_source(now_ms != 0 ? now_ms : monotonic_ms());
	}

	std::string start_fault;
};

TEST_F(RemoteSource, UrlsTellTheKindAndGetTheirQuery)
{
	EXPECT_EQ(remote_kind_of("/proc/stat"), REMOTE_NONE);
	EXPECT_EQ(remote_kind_of("httpd/stat"), REMOTE_NONE);
	EXPECT_EQ(remote_kind_of("http://host:9100/metrics"), REMOTE_EXPORTER);
	EXPECT_EQ(remote_kind_of("https://host/api/v1/query/x"), REMOTE_EXPORTER);
	EXPECT_EQ(remote_kind_of("https://host/prometheus/api/v1/query?timeout=1s"), REMOTE_FLEET);

	bind("http://host:9100/metrics", ok(exporter_answer("1", "1", "1")));
	EXPECT_EQ(fake_fetch.url, "http://host:9100/metrics?collect%5B%5D=cpu");
	unbind_remote_source();
	bind("http://host:9100/metrics?collect[]=cpu&collect[]=meminfo", ok(exporter_answer("1", "1", "1")));
	EXPECT_EQ(fake_fetch.url, "http://host:9100/metrics?collect[]=cpu&collect[]=meminfo");
	unbind_remote_source();
	bind("http://p:9090/api/v1/query", ok(fleet_answer("1", "1", "1", nullptr)), -1, "my:rule");
	// "my:rule or label_replace(count(up == 1), "mode", "answered", "", "") or ...", encoded by hand.
	EXPECT_EQ(fake_fetch.url,
	          "http://p:9090/api/v1/query?query=my%3Arule%20or%20label_replace%28count%28up%20%3D%3D%201%29%2C%20"
	          "%22mode%22%2C%20%22answered%22%2C%20%22%22%2C%20%22%22%29%20or%20label_replace%28count%28up%20%3D%3D"
	          "%200%29%2C%20%22mode%22%2C%20%22down%22%2C%20%22%22%2C%20%22%22%29");
}

TEST_F(RemoteSource, EachUpdateTakesTheNewestAnswerAndAsksAgain)
{
	bind("http://host:9100/metrics", ok(exporter_answer("1.5", "0.25", "10")));
	EXPECT_EQ(start_fault, "");
	// The start-up's reading asks nothing, and the first update, which
	// comes at once, takes the same answer again.
	EXPECT_EQ(read_first_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(current_counters.ticks[STATE_USER], 300u);
	EXPECT_FALSE(fetch_running());
	EXPECT_EQ(read_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(previous_counters.ticks[STATE_USER], 300u);
	// Two CPUs: user 2 x 150 ticks, system 2 x 25, idle 2 x 1000.
	EXPECT_EQ(current_counters.ticks[STATE_USER], 300u);
	EXPECT_EQ(current_counters.ticks[STATE_SYSTEM], 50u);
	EXPECT_EQ(current_counters.ticks[STATE_IDLE], 2000u);
	EXPECT_TRUE(fetch_running()) << "the update did not ask again";

	// No answer yet at the next update: no reading, and no second fetch.
	EXPECT_EQ(read_remote_counters(), REMOTE_PENDING);
	EXPECT_EQ(fake_fetch.fetches_begun, 2);

	answer(ok(exporter_answer("2", "0.25", "11")));
	EXPECT_EQ(read_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(previous_counters.ticks[STATE_USER], 300u);
	EXPECT_EQ(current_counters.ticks[STATE_USER], 400u);
	EXPECT_EQ(current_counters.ticks[STATE_IDLE], 2200u);
	EXPECT_EQ(cpu_table.cpu_count, 2u) << "the per-CPU table of -cores";
	EXPECT_EQ(cpu_table.latest[SLOT_USER], 200);
	EXPECT_EQ(cpu_table.previous[SLOT_USER], 150);
}

TEST_F(RemoteSource, FailuresAreUpdatesWithoutAReadingThatSayWhyAndSinceWhen)
{
	bind("http://host:9100/metrics", FakeAnswer{FETCH_REFUSED, 0, ""});
	EXPECT_EQ(start_fault, "dovik: http://host:9100/metrics: refused; waiting for it to answer");
	const time_t since = remote_status.failing_since;
	EXPECT_NE(since, 0);
	EXPECT_EQ(read_remote_counters(), REMOTE_FAILED);
	char line[80];
	remote_status_line(line, sizeof line);
	EXPECT_EQ(std::string(line).rfind("refused since ", 0), 0u) << line;

	// Another failure keeps the time of the first.
	answer(FakeAnswer{FETCH_HTTP_STATUS, 503, "busy"});
	EXPECT_EQ(read_remote_counters(), REMOTE_FAILED);
	EXPECT_STREQ(remote_status.reason, "HTTP status 503");
	EXPECT_EQ(remote_status.failing_since, since);

	answer(ok(exporter_answer("1", "NaN", "1")));
	EXPECT_EQ(read_remote_counters(), REMOTE_FAILED);
	EXPECT_STREQ(remote_status.reason, "bad answer: a CPU counter that is not a number");

	// The readings resume by themselves.
	answer(ok(exporter_answer("1", "1", "1")));
	EXPECT_EQ(read_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(remote_status.failing_since, 0);
	remote_status_line(line, sizeof line);
	EXPECT_STREQ(line, "2 CPUs answered");
}

TEST_F(RemoteSource, ACounterThatGoesBackIsARestartNotANegativeInterval)
{
	bind("http://host:9100/metrics", ok(exporter_answer("100", "10", "1000")));
	ASSERT_EQ(read_remote_counters(), REMOTE_TAKEN);
	answer(ok(exporter_answer("1", "0.5", "20")));
	EXPECT_EQ(read_remote_counters(), REMOTE_PENDING);
	// Counting starts afresh from the new values.
	EXPECT_EQ(current_counters.ticks[STATE_USER], 200u);
	EXPECT_EQ(previous_counters.ticks[STATE_USER], 200u);
	answer(ok(exporter_answer("2", "0.5", "21")));
	EXPECT_EQ(read_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(current_counters.ticks[STATE_USER] - previous_counters.ticks[STATE_USER], 200u);
}

TEST_F(RemoteSource, OneCpuOfTheMachine)
{
	bind("http://host:9100/metrics", ok(exporter_answer("1", "2", "3")), 1);
	EXPECT_EQ(read_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(current_counters.ticks[STATE_USER], 100u);
	EXPECT_EQ(current_counters.ticks[STATE_IDLE], 300u);
	unbind_remote_source();

	bind("http://host:9100/metrics", ok(exporter_answer("1", "2", "3")), 5);
	EXPECT_EQ(read_remote_counters(), REMOTE_FAILED);
	EXPECT_STREQ(remote_status.reason, "no CPU 5 there: it has 2");
}

TEST_F(RemoteSource, AFleetsRatesAreIntegratedOverTheTimeBetweenAnswers)
{
	bind("http://p:9090/api/v1/query", ok(fleet_answer("3", "5", "4", nullptr)));
	ASSERT_EQ(read_remote_counters(), REMOTE_TAKEN);
	const int64_t t = monotonic_ms() + 5000;
	answer(ok(fleet_answer("3", "5", "4", nullptr)), t);
	ASSERT_EQ(read_remote_counters(), REMOTE_TAKEN);
	// 1.5 s later, at 2 CPUs of user time and 6.5 of idle: 300 and 975 ticks.
	answer(ok(fleet_answer("2", "6.5", "3", "1")), t + 1500);
	ASSERT_EQ(read_remote_counters(), REMOTE_TAKEN);
	EXPECT_EQ(current_counters.ticks[STATE_USER] - previous_counters.ticks[STATE_USER], 300u);
	EXPECT_EQ(current_counters.ticks[STATE_IDLE] - previous_counters.ticks[STATE_IDLE], 975u);
	char line[80];
	remote_status_line(line, sizeof line);
	EXPECT_STREQ(line, "3 answered, 1 down");

	// Prometheus explains a refused query in its body.
	answer(FakeAnswer{FETCH_HTTP_STATUS, 400,
	                  "{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"parse error\"}"});
	EXPECT_EQ(read_remote_counters(), REMOTE_FAILED);
	EXPECT_STREQ(remote_status.reason, "HTTP status 400: parse error");
	answer(ok("{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[]}}"));
	EXPECT_EQ(read_remote_counters(), REMOTE_FAILED);
	EXPECT_STREQ(remote_status.reason, "bad answer: no machine answered");
}

}  // namespace
