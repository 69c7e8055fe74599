// The stopwatch on a running UI task: the real options list, confirmation
// query and name query driven by their keys, the display panel's rows as
// shown, a recording stand-in of the menu server, the real permanent
// memory on a test folder (reached through the store ports where a test
// makes a call fail). The clock is the test's own reading; the refresh
// timer is fired by the test as its expiry; notes end as the note service
// ends them (notification 65).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg.h"
#include "stw_app.h"
#include "stw_results.h"
#include "text.h"
#include "ui_scenario.h"

namespace stw_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeyEnd = 0xE002, kKeyUp = 0xE007, kKeyDown = 0xE008;
// The end key the host's keypad gives (the switch key's release above
// leaves as well).
constexpr std::uint16_t kKeyEndPress = 0xE006;

StandinServer g_menu;
std::vector<Bytes> g_menu_got;
std::atomic<std::uint32_t> g_now{0};

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_menu_got.push_back(Bytes(p, p + n));
    return 0;
}
// The leaves to idle, in the four bytes the menu server takes (it drops a
// shorter 0x06).
std::size_t Leaves() {
    std::size_t n = 0;
    for (const auto& b : g_menu_got)
        if (b.size() >= 2 && b[1] == 0x06) {
            EXPECT_EQ(b.size(), 4u);
            ++n;
        }
    return n;
}

// ---- The store ports of a test ----

std::atomic<int> g_writes{0};
std::uint8_t FailingWrite(std::uint8_t* block) {
    ++g_writes;
    os_block_dealloc(block);
    return 8;
}
std::uint8_t PmmReadPort(std::uint8_t* image) {
    return pmm_defrec_read(&stw_record_set, 0, -1, static_cast<std::int32_t>(STW_RECORD_SIZE), image);
}
std::uint8_t FailingRead(std::uint8_t* image) {
    std::memset(image, 0, STW_RECORD_SIZE);
    return 17;
}
std::uint8_t CountedWrite(std::uint8_t* block) {
    ++g_writes;
    return pmm_defrec_write(&stw_record_set, 0, -1, static_cast<std::int32_t>(STW_RECORD_SIZE), block);
}
const StwStorePorts kWriteFails = {PmmReadPort, FailingWrite};
const StwStorePorts kReadFails = {FailingRead, CountedWrite};

// ---- The stopwatch ----

stwApplication* R() { return stw_current(); }
std::u16string Str(const ucs2_char* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u""; }
// A text id as the lists hold it: "#id"; a text as itself.
std::u16string T(std::uint16_t id) {
    std::u16string s = u"#";
    for (char c : std::to_string(id)) s += static_cast<char16_t>(c);
    return s;
}
std::u16string Ref(const ucs2_char* p) {
    if (p >= &text_id_table[0] && p < &text_id_table[0] + TEXT_ID_COUNT)
        return T(static_cast<std::uint16_t>(p - &text_id_table[0]));
    return Str(p);
}

void Make() {
    InUi([] { stwApplication_create(STW_OBJECT); });
    ASSERT_NE(R(), nullptr);
}
void SendTo(void* app, const Bytes& bytes, std::uint16_t key) {
    InUi([app, bytes, key] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
}
void Activate(std::uint16_t item = STW_MENU_ITEM, std::uint8_t kind = 3) {
    SendTo(R(), {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), kind, 0}, 0x1800);
}

bool OptionsShown(void* dialog) {
    auto* list = static_cast<opt_delegApplication*>(dialog);
    return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->frame.state == OPT_STATE_SHOWN;
}
bool ListShown(std::uint8_t kind) {
    return SettleUntil([kind] {
        return R() && R()->g.state == STW_W_LIST && R()->list_kind == kind && OptionsShown(R()->options);
    });
}
std::vector<std::u16string> Items() {
    std::vector<std::u16string> out;
    InUi([&out] {
        if (!R() || !R()->list) return;
        for (unsigned k = 0; k < R()->list->count; ++k) out.push_back(Ref(R()->list->items[k]));
    });
    return out;
}
unsigned Focus() {
    unsigned f = 0;
    InUi([&f] { f = static_cast<opt_delegApplication*>(R()->options)->selected; });
    return f;
}
void Pick(unsigned index) {
    unsigned f = Focus();
    while (f < index) Key(kKeyDown), ++f;
    while (f > index) Key(kKeyUp), --f;
    ASSERT_TRUE(SettleUntil([index] { return Focus() == index; }));
    Key(kKeyLeft);
}
void ListBack() { Key(kKeyRight); }

