// The browse and header requests as a client meets them, over the real
// phone and templates memories: unread first and newest first, one entry
// per concatenated message, the templates' own order, the header record
// with its name and the location big-endian.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "os_mem.h"
#include "sms_phone_memory.h"
#include "sms_sim_memory.h"
#include "sms_template_memory.h"
#include "sms_test_support.h"

namespace sms_browse_reqs_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

// Fixture with real phone and templates memories on a fresh phone. Tests store messages straight
// into the phone memory with Write, then send request bytes through a handler with Ask and compare
// the reply bytes.
class SmsBrowseReqs : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(sms_test::FreshPhone());
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        // The objects start zeroed, so each needs its class pointer before mm_construct_all sends
        // it anything. The list must be in use by then too, because that call takes no argument.
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        templates_.mm.base.cls = &PMMTemplateMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
    }
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        // list_ is a member and gtest builds a new fixture for each test, so the pointer must not
        // outlive this one.
        mm_list_use(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    // Stores one message in folder 2 of the phone memory. The result is read right after the send,
    // so the write has to finish within that call.
    void Write(std::uint16_t location, std::uint8_t status, const SmsTpduRecord& tpdu) {
        StoredMessage* sm = Stored(tpdu, location, 2, status);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone_, MM_WRITE, op.handler());
        ASSERT_EQ(op.h.result, MM_RESULT_DONE);
        ooc_send0(sm, OOC_DELETE);
    }
    Bytes Ask(const SmsReqHClass& cls, Bytes request) {
        return AskOnce(cls, request);
    }
    // The locations of a browse reply.
    static std::vector<int> Locations(const Bytes& reply) {
        std::vector<int> out;
        // A reply of another size gives an empty list, so a test that expects no locations must
        // check the size as well.
        if (reply.size() != SMS_MEM_BROWSE_LENGTH) return out;
        // The count has its low byte first, but each location has its high byte first: count bytes
        // 4, 0 mean four entries, and location bytes 0, 4 mean location 4.
        const int n = reply[4] | reply[5] << 8;
        for (int i = 0; i < n; ++i) out.push_back(reply[6 + 2 * i] << 8 | reply[7 + 2 * i]);
        return out;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory phone_{}, templates_{};
    void* const list_[3] = {&phone_, &templates_, nullptr};
};

// Status outranks time: unread 4 and 2 come first, then read 3 and 1, each pair with the later
// minute ahead.
TEST_F(SmsBrowseReqs, UnreadFirstAndNewestFirst) {
    // Minutes in swapped semi-octets: 0x10 minute 1 ... 0x40 minute 4.
    Write(1, SMS_STATUS_READ, DeliverTpdu("read, old", 0x10));
    Write(2, SMS_STATUS_UNREAD, DeliverTpdu("unread, old", 0x20));
    Write(3, SMS_STATUS_READ, DeliverTpdu("read, new", 0x30));
    Write(4, SMS_STATUS_UNREAD, DeliverTpdu("unread, new", 0x40));
    // Byte 3 is the folder, 2 as in Write. Byte 4 selects by status: 15 brings read and unread
    // messages here, while 1 in the next request brings the unread ones alone.
    const Bytes reply = Ask(cSMSKMFMemorySimpleBrowseReqH_Class, {1, SMS_MEM_BROWSE_REQ, SMS_MEMORY_PHONE, 2, 15, 0, 0, 0});
    ASSERT_EQ(reply.size(), SMS_MEM_BROWSE_LENGTH);
    // The reply repeats the request's first byte, and its third byte is the result, 0 for success.
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{1, SMS_MEM_BROWSE_RESP, 0}));
    EXPECT_EQ(Locations(reply), (std::vector<int>{4, 2, 3, 1}));
    // Only the unread ones.
    EXPECT_EQ(Locations(Ask(cSMSKMFMemorySimpleBrowseReqH_Class, {1, SMS_MEM_BROWSE_REQ, 2, 2, 1, 0, 0, 0})),
              (std::vector<int>{4, 2}));
    // An empty folder, and a folder out of range.
    const Bytes none = Ask(cSMSKMFMemorySimpleBrowseReqH_Class, {2, SMS_MEM_BROWSE_REQ, 2, 3, 15, 0, 0, 0});
    // Checked beside the empty list, since Locations also returns nothing for a reply of the wrong
    // size.
    EXPECT_EQ(none.size(), SMS_MEM_BROWSE_LENGTH);
    EXPECT_TRUE(Locations(none).empty());
}

