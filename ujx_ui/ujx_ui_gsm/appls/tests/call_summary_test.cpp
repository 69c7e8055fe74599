// The call summary note application on a running UI task (the common
// dialogs' harness, whose settings store is the stand-in): the real call
// timers count the calls' seconds from the time server's clock ticks
// (0x190E, sent as that server sends them: a second is a tick, never a
// wait) and store their record at each release, which is what tells the
// application that a call ended. Recorders in the places of the menu
// server, the time server, the call server and the charge server answer
// as the test gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "aoc_server.h"
#include "call_summary.h"
#include "call_timers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "text.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kTime, kCall, kAoc, kRestore, kSim };
constexpr std::uint16_t kTimeObject = 0x1D, kCallObject = 0x46, kAocObject = 0xEA, kRestoreObject = 0x29,
                        kSimObject = 0x60;

// The card's charge values as the SIM server in the charge server's tests
// gives them: the meter (which an increase moves), ACMmax, the currency and
// the price per unit (price times ten to the exponent).
struct Card {
    std::uint32_t meter = 0, limit = 0;
    std::string currency;
    std::uint16_t price = 0;
    std::int8_t exponent = 0;
};
Card g_card;

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// The SIM server's place: the charge server's reads of the meter (0x15
// type 0x14), ACMmax (0x15 type 0x16) and PUCT (0x17 type 0x14) answered
// from the card, the meter's increase (0x15 type 0x12) done.
void SimAnswers(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (slot != kSim || n < 3 || !sender) return;
    Bytes a;
    if (p[1] == 0x15 && p[2] == 0x14) {
        a.assign(12, 0);
        a[1] = 0x16, a[2] = 0x14, a[3] = 0x01;
        Put32(a, 4, g_card.meter);
    } else if (p[1] == 0x15 && p[2] == 0x16) {
        a.assign(8, 0);
        a[1] = 0x16, a[2] = 0x16, a[3] = 0x01;
        Put32(a, 4, g_card.limit);
    } else if (p[1] == 0x17 && p[2] == 0x14) {
        a.assign(16, 0);
        a[1] = 0x18, a[2] = 0x14, a[3] = 0x01;
        for (std::size_t i = 0; i < g_card.currency.size() && i < 3; ++i)
            a[5 + 2 * i] = static_cast<std::uint8_t>(g_card.currency[i]);
        a[12] = static_cast<std::uint8_t>(g_card.price >> 8), a[13] = static_cast<std::uint8_t>(g_card.price);
        a[14] = static_cast<std::uint8_t>(g_card.exponent);
    } else if (p[1] == 0x15 && p[2] == 0x12 && n >= 8) {
        g_card.meter += static_cast<std::uint32_t>(p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7]);
        a.assign(8, 0);
        a[1] = 0x16, a[2] = 0x12, a[3] = 0x01;
    } else {
        return;
    }
    a[0] = p[0];
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(a.size()));
    std::copy(a.begin(), a.end(), m);
    ConnLayer_SendResponse(reinterpret_cast<void*>(sender), self, m);
}
bool g_real_aoc = false;

ctn_appl_aocApplication* App() { return call_summary_get(); }

void Recorders() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kTimeObject] = routes[kCallObject] = routes[kAocObject] =
        routes[kRestoreObject] = routes[kSimObject] = routes[CALL_TIMERS_OBJECT] = routes[CALL_SUMMARY_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(g_real_aoc ? SimAnswers : nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, CTN_RES_MENU), 0);
    ASSERT_NE(rec::Register(kTime, kTimeObject, CALLT_RES_TIME), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, CTN_RES_CALL), 0);
    if (g_real_aoc) {
        // The charge server itself over a SIM server of the test's.
        ASSERT_NE(rec::Register(kSim, kSimObject, AOC_SIM_RESOURCE), 0);
        ASSERT_NE(AocServer_create(AOC_SERVER_OBJECT), nullptr);
    } else {
        ASSERT_NE(rec::Register(kAoc, kAocObject, CTN_RES_AOC), 0);
    }
    ASSERT_NE(rec::Register(kRestore, kRestoreObject, 0), 0);
}

struct Setting {
    std::uint8_t value = 1;
    std::uint8_t status = 0;
};