bool DisplayShown(std::uint8_t panel) {
    return SettleUntil([panel] {
        return R() && R()->requested == panel && R()->g.panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelOf(R());
    });
}
std::u16string Row(unsigned k) {
    std::u16string s;
    InUi([&s, k] { s = Str(stw_display_row(ChildOf(R(), STW_PANEL_FEED_CHILD), k)); });
    return s;
}
// The refresh timer's expiry, as the framework delivers it.
void FireTimer() {
    InUi([] {
        stwApplication* r = R();
        ASSERT_NE(r->phase, STW_TIMER_IDLE);
        CM_Timer_Stop(r->g.timer);
        ooc_send(r, CM_TIMER_EXPIRY, r->g.timer, 1, 0);
    });
}
void At(std::uint32_t reading) { g_now = reading; }

bool Asked(std::uint16_t kind) {
    return SettleUntil([kind] {
        return R() && R()->g.state == STW_W_CONFIRM && R()->scratch == kind && R()->confirm && PanelOf(R()->confirm);
    });
}
void Yes() { Key(kKeyRight); }
void No() { Key(kKeyLeft); }
bool NoteShown(std::uint8_t kind) {
    return SettleUntil([kind] { return R() && R()->g.state == STW_W_NOTE && R()->note_kind == kind; });
}
void CloseNote(OocWord first = 2) { InUi([first] { ooc_send(R(), PANELAPP_NOTIFIED, 65, first, 0); }); }
bool QueryShown() {
    return SettleUntil([] { return R() && R()->g.state == STW_W_NAME_QUERY && R()->query && PanelOf(R()->query); });
}
void Type(const char* text) {
    for (const char* c = text; *c; ++c) Key(static_cast<std::uint16_t>(0xA000 + *c));
}
bool Gone() { return SettleUntil([] { return stw_current() == nullptr; }); }

// The record as stored, and one written by the test.
Bytes Stored() {
    Bytes b(STW_RECORD_SIZE, 0xEE);
    InUi([&b] { EXPECT_EQ(PmmReadPort(b.data()), 0); });
    return b;
}
std::vector<ucs2_char> U(const char16_t* s) {
    std::vector<ucs2_char> v;
    for (; *s; ++s) v.push_back(static_cast<ucs2_char>(*s));
    v.push_back(0);
    return v;
}
void StoreResults(const std::vector<std::u16string>& names, unsigned times = 2) {
    InUi([names, times] {
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(STW_RECORD_SIZE));
        std::memset(block, 0, STW_RECORD_SIZE);
        std::uint32_t t[STW_TIMES_MAX];
        for (unsigned k = 0; k < STW_TIMES_MAX; ++k) t[k] = 1000u * (k + 1);
        for (const auto& n : names) {
            const auto u = U(n.c_str());
            ASSERT_TRUE(stw_record_append(block, u.data(), 5000, t, times));
        }
        ASSERT_EQ(pmm_defrec_write(&stw_record_set, 0, -1, static_cast<std::int32_t>(STW_RECORD_SIZE), block), 0);
    });
}
std::vector<std::u16string> StoredNames() {
    const Bytes b = Stored();
    std::vector<std::u16string> out;
    for (unsigned k = 0; k < stw_record_count(b.data()); ++k) {
        StwEntry e{};
        stw_record_entry(b.data(), k, &e);
        ucs2_char name[21];
        stw_record_name(b.data(), e, name, 21);
        out.push_back(Str(name));
    }
    return out;
}

// From the first activation to the stopped display of a new timing.
void NewTiming(bool lap) {
    Make();
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    const auto items = Items();
    const auto it = std::find(items.begin(), items.end(), T(lap ? STW_TXT_LAP_TIMING : STW_TXT_SPLIT_TIMING));
    ASSERT_NE(it, items.end());
    Pick(static_cast<unsigned>(it - items.begin()));
    ASSERT_TRUE(DisplayShown(STW_PANEL_STOPPED));
}

void Fresh() {
    g_menu_got.clear();
    g_now = 0;
    g_writes = 0;
    InUi([] {
        stw_store_ports_set(nullptr);
        stw_clock_set([] { return g_now.load(); });
    });
}

