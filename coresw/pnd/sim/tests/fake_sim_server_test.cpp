// The tests' SIM server: records read and written through the send-request
// stand-in, answers held and released in order, records failed with each
// SIM status, raw answers and requests it has no route for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_sim_server.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace fake_sim_server_test {
namespace {

using fakesim::Bytes;

// One delivered answer: the key it came with, resource << 8 | answer id, and the test's own copy
// of its bytes.
struct Answered {
    std::uint16_t key;
    Bytes bytes;
};
// Global because the answer function gets a null proxy and so has no way to the fixture. It
// outlives each test, hence the clear in SetUp, and its order is the order of delivery.
std::vector<Answered> g_answers;

// Copies the payload out instead of keeping the pointer, since the message is freed once this
// function returns.
OocWord AnswerFunction(void* proxy, std::uint8_t* m, std::uint16_t key) {
    EXPECT_EQ(proxy, nullptr);
    const std::uint32_t n = kmf_payload_available(m);
    g_answers.push_back({key, Bytes(m, m + n)});
    return 1;
}

class FakeSim : public ::testing::Test {
protected:
    void SetUp() override {
        g_answers.clear();
        fakesim::sender_make(&sender, &sim, &others);
        sim.answer_at_once(true);
        // Taken last, so that whatever the set-up itself allocated is part of the baseline.
        blocks = kt_live();
    }
    // Runs while sim and sender still exist, so the messages a test sent or received must be given
    // back by the end of its body. Only totals are compared, not which blocks are in use.
    void TearDown() override { EXPECT_EQ(kt_live(), blocks); }
    static std::uint32_t kt_live() {
        std::uint32_t n = 0;
        for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
        return n + os_heap_statistics_get().allocations;
    }
    // Sends the request as the phonebook's SIM memory does: a KMF message
    // to the server's send-request event with the answer function.
    void Send(const Bytes& request, std::uint8_t resource = fakesim::kResource) {
        // The message goes over to the event and is not freed here. The sender overwrites byte 0
        // with its next transaction id, which is why the tests pass 0 there.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        EXPECT_EQ(ooc_send(&sender, SBC_REQUEST_SEND, resource, ooc_ptr(m), reinterpret_cast<OocWord>(AnswerFunction)),
                  1u);
    }
    Bytes Write(std::uint8_t list, std::uint16_t index, const std::u16string& name, const std::u16string& number) {
        Bytes b = fakesim::Record(0, fakesim::kWriteRequest, list, 0, index, name, number);
        // Pads to 210 bytes: a header of 10 and room for 100 two-byte characters, terminators
        // included. "Ann" and "+4412345" take 10 + 8 + 18 = 36 bytes and zeros fill the rest;
        // texts of more than 100 characters would be cut off here.
        b.resize(210, 0);
        return b;
    }

    fakesim::Server sim;
    fakesim::Sender sender{};
    std::vector<Bytes> others;
    std::uint32_t blocks = 0;
};

TEST_F(FakeSim, RecordsAreWrittenAndReadBackWithTheRequestsTransactionIds) {
    Send(Write(fakesim::kAdn, 2, u"Ann", u"+4412345"));
    Send(fakesim::ReadRequest(0, fakesim::kAdn, 2));
    Send(fakesim::ReadRequest(0, fakesim::kAdn, 3));
    ASSERT_EQ(g_answers.size(), 3u);
    EXPECT_EQ(g_answers[0].key, 0x0912);
    EXPECT_EQ(g_answers[0].bytes, (Bytes{1, 0x12, 7, 1}));
    EXPECT_EQ(g_answers[1].key, 0x0910);
    EXPECT_EQ(g_answers[1].bytes, fakesim::Record(2, 0x10, 7, 1, 2, u"Ann", u"+4412345"));
    // An empty record is still a success: both lengths are 1, for the terminators alone.
    EXPECT_EQ(g_answers[2].bytes, fakesim::Record(3, 0x10, 7, 1, 3, u"", u""));
    EXPECT_EQ(sim.entry(fakesim::kAdn, 2), (fakesim::Entry{u"Ann", u"+4412345"}));
    ASSERT_EQ(sim.requests().size(), 3u);
    // Requests are logged after stamping, so the second one shows id 2 although it was sent with
    // 0.
    EXPECT_EQ(sim.requests()[1], fakesim::ReadRequest(2, fakesim::kAdn, 2));
}

