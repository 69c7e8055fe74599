// The phonebook browser on a running UI task with the phonebook server in
// its own task on a fresh permanent memory: entries written through the
// server's write request, the browser started as its owners start it, the
// list panel's notifications given as the panel gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "collation_tables.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mbr_fuzz_entry.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_memif.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "pb_notes.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "tasks.h"
#include "text.h"
#include "ui_scenario.h"
#include "wgt_core.h"

namespace mbr_cases {

using namespace dialog_test;

constexpr std::uint16_t kSettingsObject = 0x41;

void Up() {
    mbr_set_chunk_probe(nullptr);
    pb_test_phone::UiUp(kSettingsObject);
    pb_test_phone::Up();
}
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body, nullptr, kSettingsObject); }

using pb_test_phone::Entry;
using pb_test_phone::Write;

// 300 names: 12 initials with 25 names each, written out of order.
std::vector<Entry> Many(unsigned n) {
    static const char16_t* kStems[] = {u"Ada", u"Bea", u"Cid", u"Dan", u"Eva", u"Fay", u"Gus", u"Hal", u"Ivy", u"Jon", u"Kim", u"Lou"};
    std::vector<Entry> out;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned stem = (i * 7) % 12, k = i / 12;
        std::u16string name = kStems[stem];
        name += u' ';
        name += static_cast<char16_t>(u'A' + k / 10);
        name += static_cast<char16_t>(u'0' + k % 10);
        out.push_back({name, u"040" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"1234"});
    }
    return out;
}
std::vector<std::u16string> Sorted(const std::vector<Entry>& e) {
    std::vector<std::u16string> s;
    for (const Entry& x : e) s.push_back(x.name);
    std::sort(s.begin(), s.end());
    return s;
}

// ---- The browser ----

mbrApplication* g_mbr = nullptr;
std::u16string g_entry_name;
bool g_had_entry = false, g_had_position = false;
MbrPosition g_position{};
MbrResult g_result{};
bool g_reported = false;
void WatchResult() {
    g_reported = false;
    g_result = MbrResult{};
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MBR_RESULT) return;
        g_reported = true;
        auto* res = ooc_as<MbrResult>(r.a1);
        g_result = *res;
        // The owner's: the entry copied out as its name, then freed.
        g_result.entry = nullptr;
        g_result.position = nullptr;
        g_entry_name.clear();
        if (res->entry)
            if (kmf_sb_node* nm = kmf_sb_seq_find(res->entry, 7))
                g_entry_name = reinterpret_cast<const char16_t*>(kmf_sb_bytes(nm) + 6);
        g_had_entry = res->entry != nullptr;
        g_had_position = res->position != nullptr;
        if (res->position) g_position = *res->position;
        if (res->entry) kmf_sb_seq_free(res->entry);
        if (res->position) os_block_dealloc(res->position);
        os_block_dealloc(res);
    });
}

MbrListStart g_list{};
MbrListStart ListStart(std::uint32_t view, std::uint32_t order = 1) {
    MbrListStart s{};
    s.memory = 5;
    s.view = view;
    s.order = order;
    s.key4_allowed = 1;
    return s;
}

void Start(const MbrListStart& s, std::uint16_t initial_key = 0) {
    g_list = s;
    WatchResult();
    InUi([&] {
        g_mbr = static_cast<mbrApplication*>(mbrApplication_create(0, Caller()));
        ASSERT_NE(g_mbr, nullptr);
        ooc_send(g_mbr, MBR_START_LIST, ooc_ptr(&g_list), 0, initial_key);
    });
}

