// SPDX-License-Identifier: BSD-2-Clause
// The counters of another machine: the tile drawn from a real node exporter on a fake proc tree, and the faults of a server that misbehaves.
//
// Each test starts its programs on ports of 127.0.0.1 that the system picks
// and learns them from what the programs print: Debian's
// prometheus-node-exporter, reading the test's own stat file through
// --path.procfs, and a small server of the test's own (remote/fault_server.cpp)
// that answers as its mode file says.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/dock_test.h"

namespace {

constexpr uint32_t OWN_IDLE = 0x000080;
// The no-reading look: the bevel's light shade of the default background,
// 0x30 * 2.8 = 134.4 -> 0x86 in each component.
constexpr uint32_t NO_READING = 0x868686;
const Colours OWN_IDLE_COLOURS = {OWN_IDLE, DEFAULT_COLOURS.system, DEFAULT_COLOURS.nice, DEFAULT_COLOURS.user};
const std::vector<std::string> INTERVAL_ARGS = {"-u", "1", "-samples", "1", "-idle", "#000080"};

// The start-up fetch of -u 1 ends within a second; a program that starts
// and then answers takes a few more.
constexpr int PROGRAM_READY_MS = 10000;

// The stat file of a machine with one CPU: its "cpu" and "cpu0" lines alike,
// and the lines the exporter's stat reader wants after them.
std::string one_cpu_stat(const CpuTimes &times)
{
	return stat_line("cpu", times) + stat_line("cpu0", times) +
	       "intr 0\nctxt 0\nbtime 1700000000\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
}

// Waits until text shows in what the process printed on out (1) or err (2).
::testing::AssertionResult wait_for_output(Process *process, int stream, const std::string &text, int timeout_ms,
                                           std::string *seen)
{
	Wait wait = begin_wait(timeout_ms);
	for (;;) {
		*seen = stream == 1 ? process_stdout(*process) : process_stderr(*process);
		if (seen->find(text) != std::string::npos)
			return ::testing::AssertionSuccess();
		if (!process_running(process))
			return ::testing::AssertionFailure() << process->name << " ended before it printed \"" << text
			                                     << "\": " << process_report(*process);
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << process->name << " did not print \"" << text << "\" within "
			                                     << timeout_ms << " ms: " << process_report(*process);
	}
}

// Waits until the process has printed marker and the rest of its line, and
// reads the port that follows the marker. The whole line is waited for, as a
// number read while the line is still being written may be cut short. A
// server's lines may come in any order (Prometheus tells that it is ready
// from one thread and where it listens from another), so each line a test
// needs is waited for by itself.
::testing::AssertionResult wait_for_port(Process *process, int stream, const std::string &marker, int *port)
{
	std::string seen;
	::testing::AssertionResult step = wait_for_output(process, stream, marker, PROGRAM_READY_MS, &seen);
	const size_t at = seen.find(marker);
	Wait wait = begin_wait(PROGRAM_READY_MS);
	while (step && seen.find('\n', at) == std::string::npos) {
		if (!keep_waiting(&wait))
			return ::testing::AssertionFailure() << process->name << " left its line unended: " << seen;
		seen = stream == 1 ? process_stdout(*process) : process_stderr(*process);
	}
	if (step && (*port = atoi(seen.c_str() + at + marker.size())) <= 0)
		step = ::testing::AssertionFailure() << "no port after \"" << marker << "\": " << seen;
	return step;
}

struct RemoteTest : public DockTest {
	Process exporter;
	Process server;
	Process prometheus;
	int port = 0;

	void TearDown() override
	{
		if (HasFailure()) {
			if (exporter.pid > 0)
				printf("%s\n", process_report(exporter).c_str());
			if (server.pid > 0)
				printf("%s\n", process_report(server).c_str());
			if (prometheus.pid > 0)
				printf("%s\n", process_report(prometheus).c_str());
		}
		stop_process(&prometheus);
		stop_process(&exporter);
		stop_process(&server);
		DockTest::TearDown();
	}

	std::string request_log() const { return session.work_dir + "/requests"; }

	// Waits until the fault server has had count requests in all.
	::testing::AssertionResult wait_for_requests(int count)
	{
		Wait wait = begin_wait(PROGRAM_READY_MS);
		while (count_lines(request_log()) < count)
			if (!keep_waiting(&wait))
				return ::testing::AssertionFailure() << "the server had " << count_lines(request_log())
				                                     << " requests, not " << count;
		return ::testing::AssertionSuccess();
	}

	std::string stat_path() const { return session.work_dir + "/proc/stat"; }
	std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/metrics"; }

