// The supplementary services application's own services on a running UI
// task: call barring with its password, call waiting, own number
// presentation and the closed user group. Recorders stand in the places
// of the menu server, the SIM server and the settings store; the requests
// to resource 6 are read from a recorder in the SS server's place, and one
// scenario runs the real SS server over the network simulation. The entry
// panels' notifications are sent as the panels send them, and two cases
// type on the real panels with keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "query_code_panel.h"
#include "query_entry_field.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "ss_appl.h"
#include "ss_appl_fixture.h"
#include "ss_msg.h"
#include "ss_server.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"

namespace ss_appl_services_test {

namespace {

using namespace ss_appl_fixture;

// The recorders (the SS server's place too, unless the real one is to
// run) and the application, started.
void Make(bool ss_recorder = true) {
    InUi([ss_recorder] {
        if (!RecordersMade()) {
            Recorders();
            RouteHere(SS_SERVER_OBJECT);
            if (ss_recorder) ASSERT_NE(rec::Register(kSs, SS_SERVER_OBJECT, SS_APPL_RES_SS), 0);
        }
        pmm_record_delete(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD);
        Start();
    });
}

struct Settings {
    std::uint8_t line = 0, line2 = 0, own = 0;
    std::uint16_t cug = 0;
};
// Made and through the four start-up reads; recorders cleared.
void Ready(const Settings& s = {}) {
    Make();
    FromStore({0, 0x03, SS_STORE_ITEM_LINE, 0, s.line});
    FromStore({0, 0x03, SS_STORE_ITEM_LINE2, 0, s.line2});
    FromStore({0, 0x03, SS_STORE_ITEM_OWN_NUMBER, 0, s.own});
    FromStore({0, 0x03, SS_STORE_ITEM_CUG, 0, static_cast<std::uint8_t>(s.cug >> 8), static_cast<std::uint8_t>(s.cug)});
    ASSERT_EQ(App()->ready, 2);
    Settle();
    rec::Clear();
    service_recorder::reset();
}

// The panel's notification `code` with the typed text, as the entry
// panel sends it.
void Typed(std::uint16_t code, const char16_t* text) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, ooc_ptr(text), 0); });
    Settle();
}
void Key(std::uint16_t code) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); });
    Settle();
}

// The last SS_SERVICE_REQ the SS server's place got, unpacked.
bool LastRequest(SsRequest* r, std::size_t* count = nullptr) {
    const std::vector<Bytes> all = Got(kSs, SS_SERVICE_REQ);
    if (count) *count = all.size();
    if (all.empty()) return false;
    std::uint8_t tid = 0xEE;
    *r = SsRequest{};
    if (!ss_msg_service_req_unpack(all.back().data(), static_cast<std::uint32_t>(all.back().size()), &tid, r))
        return false;
    return tid == 0;
}

// The notes asked for so far: descriptor and the text of their parameter.
struct NoteSeen {
    OocWord descriptor;
    AttrWord text;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        const auto* p = ooc_as<const AttrWord>(m.a2);
        out.push_back({m.a1, p ? p[2] : 0});
    }
    return out;
}
AttrWord Id(std::uint16_t text) { return static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(TEXT_ID(text))); }

// The labels (item, text) and marks asked of the menu server.
std::vector<std::pair<std::uint16_t, OocWord>> Labels() {
    std::vector<std::pair<std::uint16_t, OocWord>> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        OocWord t = 0;
        if (b.size() >= 8 + sizeof t) std::memcpy(&t, b.data() + 8, sizeof t);
        out.emplace_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]), t);
    }
    return out;
}
std::uint16_t LastMark() {
    const Bytes b = Last(kMenu, MENU_REQ_CURRENT);
    return b.size() >= 4 ? static_cast<std::uint16_t>(b[2] << 8 | b[3]) : 0;
}
std::uint16_t LastShown() {
    const Bytes b = Last(kMenu, 0x04);
    return b.size() >= 4 ? static_cast<std::uint16_t>(b[2] << 8 | b[3]) : 0;
}