bool Idle() {
    bool idle = false;
    InUi([&] {
        idle = g_mbr && mbr_exists() && g_mbr->g.state == MBR_S_IDLE && !g_mbr->busy && g_mbr->panel_ready;
    });
    return idle;
}
std::string Shown() {
    std::string out;
    InUi([&] {
        if (!g_mbr || !mbr_exists()) return void(out = "no browser");
        out = "state " + std::to_string(g_mbr->g.state) + " busy " + std::to_string(g_mbr->busy) + " ready " +
              std::to_string(g_mbr->panel_ready) + " panel " + std::to_string(g_mbr->g.panel_state) + " owner " +
              std::to_string(g_mbr->g.panel_owner) + " count " + std::to_string(g_mbr->count) + " memory " +
              std::to_string(g_mbr->memory);
    });
    out += " settings requests " + std::to_string(settings_store_standin_requests().size());
    return out + (g_reported ? " reported failed " + std::to_string(g_result.failed) + " error " + std::to_string(g_result.error) : "");
}
void WaitIdle(const char* what) { ASSERT_TRUE(SettleUntil(Idle, 40)) << what << ": " << Shown(); }
bool Reported() { return g_reported; }
void WaitReported(const char* what) { ASSERT_TRUE(SettleUntil(Reported, 40)) << what; }

void Notify(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    InUi([&] { ooc_send(g_mbr, PANELAPP_NOTIFIED, code, a, b); });
}
void SearchText(const char16_t* t) { Notify(MBR_NTF_SEARCH_TEXT, 0, ooc_ptr(t)); }

std::u16string RowName(unsigned row) {
    std::u16string s;
    InUi([&] { s = reinterpret_cast<const char16_t*>(g_mbr->rows[row].name); });
    return s;
}
std::u16string Highlighted() {
    unsigned h = 0;
    InUi([&] { h = g_mbr->highlight; });
    return RowName(h);
}
template <class T>
T Field(T mbrApplication::*f) {
    T v{};
    InUi([&] {
        if (mbr_exists()) v = g_mbr->*f;
    });
    return v;
}

std::u16string LabelText(std::uint16_t child) {
    std::u16string s = u"<none>";
    InUi([&] {
        void* w = ChildOf(g_mbr, child);
        if (!w) return;
        const OocWord v = CoreWidget_GetWord(w, ATTR_TEXT);
        const ucs2_char* t = v == 0 || v == ATTR_MISSING ? nullptr : text_get(ooc_as<const ucs2_char>(v), 0);
        s = t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
    });
    return s;
}
std::u16string TextOf(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), 0);
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
}

// ---- Cases ----

// 300 entries in views 0, 1 and 2: the first page in alphabetical order,
// rows per page of the view, more entries than fit (wrap 0); the highlight
// moved down through the whole list in view 0 (an edge read per step past
// the page) names each entry in turn; up at the top reads one before.
void PagingThroughThreeHundred() {
    const auto entries = Many(300);
    Write(entries);
    const auto sorted = Sorted(entries);
    const struct {
        std::uint32_t start_view;
        unsigned rows, steps;
    } cases[] = {{1, 5, 299}, {2, 1, 12}, {3, 3, 12}};
    for (const auto& c : cases) {
        Start(ListStart(c.start_view));
        WaitIdle("list shown");
        EXPECT_EQ(Field(&mbrApplication::rows_per_page), c.rows) << c.start_view;
        EXPECT_EQ(Field(&mbrApplication::count), c.rows) << c.start_view;
        EXPECT_EQ(Field(&mbrApplication::wrap), 0) << c.start_view;
        for (unsigned r = 0; r < c.rows; ++r) EXPECT_EQ(RowName(r), sorted[r]) << "view " << c.start_view << " row " << r;
        for (unsigned i = 1; i <= c.steps; ++i) {
            Notify(MBR_NTF_DOWN);
            WaitIdle("moved down");
            ASSERT_EQ(Highlighted(), sorted[i]) << "view " << c.start_view << " step " << i;
        }
        // Back up past the top of the window: one entry read before row 0.
        for (unsigned i = c.steps; i-- > c.steps - c.rows - 1 && i < c.steps;) {
            Notify(MBR_NTF_UP);
            WaitIdle("moved up");
            ASSERT_EQ(Highlighted(), sorted[i]) << "view " << c.start_view << " up to " << i;
        }
        Notify(MBR_NTF_BACK);
        WaitReported("back");
        EXPECT_EQ(g_result.kind, 4);
        EXPECT_EQ(g_result.failed, 0u);
        EXPECT_FALSE(g_had_position);
    }
}
TEST(MbrBrowser, PagingThroughThreeHundred) { OnPhone(PagingThroughThreeHundred); }

