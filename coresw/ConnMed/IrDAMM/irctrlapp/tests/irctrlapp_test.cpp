// The IrDA control application on a running UI task (the dialogs' harness):
// a scripted accessory server (resource 0x1C) answers the mode request and
// sends the mode indication as it does; a test object in the media module's
// place (resource 0xD7) gives the start replies and the link status
// indications; a recording menu server (0x18) sees what it is told. The
// start request goes through the test's sender, which records it and may
// fail as a send that could not be made. Notes and indicator requests are
// read where the UI services take them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "indicators.h"
#include "irctrlapp.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "panel_app.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace irctrlapp_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

// The accessory server and the menu server at the objects the name service
// fixes for their resources.
constexpr std::uint16_t kAccObject = 0x1F, kMediaObject = 0xF5, kMenuObject = 0x3F, kEditorObject = 0xF7;

StandinServer g_acc, g_media, g_menu, g_editor;
std::vector<Bytes> g_acc_got, g_menu_got;
bool g_acc_answers = true;
std::uint8_t g_acc_mode = 0;

struct StartRequest {
    std::uint8_t transaction, media, value;
};
std::vector<StartRequest> g_starts;
std::uint8_t g_start_result = 0;  // what the test's sender returns

std::uint8_t RecordStart(void*, std::uint8_t transaction, std::uint8_t media, std::uint8_t value) {
    g_starts.push_back({transaction, media, value});
    return g_start_result;
}

Bytes Payload(const std::uint8_t* p) { return Bytes(p, p + kmf_payload_available(p)); }

std::uint8_t* Message(const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

std::uint16_t AccHandle(StandinServer* s, void* sender, std::uint8_t* p, std::uint16_t) {
    g_acc_got.push_back(Payload(p));
    if (g_acc_answers && kmf_payload_available(p) >= 2 && p[1] == IRCTRL_ACC_MODE_READ_REQ)
        standin_server_answer(s, sender, Message({p[0], IRCTRL_ACC_MODE_READ_RESP, g_acc_mode, 0}));
    return 0;
}
std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) {
    g_menu_got.push_back(Payload(p));
    return 0;
}

irctrlappApplication* App() { return irctrlappApplication_get(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->state : 0xFF; });
    return s;
}
std::uint16_t Status() {
    std::uint16_t s = 0;
    InUi([&] { s = App()->status; });
    return s;
}

// From the media module: a reply to the application, or an indication to
// its subscribers.
void MediaReply(const Bytes& bytes) {
    InUi([bytes] { ConnLayer_SendWithResource(App(), &g_media, IRCTRL_MEDIA_RESOURCE, Message(bytes)); });
    Settle();
}
void MediaInd(const Bytes& bytes) {
    InUi([bytes] { CM_ComMgr_SendIndWithResource(&g_media, IRCTRL_MEDIA_RESOURCE, Message(bytes)); });
    Settle();
}
void StartReply(std::uint8_t result) { MediaReply({1, 0x04, 0x14, result}); }
void LinkStatus(std::uint8_t media, std::uint8_t status) { MediaInd({0, 0x0B, media, 0, status}); }
// The accessory server's mode indication.
void AccMode(std::uint8_t mode) {
    InUi([mode] { CM_ComMgr_SendInd(&g_acc, Message({0, IRCTRL_ACC_MODE_IND, mode, 0})); });
    Settle();
}
// A key sequence's match, as the idle editor sends it to the application.
void KeySequence() {
    InUi([] {
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, IRCTRLAPP_OBJECT), &g_editor, 0x0E,
                                Message({0, 0x66, 0x00, 0x01}));
    });
    Settle();
}
// A message of `key` handed to the application as the framework does.
void SendTo(std::uint16_t key, const Bytes& bytes, std::uint16_t claimed = 0) {
    InUi([key, bytes, claimed] {
        std::uint8_t* m = Message(bytes);
        if (claimed) CM_KMFMes_SetLength(m, claimed);
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
    Settle();
}

// The notes shown, by text id.
std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (m.a2 == 0) continue;
        const auto* t = reinterpret_cast<const text_param*>(m.a2);
        out.push_back(static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(t->text) - TEXT_ID(0)));
    }
    return out;
}
// The indicator requests: "up" shown steady, "down" shown blinking,
// "off" removed.
std::vector<std::string> Indicator() {
    std::vector<std::string> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (m.id != 0x50 || reinterpret_cast<const void*>(m.a1) != irctrl_indicator()) continue;
        const int code = m.code[0] | m.code[1];
        if (code == 3) {
            out.push_back("off");
            continue;
        }
        const auto* v = reinterpret_cast<const AttrWord*>(m.a2);
        std::string form = "?";
        for (AttrWord i = 1; v && i < v[0]; ++i)
            if (attr_id_of(v[i]) == ATTR_BLINK) form = (v[i] & 0xFFFF) ? "down" : "up";
        out.push_back(form);
    }
    return out;
}
// The menu server's 0x06 requests.
unsigned MenuTold() {
    unsigned n = 0;
    for (const Bytes& b : g_menu_got)
        if (b.size() >= 2 && b[1] == IRCTRL_MENU_LEAVE) {
            EXPECT_EQ(b.size(), 4u) << "the menu server drops a shorter 0x06";
            ++n;
        }
    return n;
}

