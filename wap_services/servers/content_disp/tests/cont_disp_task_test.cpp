// The content dispatcher in CORE_LO_TASK under the kernel: the state-control
// task's place starts the basic group with the dispatcher (member 58), and a
// client task holds a subscriber and a producer that use the client calls.
// The offer reaches the subscriber in the producer's name, the verdicts
// travel back, the type status goes out as an indication. Every wait is for
// a message, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "cont_disp.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "mon_prod.h"
#include "pmm.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kCoreLo = 18;
constexpr std::uint16_t kCoreLoCm = 10;
constexpr std::uint16_t kSubscriberObject = 0x124, kProducerObject = 0x126;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;

const std::uint16_t kBasicMembers[] = {CONTDISP_SERVER_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreLoCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 6, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_subscriber_mem, g_producer_mem;

struct Got {
    std::uint16_t to;      // the object that got it
    std::uint16_t key;
    std::uint16_t sender;  // object number of the sender
    Bytes payload;
    ContDispDispatchInd* offer;  // unpacked at arrival (0x4907)
};
std::vector<Got> g_got;

void Keep(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Got g{self->cl.object, key, sender ? static_cast<ConnLayer*>(sender)->object : std::uint16_t(0),
          Bytes(p, p + kmf_payload_available(p)), nullptr};
    if (key == CONTDISP_DISPATCH_IND) g.offer = ContDisp_UnpackDispatchInd(p);
    g_got.push_back(g);
    CM_KMFMes_Free(p);
}

const std::uint16_t kHeard[] = {0xFFFF, CONTDISP_TYPE_STATUS_IND, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

// Handles the task's messages until `to` got a message of `key`; returns it.
Got Until(std::uint16_t to, std::uint16_t key) {
    for (std::size_t seen = 0;;) {
        for (; seen < g_got.size(); ++seen) {
            if (g_got[seen].to == to && g_got[seen].key == key) {
                Got got = g_got[seen];
                g_got.erase(g_got.begin() + static_cast<std::ptrdiff_t>(seen));
                return got;
            }
        }
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
}

std::uint32_t StatusOf(const Bytes& b) {
    std::uint32_t v = 0;
    if (b.size() >= 8) std::memcpy(&v, b.data() + 4, 4);
    return v;
}

bool DispatchText(std::uint8_t tid, const char* mime, const std::string& body, const std::u16string& url) {
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(body.size()));
    std::memcpy(data, body.data(), body.size());
    const bool sent = ContDisp_DispatchReq(&g_producer_mem, tid, mime, nullptr, 0, 0, nullptr,
                                           static_cast<std::uint32_t>(body.size()), data,
                                           reinterpret_cast<const RZ_Ucs2*>(url.c_str()), 4, 0x20);
    if (!sent) RZ_Mem_Free(data);
    return sent;
}

void Scenario() {
    void* subscriber = &g_subscriber_mem;
    // The first subscription of a type, with its indication.
    ASSERT_TRUE(ContDisp_SubscribeReq(1, subscriber, "text/x-vCard", nullptr, 0));
    const Got subscribed = Until(kSubscriberObject, CONTDISP_SUBSCRIBE_RESP);
    EXPECT_EQ(subscribed.payload, (Bytes{1, CONT_DISP_SUBSCRIBE_RESP, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(subscribed.sender, CONTDISP_SERVER_OBJECT);
    const Got gained = Until(kSubscriberObject, CONTDISP_TYPE_STATUS_IND);
    ASSERT_EQ(gained.payload.size(), 12u + 13u + 3u);
    EXPECT_EQ(gained.payload[6], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gained.payload.data() + 12)), "text/x-vCard");

    // A dispatch from the producer reaches the subscriber in its name.
    ASSERT_TRUE(DispatchText(7, "text/x-vCard", "BEGIN:VCARD", u"http://127.0.0.1/a.vcf"));
    Got offer = Until(kSubscriberObject, CONTDISP_DISPATCH_IND);
    EXPECT_EQ(offer.sender, kProducerObject);
    ASSERT_NE(offer.offer, nullptr);
    EXPECT_EQ(offer.offer->key, 31);
    ASSERT_NE(offer.offer->mimeType, nullptr);
    EXPECT_STREQ(offer.offer->mimeType, "text/x-vCard");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(offer.offer->data), offer.offer->dataLength), "BEGIN:VCARD");
    ASSERT_NE(offer.offer->name, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(offer.offer->name)), u"http://127.0.0.1/a.vcf");
    EXPECT_EQ(offer.offer->charset, 4);
    EXPECT_EQ(offer.offer->statusByte, 0x20);
    const std::uint8_t key = offer.offer->key;
    ContDisp_FreeDispatchInd(offer.offer);
    // Its verdict: acknowledged to the subscriber, passed to the producer.
    ASSERT_TRUE(ContDisp_DispatchResp(subscriber, key, CONT_DISP_UNSPECIFIED_FAILURE));
    EXPECT_EQ(Until(kSubscriberObject, CONTDISP_DISPATCH_IND_ACK).payload, (Bytes{key, CONT_DISP_DISPATCH_IND_ACK, 0, 0}));
    EXPECT_EQ(Until(kProducerObject, CONTDISP_DISPATCH_RESP).payload,
              (Bytes{7, CONT_DISP_DISPATCH_RESP, 0, 0, 1, 0, 0, 0}));

    // Nobody for this type.
    ASSERT_TRUE(DispatchText(8, "text/x-none", "x", u""));
    EXPECT_EQ(StatusOf(Until(kProducerObject, CONTDISP_DISPATCH_RESP).payload), CONT_DISP_NO_SUBSCRIBER);

    // Is-supported, the version answer, an unknown id.
    ASSERT_TRUE(ContDisp_IsSupportedReq(9, &g_producer_mem, "text/x-vCard", nullptr, 0));
    EXPECT_EQ(Until(kProducerObject, CONTDISP_IS_SUPPORTED_RESP).payload,
              (Bytes{9, CONT_DISP_IS_SUPPORTED_RESP, 0, 0, 0, 0, 0, 0}));
    for (const Bytes& request : {Bytes{10, COMMON_MESSAGE, COMM_SERVER_VERSION_GET_REQ}, Bytes{11, 0x42}}) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        ASSERT_TRUE(ContDisp_SendReq(&g_producer_mem, m));
    }
    const Got version = Until(kProducerObject, CONTDISP_COMMON_MESSAGE);
    ASSERT_EQ(version.payload.size(), CONTDISP_VERSION_RESP_SIZE);
    EXPECT_EQ(version.payload[9], 35);
    EXPECT_EQ(Until(kProducerObject, CONTDISP_COMMON_MESSAGE).payload, (Bytes{11, 0xF0, 1, 0x42, 0, 0, 0, 0}));

    // An external dispatch in two fragments, the producer as the peer: the
    // server's own dispatch goes through its task's queue, its verdict comes
    // back to it and ends the dispatch.
    const auto send = [](const Bytes& b) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        ASSERT_TRUE(ContDisp_SendReq(&g_producer_mem, m));
    };
    send({20, CONT_DISP_EXT_DISPATCH_REQ, 0x77, 0, 0, 5, 2, 0, 0, 't', 'e', 'x', 't', '/', 'x', '-', 'v', 'C', 'a',
          'r', 'd', 0});
    EXPECT_EQ(Until(kProducerObject, CONTDISP_EXT_DISPATCH_READY).payload, (Bytes{20, CONT_DISP_EXT_DISPATCH_READY, 0x77}));
    send({20, CONT_DISP_EXT_FRAGMENT_REQ, 0x77, 1, 0, 3, 'a', 'b', 'c'});
    EXPECT_EQ(Until(kProducerObject, CONTDISP_EXT_FRAGMENT_RESP).payload,
              (Bytes{20, CONT_DISP_EXT_FRAGMENT_RESP, 0x77, 1, 0, 0, 0, 0}));
    send({20, CONT_DISP_EXT_FRAGMENT_REQ, 0x77, 2, 0, 2, 'd', 'e'});
    EXPECT_EQ(Until(kProducerObject, CONTDISP_EXT_FRAGMENT_RESP).payload,
              (Bytes{20, CONT_DISP_EXT_FRAGMENT_RESP, 0x77, 2, 0, 0, 0, 0}));
    offer = Until(kSubscriberObject, CONTDISP_DISPATCH_IND);
    EXPECT_EQ(offer.sender, CONTDISP_SERVER_OBJECT);
    ASSERT_NE(offer.offer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(offer.offer->data), offer.offer->dataLength), "abcde");
    ASSERT_TRUE(ContDisp_DispatchResp(subscriber, offer.offer->key, CONT_DISP_SUCCESS));
    ContDisp_FreeDispatchInd(offer.offer);
    EXPECT_EQ(Until(kProducerObject, CONTDISP_EXT_DISPATCH_RESP).payload,
              (Bytes{20, CONT_DISP_EXT_DISPATCH_RESP, 0, 0, 0, 0, 0, 0}));

    // The last subscription goes, with its indication.
    ASSERT_TRUE(ContDisp_UnsubscribeReq(12, subscriber, "text/x-vCard"));
    EXPECT_EQ(StatusOf(Until(kSubscriberObject, CONTDISP_UNSUBSCRIBE_RESP).payload), CONT_DISP_SUCCESS);
    const Got lost = Until(kSubscriberObject, CONTDISP_TYPE_STATUS_IND);
    EXPECT_EQ(lost.payload[6], 0);
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* s = fwt::make_obj(&g_subscriber_mem, kSubscriberObject, 0, nullptr);
    s->hook = Keep;
    CM_ComMgr_SetSubscriptions(s, kSubscriptions);
    CM_ComMgr_SetReady(s);
    fwt::TestObj* p = fwt::make_obj(&g_producer_mem, kProducerObject, 0, nullptr);
    p->hook = Keep;
    CM_ComMgr_SetReady(p);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    CM_ComMgr_UpdateSubscriptions();
    Scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Driver() {
    zn_init();
    pmm_init();
    mon_ppc_start();
    fwt::group_drive(kClient, kGo, kDone);
}

TEST(ContDispOnCoreLo, SubscribeDispatchVerdictAndIndications) {
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kSubscriberObject, kProducerObject});
    boot_test::basic_group_use(&kBasic);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kCoreLo, "CORE_LO_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "CONTDISP_CLIENT", Client, 100);
    kt::resume_order({kCoreLo, kClient, kMtc});
    const int rc = kt::run_phone(t);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    EXPECT_EQ(rc, 0);
}

}  // namespace
