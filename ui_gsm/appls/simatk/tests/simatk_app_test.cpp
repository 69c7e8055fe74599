// The SIM toolkit application on a running UI task with the panel server:
// the real toolkit server on resource 0x5A, recorders in the places of the
// menu server, the SIM card server and the network server. The card's
// commands reach the toolkit server from the SIM card server's place, as
// the card server sends them; the application's answers come back there
// through the server.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "service_recorder.h"
#include "pmm_test_folder.h"
#include "simatk_app_fixture.h"
#include "simatk_app.h"
#include "simatk_globals.h"
#include "simatk_server.h"
#include "simatk_text_deleg.h"
#include "srv_atk.h"
#include "text.h"
#include "user_setting.h"
#include "ui_services.h"
#include "ui_types.h"
#include "wgt_text.h"
#include "zn.h"

namespace {

using namespace simatk_test;
using namespace dialog_test;
namespace rec = object_recorder;

// ---- Registration ----

void RegistrationAccepted() {
    Make();
    ASSERT_TRUE(WaitState(SIMATK_ST_IDLE)) << "state " << int(App()->state);
    EXPECT_EQ(App()->registration, 2);
    EXPECT_EQ(App()->registered_idle, 1);
    EXPECT_EQ(App()->stack.depth, 0) << "the registration's junction popped";
    EXPECT_NE(global_uiprovider, nullptr) << "the toolkit server took the application as its UI provider";
}

// Without an answer the application waits in state 38; a refusal leaves it
// there, and a command is dropped there without an answer.
void RegistrationRefused() {
    Make(false);
    Settle();
    ASSERT_NE(App(), nullptr);
    EXPECT_EQ(App()->state, SIMATK_ST_REGISTERING);
    const std::vector<rec::Message> sent = rec::Messages(kToolkit);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{0, SIMATK_UI_REG_REQ}));
    ToApp(kToolkit, ZN_SIM_ATK, {0, SIMATK_UI_REG_RESP, SIMATK_UI_REG_REFUSED});
    EXPECT_EQ(App()->state, SIMATK_ST_REGISTERING);
    EXPECT_EQ(App()->registration, 0);
    ToApp(kToolkit, ZN_SIM_ATK, {0, SIMATK_UI_REG_RESP});  // cut: dropped
    EXPECT_EQ(App()->state, SIMATK_ST_REGISTERING);
    rec::Clear();
    ToApp(kToolkit, ZN_SIM_ATK, {5, 0x41, 0xFA, 0x80, 2, 0, 0, 'A', 0, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_REGISTERING);
    EXPECT_TRUE(rec::Messages(kToolkit).empty()) << "no response";
    ToApp(kToolkit, ZN_SIM_ATK, {0, SIMATK_UI_REG_RESP, SIMATK_UI_REG_DONE});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
}

// ---- Commands through the minimal command path ----

// DISPLAY TEXT of normal priority with the display taken answered 0x20
// (screen busy), with the card's transaction id, through the toolkit
// server; the first session end
// reads the confirmation setting, the answer updates item 980, later
// session ends go straight to idle.
void DisplayTextAndTheFirstSessionEnd() {
    Registered();
    rec::Clear();
    FromCard({0x21, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x80, 4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0});
    std::vector<Bytes> answers = Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Bytes{0x21, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, SIMATK_GR_UNABLE, 1}));
    ASSERT_TRUE(WaitCommandDone());
    EXPECT_EQ(App()->held_proxy, nullptr) << "the proxy reference given back";

    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_SETTING_READ);
    EXPECT_EQ(Got(kSim, 0x5C), (std::vector<Bytes>{{0, 0x5C, 0x4A}}));
    rec::Clear();
    ToApp(kSim, 9, {0, 0x5D, 0x4A, 0x01, 1});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_EQ(App()->setting, 1);
    EXPECT_EQ(Got(kMenu, 0x05), (std::vector<Bytes>{{0, 0x05, 0x03, 0xD4, 0}}));
    const std::vector<Bytes> texts = Got(kMenu, MENU_REQ_ITEM_VALUE);
    ASSERT_EQ(texts.size(), 1u);
    MENU_ITEM_VALUE_REQ r;
    std::memcpy(&r, texts[0].data(), sizeof r);
    EXPECT_EQ(r.item[0] << 8 | r.item[1], SIMATK_ITEM_SETTING);
    EXPECT_EQ(r.slot, 1);
    EXPECT_EQ(r.value_type, 1);
    EXPECT_EQ(ooc_as<const ucs2_char>(r.value), TEXT_ID(SIMATK_TXT_SETTING_ON));
    EXPECT_EQ(Got(kMenu, MENU_REQ_CURRENT), (std::vector<Bytes>{{0, 0x0C, 0x03, 0xD6, 0, 0}}));

    // The next session: no second read.
    rec::Clear();
    FromCard({0x22, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x80, 2, 0, 0, 'A', 0, 0});
    ASSERT_TRUE(WaitCommandDone());
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_TRUE(Got(kSim, 0x5C).empty());
}