std::uint16_t RecordIndex() {
    std::uint16_t v = 0xEEEE;
    InUi([&] {
        if (!ss_settings_read_field(SS_SET_CUG_INDEX, &v, 2)) v = 0xEEEE;
    });
    return v;
}

std::u16string EntryText() {
    const ucs2_char* t = App()->cug_entry_text;
    std::u16string s;
    for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}

// ---- Call barring ----

// The password of an activation must be four characters: any other
// length shows text 2375, clears the code and opens the entry again with
// its prompt; nothing is sent. Four characters go out.
void BarringCodeOfFourOnly() {
    struct Case {
        const char16_t* typed;
        bool refused;
    };
    const Case cases[] = {{u"123", true}, {u"", true}, {u"12345", true}, {u"1234", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed " << std::u16string(c.typed).size() << " characters");
        Ready();
        Select(155);
        ASSERT_EQ(App()->state, SS_PASSWORD_ENTRY);
        ASSERT_EQ(App()->panel_id, SS_PANEL_CODE_ENTRY);
        EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_CODE);
        Typed(280, c.typed);
        std::size_t sent = 0;
        SsRequest r;
        const bool got = LastRequest(&r, &sent);
        const std::vector<NoteSeen> notes = Notes();
        if (c.refused) {
            EXPECT_EQ(sent, 0u) << "a refused code was sent";
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WARNING));
            EXPECT_EQ(notes[0].text, Id(2375));
            EXPECT_EQ(App()->state, SS_PASSWORD_ENTRY);
            EXPECT_EQ(App()->panel_id, SS_PANEL_CODE_ENTRY) << "the entry opened again";
            EXPECT_NE(App()->panel_state, SM_PANEL_NONE);
            EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_CODE);
            ASSERT_NE(App()->entered_code, nullptr);
            EXPECT_EQ(App()->entered_code[0], 0) << "the code cleared";
        } else {
            ASSERT_TRUE(got);
            EXPECT_EQ(sent, 1u);
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(r.operation, SS_REQ_OP_ACTIVATE);
            EXPECT_EQ(r.ss_code, 33);
            EXPECT_EQ(r.info_kind, SS_INFO_PASSWORD);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.info), 4), "1234");
            EXPECT_EQ(App()->state, SS_REQUEST_SENT);
            EXPECT_EQ(App()->return_item, 154);
            EXPECT_EQ(App()->stack.depth, 0) << "13 and 31 popped";
            EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_NONE);
        }
        Finish();
    }
}

// The reopened entry asks again with prompt 2373 (the panel's command 279
// once it has opened).
void BarringEntryOpensAgainWithItsPrompt() {
    Ready();
    Select(160);
    Typed(280, u"123");
    ASSERT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    EXPECT_EQ(App()->panel_id, SS_PANEL_CODE_ENTRY);
    // Four digits now: the deactivation of the international barring.
    Typed(280, u"0000");
    SsRequest r;
    ASSERT_TRUE(LastRequest(&r));
    EXPECT_EQ(r.operation, SS_REQ_OP_DEACTIVATE);
    EXPECT_EQ(r.ss_code, 331);
    EXPECT_EQ(App()->return_item, 158);
    Finish();
}

