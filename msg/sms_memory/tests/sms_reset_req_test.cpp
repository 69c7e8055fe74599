// The factory reset: kind 0xFF empties the phone and templates memories
// and the user folders by requests queued behind it, after its indication
// 0x0B; another kind changes nothing; no reply either way.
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
#include "sms_template_memory.h"
#include "sms_test_support.h"

namespace sms_reset_req_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;

int g_replies = 0;
OocWord ClientSelf(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }
OocWord ClientNothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord ClientResponse(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ++g_replies;
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kClientEvents[] = {
    {CL_DUPLICATE, ClientSelf}, {CL_RELEASE, ClientNothing}, {CL_SEND_RESPONSE, ClientResponse}, {0, nullptr}};
const OocClass Client_Class = {&Client_Class, &Object_Class, kClientEvents, 3, sizeof(OocObject), "TestClient"};

std::vector<Bytes> g_ind_bytes;
std::vector<std::uint16_t> g_used_at_ind;  // the phone memory's records when each indication went out
std::uint16_t Used() {
    std::uint16_t n = 0;
    pmm_group_record_count_get(SMS_PMM_MESSAGES, &n);
    return n;
}
void IndBytes(const std::uint8_t* bytes, std::size_t length) {
    g_ind_bytes.emplace_back(bytes, bytes + length);
    g_used_at_ind.push_back(Used());
}

class SmsResetReq : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        g_replies = 0;
        g_ind_bytes.clear();
        g_used_at_ind.clear();
        sms_memory_ind_bytes_sink_set(IndBytes);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        templates_.mm.base.cls = &PMMTemplateMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
        g_ind_bytes.clear();
        g_used_at_ind.clear();
        // Messages in the inbox and a user folder, an edited template.
        SmsMemFolderSb f{};
        ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&f)), 0u);
        Write(&phone_, 1, 2, DeliverTpdu("in"));
        Write(&phone_, 2, 6, DeliverTpdu("kept"));
        SmsTpduRecord t;
        std::memset(&t, 0, sizeof t);
        t.sim_status = SMS_STATUS_NOT_SENT;
        t.kind = 2;
        t.first_octet = 1;
        t.u.submit.dcs = 4;
        t.u.submit.udl = 2;
        t.u.submit.user_data[0] = 'o';
        t.u.submit.user_data[1] = 'k';
        Write(&templates_, 4, 5, t);
    }
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_memory_ind_bytes_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    static void Write(PMMMessageMemory* m, std::uint16_t location, std::uint8_t folder, const SmsTpduRecord& tpdu) {
        StoredMessage* sm = Stored(tpdu, location, folder, tpdu.sim_status);
        Op op(ooc_ptr(sm));
        ooc_send1(m, MM_WRITE, op.handler());
        ASSERT_EQ(op.h.result, MM_RESULT_DONE);
        ooc_send0(sm, OOC_DELETE);
    }
    void Reset(std::uint8_t kind) {
        OocObject client{&Client_Class}, server{&Client_Class};
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t ind[4] = {0, 0x01, kind, 0};
        std::memcpy(m, ind, sizeof ind);
        void* h = ooc_new(&SMSKMFFactoryResetReqH_Class.cls, nullptr, ooc_ptr(&client), ooc_ptr(&server));
        ooc_send1(h, RQH_MESSAGE, ooc_ptr(m));
        ooc_send0(h, RQ_RUN);
        EXPECT_EQ(sms_req_queue_head(), nullptr);
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory phone_{}, templates_{};
    void* const list_[3] = {&phone_, &templates_, nullptr};
};

TEST_F(SmsResetReq, AnotherKindChangesNothing) {
    Reset(0x00);
    EXPECT_EQ(Used(), 2);
    EXPECT_EQ(ooc_send(&phone_, MM_ACCEPTS, 0, 6, 0), 1u);
    EXPECT_TRUE(g_ind_bytes.empty());
    EXPECT_EQ(g_replies, 0);
}

TEST_F(SmsResetReq, KindFFEmptiesThePhoneStoreAfterItsIndication) {
    Reset(0xFF);
    EXPECT_EQ(g_replies, 0);
    // One indication, before the queued erases ran.
    ASSERT_EQ(g_ind_bytes, (std::vector<Bytes>{{0, SMS_MEM_ERASED_IND, 0, 0, SMS_MEMORY_PHONE, 0, 0, 0}}));
    EXPECT_EQ(g_used_at_ind, (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(ooc_send(&phone_, MM_ACCEPTS, 0, 6, 0), 0u);
    std::uint16_t templates = 0;
    pmm_group_record_count_get(SMS_PMM_TEMPLATES, &templates);
    EXPECT_EQ(templates, 0);
}

}  // namespace

}  // namespace sms_reset_req_test