// The answer of the setting read decides the setting: byte 4 = 1 on,
// anything else off (item 980 then reads text 2545 and 981 is current).
void TheSettingReadOff() {
    Registered();
    ACommandDone();
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    ASSERT_EQ(App()->state, SIMATK_ST_SETTING_READ);
    rec::Clear();
    ToApp(kSim, 9, {0, 0x5D, 0x4A, 0x01});  // cut before byte 4: dropped
    EXPECT_EQ(App()->state, SIMATK_ST_SETTING_READ);
    ToApp(kSim, 9, {0, 0x5D, 0x4A, 0x01, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_EQ(App()->setting, 0);
    EXPECT_EQ(Got(kMenu, MENU_REQ_CURRENT), (std::vector<Bytes>{{0, 0x0C, 0x03, 0xD5, 0, 0}}));
}

// NVTMem's indication 0xEF of type 0x4B (byte 3 its write status) makes
// the application read the setting again; other types change nothing.
void TheWriteIndicationReadsTheSettingAgain() {
    Registered();
    App()->setting_read = 1;
    App()->setting = 1;
    rec::Clear();
    ToApp(kSim, 9, {0, 0xEF, 0x4C, 0x01});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_TRUE(Got(kSim, 0x5C).empty());
    ToApp(kSim, 9, {0, 0xEF, 0x4B, 0x01});  // written
    EXPECT_EQ(App()->state, SIMATK_ST_SETTING_READ);
    EXPECT_EQ(App()->setting, 1) << "not taken from the write status";
    EXPECT_EQ(Got(kSim, 0x5C), (std::vector<Bytes>{{0, 0x5C, 0x4A}}));
    ToApp(kSim, 9, {0, 0x5D, 0x4A, 0x01, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_EQ(App()->setting, 0);
}

// Items 981 and 982 write the setting and show its note; item 980 before
// the first read shows the not-ready note.
void TheSettingChosenInTheMenu() {
    Registered();
    rec::Clear();
    ToApp(kMenu, MENU_SERVER_RESOURCE, {0, 0x00, 0x03, 0xD4, 2});
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{SIMATK_TXT_NOT_READY}));
    EXPECT_TRUE(NotesShowTheirText()) << "the note on a panel that shows its text";
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    rec::Clear();
    ToApp(kMenu, MENU_SERVER_RESOURCE, {0, 0x00, 0x03, 0xD5, 1});
    EXPECT_EQ(App()->state, SIMATK_ST_SETTING_WRITE);
    EXPECT_EQ(App()->setting, 0);
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{SIMATK_TXT_SETTING_OFF_NOTE}));
    EXPECT_TRUE(NotesShowTheirText()) << "the note on a panel that shows its text";
    EXPECT_EQ(Got(kSim, 0x5A), (std::vector<Bytes>{{0, 0x5A, 0x4A, 0, 0}}));
    ToApp(kSim, 9, {0, 0x5B, 0x4A, 0x01});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    rec::Clear();
    ToApp(kMenu, MENU_SERVER_RESOURCE, {0, 0x00, 0x03, 0xD6, 1});
    EXPECT_EQ(App()->setting, 1);
    EXPECT_EQ(Got(kSim, 0x5A), (std::vector<Bytes>{{0, 0x5A, 0x4A, 0, 1}}));
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{SIMATK_TXT_SETTING_ON_NOTE}));
    EXPECT_TRUE(NotesShowTheirText()) << "the note on a panel that shows its text";
}