// The search "Be" lands on the first name beginning with it; key 5 chooses
// it: 0x9877 with kind 0, the entry read whole and the position of the
// chosen entry and the one after it. A second owner gets no browser until
// the first has its result.
void SearchChooseAndPosition() {
    const auto entries = Many(60);
    Write(entries);
    const auto sorted = Sorted(entries);
    auto s = ListStart(1);
    s.return_entry = 1;
    Start(s);
    WaitIdle("list");
    void* second = reinterpret_cast<void*>(1);
    InUi([&] { second = mbrApplication_create(0, Caller()); });
    EXPECT_EQ(second, nullptr) << "a second owner while one runs";
    SearchText(u"Be");
    WaitIdle("searched");
    const auto first_be = *std::find_if(sorted.begin(), sorted.end(), [](const std::u16string& n) { return n.rfind(u"Be", 0) == 0; });
    EXPECT_EQ(Field(&mbrApplication::search_state), 2);
    EXPECT_EQ(Highlighted(), first_be);
    EXPECT_EQ(Field(&mbrApplication::no_match), 0);
    Notify(MBR_NTF_SELECT);
    WaitReported("chosen");
    EXPECT_EQ(g_result.kind, 0);
    EXPECT_EQ(g_result.failed, 0u);
    EXPECT_TRUE(g_had_entry);
    EXPECT_EQ(g_entry_name, first_be);
    ASSERT_TRUE(g_had_position);
    EXPECT_EQ(g_position.row, 0);
    EXPECT_EQ(g_position.memory, 5);
    EXPECT_EQ(g_position.location, g_result.entry_location);
    EXPECT_NE(g_position.next_location, -1);
    EXPECT_NE(g_position.next_location, g_position.location);
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    InUi([&] { second = mbrApplication_create(0, Caller()); });
    ASSERT_NE(second, nullptr) << "after the first owner's result";
    InUi([&] { ooc_send0(second, CFRAME_TERMINATE); });
}
TEST(MbrBrowser, SearchChooseAndPosition) { OnPhone(SearchChooseAndPosition); }

// '*' jumps from the first entry to the first entry of the next initial
// letter; a search without hits shows text 934 and key 5 leaves the search.
void LetterJumpAndNoHits() {
    const auto entries = Many(60);
    Write(entries);
    const auto sorted = Sorted(entries);
    Start(ListStart(1));
    WaitIdle("list");
    // The list panel: the heading and the first page's names.
    for (unsigned r = 0; r < 5; ++r) EXPECT_EQ(LabelText(static_cast<std::uint16_t>(2 + r)), sorted[r]) << r;
    EXPECT_EQ(LabelText(1), TextOf(MBR_TXT_HEADING));
    EXPECT_FALSE(TextOf(MBR_TXT_HEADING).empty());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("mbr_list", gdi_lcd_disp));
    Notify(MBR_NTF_STAR);
    WaitIdle("jumped");
    const auto first_b = *std::find_if(sorted.begin(), sorted.end(), [](const std::u16string& n) { return n[0] == u'B'; });
    EXPECT_EQ(Highlighted(), first_b);
    SearchText(u"Zz");
    WaitIdle("searched");
    EXPECT_EQ(Field(&mbrApplication::no_match), 1);
    EXPECT_EQ(Field(&mbrApplication::list_text), ooc_ptr(TEXT_ID(MBR_TXT_NO_HITS)));
    EXPECT_EQ(Field(&mbrApplication::count), 1);
    Notify(MBR_NTF_SELECT);
    WaitIdle("left the search");
    EXPECT_EQ(Field(&mbrApplication::search_state), 0);
    EXPECT_FALSE(g_reported);
    InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
    WaitReported("cancelled");
    EXPECT_EQ(g_result.kind, 4);
}
TEST(MbrBrowser, LetterJumpAndNoHits) { OnPhone(LetterJumpAndNoHits); }

