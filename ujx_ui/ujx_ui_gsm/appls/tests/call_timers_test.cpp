// The call timers application on a running UI task (the common dialogs'
// harness): the harness's settings store (its stand-in, in the driving
// task) keeps the records; recorders in the places of the menu server, the
// time server and the security server. The call server's indications and
// the time server's clock ticks (0x190E) are sent to the application as
// those servers send them: a second is a tick, never a wait.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "call_timers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sec_msg.h"
#include "security_server.h"
#include "text.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kTime, kSec, kCall };
constexpr std::uint16_t kTimeObject = 0x1D, kSecObject = 0x47, kCallObject = 0x30;

callt_ui_ujx2Application* App() { return call_timers_get(); }

void Recorders() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kTimeObject] = routes[kSecObject] = routes[kCallObject] =
        routes[CALL_TIMERS_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, CALLT_RES_MENU), 0);
    ASSERT_NE(rec::Register(kTime, kTimeObject, CALLT_RES_TIME), 0);
    ASSERT_NE(rec::Register(kSec, kSecObject, ZN_SECURITY), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, 0), 0);
}

Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}
Bytes CountersRecord(const std::vector<std::uint32_t>& c, std::uint8_t tag) {
    Bytes b;
    for (unsigned k = 0; k < CALLT_COUNTERS; ++k) {
        const Bytes w = Be32(k < c.size() ? c[k] : 0);
        b.insert(b.end(), w.begin(), w.end());
    }
    b.push_back(tag);
    return b;
}

struct Stored {
    std::vector<std::uint32_t> counters = std::vector<std::uint32_t>(CALLT_COUNTERS, 0);
    std::uint8_t tag = 0;
    std::uint32_t total = 0;
    std::uint8_t line = 0;
    std::uint8_t counters_status = 0, total_status = 0;
};

// The store holds `s`; the application made and started; its three reads
// answered by the store.
void Make(const Stored& s = {}) {
    settings_store_standin_reset();
    settings_store_standin_item_set(CALLT_RECORD_COUNTERS, CountersRecord(s.counters, s.tag), s.counters_status);
    settings_store_standin_item_set(CALLT_RECORD_TOTAL, Be32(s.total), s.total_status);
    settings_store_standin_item_set(CALLT_RECORD_LINE, {s.line});
    InUi([] {
        Recorders();
        if (testing::Test::HasFatalFailure()) return;
        rec::Clear();
        callt_ui_ujx2Application_create(CALL_TIMERS_OBJECT);
        ooc_send0(call_timers_get(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return App()->mode == CALLT_MODE_RUNNING; })) << "the start never ended";
}
void Finish() {
    InUi([] { call_timers_destroy(); });
}

void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, CALL_TIMERS_OBJECT, b); });
}
// CALL_CONNECTED_IND: call id, mode (6 on line 2), no number, one call
// information sub-block whose sixth byte says a call from the network.
void Connected(std::uint8_t id, std::uint8_t line, bool received) {
    ToApp(kCall, CALLT_RES_CALL,
          {0, 0x03, id, static_cast<std::uint8_t>(line ? 6 : 5), 0, 1, 0x03, 10, 0, 0, 0,
           static_cast<std::uint8_t>(received ? 1 : 0), 0, 0, 0, 0});
}
void Released(std::uint8_t id, std::uint8_t message = 0x09) { ToApp(kCall, CALLT_RES_CALL, {0, message, id, 0}); }
void Ticks(unsigned n) {
    InUi([n] {
        for (unsigned k = 0; k < n; ++k) rec::SendFrom(rec::Object(kTime), CALLT_RES_TIME, CALL_TIMERS_OBJECT, {0, 0x0E, 0, 0});
    });
}
void MenuShown(std::uint16_t item, std::uint8_t kind) {
    ToApp(kMenu, CALLT_RES_MENU,
          {0, MENU_OWNER_CLOSED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0, kind});
}
void Select(std::uint16_t item) {
    ToApp(kMenu, CALLT_RES_MENU,
          {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1, 0});
}