// The store holds the setting; the call timers and the application made and
// started; both starts answered by the store.
void Make(Setting s = {}) {
    settings_store_standin_reset();
    settings_store_standin_item_set(CTN_RECORD_SETTING, {s.value}, s.status);
    InUi([] {
        Recorders();
        if (testing::Test::HasFatalFailure()) return;
        rec::Clear();
        callt_ui_ujx2Application_create(CALL_TIMERS_OBJECT);
        ooc_send0(call_timers_get(), CL_START);
        ctn_appl_aocApplication_create(CALL_SUMMARY_OBJECT);
        ooc_send0(call_summary_get(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] {
        return call_timers_get()->mode == CALLT_MODE_RUNNING &&
               (App()->mode == CTN_MODE_ON || App()->mode == CTN_MODE_OFF);
    })) << "the starts never ended";
}
void Finish() {
    InUi([] {
        call_summary_destroy();
        call_timers_destroy();
    });
}

void To(Slot slot, std::uint8_t resource, std::uint16_t object, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, object, b); });
}
void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) { To(slot, resource, CALL_SUMMARY_OBJECT, b); }

// The call server's connect and release, to the call timers.
void Connected(std::uint8_t id) {
    To(kCall, CALLT_RES_CALL, CALL_TIMERS_OBJECT, {0, 0x03, id, 5, 0, 1, 0x03, 10, 0, 0, 0, 0, 0, 0, 0, 0});
}
void Released(std::uint8_t id) { To(kCall, CALLT_RES_CALL, CALL_TIMERS_OBJECT, {0, 0x09, id, 0}); }
void Ticks(unsigned n) {
    InUi([n] {
        for (unsigned k = 0; k < n; ++k)
            rec::SendFrom(rec::Object(kTime), CALLT_RES_TIME, CALL_TIMERS_OBJECT, {0, 0x0E, 0, 0});
    });
}

std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
std::vector<Bytes> Writes(std::uint8_t record) {
    std::vector<Bytes> out;
    for (const Bytes& b : settings_store_standin_requests())
        if (b.size() >= 3 && b[1] == 0x04 && b[2] == record) out.emplace_back(b.begin() + 3, b.end());
    return out;
}

// The charge server's answer with the last call's cost as sub-block 0x20
// {id, 0, length in bytes with the terminator, 0, the text, its terminator,
// length mod 4 pad bytes}; none: the no-values sub-block 0x25 {0x25, 0, 0,
// 0}. `length` other than 0 gives the length byte as it is.
Bytes CostAnswer(const std::u16string& cost, bool none = false, std::uint8_t length = 0) {
    if (none) return {0, 0x14, CTN_READ_LAST_CALL, 1, 0x25, 0, 0, 0};
    const auto n = static_cast<std::uint8_t>(length ? length : 2 * cost.size() + 2);
    Bytes b{0, 0x14, CTN_READ_LAST_CALL, 2, 0x20, 0, n, 0};
    for (char16_t c : cost) b.push_back(static_cast<std::uint8_t>(c >> 8)), b.push_back(static_cast<std::uint8_t>(c));
    b.insert(b.end(), {0, 0});
    b.insert(b.end(), n % 4, 0);
    b.insert(b.end(), {0x21, 0, 4, 0, 0, '7', 0, 0});  // the meter, which is not read
    return b;
}
// The call server's call list: one 212-byte entry per state.
Bytes CallList(const std::vector<std::uint8_t>& states) {
    Bytes b{0, 0x21, static_cast<std::uint8_t>(states.size()), 0, 0, 0};
    for (std::uint8_t s : states) {
        Bytes e(CTN_ENTRY, 0);
        e[0] = 1, e[2] = s;
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// The menu's value line texts and current items, in order.
std::vector<OocWord> MenuValues() {
    std::vector<OocWord> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        if (b.size() < sizeof(MENU_ITEM_VALUE_REQ) || (b[2] << 8 | b[3]) != CTN_ITEM_SETTING || b[4] != 1) continue;
        OocWord v = 0;
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        out.push_back(v);
    }
    return out;
}
std::vector<std::uint16_t> MenuCurrent() {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_CURRENT))
        if (b.size() >= 4) out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    return out;
}
OocWord OnText() { return ooc_ptr(TEXT_ID(CTN_TXT_ON)); }
OocWord OffText() { return ooc_ptr(TEXT_ID(CTN_TXT_OFF)); }