// Activation, cancellation and status by item: the operation, the code,
// the basic service (89 only on line 2 where it is selected and
// supported, and never for a status check but of roaming incoming calls)
// and the submenu shown afterwards.
void BarringRequestsByItem() {
    struct Case {
        std::uint16_t item;
        std::uint8_t line, line2;
        std::uint8_t operation;
        std::uint16_t code;
        std::uint8_t basic_service;
        std::uint16_t submenu;
    };
    const Case cases[] = {
        {155, 1, 1, SS_REQ_OP_ACTIVATE, 33, 89, 154},     {155, 0, 1, SS_REQ_OP_ACTIVATE, 33, 0, 154},
        {155, 1, 0, SS_REQ_OP_ACTIVATE, 33, 0, 154},      {157, 1, 1, SS_REQ_OP_INTERROGATE, 33, 0, 154},
        {173, 1, 1, SS_REQ_OP_INTERROGATE, 351, 89, 170}, {173, 1, 0, SS_REQ_OP_INTERROGATE, 351, 0, 170},
        {161, 1, 1, SS_REQ_OP_INTERROGATE, 331, 0, 158},  {165, 0, 0, SS_REQ_OP_INTERROGATE, 332, 0, 162},
        {169, 0, 0, SS_REQ_OP_INTERROGATE, 35, 0, 166},   {164, 0, 0, SS_REQ_OP_DEACTIVATE, 332, 0, 162},
        {167, 0, 0, SS_REQ_OP_ACTIVATE, 35, 0, 166},      {172, 1, 1, SS_REQ_OP_DEACTIVATE, 351, 89, 170},
        {174, 1, 1, SS_REQ_OP_DEACTIVATE, 330, 89, 174},  {174, 0, 0, SS_REQ_OP_DEACTIVATE, 330, 0, 174},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " line " << int(c.line) << " line 2 " << int(c.line2));
        Settings s;
        s.line = c.line;
        s.line2 = c.line2;
        Ready(s);
        Select(c.item);
        const bool status = c.operation == SS_REQ_OP_INTERROGATE;
        if (!status) {
            ASSERT_EQ(App()->state, SS_PASSWORD_ENTRY);
            Typed(280, u"9876");
        }
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.operation, c.operation);
        EXPECT_EQ(r.ss_code, c.code);
        EXPECT_EQ(r.basic_service, c.basic_service);
        EXPECT_EQ(r.info_kind, SS_INFO_PASSWORD);
        const std::string password(reinterpret_cast<const char*>(r.info), 4);
        EXPECT_EQ(password, status ? std::string(4, '\0') : "9876");
        EXPECT_EQ(App()->return_item, c.submenu);
        EXPECT_EQ(App()->state, SS_REQUEST_SENT);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// Leaving the code entry: 244 ends without showing an item, 254 shows the
// selected item again; neither sends anything.
void BarringEntryLeft() {
    for (const std::uint16_t code : {244, 254}) {
        SCOPED_TRACE(code);
        Ready();
        Select(168);
        Key(code);
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->stack.depth, 0);
        EXPECT_EQ(App()->return_item, 0);
        EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_NONE);
        EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty());
        EXPECT_EQ(LastShown(), code == 254 ? 168 : 0);
        Finish();
    }
}

// The password change: old, new and a different repetition show 926 and
// go back to the new password's step (prompt 2284) with the old one kept;
// new and an equal repetition then send old, new, new.
void PasswordChangeSteps() {
    Ready();
    Select(SS_ITEM_BARRING_PASSWORD);
    ASSERT_EQ(App()->state, SS_PASSWORD_CHANGE);
    EXPECT_EQ(App()->panel_id, SS_PANEL_PASSWORD_CHANGE);
    EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_CHANGE);
    EXPECT_EQ(App()->prompt, 2330);
    struct Step {
        const char16_t* typed;
        std::uint16_t prompt;  // afterwards
        std::uint16_t note;    // 0: none
    };
    const Step steps[] = {
        {u"1111", 2284, 0}, {u"2222", 2957, 0}, {u"3333", 2284, 926},
        {u"44", 2284, 2375}, {u"4444", 2957, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "after " << std::u16string(s.typed).size() << " characters, prompt "
                                        << App()->prompt);
        service_recorder::reset();
        Typed(280, s.typed);
        EXPECT_EQ(App()->state, SS_PASSWORD_CHANGE);
        EXPECT_EQ(App()->prompt, s.prompt);
        EXPECT_EQ(App()->panel_id, SS_PANEL_PASSWORD_CHANGE);
        EXPECT_NE(App()->panel_state, SM_PANEL_NONE);
        const std::vector<NoteSeen> notes = Notes();
        if (s.note) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WARNING));
            EXPECT_EQ(notes[0].text, Id(s.note));
        } else {
            EXPECT_TRUE(notes.empty());
        }
        EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty());
    }
    Typed(280, u"4444");
    SsRequest r;
    ASSERT_TRUE(LastRequest(&r));
    EXPECT_EQ(r.operation, SS_REQ_OP_REGISTER_PASSWORD);
    EXPECT_EQ(r.ss_code, 0);
    EXPECT_EQ(r.basic_service, 0);
    EXPECT_EQ(r.info_kind, SS_INFO_PASSWORD_CHANGE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.info), 12), "111144444444");
    EXPECT_EQ(App()->state, SS_REQUEST_SENT);
    EXPECT_EQ(App()->stack.depth, 0) << "15 and 32 popped";
    Finish();
}

