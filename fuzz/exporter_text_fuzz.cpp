// SPDX-License-Identifier: BSD-2-Clause
// Fuzz target: any bytes as a node exporter's answer, handed to its parser whole and in pieces.
//
// Every input must give a reading or a fault, never a crash or a write past
// the caller's table, and the pieces a transfer happens to bring must not
// change what it gives: the parse of the answer in one piece and the parse
// in pieces (of a size the input picks) must agree on the fault and, for a
// reading, on every record and the total. A reading must also hold what the
// format promises: no slot below zero, and the total the sum of the CPUs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sampling/exporter_text.h"

namespace {

// Small, so that the fuzzer reaches the CPU past the room.
constexpr size_t ROOM = 6;

// The room is followed by a guard that no parse may touch.
constexpr size_t GUARD = 4;

struct Room {
	long records[(ROOM + GUARD) * KERNEL_SLOT_COUNT];
	uint16_t seen[ROOM + GUARD];
	ExporterTable table;
};

Room whole_room;
Room cut_room;

[[noreturn]] void fail(const char *what)
{
	fprintf(stderr, "\nexporter text fuzz: %s\n", what);
	abort();
}

ExporterFault parse(const uint8_t *data, size_t size, size_t piece, Room *room)
{
	memset(room->records, 0x5a, sizeof room->records);
	memset(room->seen, 0x5a, sizeof room->seen);
	room->table = ExporterTable{room->records, room->seen, ROOM, 0, {}};
	ExporterParser parser;
	exporter_parser_start(&parser, &room->table);
	const char *text = reinterpret_cast<const char *>(data);
	for (size_t at = 0; at < size; at += piece)
		exporter_parser_take(&parser, text + at, size - at < piece ? size - at : piece);
	const ExporterFault fault = exporter_parser_finish(&parser);
	for (size_t at = ROOM * KERNEL_SLOT_COUNT; at < (ROOM + GUARD) * KERNEL_SLOT_COUNT; ++at)
		if (room->records[at] != 0x5a5a5a5a5a5a5a5a)
			fail("a record past the room was written");
	return fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const size_t piece = 1 + (size > 0 ? data[0] % 64 : 0);
	const ExporterFault whole = parse(data, size, size + 1, &whole_room);
	const ExporterFault cut = parse(data, size, piece, &cut_room);
	if (whole != cut)
		fail("the pieces changed the outcome");
	if (whole != EXPORTER_OK)
		return 0;
	const ExporterTable &table = whole_room.table;
	if (table.cpu_count == 0 || table.cpu_count > ROOM || cut_room.table.cpu_count != table.cpu_count)
		fail("a reading with a bad CPU count");
	if (memcmp(whole_room.records, cut_room.records, table.cpu_count * KERNEL_SLOT_COUNT * sizeof(long)) != 0 ||
	    memcmp(table.total, cut_room.table.total, sizeof table.total) != 0)
		fail("the pieces changed the reading");
	for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot) {
		long sum = 0;
		for (size_t cpu = 0; cpu < table.cpu_count; ++cpu) {
			const long value = whole_room.records[cpu * KERNEL_SLOT_COUNT + slot];
			if (value < 0)
				fail("a slot below zero");
			sum += value;
		}
		if (sum != table.total[slot])
			fail("the total is not the sum of the CPUs");
	}
	return 0;
}
