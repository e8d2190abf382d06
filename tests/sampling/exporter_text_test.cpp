// SPDX-License-Identifier: BSD-2-Clause
// The node exporter's text parser: answers of Linux and FreeBSD exporters, cut anywhere, and the hostile ones.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sampling/exporter_text.h"

namespace {

// Records and masks for a parse, room CPUs large.
struct TableRoom {
	std::vector<long> records;
	std::vector<uint16_t> seen;
	ExporterTable table;

	explicit TableRoom(size_t room) : records(room * KERNEL_SLOT_COUNT, -7), seen(room, 0xffff), table()
	{
		table.records = records.data();
		table.modes_seen = seen.data();
		table.record_room = room;
	}
};

// Parses text handed over piece bytes at a time (0: whole).
ExporterFault parse(const std::string &text, TableRoom *room, size_t piece = 0)
{
	ExporterParser parser;
	exporter_parser_start(&parser, &room->table);
	const size_t step = piece == 0 ? text.size() + 1 : piece;
	for (size_t at = 0; at < text.size(); at += step)
		exporter_parser_take(&parser, text.data() + at, std::min(step, text.size() - at));
	return exporter_parser_finish(&parser);
}

// A Linux exporter's answer for two CPUs, as it orders them, between the
// lines of other metrics: the guest metric, whose name is another's, and
// one whose name begins with this one's.
const std::string LINUX_ANSWER =
    "# HELP node_cpu_guest_seconds_total Seconds the CPUs spent in guests (VMs) for each mode.\n"
    "# TYPE node_cpu_guest_seconds_total counter\n"
    "node_cpu_guest_seconds_total{cpu=\"0\",mode=\"nice\"} 5\n"
    "# HELP node_cpu_seconds_total Seconds the CPUs spent in each mode.\n"
    "# TYPE node_cpu_seconds_total counter\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 766.9\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"iowait\"} 0.55\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"irq\"} 0\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"nice\"} 0.01\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"softirq\"} 1.2\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"steal\"} 0.3\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"system\"} 12.34\n"
    "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 1.23456789e+06\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"idle\"} 1e+09\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"iowait\"} 617283.94\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"irq\"} 0.07\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"nice\"} 0\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"softirq\"} 1.15\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"steal\"} 0\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"system\"} 0.29\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"user\"} 90071992547409.91\n"
    "node_cpu_seconds_total_other{cpu=\"1\",mode=\"user\"} 1\n"
    "node_exporter_build_info{branch=\"\",goversion=\"go1.19.8\"} 1\n";

// The slots of one CPU: user, nice, system, interrupt (irq + softirq +
// steal), idle (idle + iowait), then on Linux the steal and iowait within.
void expect_record(const long *got, std::vector<long> want)
{
	for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot)
		EXPECT_EQ(got[slot], want[slot]) << "slot " << slot;
}

TEST(ExporterText, LinuxAnswerGivesTheTicksBackPerCpuAndInTotal)
{
	// By hand: seconds times 100, and 2^53 - 1 ticks for the last user time.
	const std::vector<long> cpu0 = {123456789, 1, 1234, 0 + 120 + 30, 76690 + 55, 30, 55};
	const std::vector<long> cpu1 = {9007199254740991, 0, 29, 7 + 115 + 0, 100000000000 + 61728394, 0, 61728394};
	for (size_t piece : {0, 1, 2, 3, 7, 50, 51, 52, 53, 511}) {
		SCOPED_TRACE("piece " + std::to_string(piece));
		TableRoom room(4);
		ASSERT_EQ(parse(LINUX_ANSWER, &room, piece), EXPORTER_OK);
		EXPECT_EQ(room.table.cpu_count, 2u);
		expect_record(room.records.data(), cpu0);
		expect_record(room.records.data() + KERNEL_SLOT_COUNT, cpu1);
		std::vector<long> total(KERNEL_SLOT_COUNT);
		for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot)
			total[slot] = cpu0[slot] + cpu1[slot];
		expect_record(room.table.total, total);
	}
}

TEST(ExporterText, FreeBsdInterruptModeAndTimestampsAndLabelsInAnyOrder)
{
	const std::string answer =
	    "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 10 1700000000000\n"
	    "node_cpu_seconds_total{cpu=\"0\",mode=\"interrupt\"} 0.5\n"
	    "node_cpu_seconds_total{mode=\"nice\",cpu=\"0\",} 0.25\n"
	    "node_cpu_seconds_total{ cpu=\"0\" , mode=\"system\" } 2\n"
	    "node_cpu_seconds_total{cpu=\"0\",mode=\"user\",host=\"a\\\"b\"}\t3";
	TableRoom room(1);
	ASSERT_EQ(parse(answer, &room), EXPORTER_OK);
	expect_record(room.table.total, {300, 25, 200, 50, 1000, 0, 0});
}