// SET UP MENU: three items of which the second has no text install two
// items (menu ids 863 and 864) under 862; the acknowledgement answers
// 0x00 and sends the titles; choosing the second item sends the menu
// selection with its card identifier.
void SetUpMenuAndASelection() {
    Registered();
    rec::Clear();
    FromCard({0x30, SIMATK_SETUP_MENU_CONS, 0xFA, 0, 0, 3, 3, 0, 0, 'S', 0, 'I', 0, 0,
              1, 2, 0, 'A', 0, 0, 2, 0, 3, 2, 0, 'C', 0, 0});
    EXPECT_EQ(App()->state, 22);
    EXPECT_EQ(Got(kMenu, 0x05), (std::vector<Bytes>{{App()->transaction, 0x05, 0x03, 0x5E, 0}}));
    const std::vector<Bytes> installs = Got(kMenu, 0x88);
    ASSERT_EQ(installs.size(), 1u);
    MENU_RUNTIME_HEADER h;
    ASSERT_GE(installs[0].size(), sizeof h + 2 * SIMATK_MENU_ENTRY_VALUES * sizeof(MENU_RUNTIME_VALUE));
    std::memcpy(&h, installs[0].data(), sizeof h);
    EXPECT_EQ(h.element[0] << 8 | h.element[1], SIMATK_ITEM_CARD_MENU);
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(h.items, SIMATK_MENU_ENTRY_VALUES);
    MENU_RUNTIME_VALUE v;
    std::memcpy(&v, installs[0].data() + sizeof h + SIMATK_MENU_ENTRY_VALUES * sizeof v, sizeof v);
    EXPECT_EQ(ooc_as<const ucs2_char>(v.first)[0], u'C');
    ASSERT_NE(App()->item_ids, nullptr);
    EXPECT_EQ(App()->item_ids[0], 863u << 16 | 1);
    EXPECT_EQ(App()->item_ids[1], 864u << 16 | 3);
    EXPECT_EQ(App()->item_ids[2], 0u);

    rec::Clear();
    ToApp(kMenu, MENU_SERVER_RESOURCE, {h.transaction, 0x0A, 0x03, 0x5E, 0x01, 0x80});
    const std::vector<Bytes> help = Got(kMenu, MENU_REQ_TITLE);
    ASSERT_EQ(help.size(), 1u);
    ASSERT_EQ(help[0].size(), MENU_TITLE_REQ_SIZE);
    OocWord title = 0;
    std::memcpy(&title, help[0].data() + 4, sizeof title);
    ASSERT_NE(title, 0u);
    EXPECT_EQ(ooc_as<const ucs2_char>(title)[0], u'S');
    EXPECT_EQ(ooc_as<const ucs2_char>(title)[2], 0) << "the copy of the alpha \"SI\", terminated";
    EXPECT_EQ(Got(kMenu, MENU_REQ_ITEM_VALUE).size(), 1u);
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_MENU_CONS_RESP),
              (std::vector<Bytes>{{0x30, SIMATK_SETUP_MENU_CONS_RESP, 0xFA, 0, 0}}));
    ASSERT_TRUE(WaitCommandDone());
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    ToApp(kSim, 9, {0, 0x5D, 0x4A, 0x01, 1});
    ASSERT_EQ(App()->state, SIMATK_ST_IDLE);

    rec::Clear();
    ToApp(kMenu, MENU_SERVER_RESOURCE, {0, 0x00, 0x03, 0x60, 0});  // 864
    EXPECT_EQ(Got(kSim, SIMATK_MENU_SELECTION_REQ),
              (std::vector<Bytes>{{0, SIMATK_MENU_SELECTION_REQ, 0xFA, 3, 0}}));
    EXPECT_EQ(App()->menu_item_selected, 1);
    EXPECT_EQ(App()->state, SIMATK_ST_COMMAND_DONE);
}