std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The store's write requests for `record`, their data.
std::vector<Bytes> Writes(std::uint8_t record) {
    std::vector<Bytes> out;
    for (const Bytes& b : settings_store_standin_requests())
        if (b.size() >= 3 && b[1] == 0x04 && b[2] == record) out.emplace_back(b.begin() + 3, b.end());
    return out;
}
std::vector<std::uint32_t> Counters() {
    std::vector<std::uint32_t> out;
    InUi([&] { out.assign(std::begin(App()->counters), std::end(App()->counters)); });
    return out;
}
struct ItemText {
    std::uint16_t item;
    std::uint8_t line;
    OocWord text;
    bool operator==(const ItemText&) const = default;
};
std::vector<ItemText> ItemTexts() {
    std::vector<ItemText> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        if (b.size() < sizeof(MENU_ITEM_VALUE_REQ)) continue;
        OocWord v = 0;
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        out.push_back({static_cast<std::uint16_t>(b[2] << 8 | b[3]), b[4], v});
    }
    return out;
}
std::u16string Str(const ucs2_char* t) { return std::u16string(t, t + ucs2_strlen(t)); }
std::u16string Format(std::uint32_t seconds) {
    ucs2_char out[CALLT_TEXT];
    call_timers_format(seconds, nullptr, out);
    return Str(out);
}

// ---- Start ----

// The three records are read in turn; the menu gets the four text buffers.
// A refused read counts from 0.
void StartReadsTheRecords() {
    struct Case {
        std::uint8_t counters_status, total_status;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 2}}) {
        SCOPED_TRACE(std::to_string(c.counters_status) + " " + std::to_string(c.total_status));
        Stored s;
        s.counters = {1, 2, 3, 4, 5, 6, 7, 8};
        s.tag = 2;
        s.total = 4000;
        s.line = 1;
        s.counters_status = c.counters_status;
        s.total_status = c.total_status;
        Make(s);
        const std::vector<Bytes> reads = settings_store_standin_requests();
        ASSERT_EQ(reads.size(), 3u);
        EXPECT_EQ(reads[0], (Bytes{0, 0x02, CALLT_RECORD_COUNTERS}));
        EXPECT_EQ(reads[1], (Bytes{0, 0x02, CALLT_RECORD_TOTAL}));
        EXPECT_EQ(reads[2], (Bytes{0, 0x02, CALLT_RECORD_LINE}));
        EXPECT_EQ(Counters(), c.counters_status ? std::vector<std::uint32_t>(8, 0)
                                                : (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(App()->tag, c.counters_status ? 0 : 2);
        EXPECT_EQ(App()->total, c.total_status ? 0u : 4000u);
        EXPECT_EQ(App()->selected_line, 1);
        EXPECT_EQ(App()->displayed_line, 1);
        EXPECT_EQ(App()->shown_item, CALLT_ITEM_CURRENT);
        EXPECT_EQ(App()->multiparty_line, CALLT_NO_LINE);
        callt_ui_ujx2Application* a = App();
        EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{CALLT_ITEM_CURRENT, 1, ooc_ptr(a->current_text)},
                                                      {CALLT_ITEM_ALL, 1, ooc_ptr(a->all_text)},
                                                      {CALLT_ITEM_DIALLED, 1, ooc_ptr(a->dialled_text)},
                                                      {CALLT_ITEM_RECEIVED, 1, ooc_ptr(a->received_text)}}));
        Finish();
    }
}

// Nothing counts before the start has ended.
void NothingBeforeTheStart() {
    settings_store_standin_reset();
    InUi([] {
        Recorders();
        rec::Clear();
        callt_ui_ujx2Application_create(CALL_TIMERS_OBJECT);
        // Not started: no read asked, the mode stays 0.
    });
    Connected(1, 0, true);
    Ticks(3);
    EXPECT_EQ(App()->mode, CALLT_MODE_CREATED);
    EXPECT_EQ(App()->displayed_call, 0);
    EXPECT_EQ(App()->total, 0u);
    EXPECT_TRUE(Got(kTime, 0x0C).empty());
    Finish();
}

// ---- Counting ----