// Both keys of the change's entry end it.
void PasswordChangeLeft() {
    for (const std::uint16_t code : {244, 254}) {
        SCOPED_TRACE(code);
        Ready();
        Select(SS_ITEM_BARRING_PASSWORD);
        Typed(280, u"1111");
        Key(code);
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->stack.depth, 0);
        EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_NONE);
        EXPECT_EQ(App()->old_password, nullptr) << "the flow's buffers freed";
        EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty());
        Finish();
    }
}

// The SIM ready chain interrupting an open entry opens the same entry
// again at its end.
void EntriesReopenAfterTheSimChain() {
    struct Case {
        std::uint16_t item;
        std::uint8_t state, panel;
    };
    const Case cases[] = {{155, SS_PASSWORD_ENTRY, SS_PANEL_CODE_ENTRY},
                          {SS_ITEM_BARRING_PASSWORD, SS_PASSWORD_CHANGE, SS_PANEL_PASSWORD_CHANGE},
                          {SS_ITEM_CUG_INDEX, SS_CUG_INDEX_ENTRY, SS_PANEL_CUG_ENTRY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Ready();
        Select(c.item);
        ASSERT_EQ(App()->state, c.state);
        ToApp(kSim, SS_APPL_RES_SIM, {0, SS_SIM_READY_IND, 0, 0});
        ASSERT_EQ(App()->state, SS_CHECK_IMSI);
        ToApp(kSim, SS_APPL_RES_SIM, {0, SS_SIM_IMSI_ANSWER, 0, 0});
        ToApp(kSim, SS_APPL_RES_SIM, {0, SS_SIM_FLAGS_ANSWER, 0, 1, 0});
        Bytes csp(44, 0);
        csp[1] = SS_SIM_CSP_ANSWER;
        ToApp(kSim, SS_APPL_RES_SIM, csp);
        ToApp(kSim, SS_APPL_RES_SIM, {0, SS_SIM_CPHS_ANSWER, 0, 0});
        Settle();
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->panel_id, c.panel);
        EXPECT_NE(App()->panel_state, SM_PANEL_NONE);
        Finish();
    }
}

// Against the real SS server and the network simulation: the password
// changed, then barring of all outgoing calls activated with the new
// password; the network holds both.
void BarringThroughTheNetwork() {
    InUi([] { ss_sim_reset(); });
    static SS_Server server;
    Make(false);
    InUi([] { ASSERT_TRUE(SS_Server_create(&server, nullptr, SS_SERVER_OBJECT, nullptr)); });
    FromStore({0, 0x03, SS_STORE_ITEM_LINE, 0, 0});
    FromStore({0, 0x03, SS_STORE_ITEM_LINE2, 0, 0});
    FromStore({0, 0x03, SS_STORE_ITEM_OWN_NUMBER, 0, 0});
    FromStore({0, 0x03, SS_STORE_ITEM_CUG, 0, 0, 0});
    ASSERT_EQ(App()->ready, 2);
    Select(SS_ITEM_BARRING_PASSWORD);
    Typed(280, u"0000");
    Typed(280, u"2468");
    Typed(280, u"2468");
    ASSERT_TRUE(SettleUntil([] { return std::string(ss_sim_state().password, 4) == "2468"; }))
        << "the network's password";
    Settle();  // the network's answer through the server
    EXPECT_EQ(ss_sim_state().barring_all_outgoing, 0);
    Select(155);
    Typed(280, u"2468");
    EXPECT_TRUE(SettleUntil([] { return ss_sim_state().barring_all_outgoing != 0; })) << "barring activated";
    InUi([] { CM_ComMgr_Unregister(&server); });
    Finish();
}

