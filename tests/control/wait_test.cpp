// SPDX-License-Identifier: BSD-2-Clause
// The waits between ticks over the wait list: what arrives on any entry ends them and is noted in the entry.
//
// No front runs here: the entries are pipes of kinds the loop knows nothing
// particular of, so each wait must work from the list alone. With -wait the
// next update is an hour away, so a wait that missed an entry would sleep
// for that hour; an alarm ends the test long before.
#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

#include "control/main_loop.h"
#include "control/settings.h"
#include "control/tick_wait.h"
#include "waiting/wait_list.h"

namespace {

// Longer than any wait here should take, far shorter than the hour to the next update.
constexpr unsigned int ALARM_S = 20;

int64_t monotonic_ms()
{
	timespec now = {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct Pipe {
	int ends[2] = {-1, -1};
	int reader() const { return ends[0]; }
	void write_byte() const { ASSERT_EQ(write(ends[1], "x", 1), 1); }
};

struct WaitTest : public ::testing::TestWithParam<int> {
	Pipe pipes[2];

	void SetUp() override
	{
		alarm(ALARM_S);
		for (Pipe &p : pipes)
			ASSERT_EQ(pipe(p.ends), 0);
		set_defaults();
		settings.wait_for_events = GetParam();
		settings.update_interval = 3600;
		reset_loop();
		prepare_waiting();
		// The first update is taken, so that the next is an hour away.
		ASSERT_TRUE(take_due_update());
	}

	void TearDown() override
	{
		reset_loop();
		for (Pipe &p : pipes)
			for (int end : p.ends)
				close(end);
		alarm(0);
	}

	void wait_once() const
	{
		if (settings.wait_for_events != 0)
			wait_for_next_tick();
		else
			sleep_one_tick();
	}

	// Gives an entry of kind with no descriptor a deadline ms from now, waits
	// once and finds that the wait did not end before that deadline.
	void wait_for_deadline_of(WaitKind kind, int64_t ms) const
	{
		WaitEntry *entry = watch_descriptor(kind, -1, 0);
		ASSERT_NE(entry, nullptr);
		const int64_t deadline = monotonic_ms() + ms;
		entry->deadline_ms = deadline;
		wait_once();
		EXPECT_GE(monotonic_ms(), deadline);
	}

	uint16_t arrived_on(const Pipe &p) const
	{
		const WaitEntry *entry = find_wait_entry(WAIT_FETCH, p.reader());
		return entry == nullptr ? 0 : entry->arrived;
	}
};

TEST_P(WaitTest, InputOnAnEntryEndsTheWaitAndIsNotedInItAlone)
{
	for (const Pipe &p : pipes)
		ASSERT_NE(watch_descriptor(WAIT_FETCH, p.reader(), WAIT_READABLE), nullptr);
	pipes[1].write_byte();
	wait_once();
	EXPECT_EQ(arrived_on(pipes[0]), 0) << "nothing was written to the first pipe";
	EXPECT_EQ(arrived_on(pipes[1]), WAIT_READABLE);

	// The next wait starts afresh, and sees the first pipe once it has input.
	char byte;
	ASSERT_EQ(read(pipes[1].reader(), &byte, 1), 1);
	pipes[0].write_byte();
	wait_once();
	EXPECT_EQ(arrived_on(pipes[0]), WAIT_READABLE);
	EXPECT_EQ(arrived_on(pipes[1]), 0);
}

TEST_P(WaitTest, TheOtherEndClosedIsNotedAsAHangup)
{
	ASSERT_NE(watch_descriptor(WAIT_FETCH, pipes[0].reader(), WAIT_READABLE), nullptr);
	close(pipes[0].ends[1]);
	pipes[0].ends[1] = -1;
	wait_once();
	EXPECT_NE(arrived_on(pipes[0]) & WAIT_HANGUP, 0);
}

// An entry changed to wait for nothing is not woken by the input it still
// has; with -wait a deadline ends that wait instead.
TEST_P(WaitTest, AnEntryThatWaitsForNothingIsNotWokenByInput)
{
	ASSERT_NE(watch_descriptor(WAIT_FETCH, pipes[0].reader(), WAIT_READABLE), nullptr);
	pipes[0].write_byte();
	wait_once();
	ASSERT_EQ(arrived_on(pipes[0]), WAIT_READABLE);

	ASSERT_NE(watch_descriptor(WAIT_FETCH, pipes[0].reader(), 0), nullptr);
	WaitEntry *timeout = watch_descriptor(WAIT_BUS, -1, 0);
	ASSERT_NE(timeout, nullptr);
	timeout->deadline_ms = monotonic_ms() + 40;
	wait_once();
	EXPECT_EQ(arrived_on(pipes[0]), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WaitTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &mode) {
	                         return std::string(mode.param != 0 ? "untilDue" : "tenMsTick");
                         });

using WaitUntilDueTest = WaitTest;

// With -wait a deadline ends the wait, and not before it comes.
TEST_P(WaitUntilDueTest, EndsAtTheSoonestDeadline)
{
	WaitEntry *later = watch_descriptor(WAIT_FETCH, -1, 0);
	ASSERT_NE(later, nullptr);
	later->deadline_ms = monotonic_ms() + 60000;
	wait_for_deadline_of(WAIT_BUS, 40);
}

// An entry taken out of the list no longer wakes the wait, though its pipe
// still has input: the wait then lasts until the deadline of what is left.
TEST_P(WaitUntilDueTest, AnEntryRemovedNoLongerWakesIt)
{
	ASSERT_NE(watch_descriptor(WAIT_FETCH, pipes[0].reader(), WAIT_READABLE), nullptr);
	pipes[0].write_byte();
	wait_once();
	ASSERT_EQ(arrived_on(pipes[0]), WAIT_READABLE);

	unwatch_descriptor(WAIT_FETCH, pipes[0].reader());
	wait_for_deadline_of(WAIT_BUS, 40);
}

INSTANTIATE_TEST_SUITE_P(Wait, WaitUntilDueTest, ::testing::Values(1));

}  // namespace