void Fresh(std::uint8_t acc_mode = 0, bool acc_answers = true) {
    g_acc_got.clear();
    g_menu_got.clear();
    g_starts.clear();
    g_start_result = 0;
    g_acc_mode = acc_mode;
    g_acc_answers = acc_answers;
    InUi([] {
        irctrlappApplication_destroy();
        irctrl_start_sender_set(RecordStart);
    });
    service_recorder::reset();
    InUi([] {
        irctrlappApplication_create(IRCTRLAPP_OBJECT);
        ooc_send0(App(), CL_START);
    });
    Settle();
}

// ---- Start ----

void StartAsksTheAccessoryServer() {
    Fresh(0, false);
    ASSERT_EQ(g_acc_got.size(), 1u);
    EXPECT_EQ(g_acc_got[0], (Bytes{0, 0x10, 0}));
    EXPECT_EQ(State(), IRCTRL_WAIT_ACC);
    EXPECT_EQ(Status(), IRCTRL_STATUS_RESET);
    // Until the answer nothing switches on.
    KeySequence();
    EXPECT_TRUE(g_starts.empty());
    InUi([] {
        standin_server_answer(&g_acc, App(), Message({0, IRCTRL_ACC_MODE_READ_RESP, 0, 0}));
    });
    Settle();
    EXPECT_EQ(State(), IRCTRL_READY);
    KeySequence();
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0].transaction, 1);
    EXPECT_EQ(g_starts[0].media, 0x14);
    EXPECT_EQ(State(), IRCTRL_WAIT_START);
}

// ---- The start reply ----

void StartReplies() {
    struct Case {
        const char* name;
        std::uint8_t result;
        std::uint16_t note;
        unsigned menu_told;
    };
    const Case cases[] = {
        {"0 started", 0, IRCTRL_TXT_STARTED, 1},
        {"4 reported as such", 4, IRCTRL_TXT_ALREADY, 1},
        {"12 while nothing blocks: failed", 12, IRCTRL_TXT_FAILED, 1},
        {"another result: failed", 7, IRCTRL_TXT_FAILED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        KeySequence();
        ASSERT_EQ(State(), IRCTRL_WAIT_START);
        StartReply(c.result);
        EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{c.note}));
        EXPECT_EQ(MenuTold(), c.menu_told);
        EXPECT_EQ(State(), IRCTRL_READY);
    }
}

// Result 12 with the port taken meanwhile (use value 8) is the blocked note,
// without telling the menu server, once a link status has been seen; with
// the status still that of a reset it is the failure.
void RefusedWhileBlocked() {
    for (bool after_link : {true, false}) {
        SCOPED_TRACE(after_link ? "after a link status" : "status of a reset");
        Fresh();
        if (after_link) LinkStatus(0x14, 0);
        KeySequence();
        ASSERT_EQ(State(), IRCTRL_WAIT_START);
        AccMode(8);
        StartReply(12);
        EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{after_link ? IRCTRL_TXT_BLOCKED : IRCTRL_TXT_FAILED}));
        EXPECT_EQ(MenuTold(), after_link ? 0u : 1u);
        EXPECT_EQ(State(), IRCTRL_READY);
    }
}

