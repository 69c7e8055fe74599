// The IrDA field test without a running kernel: the test tool's requests in
// the media module's ready and field-test states, the replies' layouts, the
// periodic report of the TEST counters and their reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irda_ftd.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "link_edges_fake.h"

namespace ftd_test {

using edges_fake::Bytes;
using edges_fake::rec;
using Calls = std::vector<std::string>;

// Drives the field test's handlers directly on a module in the started state and reads the outcome
// from the fake's record: messages sent, posts, and timer or station calls. The helpers build the
// test tool's requests as link messages. The tests don't free what they hand over, so a handler
// must free the request or keep it in irda_ftd.request. The block count in TearDown shows one that
// does neither.
class Ftd : public ::testing::Test {
protected:
    void SetUp() override {
        edges_fake::install();
        blocks_ = edges_fake::live_blocks();
        irda_ftd = irda_ftd_state{0, 1, nullptr, {}, 0};
        irda_mm = irda_mm_module{};
        irda_mm.state = IRDA_MM_STARTED;
        irlap_count = irlap_counters{};
    }
    void TearDown() override {
        // The stored request is a block of its own, so it is freed before the state is
        // overwritten. Otherwise its pointer would be lost and the count below would fail.
        if (irda_ftd.request != nullptr) os_block_dealloc(irda_ftd.request);
        irda_ftd = irda_ftd_state{0, 1, nullptr, {}, 0};
        edges_fake::uninstall();
        EXPECT_EQ(edges_fake::live_blocks(), blocks_) << "a block leaked";
    }
    // A request of the test tool: media 2, resource 0xD7, from device 0x74.
    static std::uint8_t* request(std::uint8_t id, const Bytes& rest) {
        // The payload starts at byte 8 of the link message: 0x11 is the transaction, id lands in
        // byte 9, 0x14 in byte 10 and rest from byte 11. Replies are checked at the same offsets.
        Bytes payload{0x11, id, 0x14};
        payload.insert(payload.end(), rest.begin(), rest.end());
        return edges_fake::message(2, 0x00, 0x74, 0xD7, 0x00, 0x40, payload);
    }
    // Items are byte pairs, preceded by their number: {0x0E, 0x01} becomes 1, 0x0E, 0x01 from byte
    // 11 on.
    static std::uint8_t* read(const Bytes& items) {
        Bytes rest{static_cast<std::uint8_t>(items.size() / 2)};
        rest.insert(rest.end(), items.begin(), items.end());
        return request(0x18, rest);
    }
    void set_counters() {
        // All bytes differ, so a counter in the wrong place or with its bytes swapped shows in the
        // report. The two dropped and refused counts are only checked for their reset.
        irlap_count.test_sent = 0x0102;
        irlap_count.test_answered = 0x0304;
        irlap_count.test_missed = 0x0506;
        irlap_count.gate_dropped = 9;
        irlap_count.queue_refused = 8;
        irda_ftd.fourth_counter = 0x0A0B0C0D;
    }
    std::uint32_t blocks_ = 0;
};

TEST_F(Ftd, ReadyStateAnswersOneItem) {
    ftd_request_ready(read({0x0E, 0x01}));
    ASSERT_EQ(rec().sent.size(), 1u);
    // Length field 14 counts the two object bytes and the 12 payload bytes, which makes 20 bytes
    // in all. The transaction 0x11 comes back unchanged.
    EXPECT_EQ(rec().sent[0], (Bytes{2, 0x74, 0x00, 0xD7, 14, 0, 0x40, 0x00, 0x11, 0x19, 1, 0, 0x0E, 0x01, 0x08,
                                    0x04, 'O', 'F', 'F', 0}))
        << "OFF before the first toggle, the request's addressing reversed";

    // The record is emptied before each request, so one message sent means this request alone
    // caused it.
    rec() = edges_fake::Record{};
    ftd_request_ready(read({0x0E, 0x07}));
    ASSERT_EQ(rec().sent.size(), 1u);
    const Bytes& u = rec().sent[0];
    EXPECT_EQ(u.size(), 21u);
    // Compares bytes 9 to 19; the last of the 21 bytes is left open.
    EXPECT_EQ(Bytes(u.begin() + 9, u.begin() + 20), (Bytes{0x19, 1, 0, 0, 0, 0x08, 0, 0x0E, 0x07, 0x01, 0}));

    rec() = edges_fake::Record{};
    ftd_request_ready(read({0x0E, 0x00}));
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(rec().sent[0].size(), 17u);
    EXPECT_EQ(Bytes(rec().sent[0].begin() + 9, rec().sent[0].begin() + 16), (Bytes{0x19, 1, 0, 0x0E, 0x00, 0x04, 0}));
    EXPECT_EQ(rec().calls, Calls{"station 150"}) << "the link test started, no report timer from the ready state";
    EXPECT_EQ(irda_mm.state, IRDA_MM_FIELD_TEST);

    rec() = edges_fake::Record{};
    ftd_request_ready(read({0x0E, 0x01}));
    // ON is padded with a leading space, so the text takes four bytes with its zero, as OFF does.
    EXPECT_EQ(Bytes(rec().sent[0].begin() + 16, rec().sent[0].end()), (Bytes{' ', 'O', 'N', 0}));
}

TEST_F(Ftd, ReportsCarryTheAskedCounters) {
    struct Case {
        const char* name;
        Bytes items;
        std::vector<std::uint8_t> blocks;  // items reported, in order
    } cases[] = {
        {"four items, whatever they are", {0x0E, 0x09, 0x0E, 0x09, 0x01, 0x02, 0x0E, 0x03}, {2, 3, 4, 5}},
        {"0x0E03 and 0x0E05", {0x0E, 0x05, 0x0E, 0x03}, {3, 5}},
        {"one counter", {0x0E, 0x04}, {4}},
        {"no counter", {0x0E, 0x08}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec() = edges_fake::Record{};
        // The rows share one fixture, so each starts with the link stopped and the report array
        // empty. What an earlier row asked for can't show up in a later one.
        irda_ftd.link_stopped = 1;
        std::memset(irda_ftd.report, 0, sizeof irda_ftd.report);
        set_counters();
        irda_mm.state = IRDA_MM_FIELD_TEST;
        EXPECT_EQ(ftd_request_active(read(c.items)), IRDA_MM_FIELD_TEST);
        EXPECT_EQ(rec().calls, (Calls{"station 150", "timer_start 35 100"}));
        ASSERT_EQ(rec().sent.size(), 1u) << "a report at once";
        const Bytes& r = rec().sent[0];
        ASSERT_EQ(r.size(), 45u);
        EXPECT_EQ(r[9], 0x19);
        // Counts the items asked for, not the blocks delivered: the last row reports 1 though no
        // block follows.
        EXPECT_EQ(r[10], c.items.size() / 2) << "the request's number of items";
        EXPECT_EQ(r[11], 0);
        Bytes expected;
        for (const std::uint8_t item : c.blocks) {
            // A 16-bit counter fills the first two bytes, high byte first, and leaves the other
            // two zero: 0x0304 becomes 03 04 00 00. The fourth counter uses all four bytes.
            const Bytes value = item == 2   ? Bytes{0x01, 0x02, 0, 0}
                                : item == 3 ? Bytes{0x03, 0x04, 0, 0}
                                : item == 4 ? Bytes{0x05, 0x06, 0, 0}
                                            : Bytes{0x0A, 0x0B, 0x0C, 0x0D};
            expected.insert(expected.end(), {0x0E, item, 0x08, 0x00});
            expected.insert(expected.end(), value.begin(), value.end());
        }
        // The report keeps its size however few counters it carries: 12 bytes, then 33 of which
        // four blocks of 8 fill 32. One counter leaves 25 zero bytes behind it.
        expected.resize(33, 0);
        EXPECT_EQ(Bytes(r.begin() + 12, r.end()), expected);
        // The periodic report repeats the stored request.
        rec() = edges_fake::Record{};
        ftd_report_send();
        ASSERT_EQ(rec().sent.size(), 1u);
        EXPECT_EQ(Bytes(rec().sent[0].begin() + 12, rec().sent[0].end()), expected);
    }
}

TEST_F(Ftd, SwitchingOffAndOnStartsFromZero) {
    irda_mm.state = IRDA_MM_FIELD_TEST;
    // Sets up a running field test, so the first 0x0E00 switches it off. The same request later
    // switches it on again.
    irda_ftd.test_switch = 0xFF;
    irda_ftd.link_stopped = 0;
    // Nonzero values beforehand make sure the zeros below come from switching off and not from
    // SetUp.
    set_counters();
    EXPECT_EQ(ftd_request_active(read({0x0E, 0x00})), IRDA_MM_STARTED) << "switched off";
    EXPECT_EQ(rec().posts, (std::vector<std::pair<int, SimWord>>{{IRDA_TASK, IRDA_MSG_START}}));
    EXPECT_EQ(rec().calls, (Calls{"timer_stop 35"}));
    EXPECT_EQ(irlap_count.test_sent, 0);
    EXPECT_EQ(irlap_count.test_answered, 0);
    EXPECT_EQ(irlap_count.test_missed, 0);
    EXPECT_EQ(irlap_count.gate_dropped, 0);
    EXPECT_EQ(irlap_count.queue_refused, 0);
    EXPECT_EQ(irda_ftd.fourth_counter, 0u);
    rec() = edges_fake::Record{};
    EXPECT_EQ(ftd_request_active(read({0x0E, 0x00})), IRDA_MM_FIELD_TEST) << "on again";
    EXPECT_EQ(rec().calls, (Calls{"station 150", "timer_start 35 100"}));
    rec() = edges_fake::Record{};
    ftd_request_active(read({0x0E, 0x02, 0x0E, 0x05}));
    // Both blocks are still present with value 0: a counter that was asked for is reported even
    // when nothing has been counted.
    ASSERT_EQ(rec().sent.size(), 1u);
    EXPECT_EQ(Bytes(rec().sent[0].begin() + 12, rec().sent[0].begin() + 28),
              (Bytes{0x0E, 0x02, 0x08, 0, 0, 0, 0, 0, 0x0E, 0x05, 0x08, 0, 0, 0, 0, 0}));
}

TEST_F(Ftd, StopRequestsLeaveTheFieldTest) {
    struct Case {
        std::uint8_t id;
        Bytes reply;  // from byte 9
    } cases[] = {
        {0x1C, {0x1D, 0, 0, 0}},
        {0x05, {0x06, 0x14, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.id});
        rec() = edges_fake::Record{};
        // Set again for each row, so the second stop request also meets a running field test.
        irda_ftd.test_switch = 0xFF;
        EXPECT_EQ(ftd_request_active(request(c.id, {})), IRDA_MM_STARTED);
        ASSERT_EQ(rec().sent.size(), 1u);
        EXPECT_EQ(rec().sent[0].size(), 9u + c.reply.size());
        EXPECT_EQ(Bytes(rec().sent[0].begin() + 9, rec().sent[0].end()), c.reply);
        // Asks only that the report timer is stopped; other calls may be recorded beside it.
        EXPECT_NE(std::find(rec().calls.begin(), rec().calls.end(), "timer_stop 35"), rec().calls.end());
    }
    rec() = edges_fake::Record{};
    // An id the field test has no answer for is still taken and freed, with the state kept.
    EXPECT_EQ(ftd_request_active(request(0x09, {14})), IRDA_MM_FIELD_TEST) << "the field test takes every message";
    EXPECT_TRUE(rec().sent.empty());
}

TEST_F(Ftd, ShortRequestsAreDropped) {
    // Three ways to be too short: half an item, a count of 1 with no item, and a payload that ends
    // before the id in byte 9. None may be stored, as the periodic report would then read past its
    // end.
    ftd_request_ready(request(0x18, {1, 0x0E}));  // the item cut short
    EXPECT_EQ(ftd_request_active(request(0x18, {1})), IRDA_MM_FIELD_TEST);
    EXPECT_EQ(ftd_request_active(edges_fake::message(2, 0, 0, 0xD7, 0, 0, {0x11})), IRDA_MM_FIELD_TEST);
    EXPECT_TRUE(rec().sent.empty());
    EXPECT_EQ(irda_ftd.request, nullptr);
    ftd_report_send();
    EXPECT_TRUE(rec().sent.empty()) << "no report without a stored request";
}

}  // namespace ftd_test