std::u16string Str(const ucs2_char* t) { return t ? std::u16string(t, t + ucs2_strlen(t)) : std::u16string(); }

void Select(std::uint16_t item, std::uint8_t kind) {
    ToApp(kMenu, CTN_RES_MENU,
          {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), kind, 0});
}

// A call ended through the call timers and the cost asked: answers the
// charge server and the call list.
void AnswerCostAndCalls(const Bytes& cost, const std::vector<std::uint8_t>& states) {
    ASSERT_TRUE(SettleUntil([] { return App()->mode == CTN_MODE_COST; })) << "no cost asked";
    ToApp(kAoc, CTN_RES_AOC, cost);
    ASSERT_TRUE(SettleUntil([] { return App()->mode == CTN_MODE_CALL_LIST; })) << "no call list asked";
    ToApp(kCall, CTN_RES_CALL, CallList(states));
    ASSERT_TRUE(SettleUntil([] { return App()->mode == CTN_MODE_ON; }));
}

// ---- Start ----

// Record 13 gives the menu's label and current choice; a refused read
// shows the setting off.
void StartShowsTheStoredSetting() {
    struct Case {
        const char* what;
        Setting s;
        bool on;
    };
    for (const Case& c : {Case{"on", {1, 0}, true}, Case{"off", {0, 0}, false}, Case{"refused read", {1, 3}, false}}) {
        SCOPED_TRACE(c.what);
        Make(c.s);
        bool read = false;
        for (const Bytes& b : settings_store_standin_requests())
            read |= b == Bytes{0, 0x02, CTN_RECORD_SETTING};
        EXPECT_TRUE(read);
        EXPECT_EQ(MenuValues(), (std::vector<OocWord>{c.on ? OnText() : OffText()}));
        EXPECT_EQ(MenuCurrent(), (std::vector<std::uint16_t>{c.on ? CTN_ITEM_ON : CTN_ITEM_OFF}));
        EXPECT_EQ(App()->mode, c.on ? CTN_MODE_ON : CTN_MODE_OFF);
        EXPECT_EQ(App()->menu_mode, App()->mode);
        EXPECT_EQ(App()->setting_shown, c.on ? 1 : 0);
        EXPECT_TRUE(Writes(CTN_RECORD_SETTING).empty());
        Finish();
    }
}

// ---- The note ----

// Two calls: the first ends after 65 seconds while the second is up (the
// cost is asked, the call list shows a call active: no note); the second
// ends 10 seconds later: one note, with the duration the call timers stored
// for the line and the cost.
void OnlyTheLastCallGivesTheNote() {
    Make();
    Connected(1);
    Connected(2);
    Ticks(65);
    Released(1);
    AnswerCostAndCalls(CostAnswer(u"1.50"), {2, 7});
    EXPECT_TRUE(rec::Notes().empty()) << "a note while a call is still up";
    ASSERT_EQ(Got(kAoc, 0x01), (std::vector<Bytes>{{0, 0x01, CTN_READ_LAST_CALL, 0}}));
    EXPECT_EQ(Got(kCall, 0x20).size(), 1u);

    Ticks(10);
    Released(2);
    AnswerCostAndCalls(CostAnswer(u"EUR 2.75"), {7, 9});
    // The duration is the line's current-call counter of the stored record
    // (stored at the minute, tag 0, and at each release, the line's tag).
    const std::vector<Bytes> stored = Writes(CALLT_RECORD_COUNTERS);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0][32], 0);
    EXPECT_EQ(stored[1][32], 1);
    const Bytes& last = stored.back();
    ASSERT_EQ(last.size(), CALLT_COUNTERS_SIZE);
    EXPECT_EQ(last[32], 1) << "the line's tag";
    const std::uint32_t seconds = static_cast<std::uint32_t>(last[16] << 24 | last[17] << 16 | last[18] << 8 | last[19]);
    EXPECT_EQ(seconds, 75u);
    EXPECT_EQ(App()->duration, 75u);
    ASSERT_EQ(rec::Notes().size(), 1u);
    EXPECT_EQ(rec::Notes()[0].definition, &CTN_NOTE_INFO);
    // The heading (text 1684) is the note's text; the descriptor shows the
    // two lines.
    EXPECT_EQ(rec::Notes()[0].string, call_summary_heading_text());
    EXPECT_EQ(Str(call_summary_heading_text()), u"Call summary");
    EXPECT_EQ(Str(call_summary_duration_text()), u"00:01:15");
    EXPECT_EQ(Str(call_summary_cost_text()), u"EUR 2.75");
    EXPECT_EQ(Got(kAoc, 0x01).size(), 2u);
    Finish();
}