// SELECT ITEM with 31 items answers 0x30 at once (more than the options
// list holds), without asking first; 30 items go on to asking before
// acting. SEND SS, after the network check, is answered too.
void SelectItemAndSendSsAnswered() {
    Registered();
    for (const std::uint8_t items : {30, 31}) {
        SCOPED_TRACE(int(items));
        Bytes select = {0x40, SIMATK_SELECT_ITEM_CONS, 0xFA, 0, 0, 0, items, 1};
        for (std::uint8_t i = 1; i <= items; ++i) select.insert(select.end(), {i, 1, 0, static_cast<std::uint8_t>('a' + i % 26)});
        App()->ds_bits = SIMATK_DS_ASK;
        service_recorder::reset();
        rec::Clear();
        FromCard(select);
        const std::vector<PANEL_MSG_SERVICE> asked = service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS);
        if (items == 30) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_TRUE(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).empty());
            const OocWord descriptor = asked[0].a1;
            InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, 59, descriptor, 0); });
            // Accepted: the options list shows the 30 items; back leaves it.
            ASSERT_EQ(App()->state, 52);
            Key(0xE004);
            ASSERT_TRUE(SettleUntil([] { return !Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).empty(); }));
            EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
                      (std::vector<Bytes>{{0x40, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_BACKWARD, 1}}));
        } else {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
                      (std::vector<Bytes>{{0x40, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_BEYOND, 0}}));
        }
        ASSERT_TRUE(WaitCommandDone());
        EXPECT_EQ(App()->select_item, nullptr);
    }
    App()->ds_bits = 0;

    // SEND SS straight from the card server's place (the toolkit server's
    // call control is not this test's), with the setting off: no
    // confirmation.
    App()->setting = 0;
    rec::Clear();
    // An empty alpha shows nothing; "*21" is no SS string.
    ToApp(kSim, ZN_SIM_ATK, {0x41, SIMATK_SEND_SS_REQ, 0xFA, 0x81, 0, 4, 1, 0, '*', '2', '1', '#'});
    EXPECT_EQ(App()->state, SIMATK_ST_NETWORK_CHECK);
    EXPECT_EQ(Got(kNetwork, 0x00), (std::vector<Bytes>{{0, 0x00}}));
    ToApp(kNetwork, 0x0A, {0, 0x01, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_COMMAND_DONE);
    EXPECT_EQ(App()->stack.depth, 0);
}

// A command arriving in a state that does not take commands is dropped
// without an answer.
void ACommandInABusyStateIsDropped() {
    Registered();
    ACommandDone();
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    ASSERT_EQ(App()->state, SIMATK_ST_SETTING_READ);
    rec::Clear();
    FromCard({0x50, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x80, 2, 0, 0, 'A', 0, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_SETTING_READ);
    EXPECT_TRUE(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty());
}

// After a command of a card menu session the application waits in state
// 6 with its 60 s timer. An expiry of another timer of the application
// (SET UP CALL's duration timer has a handle of its own) leaves it there;
// its own timer's expiry ends the session. The toolkit server's 0x56 in
// state 6 ends the session at once.
void TimerExpiriesToldApartByHandle() {
    Registered();
    ACommandDone();
    App()->setting_read = 1;  // the session ends straight in idle
    App()->menu_item_selected = 1;
    App()->state = SIMATK_ST_COMMAND_DONE;
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0); });
    EXPECT_EQ(App()->state, SIMATK_ST_COMMAND_DONE) << "no tag: a stale expiry";
    InUi([] {
        App()->timer_tag = 1;
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0);
    });
    ASSERT_EQ(App()->state, SIMATK_ST_WAIT_NEXT_PANEL);
    ASSERT_EQ(App()->timer_tag, SIMATK_ST_WAIT_NEXT_PANEL);
    InUi([] {
        App()->call_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 99, App());
        ooc_send(App(), CM_TIMER_EXPIRY, App()->call_timer, 99, 0);
    });
    EXPECT_EQ(App()->state, SIMATK_ST_WAIT_NEXT_PANEL) << "the duration timer's expiry is not the tag's";
    EXPECT_EQ(App()->timer_tag, SIMATK_ST_WAIT_NEXT_PANEL);
    // The 60 s timer's expiry, as the framework delivers it.
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0); });
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE) << "the application's own timer ends the session";
    EXPECT_EQ(App()->timer_tag, 0);

    // The toolkit server's 0x56 in state 6.
    ACommandDone(0x61);
    App()->menu_item_selected = 1;
    InUi([] {
        App()->timer_tag = 1;
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0);
    });
    ASSERT_EQ(App()->state, SIMATK_ST_WAIT_NEXT_PANEL);
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_EQ(App()->timer_tag, 0);
}