// Two calls on line 1 (one received, one dialled) and one on line 2: per
// tick the line-1 counters advance one second each, not two, and the
// line-2 ones one second; the second call on line 1 does not clear its
// current counter; the clock tick is started once.
void CountingPerLine() {
    Stored s;
    s.counters = {100, 200, 300, 400, 500, 600, 700, 800};
    s.total = 50;
    Make(s);
    Connected(1, 0, true);
    EXPECT_EQ(Got(kTime, 0x0C), (std::vector<Bytes>{{0, 0x0C, 1, 1}}));
    EXPECT_EQ(ItemTexts().back(), (ItemText{CALLT_ITEM_CURRENT, 0, ooc_ptr(TEXT_ID(CALLT_TXT_CURRENT))}));
    EXPECT_EQ(Counters()[CALLT_CURRENT_1], 0u) << "the line's first call starts its current counter";
    Ticks(2);
    Connected(2, 0, false);
    EXPECT_EQ(Counters()[CALLT_CURRENT_1], 2u) << "a second call on the line cleared its current counter";
    Connected(3, 1, false);
    EXPECT_EQ(Counters()[CALLT_CURRENT_2], 0u);
    EXPECT_EQ(Got(kTime, 0x0C).size(), 1u);
    EXPECT_EQ(App()->displayed_call, 3);
    EXPECT_EQ(App()->displayed_line, 1);
    Ticks(3);
    EXPECT_EQ(Counters(), (std::vector<std::uint32_t>{100 + 5, 200, 300 + 3, 400 + 3, 5, 3, 700 + 5, 800 + 3}));
    EXPECT_EQ(App()->total, 50u + 5);
    Finish();
}

// At the release the counters are stored with the line's tag, whatever
// the countdown; a running call stores every 60 seconds with tag 0; the
// last release stops the clock tick.
void StoringAtReleaseAndEveryMinute() {
    Make();
    Connected(1, 0, false);
    Ticks(59);
    EXPECT_TRUE(Writes(CALLT_RECORD_COUNTERS).empty()) << "stored before the minute";
    Released(1);
    ASSERT_EQ(Writes(CALLT_RECORD_COUNTERS).size(), 1u);
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS)[0], CountersRecord({0, 0, 59, 0, 59, 0, 59, 0}, 1));
    EXPECT_EQ(Writes(CALLT_RECORD_TOTAL), (std::vector<Bytes>{Be32(59)}));
    EXPECT_EQ(settings_store_standin_item(CALLT_RECORD_COUNTERS), CountersRecord({0, 0, 59, 0, 59, 0, 59, 0}, 1));
    EXPECT_EQ(Got(kTime, 0x0C).back(), (Bytes{0, 0x0C, 1, 2}));
    EXPECT_EQ(ItemTexts().back(), (ItemText{CALLT_ITEM_CURRENT, 0, ooc_ptr(TEXT_ID(CALLT_TXT_LAST))}));
    Ticks(5);
    EXPECT_EQ(App()->total, 59u) << "counted without a call";

    Connected(2, 1, true);
    Ticks(59);
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS).size(), 1u);
    Ticks(1);
    ASSERT_EQ(Writes(CALLT_RECORD_COUNTERS).size(), 2u);
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS)[1], CountersRecord({0, 60, 59, 0, 59, 60, 59, 60}, CALLT_TAG_PERIODIC));
    EXPECT_EQ(Writes(CALLT_RECORD_TOTAL).back(), Be32(119));
    Ticks(60);
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS).size(), 3u);
    Released(2, 0x54);
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS).back(), CountersRecord({0, 120, 59, 0, 59, 120, 59, 120}, 2));
    Released(2, 0x04);
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS).size(), 4u) << "a call not in the table released again";
    Finish();
}

// A seventh call is not counted; its release changes nothing.
void SeventhCall() {
    Make();
    for (std::uint8_t id = 1; id <= 7; ++id) Connected(id, 0, false);
    EXPECT_EQ(App()->displayed_call, 6);
    Released(7);
    EXPECT_TRUE(Writes(CALLT_RECORD_COUNTERS).empty());
    for (std::uint8_t id = 1; id <= 6; ++id) Released(id);
    EXPECT_EQ(App()->displayed_call, 0);
    EXPECT_EQ(Got(kTime, 0x0C).back(), (Bytes{0, 0x0C, 1, 2}));
    Finish();
}

// A connected indication whose direction byte (after the number of byte
// 4's length) lies past its end is dropped, as are indications too short
// for their call id; one byte more is taken.
void ShortIndicationsDropped() {
    Make();
    // A number of 2 characters: the direction at byte 15.
    const Bytes two_chars = {0, 0x03, 4, 5, 2, 0, '1', 0, '2', 1, 0x03, 10, 0, 0, 0};
    ToApp(kCall, CALLT_RES_CALL, two_chars);
    ToApp(kCall, CALLT_RES_CALL, {0, 0x03, 4, 5});
    ToApp(kCall, CALLT_RES_CALL, {0, 0x09});
    EXPECT_EQ(App()->displayed_call, 0);
    EXPECT_TRUE(Got(kTime, 0x0C).empty());
    Bytes whole = two_chars;
    whole.push_back(1);
    ToApp(kCall, CALLT_RES_CALL, whole);
    EXPECT_EQ(App()->displayed_call, 4);
    EXPECT_EQ(App()->calls[0].direction, 1);
    Finish();
}