void SwitchOnWhileAwaitedIsIgnored() {
    Fresh();
    KeySequence();
    KeySequence();
    SendTo(IRCTRL_KEY_MENU, {0, 0x00, 0, 1, 3, 0});
    SendTo(IRCTRL_KEY_4A06, {0, 0x06, 0, 12});
    EXPECT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(State(), IRCTRL_WAIT_START);
    // A reply outside the wait changes nothing.
    StartReply(0);
    StartReply(0);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{IRCTRL_TXT_STARTED}));
    EXPECT_EQ(MenuTold(), 1u);
}

void RequestNotSent() {
    Fresh();
    g_start_result = 1;
    KeySequence();
    EXPECT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{IRCTRL_TXT_FAILED}));
    EXPECT_EQ(MenuTold(), 1u);
    EXPECT_EQ(State(), IRCTRL_READY);
}

// ---- The use value ----

void UseValueEightBlocks() {
    struct Case {
        const char* name;
        std::uint8_t at_start;  // the mode the accessory server answers
        std::uint8_t indicated; // a later indication (0xFF none)
        bool blocked;
    };
    const Case cases[] = {
        {"indicated 8", 0, 8, true},
        {"indicated 9", 0, 9, false},
        {"indicated 8, then 0", 8, 0, false},
        {"8 in the mode answer at start", 8, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.at_start);
        if (c.indicated != 0xFF) AccMode(c.indicated);
        KeySequence();
        if (c.blocked) {
            EXPECT_TRUE(g_starts.empty());
            EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{IRCTRL_TXT_BLOCKED}));
            EXPECT_EQ(MenuTold(), 0u);
            EXPECT_EQ(State(), IRCTRL_READY);
        } else {
            EXPECT_EQ(g_starts.size(), 1u);
            EXPECT_TRUE(Notes().empty());
            EXPECT_EQ(State(), IRCTRL_WAIT_START);
        }
    }
}

// ---- The other requests to switch on ----

