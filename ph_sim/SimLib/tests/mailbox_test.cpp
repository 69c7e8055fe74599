// Runtime mailboxes: priority order, capacity, time-outs, waiting readers,
// peek, purge, deletion, handles and fatal errors.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "SimOS.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "os_test_support.h"

namespace mailbox_test {

using namespace ostest;

namespace {

// Uses EXPECT because gtest's ASSERT macros only compile in functions that return void. If
// creation fails without setting the handle, the caller gets 0, which the mailbox calls answer
// with SIM_UNKNOWN_HANDLE, so the test fails at its next step.
SimHandle NewMailbox(const char* name) {
    SimHandle h = 0;
    EXPECT_EQ(OSMboxCreate(name, MBOX_TYPE_FIFO, &h), SIM_OK);
    return h;
}

struct Message {
    SimResult result = 99;
    SimWord location = 0;
    std::uint16_t length = 0;
    std::uint32_t timeStamp = 0;
    std::uint16_t priority = 0;
    std::uint16_t code = 0;
    std::uint16_t sender = 0;
};

// Passes an address for each output so one call yields the whole message. The other fields mean
// something only when result is SIM_OK, so check that first.
Message Read(SimHandle mbox, std::uint32_t ms) {
    Message m;
    m.result = OSMboxRead(mbox, ms, &m.location, &m.length, &m.timeStamp, &m.priority, &m.code, &m.sender);
    return m;
}

TEST(Mailbox, HigherPrioritiesOvertakeAndEqualsKeepTheirOrder) {
    const SimHandle mbox = NewMailbox("prio_mbox");
    // Location 101 goes ahead of 100, 102 goes ahead of both, and 103 with priority 5 passes 100
    // but stays behind 101, which has the same priority and came first.
    struct {
        SimWord location;
        std::uint16_t priority;
    } const written[] = {{100, 0}, {101, 5}, {102, 7}, {103, 5}};
    for (const auto& w : written) ASSERT_EQ(OSMboxWrite(mbox, w.location, 4, w.priority), SIM_OK);

    const struct {
        SimWord location;
        std::uint16_t priority;
    } expected[] = {{102, 7}, {101, 5}, {103, 5}, {100, 0}};
    // Peek sees the same order without taking anything.
    for (std::uint16_t i = 0; i < 4; ++i) {
        SimWord location = 0;
        ASSERT_EQ(OSMboxPeek(mbox, i, &location, nullptr, nullptr, nullptr, nullptr, nullptr), SIM_OK);
        EXPECT_EQ(location, expected[i].location) << "position " << i;
    }
    // Index 4 is one past the last of the four messages. Peek reports that as SIM_TIMEOUT, the
    // same result a read of an empty mailbox gives.
    EXPECT_EQ(OSMboxPeek(mbox, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), SIM_TIMEOUT);
    for (const auto& e : expected) {
        const Message m = Read(mbox, 0);
        ASSERT_EQ(m.result, SIM_OK);
        EXPECT_EQ(m.location, e.location);
        EXPECT_EQ(m.priority, e.priority);
        EXPECT_EQ(m.length, 4);
        EXPECT_EQ(m.code, 0);
        EXPECT_EQ(m.sender, 0);
    }
    EXPECT_EQ(Read(mbox, 0).result, SIM_TIMEOUT) << "an empty mailbox with time 0 returns at once";
}

TEST(Mailbox, InternalWriteCarriesCodeSenderAndPointerSizedLocation) {
    const SimHandle mbox = NewMailbox("internal_mbox");
    static int target;
    // A real address fills a whole SimWord, so a location cut to fewer bits on its way through the
    // mailbox can show up as a mismatch.
    const SimWord location = reinterpret_cast<SimWord>(&target);
    std::uint32_t before = 0, after = 0;
    // The two clock readings bracket the write. The bounds checked below are inclusive because all
    // three times may fall on the same tick.
    OSQueryCurrentTime(&before);
    ASSERT_EQ(InternalMboxWrite(mbox, location, 12, 0, 0xAB, 0x1234), SIM_OK);
    OSQueryCurrentTime(&after);
    const Message m = Read(mbox, 0);
    ASSERT_EQ(m.result, SIM_OK);
    EXPECT_EQ(m.location, location);
    EXPECT_EQ(m.length, 12);
    EXPECT_EQ(m.code, 0xAB);
    EXPECT_EQ(m.sender, 0x1234);
    EXPECT_GE(m.timeStamp, before);
    EXPECT_LE(m.timeStamp, after);
}

TEST(Mailbox, HoldsAtMost1024AndPurgeEmptiesIt) {
    const SimHandle mbox = NewMailbox("full_mbox");
    // The offset of 1000 lets each location tell its position and keeps the loop clear of reserved
    // values: a bare index would pass through 192 on its way to 1023.
    for (SimWord i = 0; i < SIM_MBOX_CAPACITY; ++i) ASSERT_EQ(OSMboxWrite(mbox, i + 1000, 0, 0), SIM_OK);
    // Priority 9 beats everything queued, yet the write is refused: a full mailbox drops nothing
    // to make room.
    EXPECT_EQ(OSMboxWrite(mbox, 1, 0, 9), SIM_MBOX_FULL);
    SimWord last = 0;
    // Index 1023 is the last message, written with location 2023. Finding it there shows the
    // refused write changed nothing at the tail.
    ASSERT_EQ(OSMboxPeek(mbox, SIM_MBOX_CAPACITY - 1, &last, nullptr, nullptr, nullptr, nullptr, nullptr),
              SIM_OK);
    EXPECT_EQ(last, SIM_MBOX_CAPACITY - 1 + 1000u) << "the first 1024 are kept";
    EXPECT_EQ(OSMboxPurge(mbox), SIM_OK);
    EXPECT_EQ(Read(mbox, 0).result, SIM_TIMEOUT);
    // The handle is still valid here, as the read just before shows by timing out. This result
    // from a purge therefore does not prove that the mailbox is gone.
    EXPECT_EQ(OSMboxPurge(mbox), SIM_UNKNOWN_HANDLE) << "purging an empty mailbox";
}

TEST(Mailbox, RingWrapsWithPriorities) {
    // Move the indexes near the end of the ring, then insert across the wrap.
    const SimHandle mbox = NewMailbox("wrap_mbox");
    // Each round writes and reads one message, so the mailbox ends up empty while its position has
    // moved on by 1020. In a ring of 1024 slots, the eight writes that follow use the last four
    // slots and then the first four.
    for (int i = 0; i < 1020; ++i) {
        ASSERT_EQ(OSMboxWrite(mbox, 1, 0, 0), SIM_OK);
        ASSERT_EQ(Read(mbox, 0).result, SIM_OK);
    }
    const std::uint16_t priorities[] = {0, 1, 0, 3, 2, 3, 0, 9};
    for (SimWord i = 0; i < 8; ++i) ASSERT_EQ(OSMboxWrite(mbox, 200 + i, 0, priorities[i]), SIM_OK);
    // By priority: 207 has 9, 203 and 205 have 3, 204 has 2, 201 has 1, and 200, 202 and 206 have
    // 0. Within a priority the order of writing holds, even where a message had to be placed
    // across the wrap.
    const SimWord expected[] = {207, 203, 205, 204, 201, 200, 202, 206};
    for (SimWord e : expected) EXPECT_EQ(Read(mbox, 0).location, e);
}

TEST(Mailbox, TimedReadOfAnEmptyMailboxTimesOut) {
    const SimHandle mbox = NewMailbox("timeout_mbox");
    EXPECT_EQ(Read(mbox, 30).result, SIM_TIMEOUT);
    EXPECT_EQ(OSMboxReadSelect(mbox, 30, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), SIM_TIMEOUT);
}

TEST(Mailbox, ReadSelectWaitsForAMessageOfEnoughPriority) {
    const SimHandle mbox = NewMailbox("select_mbox");
    ASSERT_EQ(OSMboxWrite(mbox, 1, 0, 0), SIM_OK);
    ASSERT_EQ(OSMboxWrite(mbox, 3, 0, 4), SIM_OK);
    SimWord location = 0;
    std::uint16_t priority = 0;
    // Messages of priority 0 and 4 are queued, but neither reaches 5, so the call waits out its 20
    // ms although the mailbox is not empty.
    EXPECT_EQ(OSMboxReadSelect(mbox, 20, 5, &location, nullptr, nullptr, &priority, nullptr, nullptr),
              SIM_TIMEOUT);
    // Exactly the least priority is enough.
    EXPECT_EQ(OSMboxReadSelect(mbox, 0, 4, &location, nullptr, nullptr, &priority, nullptr, nullptr), SIM_OK);
    EXPECT_EQ(location, 3u);
    EXPECT_EQ(priority, 4);
    host::Thread writer;
    // The write may land before or after the reader starts to wait; priority 6 satisfies the limit
    // of 5 in both cases, so the test does not depend on timing.
    ASSERT_TRUE(writer.start("writer", [mbox] { OSMboxWrite(mbox, 2, 0, 6); }));
    EXPECT_EQ(OSMboxReadSelect(mbox, kMustHappenMs, 5, &location, nullptr, nullptr, &priority, nullptr,
                               nullptr),
              SIM_OK);
    writer.join();
    EXPECT_EQ(location, 2u);
    EXPECT_EQ(priority, 6);
    EXPECT_EQ(Read(mbox, 0).location, 1u) << "the low-priority message stays";
}

// Readers that wait, without limit and with a time, get every message written
// while they wait.
TEST(Mailbox, MessageWrittenWhileAReaderWaitsIsAlwaysRead) {
    const SimHandle forever = NewMailbox("wait_forever");
    const SimHandle timed = NewMailbox("wait_timed");
    constexpr SimWord kRounds = 300;
    Signal gotForever, gotTimed;
    std::atomic<int> wrong{0};
    // Posts after every read, even a wrong one, so that a bad message is counted in wrong and does
    // not also look like a lost one to the writing loop.
    auto reader = [&](SimHandle mbox, std::uint32_t ms, Signal& got) {
        for (SimWord i = 1; i <= kRounds; ++i) {
            const Message m = Read(mbox, ms);
            if (m.result != SIM_OK || m.location != 1000 + i) ++wrong;
            got.post();
        }
    };
    host::Thread a, b;
    ASSERT_TRUE(a.start("reader_forever", [&] { reader(forever, KAVO_FOREVER, gotForever); }));
    ASSERT_TRUE(b.start("reader_timed", [&] { reader(timed, 60000, gotTimed); }));
    int lost = 0;
    for (SimWord i = 1; i <= kRounds; ++i) {
        OSMboxWrite(forever, 1000 + i, 0, 0);  // 192 is no valid location
        OSMboxWrite(timed, 1000 + i, 0, 0);
        // Waiting for both readers in every round keeps writer and readers in step, so each new
        // message meets a reader that is waiting or about to wait, which is where a wake-up could
        // be missed.
        if (!gotForever.wait()) ++lost;
        if (!gotTimed.wait()) ++lost;
        if (lost) break;
    }
    if (lost) {
        // Free the readers so that they can be joined.
        for (SimWord i = 0; i < kRounds; ++i) {
            OSMboxWrite(forever, 0, 0, 0);
            OSMboxWrite(timed, 0, 0, 0);
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Mailbox, DeletingWakesAWaitingReader) {
    const SimHandle mbox = NewMailbox("deleted_mbox");
    SimResult result = 99;
    host::Thread reader;
    ASSERT_TRUE(reader.start("reader", [&] { result = Read(mbox, kMustHappenMs).result; }));
    // The delete may come before the reader has begun to wait. That is fine, because reading a
    // deleted handle gives the same result as being woken by the deletion.
    ASSERT_EQ(OSMboxDelete(mbox), SIM_OK);
    // Joining first makes it safe to look at result, which the reader thread writes without a
    // lock.
    reader.join();
    EXPECT_EQ(result, SIM_UNKNOWN_HANDLE);
}

TEST(Mailbox, UnknownNullAndDeletedHandlesGiveFour) {
    const SimHandle deleted = NewMailbox("gone_mbox");
    ASSERT_EQ(OSMboxDelete(deleted), SIM_OK);
    // The last mailbox made is known, the next handle not yet.
    const SimHandle last = NewMailbox("last_made");
    EXPECT_EQ(Read(last, 0).result, SIM_TIMEOUT);
    // Covers zero, the values just outside both ends of the handle range, a deleted handle and one
    // not yet given out. The deleted one must stay unknown although another mailbox was made after
    // it, so its handle may not be reused at once.
    for (SimHandle h : {SimHandle(0), SimHandle(SIM_MBOX_BASE - 1),
                        SimHandle(SIM_MBOX_BASE + SIM_MAX_MAILBOXES), deleted, SimHandle(last + 1)}) {
        EXPECT_EQ(OSMboxWrite(h, 1, 0, 0), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(InternalMboxWrite(h, 1, 0, 0, 0, 0), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(Read(h, 0).result, SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSMboxReadSelect(h, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  SIM_UNKNOWN_HANDLE)
            << h;
        EXPECT_EQ(OSMboxPeek(h, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), SIM_UNKNOWN_HANDLE)
            << h;
        EXPECT_EQ(OSMboxPurge(h), SIM_UNKNOWN_HANDLE) << h;
        EXPECT_EQ(OSMboxDelete(h), SIM_UNKNOWN_HANDLE) << h;
    }
}

TEST(Mailbox, FatalErrors) {
    // Has to come before the first EXPECT_EXIT. Each of those runs its block in a child process,
    // so the mailboxes made and the exit forced there leave this process untouched.
    UseThreadsafeDeathTests();
    // Counting with SimMailboxCount fills the table whatever number of mailboxes exists already.
    // The last handle must be the top of the range, and only the create after it may end the
    // process.
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            while (SimMailboxCount() < SIM_MAX_MAILBOXES) OSMboxCreate("filler", MBOX_TYPE_FIFO, &h);
            ChildCheck(h == SIM_MBOX_BASE + SIM_MAX_MAILBOXES - 1, "last handle");
            OSMboxCreate("one_too_many", MBOX_TYPE_FIFO, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "Too Many Mailboxes");
    EXPECT_EXIT(
        {
            SimHandle h = 0;
            OSMboxCreate("lifo", 2, &h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "unsupported mailbox type 2");
    // The write itself accepts the reserved location; the process ends when the message is read.
    // The expected text names Read, so an exit from the write with another message would fail the
    // test.
    EXPECT_EXIT(
        {
            const SimHandle h = NewMailbox("reserved_read");
            OSMboxWrite(h, SIM_INVALID_LOCATION, 0, 0);
            Read(h, 0);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "CMailbox::Read\\(\\) - Invalid Message location");
    // Purge also looks at the location of what it discards, so a reserved one is fatal here as
    // well, under Purge's own name.
    EXPECT_EXIT(
        {
            const SimHandle h = NewMailbox("reserved_purge");
            OSMboxWrite(h, SIM_INVALID_LOCATION, 0, 0);
            OSMboxPurge(h);
        },
        testing::ExitedWithCode(host::kFatalExitCode), "CMailbox::Purge\\(\\) - Invalid Message location");
}

}  // namespace

}  // namespace mailbox_test