// The charge server's answer without a cost (sub-block 0x25): the note
// without a cost line. A call timers record of the periodic store (tag 0)
// or of a cleared line (4) is no call's end.
void NoCostAndRecordsThatAreNoCallsEnd() {
    Make();
    Connected(1);
    Ticks(60);  // the periodic store, tag 0
    EXPECT_EQ(App()->mode, CTN_MODE_ON);
    EXPECT_TRUE(Got(kAoc, 0x01).empty()) << "the periodic store taken for a call's end";
    Ticks(2);
    Released(1);
    AnswerCostAndCalls(CostAnswer(u"", true), {});
    ASSERT_EQ(rec::Notes().size(), 1u);
    EXPECT_EQ(Str(call_summary_duration_text()), u"00:01:02");
    EXPECT_EQ(Str(call_summary_cost_text()), u"");
    // A short record indication is dropped.
    To(kCall, CTN_RES_STORE, CALL_SUMMARY_OBJECT, {0, 0x01, CTN_RECORD_CALL_TIMERS, 0, 0});
    EXPECT_EQ(App()->mode, CTN_MODE_ON);
    EXPECT_EQ(Got(kAoc, 0x01).size(), 1u);
    Finish();
}

// The cost text of the charge server's answer, read within the message and
// the text's room up to its terminator; a first sub-block other than the
// last call's gives none.
void TheCostTextIsReadWithinTheAnswer() {
    struct Case {
        const char* what;
        Bytes answer;
        std::u16string cost;
    };
    const std::u16string forty(40, u'7');
    const std::vector<Case> cases = {
        {"as the charge server lays it out", CostAnswer(u"EUR 2.75"), u"EUR 2.75"},
        {"a length past the message", CostAnswer(u"EUR 2.75", false, 250), u"EUR 2.75"},
        {"cut short after one unit", {0, 0x14, CTN_READ_LAST_CALL, 1, 0x20, 0, 40, 0, 0, '1'}, u"1"},
        {"cut short in the sub-block's head", {0, 0x14, CTN_READ_LAST_CALL, 1, 0x20, 0, 40}, u""},
        {"longer than the room", CostAnswer(forty), forty.substr(0, CTN_COST - 1)},
        {"no values", CostAnswer(u"", true), u""},
        {"the meter first", {0, 0x14, CTN_READ_LAST_CALL, 1, 0x21, 0, 4, 0, 0, '5', 0, 0}, u""},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connected(1);
        Ticks(2);
        Released(1);
        AnswerCostAndCalls(c.answer, {7});
        std::u16string got;
        InUi([&] { got = Str(App()->cost_text); });
        EXPECT_EQ(got, c.cost);
    }
    EXPECT_EQ(rec::Notes().size(), cases.size());
    Finish();
}

// The charge server itself (over a SIM server of the test's with a card in
// currency mode, 0.25 EUR a unit): told of the call by the call server's
// status, its meter increased by 5 units during the call; the summary's
// cost request (read code 0x81) gets the last call's charge first.
void TheChargeServersLastCallCost() {
    g_real_aoc = true;
    g_card = Card{0, 0, "EUR", 25, -2};
    Make();
    To(kCall, CTN_RES_CALL, AOC_SERVER_OBJECT, {0, 0x0C, 1, 0});
    Connected(1);
    Ticks(30);
    bool increased = false;
    InUi([&] { increased = aoc_server_meter_increase(5); });
    ASSERT_TRUE(increased);
    ASSERT_TRUE(SettleUntil([] { return g_card.meter == 5; }));
    To(kCall, CTN_RES_CALL, AOC_SERVER_OBJECT, {0, 0x0C, 0, 0});
    Settle();
    Released(1);
    ASSERT_TRUE(SettleUntil([] { return App()->mode == CTN_MODE_CALL_LIST; })) << "no answer from the charge server";
    std::u16string cost;
    InUi([&] { cost = Str(App()->cost_text); });
    EXPECT_EQ(cost, u"EUR 1.25");
    ToApp(kCall, CTN_RES_CALL, CallList({}));
    ASSERT_TRUE(SettleUntil([] { return App()->mode == CTN_MODE_ON; }));
    ASSERT_EQ(rec::Notes().size(), 1u);
    EXPECT_EQ(Str(call_summary_duration_text()), u"00:00:30");
    EXPECT_EQ(Str(call_summary_cost_text()), u"EUR 1.25");
    Finish();
    InUi([] { aoc_server_delete(); });
    g_real_aoc = false;
}