void End() {
    InUi([] {
        if (stwApplication* r = stw_current()) ooc_send0(r, STW_EV_FACTORY_RESET);
        stw_store_ports_set(nullptr);
    });
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(SettleUntil([] { return GenApp_LiveCount() == 0; }));
}

// ---- Scenarios ----

// Lap timing across the 2^32 wrap: laps of 1.234 s and 61.005 s, then
// 1 s each; the 19th mark by key removes the left soft key, the stop adds
// the final lap as the 20th; the newest entry is on top; the hundredths
// read 8 while running and their true value once stopped.
void LapTiming() {
    Fresh();
    NewTiming(true);
    EXPECT_EQ(Row(0), u"00:00:00.00");
    const std::uint32_t start = 0xFFFFFFFFu - 30000u;
    At(start);
    Key(kKeyLeft);  // start
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_LAP_RUNNING; }));
    At(start + 1234);
    FireTimer();
    EXPECT_EQ(Row(0), u"00:00:01.28") << "running: 8 as the last digit";
    Key(kKeyLeft);  // lap 1
    At(start + 1234 + 61005);  // past 2^32
    Key(kKeyLeft);  // lap 2
    ASSERT_TRUE(SettleUntil([] { return R()->count == 2; }));
    EXPECT_EQ(Row(1), u" 2.  00:01:01.01") << "newest on top";
    EXPECT_EQ(Row(2), u" 1.  00:00:01.23");
    std::uint32_t now = start + 1234 + 61005;
    for (int k = 3; k <= 19; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(R()->softkey, STW_KEY_LAP);
        now += 1000;
        At(now);
        Key(kKeyLeft);
        ASSERT_TRUE(SettleUntil([k] { return R()->count == k; }));
    }
    EXPECT_EQ(R()->softkey, STW_KEY_NONE) << "the 19th mark removed the left soft key";
    now += 1000;
    At(now);
    Key(kKeyLeft);
    Settle();
    EXPECT_EQ(R()->count, 19) << "no further mark";
    now += 500;
    At(now);
    Key(kKeyRight);  // stop
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED; }));
    EXPECT_EQ(R()->count, 20);
    EXPECT_EQ(R()->times[19], 1500u);
    EXPECT_EQ(R()->times[1], 61005u);
    EXPECT_EQ(R()->elapsed, now - start);
    ASSERT_TRUE(SettleUntil([] { return Row(1) == u"20.  00:00:01.50"; }));
    EXPECT_EQ(Row(20), u" 1.  00:00:01.23");
    EXPECT_EQ(Row(0), u"00:01:20.74") << "the total, with its true hundredths";
    EXPECT_EQ(R()->softkey, STW_KEY_OPTIONS);
    // The display options without continue (20 laps recorded).
    Key(kKeyLeft);
    ASSERT_TRUE(ListShown(STW_LIST_OPTIONS));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{T(STW_TXT_SAVE), T(STW_TXT_RESET)}));
    End();
}

// Split timing: the 20th mark removes the left soft key and is recorded.
void SplitTiming() {
    Fresh();
    NewTiming(false);
    At(100);
    Key(kKeyLeft);
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(R()->softkey, STW_KEY_SPLIT);
        At(100 + 1000u * k);
        Key(kKeyLeft);
        ASSERT_TRUE(SettleUntil([k] { return R()->count == k; }));
    }
    EXPECT_EQ(R()->softkey, STW_KEY_NONE);
    EXPECT_EQ(R()->times[19], 20000u) << "split: the time since the start";
    EXPECT_EQ(R()->mark, 0u);
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED; }));
    EXPECT_EQ(R()->count, 20) << "no final entry in split timing";
    End();
}

