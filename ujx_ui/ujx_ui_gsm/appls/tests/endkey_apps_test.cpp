// The end key applications on a running UI task (the dialog harness) with
// the tests' call server on resource 0x01: EndkeyApp's panel releases every
// call at the end key; LA_incallEndkeyApp opens the in-call end key panel on
// a request through the panel server, applies the last panel command sent
// before the panel opened, hands the panel's notifications back to the
// requester and closes on stop.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "call_msg.h"
#include "call_test_server.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "endkey_apps.h"
#include "kmf_msg.h"
#include "panel_app.h"
#include "panel_server.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kEndKey = 0xE001;
// Panel commands every panel takes: 22 enables it, 23 disables it (a
// disabled panel takes no key).
constexpr std::uint32_t kEnable = 22, kDisable = 23;

// ---- The requester: what the in-call application would be ----

std::mutex g_lock;
std::vector<std::pair<std::uint16_t, Bytes>> g_heard;

OocWord RequesterIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_heard.emplace_back(static_cast<std::uint16_t>(a3), Bytes(p, p + kmf_payload_available(p)));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kRequesterEvents[] = {{CL_MESSAGE_IN, RequesterIn}, {0, nullptr}};
const OocClass kRequesterClass = {&kRequesterClass, &ConnLayer_Class, kRequesterEvents, 1, sizeof(ConnLayer),
                                  "EndkeyRequester"};
ConnLayer g_requester{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::vector<std::pair<std::uint16_t, Bytes>> TakeHeard() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_heard, {});
}

// The panel notification codes the requester got as the panel server's.
std::vector<std::uint16_t> Notifications() {
    std::vector<std::uint16_t> codes;
    for (const auto& [key, b] : TakeHeard()) {
        if (key == 0x0E2A && b.size() >= sizeof(PANEL_MSG_NOTIFY)) codes.push_back(ps_get16(b.data() + 2));
    }
    return codes;
}

// A proxy request of `size` bytes from the requester to the panel server.
void Request(std::uint16_t code, std::uint32_t argument, std::uint32_t descriptor, std::uint32_t command,
             std::uint32_t size = LA_ENDKEY_REQ_SIZE) {
    std::uint8_t full[LA_ENDKEY_REQ_SIZE];
    la_endkey_req_pack(full, 0, code, argument, descriptor, command);
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    ASSERT_NE(m, nullptr);
    std::memcpy(m, full, size);
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &g_requester, m);
}

void Start() {
    InUi([] {
        ASSERT_NE(call_test_server_create(kCallServerObject), nullptr);
        g_requester = ConnLayer{&kRequesterClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_requester, 0, 0), 0);
        CM_ComMgr_SetReady(&g_requester);
        la_incall_endkey_app_create(LA_INCALL_ENDKEY_APP_OBJECT);
        ASSERT_NE(la_incall_endkey_app_object(), nullptr);
    });
    call_test_server_reset();
    TakeHeard();
}

bool LaPanelOpen() {
    bool open = false;
    InUi([&] { open = PanelOf(la_incall_endkey_app_object()) != nullptr; });
    return open;
}

// ---- EndkeyApp ----

void EndKeyReleasesEveryCall() {
    Start();
    InUi([] {
        endkey_app_create(ENDKEY_APP_OBJECT);
        ASSERT_NE(endkey_app_object(), nullptr);
        ooc_send0(endkey_app_object(), CL_ACTIVATION_COMPLETE);
    });
    ASSERT_TRUE(SettleUntil([] { return PanelOf(endkey_app_object()) != nullptr; }));
    call_test_server_reset();
    // No call exists: the request goes all the same.
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil([] { return !call_test_server_requests().empty(); }));
    const auto requests = call_test_server_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{0, CALL_RELEASE_REQ, CALL_ID_ALL, 0}));
    // Its panel stays for the next call.
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil([] { return call_test_server_requests().size() == 2; }));
    EXPECT_NE(PanelOf(endkey_app_object()), nullptr);
}
TEST(EndkeyApp, EndKeyReleasesEveryCallEvenWithNone) { dialog_test::Run(EndKeyReleasesEveryCall); }

// ---- LA_incallEndkeyApp ----