// With the summary off, a call's end asks nothing and shows nothing.
void OffShowsNothing() {
    Make({0, 0});
    Connected(1);
    Ticks(5);
    Released(1);
    Settle();
    EXPECT_EQ(App()->mode, CTN_MODE_OFF);
    EXPECT_TRUE(Got(kAoc, 0x01).empty());
    EXPECT_TRUE(Got(kCall, 0x20).empty());
    EXPECT_TRUE(rec::Notes().empty());
    Finish();
}

// The cost line from the charge server's text.
TEST(CallSummary, TheCostLine) {
    struct Case {
        std::u16string cost, line;
    };
    for (const Case& c : {Case{u"0", u""}, Case{u"00", u"00"}, Case{u"EUR 0.50", u""}, Case{u"EUR 1.50", u"EUR 1.50"},
                          Case{u"123456789", u"123456789"}, Case{u"1234567890", u""},
                          Case{u"Units: 1234", u" 1234"}, Case{u"Currency 12345678901234", u" 123456789012"},
                          Case{u"", u""}}) {
        SCOPED_TRACE(std::string(c.cost.begin(), c.cost.end()));
        ucs2_char cost[CTN_COST] = {};
        std::copy(c.cost.begin(), c.cost.end(), cost);
        ucs2_char out[CTN_TEXT];
        call_summary_cost_line(cost, out);
        EXPECT_EQ(Str(out), c.line);
    }
}

// ---- The setting ----

// The choices of the menu: written, the wait note, the new mode; a
// selection of a kind that is not the choice's changes nothing.
void ChoosingWritesTheSetting() {
    struct Case {
        const char* what;
        std::uint8_t start;
        std::uint16_t item;
        std::uint8_t kind;
        bool written;
        std::uint8_t value;
        std::uint16_t note;
        std::uint8_t mode;
    };
    for (const Case& c : {Case{"on", 0, CTN_ITEM_ON, 1, true, 1, CTN_TXT_SET_ON, CTN_MODE_ON},
                          Case{"on, kind 3", 0, CTN_ITEM_ON, 3, true, 1, CTN_TXT_SET_ON, CTN_MODE_ON},
                          Case{"off", 1, CTN_ITEM_OFF, 4, true, 0, CTN_TXT_SET_OFF, CTN_MODE_OFF},
                          Case{"off, kind 6", 1, CTN_ITEM_OFF, 6, true, 0, CTN_TXT_SET_OFF, CTN_MODE_OFF},
                          Case{"on by kind 4", 0, CTN_ITEM_ON, 4, false, 0, 0, CTN_MODE_OFF},
                          Case{"off by kind 1", 1, CTN_ITEM_OFF, 1, false, 0, 0, CTN_MODE_ON},
                          Case{"the setting itself", 1, CTN_ITEM_SETTING, 2, false, 0, 0, CTN_MODE_ON}}) {
        SCOPED_TRACE(c.what);
        Make({c.start, 0});
        Select(c.item, c.kind);
        Settle();
        if (c.written) {
            EXPECT_EQ(Writes(CTN_RECORD_SETTING), (std::vector<Bytes>{{c.value}}));
            EXPECT_EQ(settings_store_standin_item(CTN_RECORD_SETTING), (Bytes{c.value}));
            EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{c.note}));
            ASSERT_EQ(rec::Notes().size(), 1u);
            EXPECT_EQ(rec::Notes()[0].definition, &NOTE_WAIT);
            EXPECT_EQ(MenuValues().back(), c.value ? OnText() : OffText());
            EXPECT_EQ(App()->setting_shown, c.value);
        } else {
            EXPECT_TRUE(Writes(CTN_RECORD_SETTING).empty());
            EXPECT_TRUE(rec::Notes().empty());
            EXPECT_EQ(MenuValues().size(), 1u);
        }
        EXPECT_EQ(App()->mode, c.mode);
        EXPECT_EQ(App()->menu_mode, c.mode);
        Finish();
    }
}