	// Starts the node exporter on the test's proc tree, with its cpu collector
	// alone; with web_config, that file's TLS and authentication settings.
	::testing::AssertionResult start_exporter(const CpuTimes &times, const std::string &web_config = "")
	{
		mkdir((session.work_dir + "/proc").c_str(), 0755);
		::testing::AssertionResult step = replace_file(stat_path(), one_cpu_stat(times));
		if (step)
			step = start_process(&exporter, "prometheus-node-exporter",
			                     {"prometheus-node-exporter", "--web.listen-address=127.0.0.1:0",
			                      "--path.procfs=" + session.work_dir + "/proc", "--collector.disable-defaults",
			                      "--collector.cpu", "--web.config.file=" + web_config},
			                     "", session.work_dir);
		if (step)
			step = wait_for_port(&exporter, 2, "Listening on\" address=127.0.0.1:", &port);
		return step;
	}

	// Starts the test's own server in mode, answering body when the mode is "ok".
	::testing::AssertionResult start_fault_server(const std::string &mode, const std::string &body)
	{
		::testing::AssertionResult step = replace_file(session.work_dir + "/mode", mode);
		if (step)
			step = replace_file(session.work_dir + "/body", body);
		if (step)
			step = start_process(&server, "fault_server",
			                     {DOVIK_FAULT_SERVER, session.work_dir + "/mode", session.work_dir + "/body",
			                      request_log()},
			                     "",
			                     session.work_dir);
		if (step)
			step = wait_for_port(&server, 1, "port ", &port);
		return step;
	}

	// Starts a Prometheus server that scrapes the fault server every second,
	// and a target where nothing listens; port becomes the server's.
	::testing::AssertionResult start_prometheus()
	{
		const std::string config = "global: {scrape_interval: 1s, scrape_timeout: 1s}\n"
		                           "scrape_configs:\n"
		                           "  - job_name: node\n"
		                           "    static_configs:\n"
		                           "      - targets: ['127.0.0.1:" + std::to_string(port) + "', '127.0.0.1:1']\n";
		::testing::AssertionResult step = replace_file(session.work_dir + "/prometheus.yml", config);
		if (step)
			step = start_process(&prometheus, "prometheus",
			                     {"prometheus", "--config.file=" + session.work_dir + "/prometheus.yml",
			                      "--storage.tsdb.path=" + session.work_dir + "/tsdb",
			                      "--web.listen-address=127.0.0.1:0"},
			                     "", session.work_dir);
		std::string seen;
		if (step)
			step = wait_for_output(&prometheus, 2, "Server is ready to receive web requests.", PROGRAM_READY_MS, &seen);
		if (step)
			step = wait_for_port(&prometheus, 2, "msg=\"Listening on\" address=127.0.0.1:", &port);
		return step;
	}

	// Waits until the history shows the column of heights, somewhere.
	::testing::AssertionResult wait_for_history_column(const Heights &heights, int *found)
	{
		return wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW,
		                             LAST_ROW, stack_runs(heights, OWN_IDLE_COLOURS), PROGRAM_READY_MS, found);
	}
};

// The same figures as the local counter file's tests: an exporter's seconds
// are its ticks / 100, which the tile takes back exactly.
TEST_F(RemoteTest, AnExportersCountersDrawAsTheLocalOnesDo)
{
	ASSERT_TRUE(start_exporter(BOOT));
	std::vector<std::string> args = {"-dev", url()};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	int boot_at = -1;
	ASSERT_TRUE(wait_for_history_column(BOOT_HEIGHTS, &boot_at)) << "the column of the counters since boot";

	ASSERT_TRUE(replace_file(stat_path(), one_cpu_stat(AFTER_INTERVAL)));
	const std::string interval = stack_runs(INTERVAL_HEIGHTS, OWN_IDLE_COLOURS);
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, 2, FIRST_ROW, LAST_ROW, interval, PROGRAM_READY_MS, &seen))
	    << "the bar after the interval";
	EXPECT_EQ(process_stdout(session.applet), "");
	EXPECT_TRUE(process_running(&session.applet));
}

// What the test's own server does, and the reason the applet gives for it.
struct FaultCase {
	const char *label;
	std::string mode;
	std::string body;
	std::string reason;
};


// A node exporter's answer for cpus CPUs with one value for every mode.
std::string exporter_body(int cpus, const std::string &value)
{
	std::string text = "# TYPE node_cpu_seconds_total counter\n";
	for (int cpu = 0; cpu < cpus; ++cpu)
		for (const char *mode : {"idle", "iowait", "irq", "nice", "softirq", "steal", "system", "user"})
			text += "node_cpu_seconds_total{cpu=\"" + std::to_string(cpu) + "\",mode=\"" + mode + "\"} " + value + "\n";
	return text;
}

