// The erase requests as a client meets them, over the real phone memory:
// one location, every message of a folder, the parts of a concatenated
// message, and the indication 0x0B after each.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_test_support.h"

namespace sms_erase_req_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

// The sinks are plain functions without a context argument, so what they collect lives in globals:
// the ids here, the full indication bytes in g_ind_bytes.
std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }
std::vector<Bytes> g_ind_bytes;
void IndBytes(const std::uint8_t* bytes, std::size_t length) { g_ind_bytes.emplace_back(bytes, bytes + length); }

// Runs the erase handlers over a real phone memory and records each indication they cause. SetUp
// installs both sinks, and TearDown removes them after the memory is finalized.
class SmsEraseReq : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        g_inds.clear();
        sms_memory_ind_sink_set(IndSink);
        sms_memory_ind_bytes_sink_set(IndBytes);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
        // Cleared a second time, so that indications raised during construction do not count in
        // the tests.
        g_inds.clear();
        g_ind_bytes.clear();
    }
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_memory_ind_sink_set(nullptr);
        sms_memory_ind_bytes_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    void Write(std::uint16_t location, std::uint8_t folder, const SmsTpduRecord& tpdu = DeliverTpdu("x")) {
        StoredMessage* sm = Stored(tpdu, location, folder, SMS_STATUS_READ);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone_, MM_WRITE, op.handler());
        ASSERT_EQ(op.h.result, MM_RESULT_DONE);
        ooc_send0(sm, OOC_DELETE);
    }
    Bytes Ask(const SmsReqHClass& cls, Bytes request) {
        return AskOnce(cls, request);
    }
    // Lists the occupied locations of a folder in rising order; folder 0 stands for any folder.
    std::vector<std::uint16_t> Stored2(std::uint8_t folder) {
        std::vector<std::uint16_t> out;
        // The search starts at location 1 and leaves the match in sel.location. The loop then
        // steps past it, or the same message would be found again without end.
        SmsSelection sel{1, SMS_MASK_ANY, SMS_TYPE_ANY, folder};
        while (ooc_send2(&phone_, MM_FIND_NEXT, ooc_ptr(&sel), 0) == 1) out.push_back(sel.location++);
        return out;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory phone_{};
    void* const list_[2] = {&phone_, nullptr};
};

TEST_F(SmsEraseReq, OneLocation) {
    Write(3, 2);
    Write(4, 2);
    // Bytes 4 and 5 are the location, high byte first: 0, 3 erases location 3 and leaves 4.
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleEraseReqH_Class, {1, SMS_MEM_ERASE_REQ, SMS_MEMORY_PHONE, 2, 0, 3, 15, 0}),
              (Bytes{1, SMS_MEM_ERASE_RESP, 0, 0}));
    EXPECT_EQ(Stored2(0), (std::vector<std::uint16_t>{4}));
    // Comparing the whole list also proves that there was just one indication. It carries the
    // location in bytes 2 and 3 and the memory in byte 4.
    EXPECT_EQ(g_ind_bytes, (std::vector<Bytes>{{0, SMS_MEM_ERASED_IND, 0, 3, SMS_MEMORY_PHONE, 0, 0, 0}}));
    // Beyond the memory's places.
    g_inds.clear();
    EXPECT_EQ(Ask(cSMSKMFMemorySimpleEraseReqH_Class, {2, SMS_MEM_ERASE_REQ, SMS_MEMORY_PHONE, 2, 0, 151, 15, 0}),
              (Bytes{2, SMS_MEM_ERASE_RESP, MM_RESULT_BAD_LOCATION, 0}));
    // A refused erase changes nothing, so no client is told of one.
    EXPECT_TRUE(g_inds.empty());
}

TEST_F(SmsEraseReq, EveryMessageOfAFolderWithOneIndication) {
    // A zeroed folder record asks for a new folder; the memory writes the id it chose back into f,
    // and 6 is the first one for user folders.
    SmsMemFolderSb f{};
    ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&f)), 0u);
    ASSERT_EQ(f.folder, 6);
    for (std::uint16_t l : {1, 5, 9}) Write(l, 6);
    // A message in another folder, which the erase must leave alone.
    Write(2, 2);
    EXPECT_EQ(Ask(cSMSKMFMemoryEraseByTypeReqH_Class, {3, SMS_MEM_ERASE_SELECTION_REQ, SMS_MEMORY_PHONE, 6, 6, 0, 0, 0}),
              (Bytes{3, SMS_MEM_ERASE_SELECTION_RESP, 0, 0}));
    EXPECT_EQ(Stored2(6), (std::vector<std::uint16_t>{}));
    EXPECT_EQ(Stored2(2), (std::vector<std::uint16_t>{2}));
    // One indication, location 0: every matching message.
    EXPECT_EQ(g_ind_bytes, (std::vector<Bytes>{{0, SMS_MEM_ERASED_IND, 0, 0, SMS_MEMORY_PHONE, 0, 0, 0}}));
}

TEST_F(SmsEraseReq, ThePartsOfAConcatenatedMessage) {
    for (std::uint8_t part = 1; part <= 3; ++part) Write(static_cast<std::uint16_t>(10 + part), 2,
                                                          DeliverTpdu("part", 0x10, 44, 3, part));
    Write(20, 2);
    // Names the middle part, location 12, yet all three parts at 11 to 13 go; the single message
    // at 20 stays.
    EXPECT_EQ(Ask(cSMSKMFMemoryConcatEraseReqH_Class,
                  {4, SMS_MEM_CONCAT_ERASE_REQ, SMS_MEMORY_PHONE, 2, 0, 12, 15, 0}),
              (Bytes{4, SMS_MEM_CONCAT_ERASE_RESP, 0, 0}));
    EXPECT_EQ(Stored2(0), (std::vector<std::uint16_t>{20}));
    // The table entry goes with its last part, and the single message never had one, so the table
    // ends up empty.
    EXPECT_EQ(sms_concat_table()->head, nullptr);
    // One indication covers the whole message and carries the location asked for, 12, not that of
    // the first part.
    EXPECT_EQ(g_ind_bytes, (std::vector<Bytes>{{0, SMS_MEM_ERASED_IND, 0, 12, SMS_MEMORY_PHONE, 0, 0, 0}}));
}

}  // namespace

}  // namespace sms_erase_req_test