// A conference and its members: the multiparty is displayed; a member's
// release leaves it with two; the next makes the last member the displayed
// call.
void MultipartyCall() {
    Make();
    Connected(1, 0, false);
    Connected(2, 0, true);
    Connected(3, 0, false);
    ToApp(kCall, CALLT_RES_CALL, {0, 0x29, 0, 1});
    EXPECT_EQ(App()->displayed_call, CALLT_MULTIPARTY_CALL);
    EXPECT_EQ(App()->multiparty_line, 0);
    Released(1);
    EXPECT_EQ(App()->displayed_call, CALLT_MULTIPARTY_CALL);
    Released(2);
    EXPECT_EQ(App()->displayed_call, 3);
    EXPECT_EQ(App()->multiparty_line, CALLT_NO_LINE);
    Ticks(1);
    EXPECT_EQ(Counters()[CALLT_DIALLED_1], 1u);
    Finish();
}

// ---- Clearing ----

// During a call item 100 shows the warning 2316 and the menu item again,
// asks no code and clears nothing, not even after a code answer.
void ClearingDuringACallRefused() {
    Stored s;
    s.counters = {1, 2, 3, 4, 5, 6, 7, 8};
    Make(s);
    Connected(1, 0, false);
    Select(CALLT_ITEM_CLEAR);
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{CALLT_TXT_NOT_ALLOWED}));
    ASSERT_EQ(rec::Notes().size(), 1u);
    EXPECT_EQ(rec::Notes()[0].definition, &NOTE_WARNING);
    const std::vector<Bytes> opens = Got(kMenu, 0x11);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(Bytes(opens[0].begin(), opens[0].begin() + 6), (Bytes{0, 0x11, 0, CALLT_ITEM_CLEAR, 1, 0}));
    EXPECT_TRUE(Got(kSec, SEC_CODE_GET_REQ).empty());
    ToApp(kSec, ZN_SECURITY, {1, SEC_CODE_GET_DONE_RESP, 0, 0});
    EXPECT_EQ(Counters()[CALLT_RECEIVED_1], 1u) << "cleared without the code asked";
    Finish();
}

// Without a call item 100 asks the security code; its answers: accepted
// clears the four counters of the displayed line (tag 4, stored, the wait
// note with the menu open); cancelled with back (16) shows the item again,
// with the end key (15) leaves the menu, a wrong code does nothing.
void ClearingAfterTheSecurityCode() {
    struct Case {
        std::uint8_t answer, cause;
        bool cleared;
        std::uint8_t menu;  // menu request sent, 0 none
    };
    const Case cases[] = {{SEC_CODE_GET_DONE_RESP, 0, true, 0},
                          {SEC_CODE_GET_ERROR_RESP, 16, false, 0x11},
                          {SEC_CODE_GET_ERROR_RESP, 15, false, 0x06},
                          {SEC_CODE_GET_ERROR_RESP, SEC_CAUSE_WRONG_CODE, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + " " + std::to_string(c.cause));
        Stored s;
        s.counters = {1, 2, 3, 4, 5, 6, 7, 8};
        s.total = 99;
        s.line = 1;
        Make(s);
        MenuShown(CALLT_ITEM_MENU, 1);
        Select(CALLT_ITEM_CLEAR);
        EXPECT_EQ(Got(kSec, SEC_CODE_GET_REQ), (std::vector<Bytes>{{1, SEC_CODE_GET_REQ, SEC_CODE_SECURITY, 0}}));
        EXPECT_TRUE(rec::NoteTextIds().empty());
        ToApp(kSec, ZN_SECURITY, {1, c.answer, c.cause, 0});
        if (c.cleared) {
            EXPECT_EQ(Counters(), (std::vector<std::uint32_t>{1, 0, 3, 0, 5, 0, 7, 0}));
            EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS), (std::vector<Bytes>{CountersRecord({1, 0, 3, 0, 5, 0, 7, 0}, 4)}));
            EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{CALLT_TXT_CLEARED}));
            EXPECT_EQ(Str(App()->all_text), u"00:00:00");
        } else {
            EXPECT_EQ(Counters(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_TRUE(Writes(CALLT_RECORD_COUNTERS).empty());
        }
        EXPECT_EQ(App()->total, 99u) << "the total is never cleared";
        EXPECT_EQ(Got(kMenu, 0x11).size(), c.menu == 0x11 ? 1u : 0u);
        EXPECT_EQ(Got(kMenu, 0x06).size(), c.menu == 0x06 ? 1u : 0u);
        EXPECT_EQ(App()->clear_requested, 0);
        // A second answer finds no request.
        ToApp(kSec, ZN_SECURITY, {1, SEC_CODE_GET_DONE_RESP, 0, 0});
        EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS).size(), c.cleared ? 1u : 0u);
        Finish();
    }
}