// List message 0x06 of resource 0x5A: answered {transaction id, 0x08,
// 0x01}, by the application itself or (byte 2 = 5, byte 4 = 5) by its
// machine; one too short to hold a transaction id is dropped.
void ListMessagesAnswered() {
    Registered();
    for (const Bytes& list : {Bytes{9, 0x06, 0, 0, 12}, Bytes{9, 0x06, 6, 0, 12}, Bytes{9, 0x06, 5, 0, 5},
                              Bytes{9, 0x06}}) {
        SCOPED_TRACE(int(list[2 % list.size()]));
        rec::Clear();
        ToApp(kSim, ZN_SIM_ATK, list);
        std::vector<Bytes> answers;
        for (const rec::Message& m : rec::Messages(kSim)) answers.push_back(m.payload);
        for (const rec::Event& e : rec::Events(kSim)) {
            if (e.id != CL_SEND_WITH_RESOURCE) continue;
            const auto* p = ooc_as<std::uint8_t>(e.a3);
            answers.emplace_back(p, p + kmf_payload_available(p));
            CM_KMFMes_Free(ooc_as<std::uint8_t>(e.a3));
        }
        EXPECT_EQ(answers, (std::vector<Bytes>{{9, 0x08, 0x01}}));
        EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    }
}

// The panel server's display status with the bytes `on` set (52 bytes).
void DisplayStatus(const std::vector<unsigned>& on) {
    Bytes b(PANEL_MSG_AREAS_SIZE, 0);
    b[1] = 0x54;
    for (unsigned n : on) b[n] = 1;
    ToApp(kSim, 0x0E, b);
}

// Asking before acting: with display status bit 2 set (byte 30) GET
// INKEY always asks (general notification, text 2559), SEND SMS only with
// the setting on (action, 2555), after the network check; a negative
// answer gives the command's not-accepted result, a positive one sets
// display status bit 1 and goes on. Before the first session's end has
// read the setting, SEND SS asks as with the setting on.
void AskingBeforeActing() {
    constexpr std::uint8_t kUnread = 0xFF;  // the setting as the registration leaves it
    struct Case {
        const char* name;
        Bytes command;
        std::uint8_t setting;
        bool network;
        int text;  // of the soft notification, -1 none
        OocWord code;
        std::uint8_t response_id, result;
    };
    const Case cases[] = {
        {"send ss, setting not read yet, refused",
         {0x6F, SIMATK_SEND_SS_REQ, 0xFA, 0x81, 0, 6, 1, 0, '*', '#', '2', '1', '#', 0}, kUnread, true, 2557, 60,
         SIMATK_SEND_SS_RESP, 0x20},
        {"get inkey refused", {0x70, 0x42, 0xFA, 0, 2, 0, 0, 'K', 0, 0}, 1, false, 2559, 60, 0x4C, 0x10},
        // Accepted, it goes on to its own checks: a maximum below the
        // minimum is not understood.
        {"get input accepted", {0x71, 0x43, 0xFA, 0, 3, 2, 0, 0}, 0, false, 2559, 59, 0x4D, 0x32},
        {"send sms, setting on, refused", {0x72, 0x46, 0xFA, 0, 0, 0x91, 0, 1, 1, 0, 0x21, 0x00}, 1, true, 2555, 62,
         0x50, 0x20},
        // Without an alpha to show, the one-byte TPDU is refused at once.
        {"send sms, setting off", {0x73, 0x46, 0xFA, 1, 0, 0x91, 0, 1, 1, 0, 0x21, 0x00}, 0, true, -1, 0, 0x50, 0x32},
    };
    Registered();
    DisplayStatus({30});
    ASSERT_EQ(App()->ds_bits, SIMATK_DS_ASK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting != kUnread) App()->setting = c.setting;
        App()->ds_bits = SIMATK_DS_ASK;
        service_recorder::reset();
        rec::Clear();
        FromCard(c.command);
        if (c.network) {
            ASSERT_EQ(App()->state, SIMATK_ST_NETWORK_CHECK);
            ToApp(kNetwork, 0x0A, {0, 0x01, 0});
        }
        const std::vector<PANEL_MSG_SERVICE> asked = service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS);
        if (c.text >= 0) {
            ASSERT_EQ(asked.size(), 1u);
            const auto* note = ooc_as<const AttrWord>(asked[0].a2);
            EXPECT_EQ(note[0], 3u);
            EXPECT_EQ(note[1], 0x30040002u);
            EXPECT_EQ(ooc_as<const ucs2_char>(note[2]), TEXT_ID(static_cast<std::uint16_t>(c.text)));
            EXPECT_EQ(App()->state, SIMATK_ST_SOFT_NOTIFICATION);
            const OocWord descriptor = asked[0].a1;
            InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, c.code, descriptor, 0); });
        } else {
            EXPECT_TRUE(asked.empty());
        }
        const std::vector<Bytes> answers = Got(kSim, c.response_id);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0][0], c.command[0]);
        EXPECT_EQ(answers[0][3], c.result);
        EXPECT_EQ(bool(App()->ds_bits & SIMATK_DS_CONFIRMED), c.code == 59);
        ASSERT_TRUE(WaitCommandDone());
    }
}

