// The WTA manager application on a running UI task with its WTA UI wizard,
// and a recorder of the WTA manager server's messages in the driving task
// (so that the server's references to the application are proxies, as
// from another task): it attaches at the start; a stop waits for the
// server's detach answer; a UI request that is answered several times (the
// panel: opened, then each key) answers through a reference of its own each
// time, and every reference is gone when the panel has closed; other
// messages and the panel and dialog events reach the wizard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GroupMember.h"
#include "StandinServer.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "service_fixture.h"
#include "wta_manager_app.h"
#include "wta_server.h"
#include "wta_sm.h"
#include "zn.h"

namespace wta_manager_test {

namespace {

using namespace dialog_test;
using namespace svc_test;

constexpr std::uint16_t kServerObject = 0x3D;

WTA_Manager_Application* A() { return WTA_Manager_Application_get(); }

// ---- The server's recorder (driving task) ----

struct Received {
    std::uint8_t id;
    std::vector<std::uint8_t> payload;
};
StandinServer g_server;
std::vector<Received> g_received;
bool g_answer_detach = true;

std::uint16_t Handle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if ((key >> 8) != WTA_SERVER_RESOURCE || n < 2) return 0;
    g_received.push_back({p[1], std::vector<std::uint8_t>(p, p + n)});
    if (p[1] == WTA_MSG_UI_UNREGISTER_REQ && g_answer_detach && sender) {
        std::uint8_t* a = CM_KMFMes_Alloc(2);
        a[0] = p[0];
        a[1] = WTA_MSG_UI_UNREGISTER_RESP;
        standin_server_answer(self, sender, a);
    }
    return 0;
}

// Gives whatever serves resource 0x88 in either task way to the recorder.
void UseRecorder() {
    g_received.clear();
    g_answer_detach = true;
    auto giveWay = [] {
        void* s = CM_ComMgr_FindServer(WTA_SERVER_RESOURCE);
        if (s && CL_IsProxy(s)) {
            ooc_send0(s, CL_RELEASE);
        } else if (s) {
            CM_ComMgr_Unregister(s);
        }
    };
    InUi(giveWay);
    giveWay();
    std::uint8_t* routes = object_recorder::Routes();
    routes[kServerObject] = static_cast<std::uint8_t>(os_running_task_get());
    object_recorder::UseRoutes();
    standin_server_create(&g_server, kServerObject, WTA_SERVER_RESOURCE, Handle);
    CM_ComMgr_SetReady(&g_server);
}

// {transaction, id, bytes} from the server to the application.
bool ServerSends(std::uint8_t id, const std::vector<std::uint8_t>& bytes, std::uint8_t transaction = 0) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(2 + bytes.size()));
    if (!m) return false;
    m[0] = transaction;
    m[1] = id;
    if (!bytes.empty()) std::memcpy(m + 2, bytes.data(), bytes.size());
    return CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, WTA_MANAGER_APP_OBJECT), &g_server,
                                   WTA_SERVER_RESOURCE, m) == 0;
}

std::vector<std::uint8_t> Ids() {
    std::vector<std::uint8_t> out;
    for (const Received& r : g_received) out.push_back(r.id);
    return out;
}

struct Answer {
    OocWord context;
    std::uint32_t type, result;
    std::uint8_t transaction;
    bool operator==(const Answer&) const = default;
};
std::vector<Answer> Answers() {
    std::vector<Answer> out;
    for (const Received& r : g_received) {
        if (r.id != WTA_MSG_UI_RESP || r.payload.size() != sizeof(WTA_UI_RESP)) continue;
        WTA_UI_RESP m;
        std::memcpy(&m, r.payload.data(), sizeof m);
        out.push_back({m.context, m.type, m.result, m.transaction});
    }
    return out;
}