// Counters that grow at 1 CPU-second a second in every mode, the same
// number of ticks in each between any two answers: user 1, nice 1, system
// 1 + irq, softirq and steal 3, idle 1 + iowait 1, 8 in all. 52/8 = 6.5 a
// share: user 6.5 -> 6 (halves to even), nice 6, system 26, idle 13, and
// idle takes the 52nd row: 14. exporter_body with the same value in every
// mode splits alike (52/800 in single precision is 0.0649999976: 6.4999998
// -> 6, 25.999999 -> 26, 12.999999 -> 13).
const char MENDED_MODE[] = "clock idle=1 iowait=1 irq=1 nice=1 softirq=1 steal=1 system=1 user=1";
constexpr Heights MENDED_HEIGHTS = {14, 26, 6, 6};

struct RemoteFaultTest : public RemoteTest, public ::testing::WithParamInterface<FaultCase> {};

// The applet starts, says why the machine gave no reading, keeps running in
// bounded memory, and reads again once the server answers well.
TEST_P(RemoteFaultTest, SaysWhyAndWaitsAndReadsAgainWhenItAnswers)
{
	const FaultCase &c = GetParam();
	ASSERT_TRUE(start_fault_server(c.mode, c.body));
	std::vector<std::string> args = {"-dev", url()};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	std::string out;
	ASSERT_TRUE(wait_for_output(&session.applet, 1, "dovik: " + url() + ": " + c.reason + "; waiting for it to answer\n",
	                            PROGRAM_READY_MS, &out));
	// A few more fetches of the same: still running, and in bounded memory
	// (libcurl and its libraries take about 10 MB); the bar and the newest
	// column show the no-reading look.
	ASSERT_TRUE(wait_for_requests(3));
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, 2, FIRST_ROW, LAST_ROW, plain_runs(NO_READING), READY_MS, &seen));
	EXPECT_EQ(column_runs(seen, NEWEST_COLUMN, FIRST_ROW, LAST_ROW), plain_runs(NO_READING));
	EXPECT_TRUE(process_running(&session.applet)) << describe_end(session.applet);
	const long rss_kb = resident_kib(session.applet.pid);
	EXPECT_GT(rss_kb, 0);
	EXPECT_LT(rss_kb, 40 * 1024) << "the answers were held in memory";

	// Mended: counters that grow alike in every mode. The first reading
	// after the gap only starts the next interval; the one after it shows.
	ASSERT_TRUE(replace_file(session.work_dir + "/mode", MENDED_MODE));
	int found = -1;
	EXPECT_TRUE(wait_for_history_column(MENDED_HEIGHTS, &found)) << "no reading after the server mended";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RemoteFaultTest,
    ::testing::Values(
        FaultCase{"status", "status 503", "", "HTTP status 503"},
        FaultCase{"redirect", "redirect", "", "HTTP status 302"},
        FaultCase{"silent", "silent", "", "timed out"},
        FaultCase{"drip", "drip", "", "timed out"},
        FaultCase{"hugeLength", "huge", "", "answer too large"},
        FaultCase{"endlessChunks", "endless", "", "answer too large"},
        FaultCase{"gzipBomb", "gzip", "", "compressed answer refused"},
        FaultCase{"cutShort", "cut", "", "answer cut short"},
        FaultCase{"reset", "reset", "", "refused"},
        FaultCase{"notHttp", "garbage", "", "failed"},
        FaultCase{"garbageText", "ok", "<html>nothing here</html>\n", "bad answer: no node_cpu_seconds_total in the answer"},
        FaultCase{"notANumber", "ok", exporter_body(2, "NaN"), "bad answer: a CPU counter that is not a number"},
        FaultCase{"outOfRange", "ok", exporter_body(2, "1e300"), "bad answer: a CPU counter out of range"},
        FaultCase{"negative", "ok", exporter_body(2, "-5"), "bad answer: a negative CPU counter"},
        FaultCase{"missingCpu",
                  "ok", exporter_body(1, "1") + "node_cpu_seconds_total{cpu=\"2\",mode=\"user\"} 1\n"
                        "node_cpu_seconds_total{cpu=\"2\",mode=\"nice\"} 1\n"
                        "node_cpu_seconds_total{cpu=\"2\",mode=\"system\"} 1\n"
                        "node_cpu_seconds_total{cpu=\"2\",mode=\"idle\"} 1\n",
                  "bad answer: a CPU missing"},
        FaultCase{"tooManyCpus", "ok", "node_cpu_seconds_total{cpu=\"9000\",mode=\"user\"} 1\n",
                  "bad answer: more CPUs than the table holds"}),
    case_label<FaultCase>);