// The screen busy check: which display status bits let a dialog take the
// display, by selector; a menu session always may.
void ScreenBusyCheck() {
    struct Case {
        std::uint8_t selector, bits, menu_session;
        bool usable;
    };
    const Case cases[] = {
        {31, 0, 0, false}, {31, SIMATK_DS_FOCUS, 0, true}, {31, SIMATK_DS_ASK, 0, true},
        {31, SIMATK_DS_BIT3, 0, false}, {32, SIMATK_DS_BIT3, 0, true}, {32, SIMATK_DS_BIT4, 0, false},
        {33, SIMATK_DS_CONFIRMED, 0, true}, {33, 0, 1, true}, {33, SIMATK_DS_BIT4, 0, false},
    };
    Registered();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.selector) * 1000 + c.bits * 10 + c.menu_session);
        App()->ds_bits = c.bits;
        App()->menu_item_selected = c.menu_session;
        App()->add_info = 0;
        App()->user_outcome = 0;
        EXPECT_EQ(simatk_app_screen_usable(App(), c.selector), c.usable);
        EXPECT_EQ(App()->add_info, c.usable ? 0 : 1);
        EXPECT_EQ(App()->user_outcome, c.usable ? 0 : 5);
    }
    // The bits come from the display status bytes 40, 27, 30, 5 and 34.
    DisplayStatus({40, 27, 30, 5, 34});
    EXPECT_EQ(App()->ds_bits, 0x1F);
    DisplayStatus({5});
    EXPECT_EQ(App()->ds_bits, SIMATK_DS_BIT3);
}

// SET UP MENU while the card menu is open polls every 400 ticks until the
// menu server reports it closed, then installs; a SET UP MENU without
// items hides item 862 and removes the menu.
void SetUpMenuWhileOpenAndRemoved() {
    Registered();
    ToApp(kMenu, MENU_SERVER_RESOURCE, {0, 0x02, 0x03, 0x5E, 0, 2});
    ASSERT_EQ(App()->card_menu_open, 1);
    rec::Clear();
    FromCard({0x31, SIMATK_SETUP_MENU_CONS, 0xFA, 0, 0, 0, 1, 0, 7, 1, 0, 'Z'});
    EXPECT_EQ(App()->state, 25);
    EXPECT_EQ(App()->timer_tag, 25);
    EXPECT_EQ(App()->menu_busy, 1);
    EXPECT_EQ(Got(kMenu, 0x06), (std::vector<Bytes>{{0, 0x06}}));
    EXPECT_TRUE(Got(kMenu, 0x88).empty());
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0); });
    EXPECT_EQ(App()->state, 25) << "still open: polled again";
    EXPECT_EQ(App()->timer_tag, 25);
    ToApp(kMenu, MENU_SERVER_RESOURCE, {0, 0x02, 0x03, 0x5E, 0, 8});
    EXPECT_EQ(App()->card_menu_open, 0);
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0); });
    EXPECT_EQ(App()->state, 22);
    ASSERT_EQ(Got(kMenu, 0x88).size(), 1u);
    ToApp(kMenu, MENU_SERVER_RESOURCE, {App()->transaction, 0x0A, 0x03, 0x5E, 0x01, 0x80});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_MENU_CONS_RESP),
              (std::vector<Bytes>{{0x31, SIMATK_SETUP_MENU_CONS_RESP, 0xFA, 0, 0}}));
    EXPECT_EQ(Got(kMenu, 0x04).size(), 1u) << "the menu notified of 863 after a busy menu";
    EXPECT_NE(App()->installed_menu, nullptr);
    ASSERT_TRUE(WaitCommandDone());

    rec::Clear();
    FromCard({0x32, SIMATK_SETUP_MENU_CONS, 0xFA, 0, 0, 0, 0, 0});
    EXPECT_EQ(App()->state, 24);
    EXPECT_EQ(Got(kMenu, 0x05), (std::vector<Bytes>{{App()->transaction, 0x05, 0x03, 0x5E, 1}}));
    EXPECT_EQ(Got(kMenu, 0x89).size(), 1u);
    ToApp(kMenu, MENU_SERVER_RESOURCE, {App()->transaction, 0x0A, 0x03, 0x5E, 0x20, 0x80});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_MENU_CONS_RESP),
              (std::vector<Bytes>{{0x32, SIMATK_SETUP_MENU_CONS_RESP, 0xFA, 0, 0}}));
    EXPECT_EQ(App()->installed_menu, nullptr);
    EXPECT_EQ(App()->item_ids, nullptr);
}