// The three parts share reference 7 and total 3 and lie at 11 to 13. The concatenated browse shows
// them as 11, the first part, behind the newer single message at 20.
TEST_F(SmsBrowseReqs, AConcatenatedMessageIsListedOnce) {
    for (std::uint8_t part = 1; part <= 3; ++part)
        Write(static_cast<std::uint16_t>(10 + part), SMS_STATUS_READ, DeliverTpdu("part", 0x10, 7, 3, part));
    Write(20, SMS_STATUS_READ, DeliverTpdu("single", 0x20));
    EXPECT_EQ(Locations(Ask(cSMSKMFMemoryConcatBrowseReqH_Class, {3, SMS_MEM_CONCAT_BROWSE_REQ, 2, 2, 15, 0, 0, 0})),
              (std::vector<int>{20, 11}));
    // The simple browse does not group: three parts and one single message make four entries.
    EXPECT_EQ(Locations(Ask(cSMSKMFMemorySimpleBrowseReqH_Class, {3, SMS_MEM_BROWSE_REQ, 2, 2, 15, 0, 0, 0})).size(),
              4u);
}

TEST_F(SmsBrowseReqs, TheTemplatesKeepTheirOrder) {
    const std::vector<int> got =
        Locations(Ask(cSMSKMFMemorySimpleBrowseReqH_Class, {4, SMS_MEM_BROWSE_REQ, 2, 5, 15, 0, 0, 0}));
    // Without a lower bound the loop below would pass on an empty list.
    ASSERT_GE(got.size(), 10u);
    // Templates come by rising location, 1, 2, 3 and so on, not by status or time.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], static_cast<int>(i + 1));
}