// ---- Call waiting ----

void WaitingRequestsByItem() {
    struct Case {
        std::uint16_t item;
        std::uint8_t line, line2, operation, basic_service;
    };
    const Case cases[] = {{204, 0, 0, SS_REQ_OP_ACTIVATE, 0},
                          {205, 1, 1, SS_REQ_OP_DEACTIVATE, 89},
                          {206, 1, 0, SS_REQ_OP_INTERROGATE, 0},
                          {206, 1, 1, SS_REQ_OP_INTERROGATE, 89}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Settings s;
        s.line = c.line;
        s.line2 = c.line2;
        Ready(s);
        Select(c.item);
        SsRequest r;
        ASSERT_TRUE(LastRequest(&r));
        EXPECT_EQ(r.operation, c.operation);
        EXPECT_EQ(r.ss_code, 43);
        EXPECT_EQ(r.basic_service, c.basic_service);
        EXPECT_EQ(r.info_kind, SS_INFO_NONE);
        EXPECT_EQ(App()->return_item, SS_ITEM_WAITING);
        EXPECT_EQ(App()->state, SS_REQUEST_SENT);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// ---- Own number presentation ----

// Each choice relabels item 207 and writes item 9; the store's answer
// shows the choice's note and item 207; the store's change indication
// then marks the item.
void OwnNumberChoices() {
    struct Case {
        std::uint16_t item;
        std::uint8_t value;
        std::uint16_t label, note;
    };
    const Case cases[] = {{208, 0, 1770, 2512}, {209, 1, 1771, 2511}, {210, 2, 1772, 2510}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Settings s;
        s.own = c.value == 1 ? 2 : 1;
        Ready(s);
        Select(c.item);
        EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_OWN_NUMBER, c.value}));
        ASSERT_EQ(Labels().size(), 1u);
        EXPECT_EQ(Labels()[0].first, SS_ITEM_OWN_NUMBER);
        EXPECT_EQ(Labels()[0].second, ooc_ptr(TEXT_ID(c.label)));
        EXPECT_EQ(App()->state, SS_STORE_OWN_NUMBER);
        EXPECT_TRUE(Notes().empty()) << "the note waits for the store";
        FromStore({0, 0x05, SS_STORE_ITEM_OWN_NUMBER, 0});
        const std::vector<NoteSeen> notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WAIT));
        EXPECT_EQ(notes[0].text, Id(c.note));
        EXPECT_EQ(LastShown(), SS_ITEM_OWN_NUMBER);
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->stack.depth, 0);
        FromStore({0, 0x01, SS_STORE_ITEM_OWN_NUMBER, c.value});
        EXPECT_EQ(LastMark(), c.item);
        EXPECT_EQ(App()->own_number, c.value);
        Finish();
    }
}

// ---- Closed user group ----