void Make() {
    Start();
    UseRecorder();
    InUi([] {
        std::memset(static_cast<void*>(A()), 0, sizeof *A());
        WTA_Manager_Application_create(WTA_MANAGER_APP_OBJECT);
        ooc_send0(A(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return !g_received.empty(); }));
    EXPECT_EQ(Ids(), std::vector<std::uint8_t>{WTA_MSG_UI_REGISTER_REQ});
    ASSERT_NE(A()->wizard, nullptr);
    g_received.clear();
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
    g_answer_detach = false;
    EXPECT_EQ(Deactivate(), CM_ConnLayer_StoppedWait);
    ASSERT_TRUE(SettleUntil([] { return !g_received.empty(); }));
    EXPECT_EQ(Ids(), std::vector<std::uint8_t>{WTA_MSG_UI_UNREGISTER_REQ});
    for (int i = 0; i < 5; ++i) Settle();
    EXPECT_EQ(RecordState(), CM_ConnLayer_StoppedWait);
    EXPECT_EQ(A()->detaching, 1);
    // The answer completes it.
    ASSERT_TRUE(ServerSends(WTA_MSG_UI_UNREGISTER_RESP, {}));
    ASSERT_TRUE(SettleUntil([] { return RecordState() == CM_ConnLayer_Stopped; }));
    EXPECT_EQ(A()->detaching, 0);
    // An answer nobody waits for changes nothing.
    const unsigned long asserts = host::assert_report_count();
    ASSERT_TRUE(ServerSends(WTA_MSG_UI_UNREGISTER_RESP, {}));
    for (int i = 0; i < 3; ++i) Settle();
    EXPECT_EQ(RecordState(), CM_ConnLayer_Stopped);
    EXPECT_EQ(host::assert_report_count(), asserts);
    InUi([] { CM_ComMgr_Instance()->dyn->ComMgr_MTCState = CM_MTC_IDLE; });
}

void DeactivationAnswered() {
    Make();
    Deactivate();
    ASSERT_TRUE(SettleUntil([] { return RecordState() == CM_ConnLayer_Stopped; }));
    EXPECT_EQ(Ids(), std::vector<std::uint8_t>{WTA_MSG_UI_UNREGISTER_REQ});
    InUi([] { CM_ComMgr_Instance()->dyn->ComMgr_MTCState = CM_MTC_IDLE; });
}

// Without a WTA server behind the name, the detach comes back undelivered
// and the stop completes.
void DeactivationWithoutServer() {
    Make();
    CM_ComMgr_Unregister(&g_server);
    group_member_standin_create(kServerObject);
    Deactivate();
    ASSERT_TRUE(SettleUntil([] { return RecordState() == CM_ConnLayer_Stopped; }));
    EXPECT_TRUE(g_received.empty()) << "nothing answered it";
    EXPECT_EQ(A()->detaching, 0);
    InUi([] { CM_ComMgr_Instance()->dyn->ComMgr_MTCState = CM_MTC_IDLE; });
}

// A UI request (the bytes after the id) with a 64-bit context word, the
// value and the packed strings when given.
std::vector<std::uint8_t> UiRequestBytes(OocWord context, std::uint32_t type,
                                         const std::vector<std::u16string>& strings = {}, bool value = false) {
    std::vector<std::uint8_t> b(WTA_UI_REQ_HEAD_SIZE, 0);
    std::memcpy(b.data() + WTA_UI_REQ_CONTEXT_OFFSET, &context, sizeof context);
    std::memcpy(b.data() + WTA_UI_REQ_TYPE_OFFSET, &type, 4);
    if (value) b.resize(WTA_UI_REQ_VALUE_SIZE, 0);
    if (!strings.empty()) {
        std::vector<const std::uint16_t*> p;
        for (const std::u16string& s : strings) p.push_back(reinterpret_cast<const std::uint16_t*>(s.c_str()));
        const std::size_t at = b.size();
        b.resize(at + ucs2_list_packed_size(p.data(), static_cast<unsigned>(p.size())));
        ucs2_list_pack(b.data() + at, p.data(), static_cast<unsigned>(p.size()));
    }
    return std::vector<std::uint8_t>(b.begin() + 2, b.end());
}

bool PanelOpen() {
    bool open = false;
    InUi([&] { open = A()->base.handle != 0; });
    return open;
}

// One panel from its opening to its closing, answered four times in all:
// opened, the soft key, the end key, then the closing request.
void PanelRound(OocWord context, std::uint8_t transaction) {
    g_received.clear();
    ASSERT_TRUE(ServerSends(WTA_MSG_UI_REQ, UiRequestBytes(context, WTA_UI_PANEL_OPEN, {u"Sending", u"Stop"}, true),
                            transaction));
    ASSERT_TRUE(SettleUntil([] { return !Answers().empty(); }));
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(Answers(), (std::vector<Answer>{Answer{context, 1, 0, transaction}}));
    // The soft key (254) and the end key (244) answer 3 and 4; the panel
    // stays.
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return Answers().size() == 2; }));
    Key(0xE002);
    ASSERT_TRUE(SettleUntil([] { return Answers().size() == 3; }));
    EXPECT_TRUE(PanelOpen());
    ASSERT_TRUE(ServerSends(WTA_MSG_UI_REQ, UiRequestBytes(context + 1, WTA_UI_PANEL_CLOSE), transaction + 1));
    ASSERT_TRUE(SettleUntil([] { return Answers().size() == 4; }));
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{context, 1, 0, transaction},
                                              {context, 1, 3, transaction},
                                              {context, 1, 4, transaction},
                                              {context + 1, 2, 0, static_cast<std::uint8_t>(transaction + 1)}}));
    Settle();
}

