// SPDX-License-Identifier: BSD-2-Clause
// The counter text that the read loop's and the parser's tests cut at every place, and the table it gives, worked out by hand.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "sampling/linux_counter_parser.h"
#include "tests/support/counter_slots.h"

// Lines before, among and after the cpu lines, a counter of 17 digits, a tab
// and a double blank between values, and CPUs 1 and 2 missing. The longest
// line, the total's, has 53 bytes.
inline const std::string CUT_ANYWHERE_TEXT =
    "intr 1 2 3 4 5 6 7 8 9 10 11 12\n"
    "cpu  123456789 1 22 333 4444 55555 666666 7777777 0 0\n"
    "cpu0 12345678901234567 0 1\t2  3 4 5 6 7 8\n"
    "cpu3 9 8 7 6 5 4 3 2 1 0\n"
    "ctxt 1 2 3\n";

// The records the text gives: cpu0 to cpu3.
constexpr size_t CUT_ANYWHERE_RECORDS = 4;

// The same text with a '-' in place of the value after "cpu3 9 ": malformed.
inline std::string cut_anywhere_malformed_text()
{
	const size_t bad_at = CUT_ANYWHERE_TEXT.find("cpu3 9") + 6;
	return CUT_ANYWHERE_TEXT.substr(0, bad_at) + "-" + CUT_ANYWHERE_TEXT.substr(bad_at + 1);
}

// The total of the text: user, nice, system, then interrupt time as the
// Linux fields irq + softirq + steal, and idle as idle + iowait.
inline void expect_cut_anywhere_total(const CounterTable &table)
{
	EXPECT_EQ(table.has_total, 1);
	expect_slots(table.total, {123456789, 1, 22, 55555 + 666666 + 7777777, 333 + 4444});
}

// The whole table of the text: the total, and the records of cpu0 to cpu3,
// the missing CPUs 1 and 2 as all zero.
inline void expect_cut_anywhere_table(const CounterTable &table, const long *records)
{
	expect_cut_anywhere_total(table);
	EXPECT_EQ(table.record_count, CUT_ANYWHERE_RECORDS);
	expect_slots(records, {12345678901234567, 0, 1, 4 + 5 + 6, 2 + 3});
	expect_slots(records + 1 * CPUSTATES, {0, 0, 0, 0, 0});
	expect_slots(records + 2 * CPUSTATES, {0, 0, 0, 0, 0});
	expect_slots(records + 3 * CPUSTATES, {9, 8, 7, 4 + 3 + 2, 6 + 5});
}