// The clearing with the phone's security server in place of the recorder
// (its records in a fresh data folder): the application's query waits
// while a wrong code is given, and the right one, given to the server as
// the code query application gives it (SEC_CODE_VERIFY_REQ), answers it
// and the counters are cleared.
std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};
Bytes Verify(std::uint8_t tid, const std::string& code) {
    Bytes b = {tid, SEC_CODE_VERIFY_REQ, SEC_CODE_SECURITY};
    b.resize(3 + 2 * SEC_CODE_FIELD, 0);
    std::memcpy(b.data() + 3, code.data(), code.size());
    return b;
}

void ClearingWithTheSecurityServer() {
    Stored s;
    s.counters = {1, 2, 3, 4, 5, 6, 7, 8};
    Make(s);
    security_server_sources_set(&kSources);
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        CM_ComMgr_Unregister(rec::Object(kSec));
        ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
        CM_ComMgr_UpdateSubscriptions();
    });
    Settle();
    rec::Clear();
    Select(CALLT_ITEM_CLEAR);
    EXPECT_EQ(App()->clear_requested, 1);
    // The query application is a recorder here: it gives the codes.
    InUi([] { rec::SendFrom(rec::Object(kCall), ZN_SECURITY, ZN_OBJ_SECURITY_SERV, Verify(7, "12345")); });
    Settle();
    EXPECT_EQ(Counters()[CALLT_ALL_1], 7u) << "cleared after a wrong code";
    EXPECT_EQ(App()->clear_requested, 1) << "the query still waits";
    InUi([] { rec::SendFrom(rec::Object(kCall), ZN_SECURITY, ZN_OBJ_SECURITY_SERV, Verify(8, "40716")); });
    EXPECT_TRUE(SettleUntil([] { return App()->clear_requested == 0; })) << "the query never answered";
    EXPECT_EQ(Counters(), (std::vector<std::uint32_t>{0, 2, 0, 4, 0, 6, 0, 8}));
    EXPECT_EQ(Writes(CALLT_RECORD_COUNTERS), (std::vector<Bytes>{CountersRecord({0, 2, 0, 4, 0, 6, 0, 8}, 4)}));
    std::vector<Bytes> verdicts;
    for (const rec::Message& m : rec::Messages(kCall))
        if (m.key >> 8 == ZN_SECURITY && m.payload.size() >= 3) verdicts.push_back({m.payload[0], m.payload[1], m.payload[2]});
    EXPECT_EQ(verdicts, (std::vector<Bytes>{{7, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE},
                                            {8, SEC_CODE_VERIFY_DONE_RESP, 0}}));
    Finish();
    InUi([] {
        security_server_delete();
        ASSERT_NE(rec::Register(kSec, kSecObject, ZN_SECURITY), 0);
    });
    security_server_sources_set(nullptr);
}