void OtherSwitchOnRequests() {
    struct Case {
        const char* name;
        std::uint16_t key;
        Bytes bytes;
        bool starts;
    };
    const Case cases[] = {
        {"menu item selected (kind 3)", IRCTRL_KEY_MENU, {0, 0x00, 0, 1, 3, 0}, true},
        {"menu item highlighted (kind 4)", IRCTRL_KEY_MENU, {0, 0x00, 0, 1, 4, 0}, false},
        {"0x4A06 value 12", IRCTRL_KEY_4A06, {0, 0x06, 0, 12}, true},
        {"0x4A06 value 11", IRCTRL_KEY_4A06, {0, 0x06, 0, 11}, false},
        {"0x4A06 value 13", IRCTRL_KEY_4A06, {0, 0x06, 0, 13}, false},
        {"0x4A06 value 0x010C (high byte first)", IRCTRL_KEY_4A06, {0, 0x06, 1, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        SendTo(c.key, c.bytes);
        EXPECT_EQ(g_starts.size(), c.starts ? 1u : 0u);
        EXPECT_EQ(State(), c.starts ? IRCTRL_WAIT_START : IRCTRL_READY);
    }
}

// ---- The link status ----

void LinkStatusKeepsTheIndicator() {
    Fresh();
    LinkStatus(0x14, 1);
    EXPECT_EQ(Status(), IRCTRL_STATUS_LINK_UP);
    LinkStatus(0x14, 0);
    EXPECT_EQ(Status(), IRCTRL_STATUS_LINK_DOWN);
    // Another value, and another media, change nothing.
    LinkStatus(0x14, 2);
    LinkStatus(0x15, 1);
    LinkStatus(0x15, 4);
    EXPECT_EQ(Status(), IRCTRL_STATUS_LINK_DOWN);
    LinkStatus(0x14, 4);
    EXPECT_EQ(Status(), IRCTRL_STATUS_RESET);
    EXPECT_EQ(Indicator(), (std::vector<std::string>{"up", "down", "off"}));
    EXPECT_EQ(State(), IRCTRL_READY);
}

// While the start reply is awaited the link status is not taken.
void LinkStatusWhileAwaited() {
    Fresh();
    KeySequence();
    LinkStatus(0x14, 1);
    EXPECT_TRUE(Indicator().empty());
    EXPECT_EQ(Status(), IRCTRL_STATUS_RESET);
    EXPECT_EQ(State(), IRCTRL_WAIT_START);
}

// ---- Messages too short for what is read ----

void ShortMessagesDropped() {
    Fresh();
    // The link status of 4 bytes with a status byte behind its length.
    SendTo(IRCTRL_KEY_LINK_STATUS, {0, 0x0B, 0x14, 0, 1}, 4);
    EXPECT_TRUE(Indicator().empty());
    SendTo(IRCTRL_KEY_LINK_STATUS, {0, 0x0B, 0x14, 0, 1}, 5);
    EXPECT_EQ(Indicator(), (std::vector<std::string>{"up"}));
    // The mode indication of 2 bytes with 8 behind it.
    SendTo(IRCTRL_KEY_ACC_MODE, {0, 0x12, 8}, 2);
    // The menu's activation of 4 bytes with kind 3 behind it.
    SendTo(IRCTRL_KEY_MENU, {0, 0x00, 0, 1, 3}, 4);
    EXPECT_TRUE(g_starts.empty());
    KeySequence();
    ASSERT_EQ(g_starts.size(), 1u) << "the 2-byte mode indication did not block";
    // The start reply of 3 bytes with 0 behind it.
    SendTo(IRCTRL_KEY_START_REPLY, {1, 0x04, 0x14, 0}, 3);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(State(), IRCTRL_WAIT_START);
    StartReply(0);
    EXPECT_EQ(Notes(), (std::vector<std::uint16_t>{IRCTRL_TXT_STARTED}));
}

void RunApp(void (*scenario)()) {
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    extras.routes = {{kAccObject, ui_scenario::kUi},
                     {kMediaObject, ui_scenario::kUi},
                     {kMenuObject, ui_scenario::kUi},
                     {kEditorObject, ui_scenario::kUi},
                     {IRCTRLAPP_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        InUi([] {
            standin_server_create(&g_acc, kAccObject, IRCTRL_ACC_RESOURCE, AccHandle);
            CM_ComMgr_SetReady(&g_acc);
            // The link layer names resource 0xD7: the test object sends with it.
            standin_server_create(&g_media, kMediaObject, 0, nullptr);
            CM_ComMgr_SetReady(&g_media);
            standin_server_create(&g_menu, kMenuObject, IRCTRL_MENU_RESOURCE, MenuHandle);
            CM_ComMgr_SetReady(&g_menu);
            standin_server_create(&g_editor, kEditorObject, 0, nullptr);
            CM_ComMgr_SetReady(&g_editor);
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        InUi([] {
            irctrlappApplication_destroy();
            irctrl_start_sender_set(nullptr);
        });
    });
}

TEST(IrctrlApp, StartAsksTheAccessoryServerAndWaitsForItsAnswer) { RunApp(StartAsksTheAccessoryServer); }
TEST(IrctrlApp, StartRepliesGiveTheirNotes) { RunApp(StartReplies); }
TEST(IrctrlApp, RefusedStartWhileTheCableTookThePort) { RunApp(RefusedWhileBlocked); }
TEST(IrctrlApp, SwitchOnWhileTheReplyIsAwaitedIsIgnored) { RunApp(SwitchOnWhileAwaitedIsIgnored); }
TEST(IrctrlApp, StartRequestNotSent) { RunApp(RequestNotSent); }
TEST(IrctrlApp, UseValueEightBlocksSwitchingOn) { RunApp(UseValueEightBlocks); }
TEST(IrctrlApp, MenuAndValueTwelveSwitchOn) { RunApp(OtherSwitchOnRequests); }
TEST(IrctrlApp, LinkStatusKeepsTheIndicator) { RunApp(LinkStatusKeepsTheIndicator); }
TEST(IrctrlApp, LinkStatusWhileTheReplyIsAwaitedIsNotTaken) { RunApp(LinkStatusWhileAwaited); }
TEST(IrctrlApp, MessagesTooShortAreDropped) { RunApp(ShortMessagesDropped); }

}  // namespace
}  // namespace irctrlapp_test