// Exactly rows_per_page + 1 entries: five rows shown, wrap 0, and moving
// past the last row reads the sixth; with rows_per_page entries the list
// wraps without a read.
void EdgeAtTheLimit() {
    const std::vector<Entry> six = {{u"Ann", u"1"}, {u"Bob", u"2"}, {u"Cat", u"3"}, {u"Dov", u"4"}, {u"Eli", u"5"}, {u"Fin", u"6"}};
    Write({six.begin(), six.begin() + 5});
    Start(ListStart(1));
    WaitIdle("five");
    EXPECT_EQ(Field(&mbrApplication::count), 5);
    EXPECT_EQ(Field(&mbrApplication::wrap), 1);
    for (int i = 0; i < 5; ++i) Notify(MBR_NTF_DOWN);
    WaitIdle("wrapped");
    EXPECT_EQ(Highlighted(), u"Ann");
    // The clear key without a search ends with kind 1 and no position.
    Notify(MBR_NTF_CLEAR);
    WaitReported("clear");
    EXPECT_EQ(g_result.kind, 1);
    EXPECT_FALSE(g_had_position);
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));

    Write({six[5]});
    Start(ListStart(1));
    WaitIdle("six");
    EXPECT_EQ(Field(&mbrApplication::count), 5);
    EXPECT_EQ(Field(&mbrApplication::wrap), 0);
    for (int i = 0; i < 4; ++i) Notify(MBR_NTF_DOWN);
    WaitIdle("at the last row");
    EXPECT_EQ(Highlighted(), u"Eli");
    std::uint8_t state = 0;
    InUi([&] {
        ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_DOWN, 0, 0);
        state = g_mbr->g.state;
    });
    EXPECT_EQ(state, MBR_S_EDGE) << "an edge read";
    WaitIdle("read one more");
    EXPECT_EQ(Highlighted(), u"Fin");
    EXPECT_EQ(RowName(0), u"Bob");
    // 0x9870 while an edge read is out: its reply is dropped, kind 4.
    InUi([&] {
        ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_UP, 0, 0);
        for (int i = 0; i < 4; ++i) ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_UP, 0, 0);
        state = g_mbr->g.state;
        ooc_send0(g_mbr, MBR_CANCEL);
    });
    EXPECT_EQ(state, MBR_S_EDGE);
    WaitReported("cancelled during a read");
    EXPECT_EQ(g_result.kind, 4);
    EXPECT_EQ(g_result.failed, 0u);
}
TEST(MbrBrowser, EdgeAtTheLimit) { OnPhone(EdgeAtTheLimit); }