TEST(ExporterText, AThousandCpusAreSummed)
{
	std::string answer;
	for (int cpu = 0; cpu < 1000; ++cpu)
		for (const char *mode : {"idle", "nice", "system", "user"})
			answer += "node_cpu_seconds_total{cpu=\"" + std::to_string(cpu) + "\",mode=\"" + mode + "\"} " +
			          (mode[0] == 'i' ? std::to_string(cpu) : "0.01") + "\n";
	TableRoom room(8192);
	ASSERT_EQ(parse(answer, &room, 4096), EXPORTER_OK);
	EXPECT_EQ(room.table.cpu_count, 1000u);
	// Idle: 100 ticks a second of 0 + 1 + ... + 999 seconds.
	expect_record(room.table.total, {1000, 1000, 1000, 0, 100L * 999 * 1000 / 2, 0, 0});
}

// One good CPU, with one line changed at a time.
std::string one_cpu(const std::string &user_line)
{
	return "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 1\n"
	       "node_cpu_seconds_total{cpu=\"0\",mode=\"nice\"} 1\n"
	       "node_cpu_seconds_total{cpu=\"0\",mode=\"system\"} 1\n" +
	       user_line + "\n";
}

TEST(ExporterText, HostileAnswersGiveAReason)
{
	const std::string user = "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} ";
	const struct {
		const char *what;
		std::string text;
		ExporterFault fault;
	} cases[] = {
	    {"good", one_cpu(user + "1"), EXPORTER_OK},
	    {"empty", "", EXPORTER_NO_SAMPLES},
	    {"garbage", std::string("\x1f\x8b\x08\0\xff\n<html>", 11), EXPORTER_NO_SAMPLES},
	    {"NaN", one_cpu(user + "NaN"), EXPORTER_NOT_FINITE},
	    {"infinity", one_cpu(user + "+Inf"), EXPORTER_NOT_FINITE},
	    {"negative", one_cpu(user + "-0.01"), EXPORTER_NEGATIVE},
	    {"past 2^53 ticks", one_cpu(user + "1e14"), EXPORTER_OUT_OF_RANGE},
	    {"huge", one_cpu(user + "1e308"), EXPORTER_OUT_OF_RANGE},
	    {"junk after the value", one_cpu(user + "1x"), EXPORTER_BAD_LINE},
	    {"no value", one_cpu(user), EXPORTER_BAD_LINE},
	    {"a bad timestamp", one_cpu(user + "1 -"), EXPORTER_BAD_LINE},
	    {"no cpu label", one_cpu("node_cpu_seconds_total{mode=\"user\"} 1"), EXPORTER_BAD_LINE},
	    {"a cpu label that is no number", one_cpu("node_cpu_seconds_total{cpu=\"x\",mode=\"user\"} 1"),
	     EXPORTER_BAD_LINE},
	    {"an unclosed label", one_cpu("node_cpu_seconds_total{cpu=\"0\",mode=\"user} 1"), EXPORTER_BAD_LINE},
	    {"a line of the metric too long to hold", one_cpu(user + std::string(600, '1')), EXPORTER_BAD_LINE},
	    {"a long line of another metric", one_cpu(user + "1") + "go_info " + std::string(600, 'x') + "\n",
	     EXPORTER_OK},
	    {"duplicate", one_cpu(user + "1") + user + "2\n", EXPORTER_DUPLICATE},
	    {"a gap in the CPUs",
	     one_cpu(user + "1") + "node_cpu_seconds_total{cpu=\"2\",mode=\"user\"} 1\n"
	                           "node_cpu_seconds_total{cpu=\"2\",mode=\"nice\"} 1\n"
	                           "node_cpu_seconds_total{cpu=\"2\",mode=\"system\"} 1\n"
	                           "node_cpu_seconds_total{cpu=\"2\",mode=\"idle\"} 1\n",
	     EXPORTER_MISSING_CPU},
	    {"a CPU without idle time", one_cpu(user + "1") + "node_cpu_seconds_total{cpu=\"1\",mode=\"user\"} 1\n",
	     EXPORTER_MISSING_MODE},
	    {"a CPU past the room", one_cpu(user + "1") + "node_cpu_seconds_total{cpu=\"4\",mode=\"user\"} 1\n",
	     EXPORTER_TOO_MANY_CPUS},
	    {"a CPU number of many digits", one_cpu("node_cpu_seconds_total{cpu=\"99999999999999999999\",mode=\"user\"} 1"),
	     EXPORTER_BAD_LINE},
	};
	for (const auto &c : cases) {
		TableRoom room(4);
		EXPECT_EQ(parse(c.text, &room, 5), c.fault) << c.what;
		EXPECT_STRNE(exporter_fault_text(c.fault), "");
	}
}

TEST(ExporterText, TotalPastLongMaxIsOutOfRange)
{
	// Each CPU's idle is just below 2^53 ticks; 1100 of them pass 2^63.
	std::string answer;
	for (int cpu = 0; cpu < 1100; ++cpu)
		for (const char *mode : {"idle", "nice", "system", "user"})
			answer += "node_cpu_seconds_total{cpu=\"" + std::to_string(cpu) + "\",mode=\"" + mode + "\"} " +
			          (mode[0] == 'i' ? "9e13" : "0") + "\n";
	TableRoom room(8192);
	EXPECT_EQ(parse(answer, &room), EXPORTER_OUT_OF_RANGE);
}

}  // namespace