// Leaving: with nothing measured the stopwatch ends; the end key while it
// runs leaves the indicator and the stopwatch, and the menu server is told;
// re-entry shows continue first; a new timing over a running one asks
// (kind 3), over a stopped one it does not.
void Leaving() {
    Fresh();
    Make();
    Activate(STW_MENU_ITEM, 4);  // another kind: ignored
    Activate(0x05AE, 3);         // another item: ignored
    Settle();
    EXPECT_EQ(R()->g.state, STW_W_ACTIVATION);
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{T(STW_TXT_SPLIT_TIMING), T(STW_TXT_LAP_TIMING)}))
        << "no saved results: neither saved results nor delete";
    ListBack();
    ASSERT_TRUE(Gone()) << "nothing measured";
    EXPECT_EQ(Leaves(), 0u);

    NewTiming(true);
    At(1000);
    Key(kKeyLeft);
    At(3000);
    Key(kKeyEnd);  // the end key while running
    ASSERT_TRUE(SettleUntil([] { return R() && R()->g.state == STW_W_BACKGROUND; }));
    EXPECT_EQ(R()->indicator_on, 1);
    EXPECT_TRUE(SettleUntil([] { return R()->g.panel_state == SM_PANEL_NONE && !PanelOf(R()); }))
        << "the display left the screen";
    EXPECT_EQ(Leaves(), 1u);
    EXPECT_EQ(R()->phase, STW_TIMER_IDLE) << "no refresh in the background";
    At(9000);
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(Items()[0], T(STW_TXT_CONTINUE));
    EXPECT_EQ(Focus(), 0u);
    // Lap timing while it runs: asked first; no keeps the timing.
    Pick(2);
    ASSERT_TRUE(Asked(STW_CONF_END_TIMING));
    No();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(R()->status, STW_LAP_RUNNING);
    Pick(0);  // continue
    ASSERT_TRUE(DisplayShown(STW_PANEL_RUNNING));
    EXPECT_EQ(R()->indicator_on, 0);
    FireTimer();
    EXPECT_EQ(Row(0), u"00:00:08.08") << "8 s in the background counted";
    Key(kKeyRight);  // stop
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED; }));
    Key(kKeyRight);  // back to the main menu
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(Items()[0], T(STW_TXT_STOPPED_RESULT));
    EXPECT_EQ(Focus(), 0u) << "the stopped result chosen last";
    // Split timing over a stopped result: reset without asking.
    Pick(1);
    ASSERT_TRUE(DisplayShown(STW_PANEL_STOPPED));
    EXPECT_EQ(R()->status, STW_RESET);
    EXPECT_EQ(R()->elapsed, 0u);
    EXPECT_EQ(R()->mode, STW_MODE_SPLIT);
    // Running, left to the background by the keypad's end key, then a new
    // timing: yes resets.
    Key(kKeyLeft);
    At(12000);
    Key(kKeyEndPress);
    ASSERT_TRUE(SettleUntil([] { return R() && R()->g.state == STW_W_BACKGROUND; }));
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    Pick(2);  // lap timing
    ASSERT_TRUE(Asked(STW_CONF_END_TIMING));
    Yes();
    ASSERT_TRUE(DisplayShown(STW_PANEL_STOPPED));
    EXPECT_EQ(R()->status, STW_RESET);
    EXPECT_EQ(R()->mode, STW_MODE_LAP);
    EXPECT_EQ(R()->indicator_on, 0);
    End();
}

// Saving a stopped timing with an empty name stores the total time's text;
// the saved results read back the same after the permanent memory is
// closed and opened again; the factory-settings indication ends the
// stopwatch and keeps the record.
void SaveAndReopen() {
    Fresh();
    NewTiming(false);
    At(0);
    Key(kKeyLeft);
    At(20000);
    Key(kKeyLeft);
    At(65430);
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED; }));
    Key(kKeyLeft);  // options
    ASSERT_TRUE(ListShown(STW_LIST_OPTIONS));
    EXPECT_EQ(Focus(), 1u) << "save focused";
    Pick(1);
    ASSERT_TRUE(QueryShown());
    Key(kKeyLeft);  // accepted, empty
    ASSERT_TRUE(NoteShown(STW_NOTE_SAVED));
    CloseNote();
    ASSERT_TRUE(DisplayShown(STW_PANEL_STOPPED));
    EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"00:01:05.43"}));
    const Bytes before = Stored();
    {
        StwEntry e{};
        ASSERT_TRUE(stw_record_entry(before.data(), 0, &e));
        EXPECT_EQ(e.total, 65430u);
        EXPECT_EQ(e.n, 2);
        EXPECT_EQ(stw_record_time(before.data(), e, 0), 20000u);
    }
    // The main list left with the end key, the stopped result kept: the
    // display behind the list leaves the screen with it.
    Key(kKeyRight);
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_NE(PanelOf(R()), nullptr) << "the released display is still up behind the list";
    Key(kKeyEndPress);
    ASSERT_TRUE(SettleUntil([] { return R() && R()->g.state == STW_W_BACKGROUND; }));
    EXPECT_TRUE(SettleUntil([] { return R()->g.panel_state == SM_PANEL_NONE && !PanelOf(R()); }))
        << "the display left the screen";
    // The factory settings restored: ended, the record kept.
    SendTo(R(), {0, 0x01, 0}, 0x3001);
    ASSERT_TRUE(Gone());
    pmm_stop();
    pmm_init();
    ASSERT_TRUE(pmm_started());
    EXPECT_EQ(Stored(), before);
    // And the stopwatch lists it.
    Make();
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{T(STW_TXT_SPLIT_TIMING), T(STW_TXT_LAP_TIMING),
                                                    T(STW_TXT_SAVED_RESULTS), T(STW_TXT_DELETE)}));
    Pick(2);
    ASSERT_TRUE(ListShown(STW_LIST_VIEW));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"00:01:05.43"}));
    End();
}