TEST_F(FakeSim, HeldAnswersWaitAndAreDeliveredInOrder) {
    sim.set(fakesim::kFdn, 0, u"A", u"1");
    sim.set(fakesim::kFdn, 1, u"B", u"2");
    sim.answer_at_once(false);
    Send(fakesim::ReadRequest(0, fakesim::kFdn, 0));
    Send(fakesim::ReadRequest(0, fakesim::kFdn, 1));
    EXPECT_TRUE(g_answers.empty());
    EXPECT_EQ(sim.held(), 2u);
    ASSERT_TRUE(sim.release());
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].bytes, fakesim::Record(1, 0x10, 9, 1, 0, u"A", u"1"));
    sim.release_all();
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[1].bytes, fakesim::Record(2, 0x10, 9, 1, 1, u"B", u"2"));
    EXPECT_FALSE(sim.release());
    // This request uses up transaction id 3, but its answer is dropped, so the count of answers
    // stays at 2.
    Send(fakesim::ReadRequest(0, fakesim::kFdn, 0));
    sim.drop_held();
    EXPECT_EQ(sim.held(), 0u);
    EXPECT_EQ(g_answers.size(), 2u);
}

TEST_F(FakeSim, AFailedRecordAnswersItsStatusToReadsAndWritesAndKeepsItsTexts) {
    sim.set(fakesim::kAdn, 4, u"Kept", u"9");
    for (const fakesim::StatusRow& row : fakesim::kStatuses) {
        // Failing a record with kOk would lift the failure instead, so the success row has no
        // place in this loop.
        if (row.sim == fakesim::kOk) continue;
        SCOPED_TRACE(static_cast<int>(row.sim));
        g_answers.clear();
        sim.fail(fakesim::kAdn, 4, row.sim);
        Send(fakesim::ReadRequest(0, fakesim::kAdn, 4));
        Send(Write(fakesim::kAdn, 4, u"New", u"1"));
        Send(fakesim::ReadRequest(0, fakesim::kAdn, 5));  // another record answers
        ASSERT_EQ(g_answers.size(), 3u);
        // Ids run on from row to row (1 to 3, then 4 to 6), so the expected bytes borrow the id
        // from the answer itself. The lengths are 0 although the record holds texts.
        EXPECT_EQ(g_answers[0].bytes, (Bytes{g_answers[0].bytes[0], 0x10, 7, row.sim, 0, 4, 0, 0, 0, 0}));
        EXPECT_EQ(g_answers[1].bytes, (Bytes{g_answers[1].bytes[0], 0x12, 7, row.sim}));
        EXPECT_EQ(g_answers[2].bytes.at(3), fakesim::kOk);
        EXPECT_EQ(sim.entry(fakesim::kAdn, 4), (fakesim::Entry{u"Kept", u"9"}));
    }
    sim.fail(fakesim::kAdn, 4, fakesim::kOk);
    g_answers.clear();
    Send(fakesim::ReadRequest(0, fakesim::kAdn, 4));
    EXPECT_EQ(g_answers.at(0).bytes.at(3), fakesim::kOk);
}

TEST_F(FakeSim, RawAnswersAndRequestsWithoutARoute) {
    // The name length of 60 promises text that these ten bytes lack, and it is passed on as it
    // stands; only byte 0 changes, from 0 to 1. It serves one request, and the later ones are
    // answered from the lists again.
    sim.answer_next({0, 0x10, 7, 1, 0, 0, 0, 0, 60, 0});
    Send(fakesim::ReadRequest(0, fakesim::kAdn, 0));
    EXPECT_EQ(g_answers.at(0).bytes, (Bytes{1, 0x10, 7, 1, 0, 0, 0, 0, 60, 0}));
    g_answers.clear();
    Send(Write(fakesim::kSdn, 0, u"A", u"1"));                  // SDN is read only
    Send(fakesim::ReadRequest(0, 0x55, 0));                      // no such list
    // A list starts with 10 records, indices 0 to 9, so 10 is the first one refused.
    Send(fakesim::ReadRequest(0, fakesim::kAdn, 10));            // beyond the records
    // A name length of 30 needs 60 bytes after the header, but the request ends with the header.
    Send({0, fakesim::kWriteRequest, 7, 0, 0, 1, 0, 0, 30, 0});  // texts beyond the request
    // Three bytes stop short of the index.
    Send({0, 0x0F, 7});
    ASSERT_EQ(g_answers.size(), 5u);
    EXPECT_EQ(g_answers[0].bytes, (Bytes{2, 0x12, 73, fakesim::kUnknown}));
    EXPECT_EQ(g_answers[1].bytes.at(3), fakesim::kUnknown);
    EXPECT_EQ(g_answers[2].bytes, (Bytes{4, 0x10, 7, fakesim::kBadLocation, 0, 10, 0, 0, 0, 0}));
    EXPECT_EQ(g_answers[3].bytes, (Bytes{5, 0x12, 7, fakesim::kUnknown}));
    EXPECT_EQ(g_answers[4].bytes.at(3), fakesim::kUnknown);
    // Other resources are only kept.
    Send({0, 0x33, 1}, 0x19);
    EXPECT_EQ(g_answers.size(), 5u);
    // Id 7 follows the six requests above: one counter serves all resources.
    EXPECT_EQ(others, (std::vector<Bytes>{{7, 0x33, 1}}));
}

}  // namespace
}  // namespace fake_sim_server_test