TEST_F(SmsBrowseReqs, HeaderWithItsNameAndLocation) {
    Write(2, SMS_STATUS_UNREAD, DeliverTpdu("hello"));
    // Bytes 4 and 5 carry the wanted location, high byte first, so 0, 2 asks for location 2.
    const Bytes reply = Ask(cSMSKMFHeaderReadReqH_Class, {5, SMS_MEM_HEADER_REQ, 2, 2, 0, 2, 0, 0});
    ASSERT_EQ(reply.size(), 4u + SMS_HEADER_LENGTH);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{5, SMS_MEM_HEADER_RESP, 0, 1}));
    // Skips the four bytes of reply head, so the indices below are offsets within the header
    // record.
    const std::uint8_t* h = reply.data() + 4;
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], SMS_HEADER_LENGTH);
    EXPECT_EQ(h[2], SMS_MEMORY_PHONE);
    EXPECT_EQ(h[4] << 8 | h[5], 2);
    EXPECT_EQ(h[7], SMS_STATUS_UNREAD);
    EXPECT_EQ(h[44], SMS_HEADER_TEXT_BEGIN);
    // The length counts characters, not bytes: the five letters of "hello" fill the ten bytes from
    // 46 to 55.
    EXPECT_EQ(h[45], 5);
    EXPECT_EQ(Bytes(h + 46, h + 56), (Bytes{0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o'}));  // big-endian
    // The first unread message when none is named; none beyond the places.
    EXPECT_EQ(Ask(cSMSKMFHeaderReadReqH_Class, {6, SMS_MEM_HEADER_REQ, 2, 2, 0, 0, 0, 0})[4 + 5], 2);
    // 151 is one past the phone memory's 150 places. The reply is then just the head, with the
    // error result and a record count of 0.
    EXPECT_EQ(Ask(cSMSKMFHeaderReadReqH_Class, {7, SMS_MEM_HEADER_REQ, 2, 2, 0, 151, 0, 0}),
              (Bytes{7, SMS_MEM_HEADER_RESP, MM_RESULT_BAD_LOCATION, 0}));
}

}  // namespace

namespace {

// Drops what the SIM memory asks of the card; the test plays the card itself by sending
// MM_READ_DONE.
void IgnoreSim(std::uint16_t, std::uint8_t, std::uint8_t, const std::uint8_t*) {}

// 255 card records, 150 phone messages and the 20 built-in templates: 425
// messages in all memories, of which a browse lists 405.
TEST(SmsBrowseCap, AtMost405Locations) {
    PmmTestFolder folder;
    ASSERT_TRUE(sms_test::FreshPhone());
    sms_test::EnglishTexts texts;
    *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
    sms_sim_request_sink_set(IgnoreSim);
    sms_concat_table_construct();
    SIMMessageMemory sim{};
    PMMMessageMemory phone{}, templates{};
    sim.mm.base.cls = &SIMMessageMemory_Class;
    phone.mm.base.cls = &PMMMessageMemory_Class;
    templates.mm.base.cls = &PMMTemplateMemory_Class;
    void* const list[] = {&sim, &phone, &templates, nullptr};
    mm_list_use(list);
    mm_construct_all();
    // The number of places goes in before the ready state, and one read answer for each of the 255
    // places follows.
    ooc_send1(&sim, MM_SET_PLACES, 255);
    ooc_send1(&sim, MM_SET_STATE, SIM_SMS_READY);
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    for (int r = 1; r <= 255; ++r) {
        // Each answer gets a block of its own, which is handed over with MM_READ_DONE and not
        // freed here.
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
        SmsTpduRecord t = DeliverTpdu("card");
        // Copies only the leading SMS_SIM_IMAGE_SIZE bytes, so the record must be at least as long
        // as a card image.
        std::memcpy(block, &t, SMS_SIM_IMAGE_SIZE);
        // No record number goes along, so the answers count by their order.
        ooc_send2(&sim, MM_READ_DONE, SIM_SMS_READ_OK, ooc_ptr(block));
    }
    for (std::uint16_t l = 1; l <= 150; ++l) {
        StoredMessage* sm = Stored(DeliverTpdu("phone"), l, 2, SMS_STATUS_READ);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone, MM_WRITE, op.handler());
        ASSERT_EQ(op.h.result, MM_RESULT_DONE);
        ooc_send0(sm, OOC_DELETE);
    }
    ASSERT_EQ(pmm_batch_end(), PMM_OK);
    // The card must be fully loaded before the browse, or its 255 messages would not all be there
    // to count.
    ASSERT_EQ(sim.mm.state, MM_STATE_READY);

    std::vector<Bytes> replies;
    // The client proxy collects its replies in the vector. The server proxy gets no vector, as the
    // test looks at nothing sent there.
    ReplyClient client{{&ReplyClient_Class}, &replies};
    ReplyClient server{{&ReplyClient_Class}, nullptr};
    const std::uint8_t request[8] = {1, SMS_MEM_BROWSE_REQ, SMS_MEMORY_ALL, 0, 15, 0, 0, 0};
    // The request is copied into a message from the connection layer's allocator, because the
    // handler is given a pointer to it; the test does not free it afterwards.
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof request);
    std::memcpy(m, request, sizeof request);
    void* h = ooc_new(&cSMSKMFMemorySimpleBrowseReqH_Class.cls, nullptr, ooc_ptr(&client), ooc_ptr(&server));
    ooc_send1(h, RQH_MESSAGE, ooc_ptr(m));
    ooc_send0(h, RQ_RUN);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].size(), SMS_MEM_BROWSE_LENGTH);
    // 405 is 0x195, so the count bytes are 0x95, then 0x01.
    EXPECT_EQ(replies[0][4] | replies[0][5] << 8, 405);
    // The 406th slot stays empty.
    EXPECT_EQ(replies[0][6 + 2 * 405] | replies[0][7 + 2 * 405], 0);

    // The memories are finalized while the list and the concatenation table are still in place;
    // the list, a local array, is withdrawn before it goes out of scope.
    ooc_send0(&sim, OOC_FINALIZE);
    ooc_send0(&phone, OOC_FINALIZE);
    ooc_send0(sms_concat_table(), CT_CLEAR);
    mm_list_use(nullptr);
    sms_sim_request_sink_set(nullptr);
    *sms_memory_state() = SmsMemoryServerState{};
    pmm_stop();
}

}  // namespace

}  // namespace sms_browse_reqs_test