// A digit in a list by location ends the browser with kind 4 and hands the
// digit to the idle screen; '#' likewise.
void DigitInLocationOrder() {
    Write({{u"Ann", u"1"}, {u"Bob", u"2"}});
    const struct {
        std::uint16_t code;
        std::uint8_t ch;
    } cases[] = {{MBR_NTF_CHAR, '3'}, {MBR_NTF_HASH, '#'}, {MBR_NTF_STAR, '*'}};
    for (const auto& c : cases) {
        Start(ListStart(1, 2));
        WaitIdle("by location");
        static std::uint8_t rec[4];
        rec[0] = 0, rec[1] = 0, rec[2] = c.ch, rec[3] = 0;
        std::uint16_t initial = 0;
        InUi([&] {
            ooc_send(g_mbr, PANELAPP_NOTIFIED, c.code, ooc_ptr(rec), 0);
            initial = g_reported ? 0 : g_mbr->initial_key;
        });
        WaitReported("ended");
        EXPECT_EQ(g_result.kind, 4) << c.ch;
        std::u16string t;
        InUi([&] {
            t = EditorApp_text();
            ooc_send(EditorApp_object(), EDITOR_CLEAR_TEXT, 0, 0, 0);
        });
        EXPECT_EQ(t, std::u16string(1, c.ch)) << "to the idle screen's editor";
        (void)initial;
    }
    // A letter in an alphabetical list opens the search with it.
    Start(ListStart(1));
    WaitIdle("alphabetical");
    static std::uint8_t letter[4] = {0, 0, 'B', 0};
    Notify(MBR_NTF_CHAR, ooc_ptr(letter));
    ASSERT_TRUE(SettleUntil([] { return Field(&mbrApplication::search_panel) == 1 && Field(&mbrApplication::panel_ready) == 1; }, 40));
    EXPECT_FALSE(g_reported);
    InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
    WaitReported("cancelled");
}
TEST(MbrBrowser, DigitInLocationOrder) { OnPhone(DigitInLocationOrder); }

// A new search text while a read is out drops that reply and searches the
// new text.
void NewSearchDropsReply() {
    Write(Many(40));
    Start(ListStart(1));
    WaitIdle("list");
    std::uint8_t cancel = 0;
    InUi([&] {
        ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_SEARCH_TEXT, 0, ooc_ptr(u"Ad"));
        ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_SEARCH_TEXT, 0, ooc_ptr(u"Gu"));
        cancel = g_mbr->cancel;
    });
    EXPECT_EQ(cancel, 1);
    WaitIdle("searched");
    EXPECT_EQ(Highlighted().substr(0, 2), u"Gu");
    InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
    WaitReported("cancelled");
}
TEST(MbrBrowser, NewSearchDropsReply) { OnPhone(NewSearchDropsReply); }

// Memory 254 asks the phonebook server which memory is in use first; an
// empty memory shows note 2491 and ends with kind 4 and empty 1.
void MemoryInUseAndEmpty() {
    auto s = ListStart(1);
    s.memory = 254;
    Start(s);
    ASSERT_TRUE(SettleUntil([] { return Field(&mbrApplication::g).state == MBR_S_EMPTY_NOTE || g_reported; }, 40));
    EXPECT_NE(Field(&mbrApplication::memory), 254);
    EXPECT_FALSE(g_reported);
    Notify(MBR_NTF_NOTE_END, 1, 0);
    WaitReported("note closed");
    EXPECT_EQ(g_result.kind, 4);
    EXPECT_EQ(g_result.empty, 1);
}
TEST(MbrBrowser, MemoryInUseAndEmpty) { OnPhone(MemoryInUseAndEmpty); }

// A browser ended under its empty-memory note (its owner's cancel) takes
// the note down: the note service would otherwise tell the ended browser
// when the note closes.
void EndedUnderTheEmptyNote() {
    auto s = ListStart(1);
    s.memory = 254;
    Start(s);
    ASSERT_TRUE(SettleUntil([] { return Field(&mbrApplication::g).state == MBR_S_EMPTY_NOTE || g_reported; }, 40));
    ASSERT_FALSE(g_reported);
    service_recorder::reset();
    InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
    WaitReported("cancelled under the note");
    EXPECT_EQ(g_result.kind, 4);
    Settle();
    const auto notes = service_recorder::requests(UI_SERVICE_NOTES);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(ps_get16(notes[0].code), 3);
    EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_WARNING));
}
TEST(MbrBrowser, EndedUnderTheEmptyNote) { OnPhone(EndedUnderTheEmptyNote); }

