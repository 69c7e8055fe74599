// The folder, memory status and reference number requests as a client
// meets them: a request message to the handler the server would make, the
// reply message to the client's proxy; over the real phone and templates
// memories and a SIM memory that loads from the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
#include "sms_sim_memory.h"
#include "sms_template_memory.h"
#include "sms_test_support.h"

namespace sms_folder_reqs_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

void Ignore(std::uint16_t, std::uint8_t, std::uint8_t, const std::uint8_t*) {}

class SmsFolderReqs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        sms_sim_request_sink_set(Ignore);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        sim_.mm.base.cls = &SIMMessageMemory_Class;
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        templates_.mm.base.cls = &PMMTemplateMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
    }
    void TearDown() override {
        for (void* m : {static_cast<void*>(&sim_), static_cast<void*>(&phone_)}) ooc_send0(m, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_sim_request_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    void SimReady(std::uint16_t places) {
        ooc_send1(&sim_, MM_SET_PLACES, places);
        ooc_send1(&sim_, MM_SET_STATE, places ? SIM_SMS_READY : SIM_SMS_READY);
        for (std::uint16_t r = 1; r <= places; ++r) {
            auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
            std::memset(block, 0, SMS_SIM_IMAGE_SIZE);
            ooc_send2(&sim_, MM_READ_DONE, SIM_SMS_READ_OK, ooc_ptr(block));
        }
    }
    // Sends `request` through a new handler of `cls`; the reply.
    Bytes Ask(const SmsReqHClass& cls, Bytes request) {
        return AskOnce(cls, request);
    }
    static Bytes FolderWrite(std::uint8_t folder, const std::u16string& name) {
        Bytes m(4 + SMS_MEM_FOLDER_SB_LENGTH, 0);
        m[0] = 0x21;
        m[1] = SMS_MEM_FOLDER_WRITE_REQ;
        m[2] = 1;
        m[4] = SMS_MEM_SB_FOLDER;
        m[5] = SMS_MEM_FOLDER_SB_LENGTH;
        m[6] = folder;
        m[7] = static_cast<std::uint8_t>(name.size());
        for (std::size_t i = 0; i < name.size() && i < 41; ++i) {
            m[8 + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
            m[9 + 2 * i] = static_cast<std::uint8_t>(name[i]);
        }
        return m;
    }
    static std::u16string NameOf(const std::uint8_t* sb) {
        std::u16string s;
        for (std::size_t i = 0; i < SMS_MEM_NAME_CHARS; ++i) {
            const char16_t c = static_cast<char16_t>(sb[4 + 2 * i] << 8 | sb[5 + 2 * i]);
            if (!c) break;
            s += c;
        }
        return s;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    SIMMessageMemory sim_{};
    PMMMessageMemory phone_{}, templates_{};
    void* const list_[4] = {&sim_, &phone_, &templates_, nullptr};
};

TEST_F(SmsFolderReqs, MemoryStatusOfBothKindsOfMemory) {
    // The SIM memory not loaded: result 15 and no sub-blocks.
    EXPECT_EQ(Ask(cSMSKMFMemoryStatusReqH_Class, {7, SMS_MEM_STATUS_REQ, 0, 0}),
              (Bytes{7, SMS_MEM_STATUS_RESP, SMS_MEM_SIM_NOT_READY, 0}));
    SimReady(10);
    StoredMessage* sm = Stored(DeliverTpdu("x"), 4, 2, SMS_STATUS_UNREAD);
    Op op(ooc_ptr(sm));
    ooc_send1(&phone_, MM_WRITE, op.handler());
    ooc_send0(sm, OOC_DELETE);
    const Bytes reply = Ask(cSMSKMFMemoryStatusReqH_Class, {8, SMS_MEM_STATUS_REQ, 0, 0});
    ASSERT_EQ(reply.size(), 4u + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{8, SMS_MEM_STATUS_RESP, 0, 2}));
    // Phone: 150 places, 1 used, 1 unread, not full; the templates memory is
    // not counted. SIM: 10 places, none used.
    EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 16), (Bytes{2, 12, 2, 0, 0, 150, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(Bytes(reply.begin() + 16, reply.end()), (Bytes{2, 12, 1, 0, 0, 10, 0, 0, 0, 0, 0, 0}));
}

// A card without short-message records is ready with no places: its
// figures are 0 places and full, and the answer is no "not ready", which
// the SMS server would wait on for good.
TEST_F(SmsFolderReqs, AReadyCardWithoutRecordsIsNoMemoryNotReady) {
    SimReady(0);
    const Bytes reply = Ask(cSMSKMFMemoryStatusReqH_Class, {8, SMS_MEM_STATUS_REQ, 0, 0});
    ASSERT_EQ(reply.size(), 4u + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{8, SMS_MEM_STATUS_RESP, 0, 2}));
    EXPECT_EQ(Bytes(reply.begin() + 16, reply.end()), (Bytes{2, 12, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

// A card whose store could not be set up (the SIM server's 0x7E): the
// memory is unavailable, the clients waiting since a status "not
// available" hear 0x1A once, and the status then gives the figures.
std::vector<std::uint8_t> g_folder_inds;
TEST_F(SmsFolderReqs, ACardStoreThatFailedSettlesTheStore) {
    g_folder_inds.clear();
    sms_memory_ind_sink_set([](std::uint8_t id) { g_folder_inds.push_back(id); });
    EXPECT_EQ(Ask(cSMSKMFMemoryStatusReqH_Class, {7, SMS_MEM_STATUS_REQ, 0, 0}),
              (Bytes{7, SMS_MEM_STATUS_RESP, SMS_MEM_SIM_NOT_READY, 0}));
    ooc_send1(&sim_, MM_SET_STATE, 0x7E);
    ooc_send1(&sim_, MM_SET_STATE, 0x7E);
    EXPECT_EQ(g_folder_inds, (std::vector<std::uint8_t>{SMS_MEM_READY_IND}));
    const Bytes reply = Ask(cSMSKMFMemoryStatusReqH_Class, {8, SMS_MEM_STATUS_REQ, 0, 0});
    ASSERT_EQ(reply.size(), 4u + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(reply[2], 0);
    EXPECT_EQ(Bytes(reply.begin() + 16, reply.end()), (Bytes{2, 12, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    sms_memory_ind_sink_set(nullptr);
}

TEST_F(SmsFolderReqs, FreeReferenceNumbers) {
    EXPECT_EQ(Ask(cSMSKMFGetFreeRefNumberReqH_Class, {3, SMS_MEM_REFERENCE_REQ, 0, 0}),
              (Bytes{3, SMS_MEM_REFERENCE_RESP, 0, 0, 0, 1, 0, 0}));
    for (std::uint16_t r = 1; r <= 255; ++r) {
        SmsConcatPart p{};
        p.location = r;
        p.reference = r;
        p.total = 2;
        p.part = 1;
        p.memory = 2;
        ooc_send1(sms_concat_table(), CT_ADD, ooc_ptr(&p));
    }
    EXPECT_EQ(Ask(cSMSKMFGetFreeRefNumberReqH_Class, {4, SMS_MEM_REFERENCE_REQ, 0, 0}),
              (Bytes{4, SMS_MEM_REFERENCE_RESP, 0, SMS_MEM_NO_REFERENCE, 0x01, 0x00, 0, 0}));
}

TEST_F(SmsFolderReqs, FoldersAreMadeListedAndErased) {
    const Bytes made = Ask(cSMSKMFFolderWriteReqH_Class, FolderWrite(0, u"Work"));
    ASSERT_EQ(made.size(), 4u + SMS_MEM_FOLDER_SB_LENGTH);
    EXPECT_EQ(Bytes(made.begin(), made.begin() + 4), (Bytes{0x21, SMS_MEM_FOLDER_WRITE_RESP, 0, 1}));
    EXPECT_EQ(made[6], 6);  // the new folder's id
    EXPECT_EQ(NameOf(&made[4]), u"Work");
    // A name of 41 characters whose length bytes say more is kept to 40.
    Bytes longer = FolderWrite(0, std::u16string(41, u'L'));
    longer[5] = 0xFF;
    const Bytes second = Ask(cSMSKMFFolderWriteReqH_Class, longer);
    ASSERT_GE(second.size(), 8u);
    EXPECT_EQ(second[6], 7);
    EXPECT_EQ(Ask(cSMSKMFFolderWriteReqH_Class, FolderWrite(7, u"Home"))[6], 7);  // renamed

    const Bytes all = Ask(cSMSKMFFolderReadReqH_Class, {5, SMS_MEM_FOLDERS_READ_REQ, 0, 0});
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[2], 0);
    ASSERT_EQ(all[3], 6);  // 2, 3, 4, 5, 6, 7
    std::vector<int> ids;
    for (std::size_t i = 0; i < all[3]; ++i) ids.push_back(all[4 + i * SMS_MEM_FOLDER_SB_LENGTH + 2]);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(NameOf(&all[4]), texts_[0x0460]);
    EXPECT_EQ(NameOf(&all[4 + 4 * SMS_MEM_FOLDER_SB_LENGTH]), u"Work");
    EXPECT_EQ(NameOf(&all[4 + 5 * SMS_MEM_FOLDER_SB_LENGTH]), u"Home");

    const Bytes one = Ask(cSMSKMFFolderReadReqH_Class, {6, SMS_MEM_FOLDERS_READ_REQ, 6, 0});
    ASSERT_GE(one.size(), 4u + SMS_MEM_FOLDER_SB_LENGTH);
    EXPECT_EQ(one[3], 1);
    EXPECT_EQ(one[6], 6);
    EXPECT_EQ(Ask(cSMSKMFFolderReadReqH_Class, {6, SMS_MEM_FOLDERS_READ_REQ, 9, 0}),
              (Bytes{6, SMS_MEM_FOLDERS_READ_RESP, 0, 0}));  // no such folder

    EXPECT_EQ(Ask(cSMSKMFFolderEraseReqH_Class, {9, SMS_MEM_FOLDER_ERASE_REQ, 7, 0}),
              (Bytes{9, SMS_MEM_FOLDER_ERASE_RESP, 0, 0}));
    EXPECT_EQ(Ask(cSMSKMFFolderEraseReqH_Class, {9, SMS_MEM_FOLDER_ERASE_REQ, 7, 0}),
              (Bytes{9, SMS_MEM_FOLDER_ERASE_RESP, SMS_MEM_FOLDER_MISSING, 0}));
    EXPECT_EQ(Ask(cSMSKMFFolderEraseReqH_Class, {9, SMS_MEM_FOLDER_ERASE_REQ, 5, 0}),
              (Bytes{9, SMS_MEM_FOLDER_ERASE_RESP, SMS_MEM_FOLDER_MISSING, 0}));
}

TEST_F(SmsFolderReqs, TheTwentyFiveLowestFoldersAreListed) {
    // 4 fixed folders and 22 user folders (6 to 27): 26 in all.
    for (int i = 0; i < 22; ++i) {
        const Bytes made = Ask(cSMSKMFFolderWriteReqH_Class, FolderWrite(0, u"F" + std::u16string(1, u'a' + i)));
        ASSERT_GE(made.size(), 8u);
        ASSERT_EQ(made[6], 6 + i);
    }
    const Bytes all = Ask(cSMSKMFFolderReadReqH_Class, {5, SMS_MEM_FOLDERS_READ_REQ, 0, 0});
    ASSERT_EQ(all.size(), 4u + SMS_MEM_FOLDERS_MAX * SMS_MEM_FOLDER_SB_LENGTH);
    ASSERT_EQ(all[3], SMS_MEM_FOLDERS_MAX);
    EXPECT_EQ(all[4 + 2], 2);
    EXPECT_EQ(all[4 + 24 * SMS_MEM_FOLDER_SB_LENGTH + 2], 26);  // 27 fell out
}

}  // namespace

}  // namespace sms_folder_reqs_test