// Index 5 typed: the store gets 0x00 0x05 for item 8 and item 225 the
// label 1823; after the change indication the soft indication shows "5"
// and the record keeps 5 at offset 253; choosing 227 again opens the entry
// with 5 typed. Then 0 typed: setting 0 stored, the off label, the last
// index cleared.
void CugIndexTypedAndCleared() {
    Ready();
    Select(SS_ITEM_CUG_INDEX);
    ASSERT_EQ(App()->state, SS_CUG_INDEX_ENTRY);
    EXPECT_EQ(App()->panel_id, SS_PANEL_CUG_ENTRY);
    EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_CUG);
    EXPECT_EQ(EntryText(), u"") << "no index typed before";
    Typed(255, u"5");
    EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_CUG, 0x00, 0x05}));
    ASSERT_FALSE(Labels().empty());
    EXPECT_EQ(Labels().back(), std::make_pair(SS_ITEM_CUG, ooc_ptr(TEXT_ID(SS_TXT_CUG_INDEX))));
    EXPECT_EQ(LastMark(), SS_ITEM_CUG_INDEX);
    EXPECT_EQ(App()->state, SS_STORE_CUG);
    EXPECT_EQ(App()->cug_setting, 5);
    FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
    std::vector<NoteSeen> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WAIT));
    EXPECT_EQ(LastShown(), SS_ITEM_CUG);
    EXPECT_EQ(App()->state, SS_IDLE);
    EXPECT_EQ(App()->stack.depth, 0) << "16 and 36 popped";
    service_recorder::reset();
    FromStore({0, 0x01, SS_STORE_ITEM_CUG, 0x00, 0x05});
    const std::vector<PANEL_MSG_SERVICE> soft = service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS);
    ASSERT_EQ(soft.size(), 1u);
    EXPECT_EQ(ps_get16(soft[0].code), SOFTIND_ADD);
    const auto* param = ooc_as<const AttrWord>(soft[0].a2);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(param[2])), u"5");
    EXPECT_EQ(RecordIndex(), 5);

    Select(SS_ITEM_CUG_INDEX);
    EXPECT_EQ(EntryText(), u"5") << "the last index already typed";
    rec::Clear();
    Typed(255, u"0");
    EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_CUG, 0x00, 0x00}));
    ASSERT_FALSE(Labels().empty());
    EXPECT_EQ(Labels().back(), std::make_pair(SS_ITEM_CUG, ooc_ptr(TEXT_ID(SS_TXT_CUG_OFF))));
    EXPECT_EQ(LastMark(), SS_ITEM_CUG_OFF);
    EXPECT_EQ(RecordIndex(), 0) << "the last index cleared";
    EXPECT_EQ(App()->cug_setting, 0);
    FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
    EXPECT_EQ(App()->state, SS_IDLE);
    Finish();
}

// The index's limit: 32767 is taken, 32768 and more refused with text
// 1822 and the entry opened again.
void CugIndexLimit() {
    struct Case {
        const char16_t* typed;
        bool taken;
        std::uint16_t value;
    };
    const Case cases[] = {{u"32767", true, 0x7FFF}, {u"32768", false, 0}, {u"99999", false, 0}, {u"1", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::u16string(c.typed).size() << " digits, " << c.value);
        Ready();
        Select(SS_ITEM_CUG_INDEX);
        Typed(255, c.typed);
        const std::vector<NoteSeen> notes = Notes();
        if (c.taken) {
            EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_CUG, static_cast<std::uint8_t>(c.value >> 8),
                                                 static_cast<std::uint8_t>(c.value)}));
            EXPECT_EQ(App()->state, SS_STORE_CUG);
            EXPECT_TRUE(notes.empty());
        } else {
            EXPECT_TRUE(Got(kStore, 0x04).empty());
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WARNING));
            EXPECT_EQ(notes[0].text, Id(1822));
            EXPECT_EQ(App()->state, SS_CUG_INDEX_ENTRY);
            EXPECT_EQ(App()->panel_id, SS_PANEL_CUG_ENTRY);
            EXPECT_NE(App()->panel_state, SM_PANEL_NONE);
        }
        Finish();
    }
}