// User setting 27 = 0 at start hides item 980, and the menu updates
// after the setting read leave it hidden; 1 leaves it alone.
void UserSetting27HidesTheSettingEntry() {
    for (const int value : {0, 1}) {
        SCOPED_TRACE(value);
        Make(true, value);
        ASSERT_TRUE(WaitState(SIMATK_ST_IDLE));
        EXPECT_EQ(App()->item980_hidden, value == 0 ? 1 : 0);
        // The start's hide message went before the recorders were cleared
        // in Make: the menu update now.
        rec::Clear();
        ACommandDone();
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
        ToApp(kSim, 9, {0, 0x5D, 0x4A, 0x01, 1});
        EXPECT_EQ(Got(kMenu, 0x05).size(), value == 0 ? 0u : 1u);
        EXPECT_EQ(Got(kMenu, MENU_REQ_ITEM_VALUE).size(), 1u);
        InUi([] { simatkApplication_destroy(); });
    }
}

// Toolkit messages whose counts run past their payload are dropped before
// they reach the machine: no record kept, the state unchanged.
void CutCommandsAreDropped() {
    Registered();
    const Bytes cut[] = {
        {1, 0x41, 0xFA, 0, 5, 0, 0, 'a'},
        {2, 0x49, 0xFA, 0, 0, 0, 2, 0, 1, 1, 0, 'x'},
        {3, 0x45, 0xFA},
        {4, 0x43, 0xFA, 0, 1, 2, 0, 9, 0, 'a'},
    };
    for (const Bytes& b : cut) {
        SCOPED_TRACE(int(b[1]));
        ToApp(kSim, ZN_SIM_ATK, b);
        EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
        EXPECT_EQ(App()->display_text, nullptr);
        EXPECT_EQ(App()->setup_menu, nullptr);
        EXPECT_EQ(App()->select_item, nullptr);
        EXPECT_EQ(App()->get_input, nullptr);
        EXPECT_EQ(App()->transaction, 0) << "a message not read sets no transaction id";
    }
}

// ---- The alpha display ----

// The application registered with a recorder in the toolkit server's place.
void RegisteredWithARecorder() {
    Make(false);
    Settle();
    ToApp(kToolkit, ZN_SIM_ATK, {0, SIMATK_UI_REG_RESP, SIMATK_UI_REG_DONE});
    ASSERT_EQ(App()->state, SIMATK_ST_IDLE);
    rec::Clear();
}

std::vector<Bytes> Results() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kToolkit))
        if (m.payload.size() >= 3 && m.payload[1] == SIMATK_RESULT_NTF) out.emplace_back(m.payload.begin(), m.payload.begin() + 3);
    return out;
}

auto* Deleg() { return static_cast<simatk_text_deleg_Instance*>(App()->text_deleg); }