// A factory reset of everything clears the eight counters (the total
// stays); a narrower scope keeps them.
void FactoryResetScope() {
    for (const std::uint8_t scope : {0xFF, 0x01, 0xFE}) {
        SCOPED_TRACE(int(scope));
        Stored s;
        s.counters = {1, 2, 3, 4, 5, 6, 7, 8};
        s.total = 77;
        Make(s);
        ToApp(kMenu, CALLT_RES_RESTORE, {0, 0x01, scope, 0});
        EXPECT_EQ(App()->reset_scope, scope);
        EXPECT_EQ(Counters(), scope == 0xFF ? std::vector<std::uint32_t>(8, 0)
                                            : (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(App()->total, 77u);
        Finish();
    }
}

// ---- The menu ----

// The counters as the menu shows them.
void TheTimeFormat() {
    struct Case {
        std::uint32_t seconds;
        std::u16string text;
    };
    const Case cases[] = {{0, u"00:00:00"},          {9, u"00:00:09"},          {10, u"00:00:10"},
                          {59, u"00:00:59"},         {60, u"00:01:00"},         {3599, u"00:59:59"},
                          {3600, u"01:00:00"},       {36000, u"10:00:00"},      {360000, u"100:00:00"},
                          {3599999999u, u"999999:59:59"}, {3600000000u, u"00:00:00"}, {3600000001u, u"00:00:01"}};
    for (const Case& c : cases) EXPECT_EQ(Format(c.seconds), c.text) << c.seconds;
    ucs2_char out[CALLT_TEXT];
    const ucs2_char dot[] = {'.', '.', 0};
    call_timers_format(3599999999u, dot, out);
    EXPECT_EQ(Str(out), u"999999..59..") << "cut to the buffer";
}

// With the call timers menu open, each tick formats the displayed line's
// counters and sends the shown item's text; highlighting another item
// makes it the shown one; leaving the menu stops the sending; a new line
// setting is followed while no call is displayed.
void FormattedCountersInTheMenu() {
    Stored s;
    s.counters = {0, 0, 3720, 0, 0, 0, 3725, 0};
    Make(s);
    MenuShown(CALLT_ITEM_MENU, 1);
    EXPECT_EQ(App()->display_on, 1);
    EXPECT_EQ(Str(App()->all_text), u"01:02:05");
    EXPECT_EQ(Str(App()->dialled_text), u"01:02:00");
    EXPECT_EQ(Str(App()->received_text), u"00:00:00");
    Connected(1, 0, false);
    rec::Clear();
    Ticks(1);
    EXPECT_EQ(Str(App()->current_text), u"00:00:01");
    EXPECT_EQ(Str(App()->all_text), u"01:02:06");
    EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{CALLT_ITEM_CURRENT, 1, ooc_ptr(App()->current_text)}}));
    MenuShown(CALLT_ITEM_ALL, 9);
    EXPECT_EQ(App()->shown_item, CALLT_ITEM_ALL);
    rec::Clear();
    Ticks(1);
    EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{CALLT_ITEM_ALL, 1, ooc_ptr(App()->all_text)}}));
    MenuShown(CALLT_ITEM_MENU, 6);
    EXPECT_EQ(App()->display_on, 0);
    rec::Clear();
    Ticks(1);
    EXPECT_TRUE(ItemTexts().empty());
    Released(1);
    EXPECT_EQ(App()->displayed_line, 0);
    InUi([] { ASSERT_TRUE(settings_store_standin_item_change(CALLT_RECORD_LINE, {1})); });
    EXPECT_TRUE(SettleUntil([] { return App()->selected_line == 1; }));
    EXPECT_EQ(App()->displayed_line, 1);
    Finish();
}

}  // namespace

TEST(CallTimers, StartReadsTheRecords) { dialog_test::Run(StartReadsTheRecords); }
TEST(CallTimers, NothingBeforeTheStart) { dialog_test::Run(NothingBeforeTheStart); }
TEST(CallTimers, CountingPerLine) { dialog_test::Run(CountingPerLine); }
TEST(CallTimers, StoringAtReleaseAndEveryMinute) { dialog_test::Run(StoringAtReleaseAndEveryMinute); }
TEST(CallTimers, SeventhCall) { dialog_test::Run(SeventhCall); }
TEST(CallTimers, ShortIndicationsDropped) { dialog_test::Run(ShortIndicationsDropped); }
TEST(CallTimers, MultipartyCall) { dialog_test::Run(MultipartyCall); }
TEST(CallTimers, ClearingDuringACallRefused) { dialog_test::Run(ClearingDuringACallRefused); }
TEST(CallTimers, ClearingAfterTheSecurityCode) { dialog_test::Run(ClearingAfterTheSecurityCode); }
TEST(CallTimers, ClearingWithTheSecurityServer) { dialog_test::Run(ClearingWithTheSecurityServer); }
TEST(CallTimers, FactoryResetScope) { dialog_test::Run(FactoryResetScope); }
TEST(CallTimers, TheTimeFormat) { TheTimeFormat(); }
TEST(CallTimers, FormattedCountersInTheMenu) { dialog_test::Run(FormattedCountersInTheMenu); }