// Off and preferential: labels, marks, the store write and the notes.
void CugOffAndPreferential() {
    struct Case {
        std::uint16_t item;
        std::uint16_t before;
        Bytes value;
        std::uint16_t label, note;
    };
    const Case cases[] = {{SS_ITEM_CUG_OFF, 7, {0x00, 0x00}, SS_TXT_CUG_OFF, 1821},
                          {SS_ITEM_CUG_PREFERENTIAL, 0, {0x80, 0x00}, SS_TXT_CUG_PREFERENTIAL, 1827}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Settings s;
        s.cug = c.before;
        Ready(s);
        Select(c.item);
        Bytes write{0, 0x04, SS_STORE_ITEM_CUG};
        write.insert(write.end(), c.value.begin(), c.value.end());
        EXPECT_EQ(Last(kStore, 0x04), write);
        ASSERT_FALSE(Labels().empty());
        EXPECT_EQ(Labels().back(), std::make_pair(SS_ITEM_CUG, ooc_ptr(TEXT_ID(c.label))));
        EXPECT_EQ(LastMark(), c.item);
        FromStore({0, 0x05, SS_STORE_ITEM_CUG, 0});
        const std::vector<NoteSeen> notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WAIT));
        EXPECT_EQ(notes[0].text, Id(c.note));
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// A write the store refuses (a non-zero status, or an answer without one)
// shows text 2316 as a warning and keeps the setting, the label and the
// mark that were there before; the last index too.
void RefusedStoreWriteKeepsTheSetting() {
    struct Case {
        std::uint16_t item;
        Bytes answer;
        std::uint16_t label, mark;
        const char* what;
    };
    const Case cases[] = {
        {SS_ITEM_OWN_ON, {0, 0x05, SS_STORE_ITEM_OWN_NUMBER, 1}, SS_TXT_OWN_OFF, SS_ITEM_OWN_OFF, "own number, status 1"},
        {SS_ITEM_OWN_DEFAULT, {0, 0x05, SS_STORE_ITEM_OWN_NUMBER}, SS_TXT_OWN_OFF, SS_ITEM_OWN_OFF,
         "own number, no status"},
        {SS_ITEM_CUG_PREFERENTIAL, {0, 0x05, SS_STORE_ITEM_CUG, 3}, SS_TXT_CUG_INDEX, SS_ITEM_CUG_INDEX, "CUG, status 3"},
        {SS_ITEM_CUG_INDEX, {0, 0x05, SS_STORE_ITEM_CUG, 1}, SS_TXT_CUG_INDEX, SS_ITEM_CUG_INDEX, "CUG index 0, status 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.own = 2;
        s.cug = 9;
        Ready(s);
        ASSERT_EQ(RecordIndex(), 9);
        Select(c.item);
        if (c.item == SS_ITEM_CUG_INDEX) Typed(255, u"0");
        rec::Clear();
        FromStore(c.answer);
        const std::vector<NoteSeen> notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WARNING));
        EXPECT_EQ(notes[0].text, Id(2316));
        ASSERT_FALSE(Labels().empty());
        const std::uint16_t item = c.label >= SS_TXT_CUG_OFF ? SS_ITEM_CUG : SS_ITEM_OWN_NUMBER;
        EXPECT_EQ(Labels().back(), std::make_pair(item, ooc_ptr(TEXT_ID(c.label))));
        EXPECT_EQ(LastMark(), c.mark);
        EXPECT_EQ(App()->own_number, 2);
        EXPECT_EQ(App()->cug_setting, 9);
        EXPECT_EQ(RecordIndex(), 9);
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// On the UI platform's entry panels, typed with keys through the keyboard
// server: the barring password (masked, four digits at most) reaches the
// SS request; the closed user group's index, shown as typed, is stored.
QueryEntryField* EntryField() {
    return static_cast<QueryEntryField*>(dialog_test::ChildOf(App(), QUERY_CODE_CHILD_FIELD));
}
std::u16string EntryShown() {
    std::u16string out;
    InUi([&] {
        if (QueryEntryField* f = EntryField()) out = reinterpret_cast<const char16_t*>(f->shown);
    });
    return out;
}

void BarringPasswordTypedOnTheEntry() {
    Ready();
    Select(155);
    ASSERT_EQ(App()->state, SS_PASSWORD_ENTRY);
    ASSERT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    bool code_panel = false;
    InUi([&] {
        const auto* panel = static_cast<const Panel*>(dialog_test::PanelOf(App()));
        code_panel = panel && EntryField() && widget_class_of(EntryField()) == &QueryCodeField_Class;
    });
    ASSERT_TRUE(code_panel) << "the code entry panel is open";
    for (const char k : std::string("98765")) dialog_test::Key(static_cast<std::uint16_t>(k));
    EXPECT_EQ(EntryShown(), u"****") << "masked, and the fifth digit refused at the length of 4";
    EXPECT_TRUE(Got(kSs, SS_SERVICE_REQ).empty()) << "nothing sent before the entry is confirmed";
    dialog_test::Key(0xE003);
    SsRequest r;
    ASSERT_TRUE(LastRequest(&r));
    EXPECT_EQ(r.operation, SS_REQ_OP_ACTIVATE);
    EXPECT_EQ(r.ss_code, 33);
    EXPECT_EQ(r.info_kind, SS_INFO_PASSWORD);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.info), 4), "9876");
    EXPECT_EQ(App()->state, SS_REQUEST_SENT);
    EXPECT_TRUE(SettleUntil([] { return dialog_test::PanelOf(App()) == nullptr || App()->panel_id != SS_PANEL_CODE_ENTRY; }))
        << "the entry closed";
    Finish();
}