// The toolkit server's own notification (kind 4, no soft keys, duration
// kind 1): the delegate shows the text for 3000 ms (600 ticks); at its
// time-out the application closes it and answers 1 with the notification's
// transaction id. A report of another end (outcome 6) answers 0. Nothing
// is left behind.
void AlphaNotificationShownAndAnswered() {
    RegisteredWithARecorder();
    const unsigned blocks = LiveBlocks();
    const Bytes hi = {0xB3, SIMATK_ALPHA_NTF, 4, 0, 0, 0, 1, 0, 3, 0, 0, 'H', 0, 'i', 0, '!'};
    ToApp(kToolkit, ZN_SIM_ATK, hi);
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE) << "any state, unchanged";
    ASSERT_NE(Deleg(), nullptr);
    EXPECT_EQ(simatk_text_deleg_live(), 1u);
    ASSERT_TRUE(SettleUntil([] { return Deleg()->state == SIMATK_TEXT_SHOWN; }));
    Settle();
    auto* w = static_cast<TextWidget*>(ChildOf(Deleg(), SIMATK_TEXT_CHILD_TEXT));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->text, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w->text)), u"Hi!");
    std::uint32_t ticks = 0;
    InUi([&] { ticks = Deleg()->timer ? CM_Timer_Remaining(Deleg()->timer) : 0; });
    EXPECT_LE(ticks, 3000u / 5);
    EXPECT_GT(ticks, 3000u / 10);
    EXPECT_TRUE(Results().empty()) << "no answer while the text shows";

    ASSERT_TRUE(SettleUntil([] { return !Results().empty(); }));
    EXPECT_EQ(Results(), (std::vector<Bytes>{{0xB3, SIMATK_RESULT_NTF, 1}}));
    EXPECT_EQ(App()->text_deleg, nullptr);
    ASSERT_TRUE(SettleUntil([] { return simatk_text_deleg_live() == 0; })) << "closed by the application";
    EXPECT_EQ(App()->alpha_proxy, nullptr);
    EXPECT_EQ(App()->text_deleg_params, nullptr);

    // Another end of the display answers 0.
    rec::Clear();
    Bytes other = hi;
    other[0] = 0xB4;
    ToApp(kToolkit, ZN_SIM_ATK, other);
    ASSERT_NE(Deleg(), nullptr);
    InUi([] { ooc_send2(App(), SIMATK_EV_TEXT_DELEG_DONE, SIMATK_TEXT_OUTCOME_OTHER, 0xB4); });
    EXPECT_EQ(Results(), (std::vector<Bytes>{{0xB4, SIMATK_RESULT_NTF, 0}}));
    ASSERT_TRUE(SettleUntil([] { return simatk_text_deleg_live() == 0; }));
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks) << "the records, parameters and texts freed";
}

TEST(SimatkApp, RegistrationAccepted) { dialog_test::Run(RegistrationAccepted); }
TEST(SimatkApp, RegistrationRefused) { dialog_test::Run(RegistrationRefused); }
TEST(SimatkApp, DisplayTextAndTheFirstSessionEnd) { dialog_test::Run(DisplayTextAndTheFirstSessionEnd); }
TEST(SimatkApp, TheSettingReadOff) { dialog_test::Run(TheSettingReadOff); }
TEST(SimatkApp, TheWriteIndicationReadsTheSettingAgain) { dialog_test::Run(TheWriteIndicationReadsTheSettingAgain); }
TEST(SimatkApp, TheSettingChosenInTheMenu) { dialog_test::Run(TheSettingChosenInTheMenu); }
TEST(SimatkApp, SetUpMenuAndASelection) { dialog_test::Run(SetUpMenuAndASelection); }
TEST(SimatkApp, SelectItemAndSendSsAnswered) { dialog_test::Run(SelectItemAndSendSsAnswered); }
TEST(SimatkApp, ACommandInABusyStateIsDropped) { dialog_test::Run(ACommandInABusyStateIsDropped); }
TEST(SimatkApp, TimerExpiriesToldApartByHandle) { dialog_test::Run(TimerExpiriesToldApartByHandle); }
TEST(SimatkApp, ListMessagesAnswered) { dialog_test::Run(ListMessagesAnswered); }
TEST(SimatkApp, AskingBeforeActing) { dialog_test::Run(AskingBeforeActing); }
TEST(SimatkApp, ScreenBusyCheck) { dialog_test::Run(ScreenBusyCheck); }
TEST(SimatkApp, UserSetting27HidesTheSettingEntry) { dialog_test::Run(UserSetting27HidesTheSettingEntry); }
TEST(SimatkApp, CutCommandsAreDropped) { dialog_test::Run(CutCommandsAreDropped); }
TEST(SimatkApp, SetUpMenuWhileOpenAndRemoved) { dialog_test::Run(SetUpMenuWhileOpenAndRemoved); }
TEST(SimatkApp, AlphaNotificationShownAndAnswered) { dialog_test::Run(AlphaNotificationShownAndAnswered); }

}  // namespace