// A failed write: the error note, the record and the list as stored. A
// failed read: the error note, and nothing is written over the record.
void StoreFailures() {
    Fresh();
    StoreResults({u"Run", u"Walk"});
    const Bytes before = Stored();
    InUi([] { stw_store_ports_set(&kWriteFails); });
    Make();
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    Pick(3);  // delete
    ASSERT_TRUE(ListShown(STW_LIST_DELETE_MENU));
    Pick(0);  // delete one
    ASSERT_TRUE(ListShown(STW_LIST_DELETE));
    Pick(1);
    ASSERT_TRUE(Asked(STW_CONF_DELETE_ONE));
    Yes();
    ASSERT_TRUE(NoteShown(STW_NOTE_DELETE_FAILED));
    EXPECT_EQ(g_writes.load(), 1);
    CloseNote();
    ASSERT_TRUE(ListShown(STW_LIST_DELETE));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"Run", u"Walk"})) << "the list as stored";
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(R()->saved, 2);
    Key(kKeyEnd);  // a key ends the list: leave to idle
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Leaves(), 1u);

    // Saving with a failing write.
    NewTiming(false);
    Key(kKeyLeft);
    At(5000);
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED; }));
    Key(kKeyLeft);
    ASSERT_TRUE(ListShown(STW_LIST_OPTIONS));
    Pick(1);
    ASSERT_TRUE(QueryShown());
    Type("Jog");
    Key(kKeyLeft);
    ASSERT_TRUE(NoteShown(STW_NOTE_SAVE_FAILED));
    CloseNote();
    ASSERT_TRUE(DisplayShown(STW_PANEL_STOPPED));
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(R()->saved, 2);
    End();

    // A failed read: the note, then the main menu without saved results;
    // saving is refused without a write.
    Fresh();
    InUi([] { stw_store_ports_set(&kReadFails); });
    Make();
    Activate();
    ASSERT_TRUE(NoteShown(STW_NOTE_READ_FAILED));
    CloseNote();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(Items().size(), 2u);
    Pick(0);
    ASSERT_TRUE(DisplayShown(STW_PANEL_STOPPED));
    Key(kKeyLeft);
    At(700);
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED; }));
    Key(kKeyLeft);
    ASSERT_TRUE(ListShown(STW_LIST_OPTIONS));
    Pick(1);
    ASSERT_TRUE(QueryShown());
    Key(kKeyLeft);
    ASSERT_TRUE(NoteShown(STW_NOTE_SAVE_FAILED));
    EXPECT_EQ(g_writes.load(), 0) << "nothing written over a record that could not be read";
    CloseNote();
    EXPECT_EQ(Stored(), before);
    End();
}

// Nine results of 19 laps and the final lap with 15-unit names: the tenth
// gets the memory-full question, then the make-room list, and once one is
// deleted the name query again, after which it is saved.
void MemoryFull() {
    Fresh();
    StoreResults(std::vector<std::u16string>(9, u"ABCDEFGHIJKLMNO"), 20);
    NewTiming(true);
    Key(kKeyLeft);
    for (int k = 1; k <= 19; ++k) {
        At(1000u * k);
        Key(kKeyLeft);
    }
    ASSERT_TRUE(SettleUntil([] { return R()->count == 19; }));
    At(20000);
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return R()->status == STW_STOPPED && R()->count == 20; }));
    Key(kKeyLeft);
    ASSERT_TRUE(ListShown(STW_LIST_OPTIONS));
    Pick(0);  // save (no continue with 20 laps)
    ASSERT_TRUE(QueryShown());
    Key(kKeyLeft);
    ASSERT_TRUE(Asked(STW_CONF_MEMORY_FULL));
    Yes();
    ASSERT_TRUE(ListShown(STW_LIST_MAKE_ROOM));
    EXPECT_EQ(Items().size(), 9u);
    Pick(0);
    ASSERT_TRUE(Asked(STW_CONF_DELETE_ONE));
    Yes();
    ASSERT_TRUE(NoteShown(STW_NOTE_DELETED));
    CloseNote();
    ASSERT_TRUE(QueryShown());
    Key(kKeyLeft);
    ASSERT_TRUE(NoteShown(STW_NOTE_SAVED));
    CloseNote();
    const auto names = StoredNames();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.back(), u"00:00:20.00");
    End();
}