void CugIndexTypedOnTheEntry() {
    Ready();
    Select(SS_ITEM_CUG_INDEX);
    ASSERT_EQ(App()->state, SS_CUG_INDEX_ENTRY);
    ASSERT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    EXPECT_EQ(EntryShown(), u"") << "no index typed before";
    for (const char k : std::string("12*#")) dialog_test::Key(static_cast<std::uint16_t>(k));
    EXPECT_EQ(EntryShown(), u"12") << "a number shows as typed, digits only";
    EXPECT_TRUE(Got(kStore, 0x04).empty());
    dialog_test::Key(0xE003);
    EXPECT_EQ(Last(kStore, 0x04), (Bytes{0, 0x04, SS_STORE_ITEM_CUG, 0x00, 0x0C})) << "index 12 stored";
    EXPECT_EQ(App()->state, SS_STORE_CUG);
    Finish();
}

// Leaving the index entry marks the item of the setting as it is.
void CugEntryLeft() {
    for (const std::uint16_t code : {244, 254}) {
        SCOPED_TRACE(code);
        Settings s;
        s.cug = SS_CUG_PREFERENTIAL;
        Ready(s);
        Select(SS_ITEM_CUG_INDEX);
        Key(code);
        EXPECT_EQ(LastMark(), SS_ITEM_CUG_PREFERENTIAL);
        EXPECT_TRUE(Got(kStore, 0x04).empty());
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(App()->stack.depth, 0);
        EXPECT_EQ(App()->panel_to_reopen, SS_REOPEN_NONE);
        Finish();
    }
}

}  // namespace

TEST(SsApplServices, BarringCodeOfFourOnly) { dialog_test::Run(BarringCodeOfFourOnly); }
TEST(SsApplServices, BarringEntryOpensAgainWithItsPrompt) { dialog_test::Run(BarringEntryOpensAgainWithItsPrompt); }
TEST(SsApplServices, BarringRequestsByItem) { dialog_test::Run(BarringRequestsByItem); }
TEST(SsApplServices, BarringEntryLeft) { dialog_test::Run(BarringEntryLeft); }
TEST(SsApplServices, PasswordChangeSteps) { dialog_test::Run(PasswordChangeSteps); }
TEST(SsApplServices, PasswordChangeLeft) { dialog_test::Run(PasswordChangeLeft); }
TEST(SsApplServices, EntriesReopenAfterTheSimChain) { dialog_test::Run(EntriesReopenAfterTheSimChain); }
TEST(SsApplServices, BarringThroughTheNetwork) { dialog_test::Run(BarringThroughTheNetwork); }
TEST(SsApplServices, WaitingRequestsByItem) { dialog_test::Run(WaitingRequestsByItem); }
TEST(SsApplServices, OwnNumberChoices) { dialog_test::Run(OwnNumberChoices); }
TEST(SsApplServices, CugIndexTypedAndCleared) { dialog_test::Run(CugIndexTypedAndCleared); }
TEST(SsApplServices, CugIndexLimit) { dialog_test::Run(CugIndexLimit); }
TEST(SsApplServices, CugOffAndPreferential) { dialog_test::Run(CugOffAndPreferential); }
TEST(SsApplServices, RefusedStoreWriteKeepsTheSetting) { dialog_test::Run(RefusedStoreWriteKeepsTheSetting); }
TEST(SsApplServices, CugEntryLeft) { dialog_test::Run(CugEntryLeft); }
TEST(SsApplServices, BarringPasswordTypedOnTheEntry) { dialog_test::Run(BarringPasswordTypedOnTheEntry); }
TEST(SsApplServices, CugIndexTypedOnTheEntry) { dialog_test::Run(CugIndexTypedOnTheEntry); }

}  // namespace ss_appl_services_test
