// The read requests as a client meets them, over the real phone memory:
// one message with its sub-block, marking read with one indication 0x1B,
// the stored parts of a concatenated message in part order.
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

namespace sms_read_req_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }


class SmsReadReq : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        sms_memory_ind_sink_set(IndSink);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
        g_inds.clear();
    }
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_memory_ind_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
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
    std::uint8_t StatusAt(std::uint16_t location) {
        std::uint8_t status = 0, folder = 0;
        ooc_send(&phone_, PMM_MM_READ_STATUS, location, ooc_ptr(&status), ooc_ptr(&folder));
        return status;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory phone_{};
    void* const list_[2] = {&phone_, nullptr};
};

TEST_F(SmsReadReq, OneMessageMarkedRead) {
    const SmsTpduRecord t = DeliverTpdu("read me");
    Write(5, SMS_STATUS_UNREAD, t);
    const Bytes reply = Ask(cSMSKMFMemorySimpleReadReqH_Class, {1, SMS_MEM_READ_REQ, 2, 2, 0, 5, 1, 0});
    const Bytes record = SubBlockOf(t);
    ASSERT_EQ(reply.size(), SMS_MEM_REPLY_FIXED_LENGTH + record.size());
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 12),
              (Bytes{1, SMS_MEM_READ_RESP, 0, SMS_STATUS_UNREAD, 2, 2, 0, 5, 0, 0, 0, 1}));
    EXPECT_EQ(Bytes(reply.begin() + 12, reply.end()), record);
    EXPECT_EQ(StatusAt(5), SMS_STATUS_READ);
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_READ_IND}));
    // Read again: nothing more to mark.
    Ask(cSMSKMFMemorySimpleReadReqH_Class, {2, SMS_MEM_READ_REQ, 2, 2, 0, 5, 1, 0});
    EXPECT_EQ(g_inds.size(), 1u);
    // No unread message left when none is named.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleReadReqH_Class, {3, SMS_MEM_READ_REQ, 2, 2, 0, 0, 0, 0}),
              (Bytes{3, SMS_MEM_READ_RESP, MM_RESULT_BAD_LOCATION, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SmsReadReq, TheStoredPartsOfAConcatenatedMessageInPartOrder) {
    const SmsTpduRecord p1 = DeliverTpdu("first", 0x10, 9, 3, 1), p3 = DeliverTpdu("third", 0x10, 9, 3, 3);
    Write(8, SMS_STATUS_READ, p3);
    Write(9, SMS_STATUS_READ, p1);
    const Bytes reply = Ask(cSMSKMFMemoryConcatReadReqH_Class, {4, SMS_MEM_CONCAT_READ_REQ, 2, 2, 0, 8, 0, 0});
    const Bytes r1 = SubBlockOf(p1), r3 = SubBlockOf(p3);
    ASSERT_EQ(reply.size(), SMS_MEM_REPLY_FIXED_LENGTH + r1.size() + r3.size());
    EXPECT_EQ(reply[1], SMS_MEM_CONCAT_READ_RESP);
    EXPECT_EQ(reply[2], 0);
    EXPECT_EQ(reply[6] << 8 | reply[7], 9);  // the first part's location
    EXPECT_EQ(reply[11], 2);
    EXPECT_EQ(Bytes(reply.begin() + 12, reply.begin() + 12 + r1.size()), r1);
    EXPECT_EQ(Bytes(reply.begin() + 12 + r1.size(), reply.end()), r3);
}

}  // namespace

}  // namespace sms_read_req_test