TEST_F(RemoteTest, NothingListeningIsOneLineAndAWait)
{
	// A port that was bound and let go: nothing listens there.
	ASSERT_TRUE(start_fault_server("silent", ""));
	const int closed = port;
	stop_process(&server);
	port = closed;
	std::vector<std::string> args = {"-dev", url()};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	std::string out;
	ASSERT_TRUE(wait_for_output(&session.applet, 1, "dovik: " + url() + ": refused; waiting for it to answer\n",
	                            PROGRAM_READY_MS, &out));
	Pixels seen;
	ASSERT_TRUE(wait_for_column(&session, main_window, 2, FIRST_ROW, LAST_ROW, plain_runs(NO_READING), READY_MS, &seen));
	EXPECT_TRUE(process_running(&session.applet));
}

TEST_F(RemoteTest, AThousandCpusAreRead)
{
	// 1000 CPUs of 1 s in every mode: the same split as two.
	ASSERT_TRUE(start_fault_server("ok", exporter_body(1000, "1")));
	std::vector<std::string> args = {"-dev", url()};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	int found = -1;
	EXPECT_TRUE(wait_for_history_column(MENDED_HEIGHTS, &found));
	EXPECT_EQ(process_stdout(session.applet), "");
}

// A fleet of one machine whose counters grow by 1 CPU-second a second of
// user time and 3 of idle time, and one that is down: the rates' split is
// user 52 / 4 = 13 rows and idle 39, whatever the scrapes' times.
TEST_F(RemoteTest, AFleetIsDrawnFromItsRatesByMode)
{
	ASSERT_TRUE(start_fault_server("clock user=1 idle=3", ""));
	ASSERT_TRUE(start_prometheus());
	std::vector<std::string> args = {"-dev", "http://127.0.0.1:" + std::to_string(port) + "/api/v1/query"};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	int found = -1;
	EXPECT_TRUE(wait_for_column_among(&session, main_window, FIRST_HISTORY_COLUMN, NEWEST_COLUMN, FIRST_ROW, LAST_ROW,
	                                  stack_runs(Heights{39, 0, 0, 13}, OWN_IDLE_COLOURS), 3 * PROGRAM_READY_MS,
	                                  &found))
	    << process_report(session.applet);
	EXPECT_TRUE(process_running(&session.applet));
}

// An exporter behind TLS with a certificate of its own, which no authority
// signed: the certificate is checked, so the fetch fails and says so; plain
// HTTP to it gets the exporter's 400.
TEST_F(RemoteTest, TlsCertificatesAreVerified)
{
	const std::string key = session.work_dir + "/node.key";
	const std::string certificate = session.work_dir + "/node.crt";
	Process openssl;
	ASSERT_TRUE(start_process(&openssl, "openssl",
	                          {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
	                           certificate, "-subj", "/CN=127.0.0.1", "-days", "2"},
	                          "", session.work_dir));
	ASSERT_TRUE(wait_for_exit(&openssl, PROGRAM_READY_MS) && exited_with(openssl, 0)) << process_report(openssl);
	ASSERT_TRUE(replace_file(session.work_dir + "/web.yml",
	                         "tls_server_config: {cert_file: " + certificate + ", key_file: " + key + "}\n"));
	ASSERT_TRUE(start_exporter(BOOT, session.work_dir + "/web.yml"));
	const std::string https = "https://127.0.0.1:" + std::to_string(port) + "/metrics";
	std::vector<std::string> args = {"-dev", https};
	args.insert(args.end(), INTERVAL_ARGS.begin(), INTERVAL_ARGS.end());
	ASSERT_TRUE(launch_applet(&session, args, &main_window));
	std::string out;
	EXPECT_TRUE(wait_for_output(&session.applet, 1, "dovik: " + https + ": TLS failed; waiting for it to answer\n",
	                            PROGRAM_READY_MS, &out));
	stop_process(&session.applet);

	ASSERT_TRUE(launch_applet(&session, {"-dev", url(), "-u", "1"}, &main_window));
	EXPECT_TRUE(wait_for_output(&session.applet, 1, "dovik: " + url() + ": HTTP status 400; waiting for it to answer\n",
	                            PROGRAM_READY_MS, &out));
}

}  // namespace
