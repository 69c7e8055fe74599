// The write request as a client meets it, over the real phone memory: the
// given place, a free place, the place of a message the new one replaces,
// the other parts taking the new part's status and folder, the warning at
// five free places, a full store with its figures.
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
#include "sms_phone_memory.h"
#include "sms_test_support.h"

namespace sms_write_req_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }

// The write request {tid, 0x00, memory, folder, location, status, 1} and
// the message's record.
Bytes WriteRequest(std::uint16_t location, std::uint8_t folder, std::uint8_t status, const SmsTpduRecord& t) {
    // The record comes back as a sub-block whose byte 1 holds its whole length, the first two
    // bytes included, so h to h + h[1] copies all of it. The insert makes its own copy, after
    // which the buffer has to be freed here.
    std::uint8_t* h = sms_tpdu_to_subblock(&t);
    // The place goes out high byte first: 151 becomes {0, 151}. Place 0 names no place and asks
    // for a free one.
    Bytes m = {9, SMS_MEM_WRITE_REQ, SMS_MEMORY_PHONE, folder, static_cast<std::uint8_t>(location >> 8),
               static_cast<std::uint8_t>(location), status, 1};
    m.insert(m.end(), h, h + h[1]);
    sms_buf_free(h);
    return m;
}

class SmsWriteReq : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        // The sink is a plain function without a context argument, so what it gathers lives in the
        // global g_inds rather than in the fixture.
        sms_memory_ind_sink_set(IndSink);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        // mm_construct_all takes no arguments and so depends on what is set up before it: the
        // object's class first, then the list that names the object.
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
        // Cleared last, so that a test counts only the indications its own requests cause.
        g_inds.clear();
    }
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        // list_ is a member of the fixture, which gtest destroys after each test; a pointer to it
        // must not stay behind.
        mm_list_use(nullptr);
        sms_memory_ind_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    Bytes Ask(Bytes request) {
        return AskOnce(cSMSKMFMemoryWriteReqH_Class, request);
    }
    // Reads straight from the memory object, without a request, and returns the pair in the order
    // status, folder.
    std::pair<std::uint8_t, std::uint8_t> StatusAt(std::uint16_t location) {
        std::uint8_t status = 0, folder = 0;
        ooc_send(&phone_, PMM_MM_READ_STATUS, location, ooc_ptr(&status), ooc_ptr(&folder));
        return {status, folder};
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory phone_{};
    // The null entry ends the list.
    void* const list_[2] = {&phone_, nullptr};
};

TEST_F(SmsWriteReq, GivenPlaceFreePlaceAndReplacement) {
    EXPECT_EQ(Ask(WriteRequest(7, 2, SMS_STATUS_UNREAD, DeliverTpdu("at 7"))),
              (Bytes{9, SMS_MEM_WRITE_RESP, 0, SMS_MEMORY_PHONE, 0, 7, 2, SMS_STATUS_UNREAD, 0, 0, 0, 0}));
    // The reply's bytes 4 and 5 hold the place, so [5] is its low byte. Only 7 is taken so far,
    // which leaves 1 as the lowest free place.
    EXPECT_EQ(Ask(WriteRequest(0, 2, SMS_STATUS_UNREAD, DeliverTpdu("free")))[5], 1);  // the first free place
    // The phone memory has 150 places, so 151 is the first number beyond the range.
    EXPECT_EQ(Ask(WriteRequest(151, 2, SMS_STATUS_UNREAD, DeliverTpdu("x")))[2], MM_RESULT_BAD_LOCATION);
    // A message with protocol identifier 0x41 takes the place of the one it
    // replaces.
    SmsTpduRecord replaceable = DeliverTpdu("old");
    replaceable.u.deliver.pid = 0x41;
    EXPECT_EQ(Ask(WriteRequest(4, 2, SMS_STATUS_READ, replaceable))[5], 4);
    replaceable = DeliverTpdu("new");
    replaceable.u.deliver.pid = 0x41;
    // Places 1, 4 and 7 are taken here. A plain search for a free place would give 2, so the 4 in
    // the reply shows that the old message was replaced.
    const Bytes reply = Ask(WriteRequest(0, 2, SMS_STATUS_UNREAD, replaceable));
    EXPECT_EQ(reply[2], 0);
    EXPECT_EQ(reply[5], 4);
    EXPECT_EQ(StatusAt(4).first, SMS_STATUS_UNREAD);
    EXPECT_TRUE(g_inds.empty());
}

TEST_F(SmsWriteReq, TheOtherPartsTakeTheNewPartsStatusAndFolder) {
    SmsMemFolderSb f{};
    ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&f)), 0u);
    ASSERT_EQ(Ask(WriteRequest(1, 2, SMS_STATUS_UNREAD, DeliverTpdu("one", 0x10, 5, 3, 1)))[2], 0);
    ASSERT_EQ(Ask(WriteRequest(2, 2, SMS_STATUS_UNREAD, DeliverTpdu("two", 0x10, 5, 3, 2)))[2], 0);
    // Parts 1 and 2 went in as unread in folder 2. The last part arrives as read in folder 6, and
    // this one write must change the two stored before it.
    ASSERT_EQ(Ask(WriteRequest(3, 6, SMS_STATUS_READ, DeliverTpdu("three", 0x10, 5, 3, 3)))[2], 0);
    for (std::uint16_t l : {1, 2, 3}) EXPECT_EQ(StatusAt(l), (std::pair<std::uint8_t, std::uint8_t>{1, 6})) << l;
}

TEST_F(SmsWriteReq, AlmostFullWarnsAndFullAnswersWithTheFigures) {
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    // These writes go to the memory object directly, past the request handler, and leave 150 - 143
    // = 7 places free.
    for (std::uint16_t l = 1; l <= 143; ++l) {
        StoredMessage* sm = Stored(DeliverTpdu("x"), l, 2, SMS_STATUS_READ);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone_, MM_WRITE, op.handler());
        // The message object stays the test's own after the write and is deleted in each round.
        ooc_send0(sm, OOC_DELETE);
    }
    ASSERT_EQ(pmm_batch_end(), PMM_OK);
    // 6 free places left after this write: no warning; 5 after the next.
    ASSERT_EQ(Ask(WriteRequest(0, 2, SMS_STATUS_UNREAD, DeliverTpdu("144")))[2], 0);
    EXPECT_TRUE(g_inds.empty());
    ASSERT_EQ(Ask(WriteRequest(0, 2, SMS_STATUS_UNREAD, DeliverTpdu("145")))[2], 0);
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_ALMOST_FULL_IND}));
    // 145 messages and these 5 fill all 150 places.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Ask(WriteRequest(0, 2, SMS_STATUS_UNREAD, DeliverTpdu("more")))[2], 0);
    const Bytes full = Ask(WriteRequest(0, 2, SMS_STATUS_UNREAD, DeliverTpdu("full")));
    ASSERT_EQ(full.size(), SMS_MEM_REPLY_FIXED_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(full[2], MM_RESULT_FULL);
    // Byte 11 counts the status sub-blocks that follow; it is 0 in the reply to a successful
    // write.
    EXPECT_EQ(full[11], 2);
    // The 7 is the number of unread messages: 144, 145 and the five after them, as the 143 stored
    // directly were read.
    EXPECT_EQ(Bytes(full.begin() + 12, full.begin() + 24), (Bytes{2, 12, 2, 0, 0, 150, 0, 150, 0, 7, 1, 0}));
    EXPECT_EQ(Bytes(full.begin() + 24, full.end()), (Bytes{2, 12, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

}  // namespace

}  // namespace sms_write_req_test