// Deleting from the result options returns to the view list with the focus
// clamped to the last item; the result view lists entry 1 first; a list
// emptied shows 1959 without a left soft key.
void ViewAndDelete() {
    Fresh();
    StoreResults({u"A", u"B", u"C"}, 3);
    Make();
    Activate();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    Pick(2);  // saved results
    ASSERT_TRUE(ListShown(STW_LIST_VIEW));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    Pick(2);
    ASSERT_TRUE(DisplayShown(STW_PANEL_RESULT));
    ASSERT_TRUE(SettleUntil([] { return Row(3) == u" 3.  00:00:03.00"; }));
    EXPECT_EQ(Row(1), u" 1.  00:00:01.00") << "entry 1 first";
    EXPECT_EQ(Row(0), u"00:00:05.00");
    EXPECT_EQ(Str(R()->title), u"C");
    Key(kKeyLeft);  // options
    ASSERT_TRUE(ListShown(STW_LIST_RESULT_OPTIONS));
    Pick(0);
    ASSERT_TRUE(Asked(STW_CONF_DELETE_ONE));
    Yes();
    ASSERT_TRUE(NoteShown(STW_NOTE_DELETED));
    CloseNote();
    ASSERT_TRUE(ListShown(STW_LIST_VIEW));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(Focus(), 1u) << "clamped to the last item";
    ListBack();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    // Delete one until the list is empty.
    Pick(3);
    ASSERT_TRUE(ListShown(STW_LIST_DELETE_MENU));
    Pick(0);
    for (int left = 2; left > 0; --left) {
        ASSERT_TRUE(ListShown(STW_LIST_DELETE));
        Pick(0);
        ASSERT_TRUE(Asked(STW_CONF_DELETE_ONE));
        Yes();
        ASSERT_TRUE(NoteShown(STW_NOTE_DELETED));
        CloseNote();
    }
    ASSERT_TRUE(ListShown(STW_LIST_DELETE));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{T(STW_TXT_EMPTY)}));
    InUi([] {
        EXPECT_EQ(R()->list->texts[0], nullptr) << "no left soft key";
        EXPECT_EQ(R()->list->flags, 385u);
    });
    ListBack();
    ASSERT_TRUE(ListShown(STW_LIST_MAIN));
    EXPECT_EQ(Items().size(), 2u) << "no saved results left";
    EXPECT_TRUE(StoredNames().empty());
    End();
}

void RunPhone(void (*scenario)()) {
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    extras.routes = {{MENU_SERVER_OBJECT, ui_scenario::kUi}, {STW_OBJECT, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        InUi([] {
            standin_server_create(&g_menu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE, MenuHandle);
            CM_ComMgr_SetReady(&g_menu);
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        InUi([] {
            if (stwApplication* r = stw_current()) ooc_send0(r, STW_EV_FACTORY_RESET);
            stw_store_ports_set(nullptr);
            stw_clock_set(nullptr);
        });
        pmm_stop();
    });
}

TEST(Stw, LapTimingAcrossTheWrap) { RunPhone(LapTiming); }
TEST(Stw, SplitTimingTwentiethMark) { RunPhone(SplitTiming); }
TEST(Stw, LeavingAndReEntry) { RunPhone(Leaving); }
TEST(StwResults, SaveWithoutNameAndReadBack) { RunPhone(SaveAndReopen); }
TEST(StwResults, StoreFailures) { RunPhone(StoreFailures); }
TEST(StwResults, MemoryFullMakeRoom) { RunPhone(MemoryFull); }
TEST(StwResults, ViewAndDelete) { RunPhone(ViewAndDelete); }

}  // namespace
}  // namespace stw_test
