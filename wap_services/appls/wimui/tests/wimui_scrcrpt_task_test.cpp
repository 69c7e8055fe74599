// Crypto.signText's way between the tasks on running phone tasks (the
// browser's runtime harness): the engine's request leaves QN_WAE1_TASK as a
// message and reaches object 0x6A on the UI task; the flow's answer leaves
// the UI task as an rzx message and is handled on QN_WAE1_TASK. A recorder
// at 0x6A stands for the WAP security interface (its flow has its own
// tests); the engine's answer row is recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os.h"
#include "runtime_harness.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_msg_dsp.h"
#include "wimui_scrcrpt_if.h"

namespace wimui_scrcrpt_task_test {
namespace {

// ---- The recorder at 0x6A (UI task) ----
WimSignTextReq* g_received = nullptr;
os_task_id g_receivedOn = 0;
std::uint16_t g_key = 0;

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    g_key = static_cast<std::uint16_t>(a3);
    if (kmf_payload_available(payload) >= sizeof(WapSecIfSignTextMsg)) {
        WapSecIfSignTextMsg m;
        std::memcpy(&m, payload, sizeof m);
        g_received = m.request;
        g_receivedOn = os_running_task_get();
    }
    CM_KMFMes_Free(payload);
    return 0;
}
const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "SecIfRecorder"};
ConnLayer g_recorder{};

// ---- The engine's answer row (QN_WAE1_TASK) ----
std::atomic<bool> g_answered{false};
os_task_id g_answeredOn = 0;
RZ_Int32 g_status = -1;
std::vector<RZ_Uint8> g_bytes;
bool g_null = false;

RZ_Status_t Answer(RZ_Msg_t* msg) {
    auto* a = static_cast<WimSignTextAnswer*>(msg->data);
    g_answeredOn = os_running_task_get();
    g_status = a ? a->status : -1;
    g_null = !a || !a->data;
    g_bytes = a && a->data ? std::vector<RZ_Uint8>(a->data, a->data + a->length) : std::vector<RZ_Uint8>{};
    if (a) RZ_Mem_Free(a->data);
    RZ_Mem_Free(a);
    RZ_Msg_Delete(msg);
    g_answered.store(true);
    return RZ_STAT_SUCCESS;
}

WimSignTextReq* NewRequest() {
    auto* r = static_cast<WimSignTextReq*>(RZ_Mem_Malloc(sizeof(WimSignTextReq)));
    static const RZ_Ucs2 kText[] = {'P', 'a', 'y', 0};
    r->text = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof kText));
    std::memcpy(r->text, kText, sizeof kText);
    r->options = 3;
    r->keyIdType = 1;
    r->keyIdLength = 20;
    r->keyId = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(20));
    std::memset(r->keyId, 0x42, 20);
    return r;
}

void Scenario() {
    g_recorder.cls = &kRecorderClass;
    g_recorder.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ASSERT_NE(CM_ComMgr_Register(&g_recorder, WAPSECIF_OBJECT, 0), 0);
    CM_ComMgr_SetReady(&g_recorder);
    ASSERT_EQ(RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, WIMUI_SIGN_TEXT_ANSWER, Answer), RZ_STAT_SUCCESS);

    // The request, made and handed over on the engine's task.
    bool taken = false;
    os_task_id askedOn = 0;
    ASSERT_TRUE(brt::run_on_wae([&] {
        askedOn = os_running_task_get();
        taken = wimui_scrcrpt_sign_text_req(NewRequest());
    }));
    EXPECT_EQ(askedOn, brt::kWaeTask);
    EXPECT_TRUE(taken);
    ASSERT_TRUE(brt::pump_until([] { return g_received != nullptr; }));
    EXPECT_EQ(g_receivedOn, brt::kUiTask);
    EXPECT_EQ(g_key, WAPSECIF_RESOURCE << 8 | WAPSECIF_SIGN_TEXT_REQ);
    EXPECT_EQ(g_received->text[0], 'P');
    EXPECT_EQ(g_received->options, 3);
    EXPECT_EQ(g_received->keyIdType, 1);
    EXPECT_EQ(g_received->keyIdLength, 20u);
    EXPECT_EQ(g_received->keyId[19], 0x42);
    // The receiver frees it, once (ASan watches).
    wimui_free_sign_text_req(g_received);

    // The answer with the signature: handled on the engine's task.
    const std::uint8_t signature[] = {1, 2, 3, 250};
    wimui_scrcrpt_sign_text_resp(1, signature, sizeof signature);
    ASSERT_TRUE(brt::pump_until([] { return g_answered.load(); }));
    EXPECT_EQ(g_answeredOn, brt::kWaeTask);
    EXPECT_EQ(g_status, 1);
    EXPECT_EQ(g_bytes, (std::vector<RZ_Uint8>{1, 2, 3, 250}));

    // Without content: no bytes.
    g_answered.store(false);
    wimui_scrcrpt_sign_text_resp(152, nullptr, 0);
    ASSERT_TRUE(brt::pump_until([] { return g_answered.load(); }));
    EXPECT_EQ(g_answeredOn, brt::kWaeTask);
    EXPECT_EQ(g_status, 152);
    EXPECT_TRUE(g_null);
    CM_ComMgr_Unregister(&g_recorder);
}

TEST(WimSignTextTasks, TheRequestReachesTheUiTaskAndTheAnswerTheEnginesTask) { EXPECT_EQ(brt::run(Scenario), 0); }

}  // namespace
}  // namespace wimui_scrcrpt_task_test