void ProxyHandsNotificationsBackUntilStop() {
    Start();
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    ASSERT_TRUE(SettleUntil(LaPanelOpen));
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil([] {
        std::lock_guard<std::mutex> lock(g_lock);
        return !g_heard.empty();
    }));
    EXPECT_EQ(Notifications(), (std::vector<std::uint16_t>{LA_ENDKEY_NTF_END}));
    // A command while the panel is open is applied at once.
    InUi([] { Request(LA_ENDKEY_PANEL_COMMAND, 0, 0, kDisable); });
    Key(kEndKey);
    EXPECT_TRUE(Notifications().empty());
    InUi([] { Request(LA_ENDKEY_PANEL_COMMAND, 0, 0, kEnable); });
    Key(kEndKey);
    EXPECT_EQ(Notifications(), (std::vector<std::uint16_t>{LA_ENDKEY_NTF_END}));
    // Stop closes the panel: the end key reaches the requester no more.
    InUi([] { Request(LA_ENDKEY_STOP, 0, 0, 0); });
    ASSERT_TRUE(SettleUntil([] { return !LaPanelOpen(); }));
    Key(kEndKey);
    EXPECT_TRUE(Notifications().empty());
    // And it can be started again.
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    ASSERT_TRUE(SettleUntil(LaPanelOpen));
    Key(kEndKey);
    EXPECT_EQ(Notifications(), (std::vector<std::uint16_t>{LA_ENDKEY_NTF_END}));
    EXPECT_TRUE(call_test_server_requests().empty());
}
TEST(LaInCallEndkeyApp, HandsTheEndKeyBackToTheRequesterUntilStop) { dialog_test::Run(ProxyHandsNotificationsBackUntilStop); }

// Commands sent before the panel has opened: only the last is applied
// when it opens.
struct PendingCase {
    std::vector<std::uint32_t> commands;
    bool end_key_heard;
};
const PendingCase kPending[] = {
    {{kDisable}, false},
    {{kDisable, kEnable}, true},
    {{kEnable, kDisable}, false},
    {{kDisable, kDisable, kEnable}, true},
    {{}, true},
};
void PendingCommands() {
    Start();
    for (const PendingCase& c : kPending) {
        SCOPED_TRACE(::testing::Message() << "commands " << c.commands.size() << ", heard " << c.end_key_heard);
        // All in one run of the UI task: the panel cannot have opened yet.
        InUi([&] {
            Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0);
            for (std::uint32_t command : c.commands) Request(LA_ENDKEY_PANEL_COMMAND, 0, 0, command);
        });
        ASSERT_TRUE(SettleUntil(LaPanelOpen));
        Key(kEndKey);
        EXPECT_EQ(Notifications(), c.end_key_heard ? std::vector<std::uint16_t>{LA_ENDKEY_NTF_END}
                                                   : std::vector<std::uint16_t>{});
        InUi([] { Request(LA_ENDKEY_STOP, 0, 0, 0); });
        ASSERT_TRUE(SettleUntil([] { return !LaPanelOpen(); }));
    }
}
TEST(LaInCallEndkeyApp, OnlyTheLastCommandBeforeThePanelOpenedIsApplied) { dialog_test::Run(PendingCommands); }

// A start while the panel is open keeps it open: a command then goes to it
// at once. A stop while the panel is still on its way closes it once it has
// opened.
void StartWhileOpenAndStopBeforeOpen() {
    Start();
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    ASSERT_TRUE(SettleUntil(LaPanelOpen));
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    InUi([] { Request(LA_ENDKEY_PANEL_COMMAND, 0, 0, kDisable); });
    Key(kEndKey);
    EXPECT_TRUE(Notifications().empty()) << "the command reached the open panel";
    InUi([] { Request(LA_ENDKEY_STOP, 0, 0, 0); });
    ASSERT_TRUE(SettleUntil([] { return !LaPanelOpen(); }));

    InUi([] {
        Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0);
        Request(LA_ENDKEY_STOP, 0, 0, 0);
    });
    Settle();
    EXPECT_FALSE(LaPanelOpen());
    Key(kEndKey);
    EXPECT_TRUE(Notifications().empty());
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    ASSERT_TRUE(SettleUntil(LaPanelOpen));
    Key(kEndKey);
    EXPECT_EQ(Notifications(), (std::vector<std::uint16_t>{LA_ENDKEY_NTF_END}));
}
TEST(LaInCallEndkeyApp, AStartWhileOpenKeepsThePanelAndAStopBeforeItOpenedClosesIt) {
    dialog_test::Run(StartWhileOpenAndStopBeforeOpen);
}

// Requests from other tasks are checked: a start for an unknown panel, and
// one a byte short of the request, open nothing; a full one does.
void BadRequestsAreDropped() {
    Start();
    const unsigned before = LiveBlocks();
    InUi([] { Request(LA_ENDKEY_START, 0, 2, 0); });
    EXPECT_FALSE(LaPanelOpen());
    InUi([] { Request(LA_ENDKEY_START, 0, 0, 0); });
    EXPECT_FALSE(LaPanelOpen());
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0, LA_ENDKEY_REQ_SIZE - 1); });
    EXPECT_FALSE(LaPanelOpen());
    InUi([] { Request(7, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    EXPECT_FALSE(LaPanelOpen());
    EXPECT_EQ(LiveBlocks(), before);
    InUi([] { Request(LA_ENDKEY_START, 0, LA_ENDKEY_PANEL_INCALL, 0); });
    EXPECT_TRUE(SettleUntil(LaPanelOpen));
}
TEST(LaInCallEndkeyApp, ShortAndUnknownRequestsOpenNothing) { dialog_test::Run(BadRequestsAreDropped); }

}  // namespace
