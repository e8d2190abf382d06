// SPDX-License-Identifier: BSD-2-Clause
// The counter file's parser alone: texts handed to it piece by piece, as reads would.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sampling/linux_counter_parser.h"
#include "tests/sampling/cut_anywhere_text.h"
#include "tests/support/counter_slots.h"

namespace {

// Hands text to a parse through a buffer of buffer_size bytes, piece bytes
// at a time at most (0: as much as the room takes), then ends it: 1, or -1
// when malformed. *over_limit tells whether the byte bound stopped it.
int parse_text(const std::string &text, CounterTable *table, int total_only, size_t buffer_size = 131072,
               size_t piece = 0, bool *over_limit = nullptr)
{
	std::vector<char> buffer(buffer_size);
	CounterParser parser;
	counter_parser_start(&parser, table, total_only, buffer.data(), buffer.size());
	size_t at = 0;
	int outcome = 0;
	while (outcome == 0) {
		size_t room = 0;
		char *into = counter_parser_room(&parser, &room);
		size_t length = text.size() - at < room ? text.size() - at : room;
		if (piece != 0 && length > piece)
			length = piece;
		if (length == 0) {
			outcome = counter_parser_finish(&parser);
			break;
		}
		memcpy(into, text.data() + at, length);
		at += length;
		outcome = counter_parser_take(&parser, length);
	}
	if (over_limit != nullptr)
		*over_limit = counter_parser_over_limit(&parser);
	return outcome;
}

TEST(CounterParser, StopsWhereItHasWhatItNeeds)
{
	long records[2 * CPUSTATES];
	CounterTable table = {};
	table.records = records;
	table.record_room = 2;

	// Lines before the cpu lines are skipped; the first line after them ends the parse.
	EXPECT_EQ(parse_text("version 1 x\ncp\nc\ncpu 1 2 3 4\ncpu0 5 6 7 8\nintr -1 x\ncpu1 junk\n", &table, 0), 1);
	EXPECT_EQ(table.record_count, 1u);
	expect_slots(table.total, {1, 2, 3, 0, 4});
	expect_slots(records, {5, 6, 7, 0, 8});

	// Asking for the total alone stops after its line.
	const std::string total_first = "cpu 1 2 3 4\ncpu0 junk\n";
	EXPECT_EQ(parse_text(total_first, &table, 1), 1);
	EXPECT_EQ(table.has_total, 1);
	EXPECT_EQ(parse_text(total_first, &table, 0), -1);

	// A last line without its newline still counts, and a bare label is a line of zeros.
	EXPECT_EQ(parse_text("cpu 1 2 3 4\ncpu1 9 9 9 9", &table, 0), 1);
	EXPECT_EQ(table.record_count, 2u);
	expect_slots(records, {0, 0, 0, 0, 0});
	expect_slots(records + CPUSTATES, {9, 9, 9, 0, 9});
	EXPECT_EQ(parse_text("intr 1\ncpu", &table, 1), 1);
	EXPECT_EQ(table.has_total, 1);
	expect_slots(table.total, {0, 0, 0, 0, 0});
	EXPECT_EQ(parse_text("cpu 1\ncp", &table, 0), 1);  // a cut label is another line
	EXPECT_EQ(parse_text("cpu 1\ncpu0 1 2 3 4 cpu", &table, 0), -1);
}

// Only whole lines are parsed, so a cpu line must fit the buffer (one byte
// stays free for the newline a last line may lack); other lines are skipped
// whatever their length.
TEST(CounterParser, CpuLineLongerThanTheBufferIsMalformed)
{
	const size_t buffer_size = 64;
	const std::string total = "cpu 1 2 3 4\n";
	struct Case {
		const char *what;
		std::string text;
		int total_only;
		int outcome;
		long cpu0_user;  // 0: no cpu0 line is read
	} cases[] = {
	    // "cpu0 ", blanks and "7": the buffer holds 62 bytes and the newline.
	    {"62 bytes and its newline", total + "cpu0 " + std::string(56, ' ') + "7\n", 0, 1, 7},
	    {"63 bytes and its newline", total + "cpu0 " + std::string(57, ' ') + "7\n", 0, -1, 0},
	    {"62 bytes at the end", total + "cpu0 " + std::string(56, ' ') + "7", 0, 1, 7},
	    {"63 bytes at the end", total + "cpu0 " + std::string(57, ' ') + "7", 0, -1, 0},
	    {"a long total", "cpu " + std::string(100, ' ') + "7\n", 1, -1, 0},
	    {"a long line before the cpu lines", "intr" + std::string(1000, ' ') + "1\n" + total, 1, 1, 0},
	    {"a long line that never ends", "intr" + std::string(1000, ' '), 1, 1, 0},
	    {"a long line after them", total + "intr" + std::string(1000, ' ') + "1\n", 0, 1, 0},
	    {"a long cpu line past the needed one", total + "cpu0 " + std::string(100, ' ') + "7\n", 1, 1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		long records[CPUSTATES] = {};
		CounterTable table = {};
		table.records = records;
		table.record_room = 1;
		EXPECT_EQ(parse_text(c.text, &table, c.total_only, buffer_size), c.outcome);
		if (c.outcome == 1) {
			EXPECT_EQ(table.record_count, c.cpu0_user != 0 ? 1u : 0u);
			EXPECT_EQ(records[CP_USER], c.cpu0_user);
		}
	}
}

// A text that goes on and on without the lines needed stops being read at
// the bound; the needed lines in time end it however long the rest is.
TEST(CounterParser, TextPastTheByteBoundWithoutTheNeededLinesIsMalformed)
{
	const std::string filler_line = std::string(99, 'x') + "\n";  // 100 bytes
	// The bound is checked after each read, so the text goes on two reads' worth past it.
	const size_t past_bound = COUNTER_FILE_BYTE_LIMIT + 2 * 131072;
	std::string filler;
	while (filler.size() <= past_bound)
		filler += filler_line;
	std::string cpu_lines;
	for (int n = 0; cpu_lines.size() <= past_bound; ++n)
		cpu_lines += "cpu" + std::to_string(n % 60000) + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
	const std::string nul_bytes(past_bound, '\0');
	struct Case {
		const char *what;
		std::string text;
		int total_only;
		int outcome;
		bool over_limit;
	} cases[] = {
	    {"no cpu line", filler, 1, -1, true},
	    {"NUL bytes", nul_bytes, 1, -1, true},
	    {"the total after the bound", filler + "cpu 1 2 3 4\n", 1, -1, true},
	    {"the total before the bound", "cpu 1 2 3 4\n" + filler, 1, 1, false},
	    {"cpu lines past the bound", "cpu 1 2 3 4\n" + cpu_lines, 0, -1, true},
	    {"cpu lines that end before it", "cpu 1 2 3 4\n" + cpu_lines.substr(0, cpu_lines.rfind('\n', 3 << 20) + 1) +
	     filler, 0, 1, false},
	    // The total's newline is the bound's last byte.
	    {"up to the bound exactly", filler.substr(0, COUNTER_FILE_BYTE_LIMIT - 13) + "\ncpu 1 2 3 4\n", 1, 1, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CounterTable table = {};
		bool over_limit = false;
		EXPECT_EQ(parse_text(c.text, &table, c.total_only, 131072, 0, &over_limit), c.outcome);
		EXPECT_EQ(over_limit, c.over_limit);
	}
}

// Through a buffer just large enough for the longest line, the unfinished
// line moves to the front at almost every piece: pieces of every size give
// the table of the text in one piece, the one the read loop's tests read, and
// a malformed line is caught anywhere.
TEST(CounterParser, SmallBufferInPiecesOfAnySizeGivesTheTableOfOnePiece)
{
	const std::string &text = CUT_ANYWHERE_TEXT;
	const std::string bad = cut_anywhere_malformed_text();
	long whole[CUT_ANYWHERE_RECORDS * CPUSTATES];
	memset(whole, 0x5a, sizeof whole);
	CounterTable one_piece = {};
	one_piece.records = whole;
	one_piece.record_room = CUT_ANYWHERE_RECORDS;
	ASSERT_EQ(parse_text(text, &one_piece, 0), 1);
	expect_cut_anywhere_table(one_piece, whole);
	// The longest line has 53 bytes: with its newline and the byte kept free, 55.
	for (size_t piece = 1; piece <= text.size(); ++piece) {
		SCOPED_TRACE(piece);
		long records[CUT_ANYWHERE_RECORDS * CPUSTATES];
		memset(records, 0x5a, sizeof records);
		CounterTable table = {};
		table.records = records;
		table.record_room = CUT_ANYWHERE_RECORDS;
		ASSERT_EQ(parse_text(text, &table, 0, 55, piece), 1);
		EXPECT_EQ(table.has_total, one_piece.has_total);
		EXPECT_EQ(memcmp(table.total, one_piece.total, sizeof table.total), 0);
		EXPECT_EQ(table.record_count, one_piece.record_count);
		EXPECT_EQ(memcmp(records, whole, sizeof whole), 0);
		EXPECT_EQ(parse_text(bad, &table, 0, 55, piece), -1);
	}
	// One byte less and the longest line no longer fits.
	EXPECT_EQ(parse_text(text, &one_piece, 0, 54), -1);
}

}  // namespace