// A write the store refuses (status not 0): the warning "Not allowed", the
// menu's label and choice as they were before, the mode of the setting kept;
// no confirmation.
void ARefusedWriteShowsTheWarningAndKeepsTheLabel() {
    struct Case {
        const char* what;
        std::uint8_t start;
        std::uint16_t item;
        std::uint8_t kind;
    };
    for (const Case& c : {Case{"off refused", 1, CTN_ITEM_OFF, 4}, Case{"on refused", 0, CTN_ITEM_ON, 1}}) {
        SCOPED_TRACE(c.what);
        Make({c.start, 0});
        settings_store_standin_item_set(CTN_RECORD_SETTING, {c.start}, 5);
        Select(c.item, c.kind);
        ASSERT_TRUE(SettleUntil([] { return App()->mode == CTN_MODE_ON || App()->mode == CTN_MODE_OFF; }));
        EXPECT_EQ(Writes(CTN_RECORD_SETTING).size(), 1u);
        EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{CTN_TXT_NOT_ALLOWED}));
        ASSERT_EQ(rec::Notes().size(), 1u);
        EXPECT_EQ(rec::Notes()[0].definition, &NOTE_WARNING);
        EXPECT_EQ(MenuValues().back(), c.start ? OnText() : OffText());
        EXPECT_EQ(MenuCurrent().back(), c.start ? CTN_ITEM_ON : CTN_ITEM_OFF);
        EXPECT_EQ(App()->setting_shown, c.start);
        EXPECT_EQ(App()->mode, c.start ? CTN_MODE_ON : CTN_MODE_OFF);
        EXPECT_EQ(App()->menu_mode, App()->mode);
        Finish();
    }
}

// A factory reset with the summary on shows off in the menu without writing
// record 13; later calls give no note. With the summary off it changes
// nothing.
void FactoryResetWithoutAWrite() {
    for (const std::uint8_t start : {1, 0}) {
        SCOPED_TRACE(start);
        Make({start, 0});
        ToApp(kRestore, 0x30, {0, 0x01, 0xFF});
        Settle();
        EXPECT_TRUE(Writes(CTN_RECORD_SETTING).empty());
        EXPECT_EQ(App()->mode, CTN_MODE_OFF);
        EXPECT_EQ(App()->menu_mode, CTN_MODE_OFF);
        if (start) {
            EXPECT_EQ(App()->pending_choice, CTN_CHOICE_RESET);
            EXPECT_EQ(MenuValues(), (std::vector<OocWord>{OnText(), OffText()}));
            EXPECT_EQ(MenuCurrent(), (std::vector<std::uint16_t>{CTN_ITEM_ON, CTN_ITEM_OFF}));
        } else {
            EXPECT_EQ(MenuValues().size(), 1u);
        }
        EXPECT_TRUE(rec::Notes().empty());
        Connected(1);
        Ticks(3);
        Released(1);
        Settle();
        EXPECT_TRUE(Got(kAoc, 0x01).empty());
        Finish();
    }
}

TEST(CallSummary, StartShowsTheStoredSetting) { dialog_test::Run(StartShowsTheStoredSetting); }
TEST(CallSummary, OnlyTheLastCallGivesTheNote) { dialog_test::Run(OnlyTheLastCallGivesTheNote); }
TEST(CallSummary, NoCostAndRecordsThatAreNoCallsEnd) { dialog_test::Run(NoCostAndRecordsThatAreNoCallsEnd); }
TEST(CallSummary, OffShowsNothing) { dialog_test::Run(OffShowsNothing); }
TEST(CallSummary, TheCostTextIsReadWithinTheAnswer) { dialog_test::Run(TheCostTextIsReadWithinTheAnswer); }
TEST(CallSummary, TheChargeServersLastCallCost) { dialog_test::Run(TheChargeServersLastCallCost); }
TEST(CallSummary, ChoosingWritesTheSetting) { dialog_test::Run(ChoosingWritesTheSetting); }
TEST(CallSummary, ARefusedWriteShowsTheWarningAndKeepsTheLabel) {
    dialog_test::Run(ARefusedWriteShowsTheWarningAndKeepsTheLabel);
}
TEST(CallSummary, FactoryResetWithoutAWrite) { dialog_test::Run(FactoryResetWithoutAWrite); }

}  // namespace