// Language 23 with the pack naming "CHNH": '5' goes to the search field,
// '7' does not (a search without text starts).
bool Chnh(std::uint32_t tag, std::uint32_t, char out[4]) {
    if (tag != 0x414F5244) return false;
    std::memcpy(out, "CHNH", 4);
    return true;
}
void InitialKeyLanguage() {
    Write({{u"Ann", u"1"}, {u"Bob", u"2"}});
    mbr_set_chunk_probe(Chnh);
    settings_store_standin_item_set(6, {23});
    const struct {
        std::uint16_t key;
        bool to_field;
    } cases[] = {{'5', true}, {'1', true}, {'7', false}, {'6', false}};
    for (const auto& c : cases) {
        Start(ListStart(1), c.key);
        ASSERT_TRUE(SettleUntil([] { return Field(&mbrApplication::panel_ready) == 1; }, 40));
        Settle();
        EXPECT_EQ(Field(&mbrApplication::lang_class), 3u);
        EXPECT_EQ(Field(&mbrApplication::initial_key), 0) << c.key;
        EXPECT_EQ(Field(&mbrApplication::search_panel), 1) << c.key;
        if (c.to_field) EXPECT_EQ(Field(&mbrApplication::search_state), 0) << c.key;
        else EXPECT_EQ(Field(&mbrApplication::search_state), 1) << c.key;
        InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
        WaitReported("cancelled");
        ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    }
    mbr_set_chunk_probe(nullptr);
}
TEST(MbrBrowser, InitialKeyLanguage) { OnPhone(InitialKeyLanguage); }

// Reopening at a remembered position: the entry read into the position's
// row, the rows above it read backward (the server's list goes round from
// its first entry to its last). With fewer entries above than rows (two
// entries, the second remembered in row 3) the rows move up by the number
// missing: no empty rows at the top, the entry in row 1.
void ReopenAtPosition() {
    Write({{u"Ann", u"1"}, {u"Bob", u"2"}});
    Start(ListStart(1));
    WaitIdle("list");
    Notify(MBR_NTF_DOWN);
    WaitIdle("on Bob");
    Notify(MBR_NTF_SELECT);
    WaitReported("chosen");
    ASSERT_TRUE(g_had_position);
    EXPECT_EQ(g_position.row, 1);
    const MbrPosition chosen = g_position;
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    const struct {
        std::vector<Entry> more;
        std::uint8_t row, highlight;
        std::vector<std::u16string> rows;
    } cases[] = {
        {{}, 3, 1, {u"Ann", u"Bob"}},
        {{}, 1, 1, {u"Ann", u"Bob"}},
        {{{u"Cat", u"3"}, {u"Dov", u"4"}, {u"Eli", u"5"}, {u"Fin", u"6"}, {u"Gus", u"7"}}, 3, 3,
         {u"Fin", u"Gus", u"Ann", u"Bob", u"Cat"}},
    };
    for (const auto& c : cases) {
        Write(c.more);
        auto s = ListStart(1);
        InUi([&] {
            s.position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
            *s.position = chosen;
            s.position->row = c.row;
        });
        Start(s);
        WaitIdle("reopened");
        EXPECT_EQ(Field(&mbrApplication::highlight), c.highlight) << "row " << int(c.row);
        EXPECT_EQ(Highlighted(), u"Bob") << "row " << int(c.row);
        ASSERT_EQ(Field(&mbrApplication::count), c.rows.size()) << "row " << int(c.row);
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(RowName(static_cast<unsigned>(r)), c.rows[r]) << r;
        // Back frees the position it was given.
        Notify(MBR_NTF_BACK);
        WaitReported("back");
        EXPECT_FALSE(g_had_position);
        ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    }
    // Ended by its owner before it reported, it frees the position too.
    const unsigned blocks = LiveBlocks();
    auto s = ListStart(1);
    InUi([&] {
        s.position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
        *s.position = chosen;
    });
    Start(s);
    WaitIdle("reopened to be ended");
    InUi([] { ooc_send0(g_mbr, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    EXPECT_FALSE(g_reported);
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() == blocks; }, 40)) << LiveBlocks() << " of " << blocks;
}
TEST(MbrBrowser, ReopenAtPosition) { OnPhone(ReopenAtPosition); }