// Each answer travels through a copy of the server's reference of its
// own (the reply helper releases what it is given), and when the panel has
// closed no copy is left.
void PanelAnswersThroughCopies() {
    Make();
    // The first round fills the panel server's and the texts' own records.
    PanelRound(static_cast<OocWord>(0x123456789ABCull), 5);
    const unsigned blocks = LiveBlocks();
    PanelRound(static_cast<OocWord>(0x223456789ABCull), 9);
    EXPECT_EQ(LiveBlocks(), blocks) << "every reference and string released";
}

// What reaches the wizard: other WTA messages (freed there), not the panel
// server's; a UI request from another device not at all.
void OtherMessagesAndEvents() {
    Make();
    const unsigned blocks = LiveBlocks();
    const unsigned long asserts = host::assert_report_count();
    ASSERT_TRUE(ServerSends(WTA_MSG_CALL_ATTEMPT_END_IND, {}));
    ASSERT_TRUE(ServerSends(0x20, {1, 2}));
    Settle();
    InUi([] {
        SendFrom(0x0E, WTA_MANAGER_APP_OBJECT, {0, 0x54, 0, 0});
        // A UI request from device 4.
        CLProxy far;
        CLProxy_Init(&far, &CLProxyAuto_Class, 0x30, WTA_SERVER_RESOURCE, 0, 4);
        std::uint8_t* m = CM_KMFMes_Alloc(WTA_UI_REQ_HEAD_SIZE);
        std::memset(m, 0, WTA_UI_REQ_HEAD_SIZE);
        m[1] = WTA_MSG_UI_REQ;
        ooc_send(A(), CL_MESSAGE_IN, ooc_ptr(&far), ooc_ptr(m), WTA_KEY_UI_REQ);
        // Events no wizard machine waits for.
        for (std::uint16_t e : {0x7226, 0x7227, 0x7228, 0x9085}) ooc_send(A(), e, 11, 12, 13);
    });
    Settle();
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(LiveBlocks(), blocks) << "every message freed";
    EXPECT_EQ(host::assert_report_count(), asserts);
}

// The wizard lives as long as the application; deleted with a panel open,
// it lets go of the reference and the texts it kept.
void FinaliseDeletesTheWizard() {
    Make();
    const unsigned blocks = LiveBlocks();
    ASSERT_TRUE(ServerSends(WTA_MSG_UI_REQ, UiRequestBytes(7, WTA_UI_PANEL_OPEN, {u"A", u"B"}, true), 1));
    ASSERT_TRUE(SettleUntil([] { return !Answers().empty(); }));
    void* wizard = A()->wizard;
    bool alive = false;
    InUi([&] {
        alive = os_block_known(wizard);
        ooc_send0(A(), PANELAPP_CLOSE);
    });
    Settle();
    InUi([&] { ooc_send0(A(), OOC_FINALIZE); });
    EXPECT_TRUE(alive);
    InUi([&] { alive = os_block_known(wizard); });
    EXPECT_FALSE(alive);
    EXPECT_EQ(A()->wizard, nullptr);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks - 1) << "the wizard's own block gone too";
}

TEST(WtaManager, Deactivation) { dialog_test::Run(Deactivation); }
TEST(WtaManager, DeactivationAnswered) { dialog_test::Run(DeactivationAnswered); }
TEST(WtaManager, DeactivationWithoutServer) { dialog_test::Run(DeactivationWithoutServer); }
TEST(WtaManager, PanelAnswersThroughCopies) { dialog_test::Run(PanelAnswersThroughCopies); }
TEST(WtaManager, OtherMessagesAndEvents) { dialog_test::Run(OtherMessagesAndEvents); }
TEST(WtaManager, FinaliseDeletesTheWizard) { dialog_test::Run(FinaliseDeletesTheWizard); }

}  // namespace

}  // namespace wta_manager_test
