// The WTA manager application on a running UI task, the WTA manager
// server's stand-in in the driving task: it attaches at the start; a stop
// waits for the server's detach answer; a UI request reaches the wizard
// with a sender reference that lives until the wizard releases it; other
// messages and the panel and dialog events reach the wizard as they are;
// the reply goes to the server through the reference it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GroupMember.h"
#include "WtaManager.h"
#include "WtaUiWizard.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "service_fixture.h"
#include "wta_manager_app.h"

namespace {

using namespace dialog_test;
using namespace svc_test;

WTA_Manager_Application* A() { return WTA_Manager_Application_get(); }

std::vector<std::uint8_t> Ids() {
    std::vector<std::uint8_t> out;
    for (const WtaRequest& r : wta_manager_standin_requests()) out.push_back(r.id);
    return out;
}

void Make() {
    Start();
    InUi([] {
        std::memset(static_cast<void*>(A()), 0, sizeof *A());
        wta_ui_wizard_standin_reset();
        WTA_Manager_Application_create(WTA_MANAGER_APP_OBJECT);
        ooc_send0(A(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return !wta_manager_standin_requests().empty(); }));
    EXPECT_EQ(Ids(), std::vector<std::uint8_t>{WTA_MSG_UI_ATTACH});
    ASSERT_NE(A()->wizard, nullptr);
    wta_manager_standin_requests().clear();
}

// The stop as the group protocol asks for it; the record's state after.
std::uint8_t Deactivate() {
    std::uint8_t state = 0;
    InUi([] {
        CM_ComMgr_Instance()->dyn->ComMgr_MTCState = 4;
        CM_ComMgr_Record(A())->state = CM_ConnLayer_Stopped;
        ooc_send0(A(), CL_DEACTIVATE);
    });
    InUi([&] { state = CM_ComMgr_Record(A())->state; });
    return state;
}
std::uint8_t RecordState() {
    std::uint8_t state = 0;
    InUi([&] { state = CM_ComMgr_Record(A())->state; });
    return state;
}

void Deactivation() {
    Make();
    // Without the server's answer the stop stays deferred.
    wta_manager_standin_detach_answer_set(false);
    EXPECT_EQ(Deactivate(), CM_ConnLayer_StoppedWait);
    ASSERT_TRUE(SettleUntil([] { return !wta_manager_standin_requests().empty(); }));
    EXPECT_EQ(Ids(), std::vector<std::uint8_t>{WTA_MSG_UI_DETACH});
    for (int i = 0; i < 5; ++i) Settle();
    EXPECT_EQ(RecordState(), CM_ConnLayer_StoppedWait);
    EXPECT_EQ(A()->detaching, 1);
    // The answer completes it.
    ASSERT_TRUE(wta_manager_standin_send(WTA_MANAGER_APP_OBJECT, WTA_MSG_UI_DETACHED, {0, 0}));
    ASSERT_TRUE(SettleUntil([] { return RecordState() == CM_ConnLayer_Stopped; }));
    EXPECT_EQ(A()->detaching, 0);
    // An answer nobody waits for changes nothing.
    const unsigned long asserts = host::assert_report_count();
    ASSERT_TRUE(wta_manager_standin_send(WTA_MANAGER_APP_OBJECT, WTA_MSG_UI_DETACHED, {0, 0}));
    for (int i = 0; i < 3; ++i) Settle();
    EXPECT_EQ(RecordState(), CM_ConnLayer_Stopped);
    EXPECT_EQ(host::assert_report_count(), asserts);
    InUi([] { CM_ComMgr_Instance()->dyn->ComMgr_MTCState = CM_MTC_IDLE; });
}

void DeactivationAnswered() {
    Make();
    Deactivate();
    ASSERT_TRUE(SettleUntil([] { return RecordState() == CM_ConnLayer_Stopped; }));
    EXPECT_EQ(Ids(), std::vector<std::uint8_t>{WTA_MSG_UI_DETACH});
    InUi([] { CM_ComMgr_Instance()->dyn->ComMgr_MTCState = CM_MTC_IDLE; });
}

// Without a WTA server behind the name, the detach comes back undelivered
// and the stop completes.
void DeactivationWithoutServer() {
    Make();
    void* server = CM_ComMgr_FindServer(WTA_MANAGER_RESOURCE);
    ASSERT_NE(server, nullptr);
    CM_ComMgr_Unregister(server);
    group_member_standin_create(kWtaServerObject);
    Deactivate();
    ASSERT_TRUE(SettleUntil([] { return RecordState() == CM_ConnLayer_Stopped; }));
    EXPECT_TRUE(wta_manager_standin_requests().empty()) << "nothing answered it";
    EXPECT_EQ(A()->detaching, 0);
    InUi([] { CM_ComMgr_Instance()->dyn->ComMgr_MTCState = CM_MTC_IDLE; });
}

// A UI request with a 64-bit context word.
std::vector<std::uint8_t> UiRequestBytes(OocWord context, std::uint32_t type) {
    WTA_UI_REQ r{};
    r.transaction = 5;
    r.id = WTA_MSG_UI_REQUEST;
    r.context = context;
    r.type = type;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
    return std::vector<std::uint8_t>(b + 2, b + sizeof r);
}

void UiRequestKeepsTheSender() {
    Make();
    const unsigned blocks = LiveBlocks();
    const OocWord context = static_cast<OocWord>(0x123456789ABCull);
    ASSERT_TRUE(wta_manager_standin_send(WTA_MANAGER_APP_OBJECT, WTA_MSG_UI_REQUEST, UiRequestBytes(context, 3), 5));
    ASSERT_TRUE(SettleUntil([] { return !wta_ui_wizard_standin_seen().empty(); }));
    std::vector<WtaWizardSeen> seen;
    std::vector<void*> held;
    InUi([&] {
        seen = wta_ui_wizard_standin_seen();
        held = wta_ui_wizard_standin_held();
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, 0xC008);
    ASSERT_EQ(seen[0].payload.size(), sizeof(WTA_UI_REQ));
    WTA_UI_REQ r;
    std::memcpy(&r, seen[0].payload.data(), sizeof r);
    EXPECT_EQ(r.context, context);
    EXPECT_EQ(r.type, 3u);
    ASSERT_EQ(held.size(), 1u);
    // The reference outlives the message: a block of its own until released.
    bool alive = false, proxy = false;
    InUi([&] {
        alive = os_block_known(held[0]);
        proxy = CL_IsProxy(held[0]);
    });
    EXPECT_TRUE(alive);
    EXPECT_TRUE(proxy);
    EXPECT_EQ(LiveBlocks(), blocks + 1);
    // Released by the wizard, through which the answer goes back.
    InUi([&] {
        const WtaUiAnswer answer{context, 3, 4};
        WTA_Manager_Application_reply(ooc_as<void>(ooc_send0(held[0], CL_DUPLICATE)), &answer, r.transaction);
        wta_ui_wizard_standin_release();
    });
    ASSERT_TRUE(SettleUntil([] { return !wta_manager_standin_requests().empty(); }));
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
    const WtaRequest& resp = wta_manager_standin_requests()[0];
    EXPECT_EQ(resp.id, WTA_MSG_UI_RESPONSE);
    ASSERT_EQ(resp.body.size() + 2, sizeof(WTA_UI_RESP));
    WTA_UI_RESP out;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&out) + 2, resp.body.data(), resp.body.size());
    EXPECT_EQ(out.context, context);
    EXPECT_EQ(out.type, 3u);
    EXPECT_EQ(out.result, 4u);
}

// What reaches the wizard: other WTA messages with their key, not the panel
// server's; a UI request from another device not at all.
void OtherMessagesAndEvents() {
    Make();
    const unsigned blocks = LiveBlocks();
    ASSERT_TRUE(wta_manager_standin_send(WTA_MANAGER_APP_OBJECT, 0x20, {1, 2}));
    ASSERT_TRUE(SettleUntil([] { return !wta_ui_wizard_standin_seen().empty(); }));
    InUi([] {
        SendFrom(0x0E, WTA_MANAGER_APP_OBJECT, {0, 0x54, 0, 0});
        // A UI request from device 4.
        CLProxy far;
        CLProxy_Init(&far, &CLProxyAuto_Class, 0x30, WTA_MANAGER_RESOURCE, 0, 4);
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof(WTA_UI_REQ));
        std::memset(m, 0, sizeof(WTA_UI_REQ));
        m[1] = WTA_MSG_UI_REQUEST;
        ooc_send(A(), CL_MESSAGE_IN, ooc_ptr(&far), ooc_ptr(m), WTA_MANAGER_RESOURCE << 8 | WTA_MSG_UI_REQUEST);
        for (std::uint16_t e : {0x7226, 0x7227, 0x7228, 0x9085}) ooc_send(A(), e, 11, 12, 13);
    });
    std::vector<WtaWizardSeen> seen;
    InUi([&] { seen = wta_ui_wizard_standin_seen(); });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].event, 0xC007);
    EXPECT_EQ(seen[0].key, WTA_MANAGER_RESOURCE << 8 | 0x20);
    EXPECT_EQ(seen[0].payload, (std::vector<std::uint8_t>{0, 0x20, 1, 2}));
    const std::uint16_t events[] = {0x7226, 0x7227, 0x7228, 0x9085};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[1 + i].event, events[i]);
        EXPECT_EQ(seen[1 + i].a1, 11u);
        EXPECT_EQ(seen[1 + i].a3, 13u);
    }
    std::size_t held = 1;
    InUi([&] { held = wta_ui_wizard_standin_held().size(); });
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(LiveBlocks(), blocks) << "every message freed";
}

// The wizard lives as long as the application.
void FinaliseDeletesTheWizard() {
    Make();
    void* wizard = A()->wizard;
    bool alive = false;
    InUi([&] {
        alive = wta_ui_wizard_standin_current() == wizard;
        ooc_send0(A(), OOC_FINALIZE);
    });
    EXPECT_TRUE(alive);
    InUi([&] { alive = wta_ui_wizard_standin_current() != nullptr; });
    EXPECT_FALSE(alive);
    EXPECT_EQ(A()->wizard, nullptr);
}

TEST(WtaManager, Deactivation) { dialog_test::Run(Deactivation); }
TEST(WtaManager, DeactivationAnswered) { dialog_test::Run(DeactivationAnswered); }
TEST(WtaManager, DeactivationWithoutServer) { dialog_test::Run(DeactivationWithoutServer); }
TEST(WtaManager, UiRequestKeepsTheSender) { dialog_test::Run(UiRequestKeepsTheSender); }
TEST(WtaManager, OtherMessagesAndEvents) { dialog_test::Run(OtherMessagesAndEvents); }
TEST(WtaManager, FinaliseDeletesTheWizard) { dialog_test::Run(FinaliseDeletesTheWizard); }

}  // namespace