// Without a view in the start record the view setting (14) decides, the
// language (6) after it: 1 and 2 give views 1 and 2, anything else or a
// refused read view 0; languages 22 and 23 turn view 2 into view 0.
void ViewAndLanguageSettings() {
    Write(Many(12));
    const struct {
        std::vector<std::uint8_t> view;
        std::uint8_t view_status, language;
        std::uint32_t want_view;
        std::uint8_t rows;
    } cases[] = {
        {{1}, 0, 0, 1, 1}, {{2}, 0, 0, 2, 3}, {{3}, 0, 0, 0, 5}, {{2}, 1, 0, 0, 5},
        {{2}, 0, 22, 0, 5}, {{2}, 0, 23, 0, 5}, {{2}, 0, 33, 2, 3}, {{1}, 0, 23, 1, 1},
    };
    for (const auto& c : cases) {
        settings_store_standin_item_set(GARBAGE_RECORD_PB_VIEW, c.view, c.view_status);
        settings_store_standin_item_set(6, {c.language});
        Start(ListStart(0));
        WaitIdle("shown");
        EXPECT_EQ(Field(&mbrApplication::view), c.want_view) << int(c.view[0]) << " " << int(c.language);
        EXPECT_EQ(Field(&mbrApplication::count), c.rows) << int(c.view[0]) << " " << int(c.language);
        InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
        WaitReported("cancelled");
        ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));
    }
}
TEST(MbrBrowser, ViewAndLanguageSettings) { OnPhone(ViewAndLanguageSettings); }

// '#' in an alphabetical list opens the item view on the highlighted entry;
// its close brings the list back. The memory-list variant (0x9875) lists by
// location and a '#' there ends with kind 4.
void ItemViewAndMemoryList() {
    Write({{u"Bob", u"0402"}, {u"Ann", u"0401"}});
    Start(ListStart(1));
    WaitIdle("list");
    Notify(MBR_NTF_HASH);
    void* view = nullptr;
    InUi([&] { view = g_mbr->item_view; });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Field(&mbrApplication::g).state, MBR_S_ITEM_VIEW);
    InUi([&] {
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_mbr->item_view_rec.name)), u"Ann");
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_mbr->item_view_rec.text)), u"0401");
    });
    ASSERT_TRUE(SettleUntil([&] {
        bool open = false;
        InUi([&] { open = mbr_exists() && g_mbr->item_view && PanelOf(g_mbr->item_view); });
        return open;
    }, 40));
    InUi([&] { ooc_send(view, PANELAPP_NOTIFIED, PB_VIEW_ITEM_NTF_CLOSE, 0, 0); });
    WaitIdle("the list again");
    EXPECT_EQ(Field(&mbrApplication::item_view), nullptr);
    InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
    WaitReported("cancelled");
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40));

    static MbrMemoryStart m{};
    m.memory = 5;
    WatchResult();
    InUi([&] {
        g_mbr = static_cast<mbrApplication*>(mbrApplication_create(0, Caller()));
        ASSERT_NE(g_mbr, nullptr);
        ooc_send1(g_mbr, MBR_START_MEMORY, ooc_ptr(&m));
    });
    WaitIdle("memory list");
    EXPECT_EQ(Field(&mbrApplication::view), 8u);
    EXPECT_EQ(Field(&mbrApplication::order), 2u);
    EXPECT_EQ(RowName(0), u"Bob") << "by location";
    Notify(MBR_NTF_HASH);
    WaitReported("ended by '#'");
    EXPECT_EQ(g_result.kind, 4);
}
TEST(MbrBrowser, ItemViewAndMemoryList) { OnPhone(ItemViewAndMemoryList); }

TEST(MbrBrowser, RowsPerPageOfTheViews) {
    const struct {
        std::uint32_t view;
        std::uint8_t plain, search;
    } cases[] = {{0, 5, 4}, {1, 1, 1}, {2, 3, 2}, {3, 5, 4}, {4, 1, 1}, {5, 3, 2}, {6, 5, 0}, {7, 5, 0}, {8, 5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(mbr_rows_per_page(c.view, false), c.plain) << c.view;
        EXPECT_EQ(mbr_rows_per_page(c.view, true), c.search) << c.view;
    }
}

// ---- The fuzz entry's replay ----

using Bytes = std::vector<std::uint8_t>;

// A read reply as the server builds it: `entries` containers (name and
// number), or a status sub-block.
Bytes ReadReply(unsigned entries, int status) {
    kmf_msg_node* n = kmf_msg_node_new(0x08);
    if (status) {
        kmf_sb_node* s = kmf_sb_new(15);
        kmf_sb_bytes(s)[4] = static_cast<std::uint8_t>(status);
        kmf_sb_append(n, s);
    }
    for (unsigned i = 0; i < entries; ++i) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[5] = 5;
        const std::uint16_t loc = static_cast<std::uint16_t>(100 + i);
        std::memcpy(h + 6, &loc, 2);
        pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(u"Name"), seq, 0);
        pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(u"0401234"), 1, seq, 0);
        kmf_sb_append(n, seq);
    }
    std::uint8_t* m = nullptr;
    kmf_msg_build(n, &m);
    kmf_msg_node_free(n);
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

// Every read state with entry replies of 0 to 7 entries, status replies,
// every cut of an entry reply and a flipped byte at each place; the flags
// through the variants; no block is kept. An edge read's status ends the browser, an entry
// reply in it does not.
void FuzzReplay() {
    const unsigned before = LiveBlocks();
    InUi([] {
        std::vector<Bytes> replies;
        for (unsigned k = 0; k <= 7; ++k) replies.push_back(ReadReply(k, 0));
        for (int st : {59, 48, 51, 38, 37, 33}) replies.push_back(ReadReply(0, st));
        const Bytes two = ReadReply(2, 0);
        for (std::size_t cut = 0; cut < two.size(); ++cut) replies.emplace_back(two.begin(), two.begin() + cut);
        for (std::size_t at = 0; at < two.size(); ++at) {
            Bytes b = two;
            b[at] ^= 0xFF;
            replies.push_back(b);
        }
        for (unsigned state = 0; state < 10; ++state)
            for (std::uint8_t flags : {0x00, 0x01, 0x02, 0x0C, 0x10, 0x20, 0x44, 0x80, 0xFF})
                for (const Bytes& r : replies) {
                    Bytes in{static_cast<std::uint8_t>(state), 2, 4, flags};
                    in.insert(in.end(), r.begin(), r.end());
                    mbr_fuzz_one(in.data(), in.size());
                }
        const std::uint8_t kEdge = 7;
        Bytes in{kEdge, 0, 4, 0};
        const Bytes end = ReadReply(0, 59);
        in.insert(in.end(), end.begin(), end.end());
        mbr_fuzz_one(in.data(), in.size());
        EXPECT_TRUE(mbr_fuzz_finished()) << "an edge read's status ends the browser";
        Bytes ok{kEdge, 0, 4, 0};
        const Bytes one = ReadReply(1, 0);
        ok.insert(ok.end(), one.begin(), one.end());
        mbr_fuzz_one(ok.data(), ok.size());
        EXPECT_FALSE(mbr_fuzz_finished());
    });
    EXPECT_EQ(LiveBlocks(), before) << "every reply's blocks given back";
}
TEST(MbrBrowser, FuzzReplay) { OnPhone(FuzzReplay); }

}  // namespace mbr_cases
