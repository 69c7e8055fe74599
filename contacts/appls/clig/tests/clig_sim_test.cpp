// The caller groups of SIM entries on a phone with the real phonebook
// server in the UI task over the real SIM server on the simulated card (ten
// ADN records with 14-byte alpha identifiers; the SIM tasks in the run's
// process), the real browser and notes; keys into the group list. A SIM
// entry keeps its group as a mark at the end of its alpha identifier, the
// name padded up to it: a name that fills the identifier gives up its last
// character to the mark, which is the name the card changed; a card
// without alpha identifiers has no room for it. What the card holds is
// read from the card simulator, the entries' fields back through the
// phonebook server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adn_card.h"
#include "clig.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "note_app.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_memif.h"
#include "pb_protocol.h"
#include "pb_reader.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "text.h"
#include "ui_services.h"

namespace clig_sim {

using namespace dialog_test;

constexpr unsigned kRecords = 10, kAlpha = 14;
constexpr std::uint16_t kSelect = 0xE003, kBack = 0xE004, kUp = 0xE007, kDown = 0xE008;

// Ann and Cat short; the third name fills the card's identifier.
const char* const kFull = "Abcdefghijklmn";
simcard::Card AdnCard() {
    return adn_card::Card({{"Ann", "0401"}, {"Cat", "0403"}, {kFull, "0402"}}, kRecords, kAlpha);
}
// The group marks of the card's alpha identifiers (their bytes of the
// default alphabet), groups 1 to 5.
constexpr char kMark[5] = {0x60, 0x40, 0x01, 0x02, 0x03};

// ---- The phone ----

void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
}

// The phone up with the SIM list loaded from the card's three entries.
void Boot() {
    adn_card::PhoneUp(Make, 3);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp();
}

// ---- The caller groups as their owner meets them ----

struct Got {
    int reported = 0;
    std::uint32_t code = 0xFF;
    std::uint8_t group = 0, location = 0;
};
Got g_got;

cligApplication* App() { return clig_instance(); }
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->g.state : std::uint8_t{0xFF}; }); }

// The texts of the notes the application has shown, in order: taken as
// the notes service opens each (a note that follows another can open and
// end within one settling of the phone).
std::vector<std::uint16_t> g_shown;  // UI task
void NoteOpened() {
    const std::vector<std::string> log = NoteApp_log();
    if (log.empty() || log.back() != "open" || !App() || App()->g.state != CLIG_S_NOTE) return;
    std::uint16_t t = 0;
    for (std::uint16_t id = 1; id < 3000 && !t; ++id)
        if (App()->note_attrs[2] == ooc_ptr(TEXT_ID(id))) t = id;
    g_shown.push_back(t);
}
std::vector<std::uint16_t> Shown() { return sec_card::InUiValue([] { return g_shown; }); }
CligStart g_start;
void Start(std::uint16_t event, std::uint16_t location = 0) {
    g_got = Got{};
    InUi([] {
        g_shown.clear();
        NoteApp_log_clear();
        NoteApp_log_hook_set(NoteOpened);
    });
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != CLIG_RESULT) return;
        auto* res = ooc_as<CligResult>(r.a1);
        ++g_got.reported;
        if (!res) return;
        g_got.code = res->code;
        g_got.group = res->group;
        g_got.location = res->field_location;
        os_block_dealloc(res);
    });
    InUi([event, location] {
        void* a = cligApplication_create(0, Caller());
        ASSERT_NE(a, nullptr);
        g_start = CligStart{nullptr, PB_MEM_SIM, static_cast<std::int16_t>(location)};
        ooc_send(a, event, ooc_ptr(&g_start), 0, 0);
    });
}
bool ListShown(std::uint8_t kind) {
    return sec_card::InUiValue([kind] {
        return App() && App()->g.state == CLIG_S_LIST && App()->list_kind == kind &&
               App()->g.panel_state != SM_PANEL_NONE && App()->g.panel_state != SM_PANEL_OPENING;
    });
}
void WaitList(std::uint8_t kind, const char* what) {
    ASSERT_TRUE(sec_card::CardUntil([kind] { return ListShown(kind); })) << what << ": state " << +State();
}
void Finished(std::uint32_t code) {
    ASSERT_TRUE(sec_card::CardUntil([] { return g_got.reported > 0 && App() == nullptr; })) << "state " << +State();
    EXPECT_EQ(g_got.reported, 1);
    EXPECT_EQ(g_got.code, code);
}

// ---- The entries read back ----

struct Read {
    bool record = false;
    std::u16string name;
    bool grouped = false;
    std::uint8_t group = 0, location = 0;
};
Read ReadBack(std::uint16_t location) {
    static Read s_read;
    s_read = Read{};
    pb_reader::Ask(PB_MEM_SIM, location, [](const std::uint8_t* p) {
        kmf_msg_node* n = nullptr;
        if (!kmf_msg_parse(p, &n) || !n) return;
        if (kmf_sb_node* rec = kmf_sb_find(n, PB_SB_RECORD, nullptr)) {
            s_read.record = true;
            if (kmf_sb_node* name = kmf_sb_seq_find(rec, PB_FT_NAME)) {
                ucs2_char t[52];
                if (CFrame_FieldText(name, 6, PB_FT_NAME, t, 52) > 0) s_read.name = reinterpret_cast<const char16_t*>(t);
            }
            if (kmf_sb_node* g = kmf_sb_seq_find(rec, PB_FT_CALLER_GROUP)) {
                s_read.grouped = true;
                s_read.location = kmf_sb_bytes(g)[4];
                s_read.group = kmf_sb_bytes(g)[5];
            }
        }
        kmf_msg_node_free(n);
    });
    EXPECT_TRUE(sec_card::CardUntil(pb_reader::Answered)) << "no read answer";
    return s_read;
}
// The card's alpha identifier of `name` with group `group`'s mark at its
// end, padded with spaces up to it.
std::string Marked(std::string name, unsigned group) {
    if (name.size() >= kAlpha) name.resize(kAlpha - 1);
    name.resize(kAlpha - 1, ' ');
    return name + kMark[group - 1];
}
adn_card::Adn AdnOnCard(unsigned n) { return adn_card::Decode(adn_card::OnCard(n), kAlpha); }

// ---- Entry mode ----

// The group list of entry mode for SIM location `location`, read by the
// application itself: six items, `highlight` highlighted; `moves` keys
// down (or up, negative), then chosen.
void Choose(std::uint16_t location, std::uint8_t highlight, int moves) {
    Start(CLIG_START_ENTRY, location);
    WaitList(2, "the group list");
    InUi([highlight] {
        EXPECT_EQ(App()->item_count, 6);
        EXPECT_EQ(App()->highlight, highlight);
        EXPECT_EQ(App()->entry_memory, PB_MEM_SIM);
    });
    for (int i = 0; i < moves; ++i) Key(kDown);
    for (int i = 0; i > moves; --i) Key(kUp);
    Key(kSelect);
}

// Ann (SIM 1) into group 2: the field written, the reply names the SIM, the
// entry read again keeps its name: note A 1756 alone, result 0 with group
// 2 and the field's location, which the entry read back holds; the card's
// identifier holds Ann padded up to group 2's mark. The full name (SIM 3)
// into group 3: the card keeps it without its last letter, so the name
// read again differs: note B 944, then note A 1756, result 0; the entry
// read back has the cut name in group 3. Ann taken out (no group): the
// field erased, note A 1759, result 0 with group 6 and 0x80; Ann's
// identifier plain again, read back without a group.
void EntryMode() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    Choose(1, 5, 2);  // down wraps to group 1, then group 2
    Finished(CLIG_DONE);
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{CLIG_TXT_ADDED}));
    EXPECT_EQ(g_got.group, 2);
    EXPECT_NE(g_got.location, CLIG_NOT_STORED);
    const Read ann = ReadBack(1);
    EXPECT_EQ(ann.name, u"Ann");
    EXPECT_TRUE(ann.grouped);
    EXPECT_EQ(ann.group, 2);
    EXPECT_EQ(ann.location, g_got.location) << "the field's location reported";
    EXPECT_EQ(AdnOnCard(1), (adn_card::Adn{Marked("Ann", 2), "0401"}));

    Choose(3, 5, 3);
    Finished(CLIG_DONE);
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{CLIG_TXT_NAME_CHANGED, CLIG_TXT_ADDED}));
    EXPECT_EQ(g_got.group, 3);
    const Read full = ReadBack(3);
    EXPECT_EQ(full.name, u"Abcdefghijklm") << "cut by the group's mark";
    EXPECT_EQ(full.group, 3);
    EXPECT_EQ(full.location, g_got.location);
    EXPECT_EQ(AdnOnCard(3), (adn_card::Adn{Marked(kFull, 3), "0402"}));

    // Ann in group 2: highlighted; up twice wraps to no group.
    Choose(1, 1, -2);
    Finished(CLIG_DONE);
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{CLIG_TXT_REMOVED}));
    EXPECT_EQ(g_got.group, CLIG_NO_GROUP);
    EXPECT_EQ(g_got.location, CLIG_NOT_STORED);
    const Read out = ReadBack(1);
    EXPECT_EQ(out.name, u"Ann");
    EXPECT_FALSE(out.grouped);
    EXPECT_EQ(AdnOnCard(1), (adn_card::Adn{"Ann", "0401"}));
    EXPECT_EQ(adn_card::SimUsed(), 3);
    InUi([] {
        NoteApp_log_hook_set(nullptr);
        erase_test::Down();
    });
}

// ---- The members, the SIM the memory in use ----

// The running browser and whether it waits for keys, the `browses`-th the
// application started (UI task).
mbrApplication* Browser() { return App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr; }
unsigned g_browses = 0;
bool BrowserIdle() {
    return sec_card::InUiValue([] {
        mbrApplication* b = Browser();
        return b && App()->browses == g_browses && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
}
// The next browse: the members (0) or the add browse (1) of group 1 on the
// memory in use.
void Browsing(std::uint8_t add, const char* what) {
    ++g_browses;
    ASSERT_TRUE(sec_card::CardUntil(BrowserIdle)) << what << ": state " << +State();
    InUi([add] {
        EXPECT_EQ(App()->browser_params->filter_flag, add);
        EXPECT_EQ(App()->browser_params->memory, 0xFE);
        EXPECT_EQ(Browser()->memory, PB_MEM_SIM) << "the memory in use";
    });
}
void ToBrowser(std::uint16_t code) {
    ASSERT_TRUE(sec_card::CardUntil(BrowserIdle)) << "the browser: state " << +State();
    InUi([code] { ooc_send(Browser(), PANELAPP_NOTIFIED, code, 0, 0); });
}
// The SIM location of the entry the browser highlights (0: none, or an
// empty row).
std::uint16_t Highlighted() {
    return sec_card::InUiValue([] {
        mbrApplication* b = Browser();
        const std::int16_t l = b && b->highlight < b->rows_total ? b->rows[b->highlight].location : 0;
        return static_cast<std::uint16_t>(l > 0 ? l : 0);
    });
}
// The browser moved down to the SIM entry at `location`.
void DownTo(std::uint16_t location) {
    for (unsigned i = 0; i < kRecords && Highlighted() != location; ++i) {
        ToBrowser(MBR_NTF_DOWN);
        ASSERT_TRUE(sec_card::CardUntil(BrowserIdle));
    }
    ASSERT_EQ(Highlighted(), location);
}

// The SIM made the memory in use; Contacts' caller groups in settings
// mode, group 1's members: the browse of the SIM has none, so the add
// browse of the SIM's entries opens. Cat (SIM 2) added: its field written,
// the entry read again with its name (note A 1756 alone), the members
// browse again at Cat; read back, Cat is in group 1, and the card's
// identifier holds Cat padded up to group 1's mark. Cat chosen: the member
// menu, its add: the full name (SIM 3) added, which the card cuts for the
// mark: note B 944, then note A 1756, the members browse at it; read back
// in group 1 with the cut name. Back to the settings list, the group list,
// result 1; Ann is in no group.
void Members() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_reader::Send([] { return pb_reader::MemoryInUseRequest(PB_MEM_SIM); }, nullptr);
    ASSERT_TRUE(sec_card::CardUntil(pb_reader::Answered));
    ASSERT_EQ(sec_card::InUiValue([] { return pb_default_memory_get(); }), PB_MEM_SIM);
    g_browses = 0;

    Start(CLIG_START_SETTINGS);
    WaitList(2, "the group list");
    Key(kSelect);
    WaitList(3, "group 1's settings");
    for (int i = 0; i < 3; ++i) Key(kDown);
    Key(kSelect);
    Browsing(0, "the members browse");
    EXPECT_EQ(Highlighted(), 0) << "no member";
    ToBrowser(MBR_NTF_SELECT);
    Browsing(1, "the add browse");
    DownTo(2);
    ToBrowser(MBR_NTF_SELECT);
    Browsing(0, "the members browse at Cat");
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{CLIG_TXT_ADDED}));
    EXPECT_EQ(Highlighted(), 2);
    const Read cat = ReadBack(2);
    EXPECT_EQ(cat.name, u"Cat");
    EXPECT_TRUE(cat.grouped);
    EXPECT_EQ(cat.group, 1);
    EXPECT_EQ(AdnOnCard(2), (adn_card::Adn{Marked("Cat", 1), "0403"}));

    InUi([] { g_shown.clear(); });
    ToBrowser(MBR_NTF_SELECT);
    ASSERT_TRUE(sec_card::CardUntil([] {
        return sec_card::InUiValue([] {
            return App() && App()->options && App()->g.state == CLIG_S_OPTIONS && App()->options_kind == 1 &&
                   App()->member_items == 2;
        });
    })) << "the member menu: state " << +State();
    Key(kDown);
    Key(kSelect);
    Browsing(1, "the add browse from the menu");
    DownTo(3);
    ToBrowser(MBR_NTF_SELECT);
    Browsing(0, "the members browse at the cut name");
    EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{CLIG_TXT_NAME_CHANGED, CLIG_TXT_ADDED}));
    EXPECT_EQ(Highlighted(), 3);
    const Read full = ReadBack(3);
    EXPECT_EQ(full.name, u"Abcdefghijklm");
    EXPECT_EQ(full.group, 1);
    EXPECT_EQ(AdnOnCard(3), (adn_card::Adn{Marked(kFull, 1), "0402"}));

    ToBrowser(MBR_NTF_CLEAR);
    WaitList(3, "the settings again");
    Key(kBack);
    WaitList(2, "the group list again");
    Key(kBack);
    Finished(CLIG_BACK);
    EXPECT_FALSE(ReadBack(1).grouped) << "Ann";
    EXPECT_EQ(AdnOnCard(1), (adn_card::Adn{"Ann", "0401"}));
    InUi([] {
        NoteApp_log_hook_set(nullptr);
        erase_test::Down();
    });
}

// ---- No room for the mark ----

// A card whose records have no alpha identifier: a nameless entry's group
// has no room on it. The server refuses the field write with its "too
// long" status (54), not with 47 (no space, note B 1841), which it gives
// only for a new record in a full memory: result 3 without a note; the
// card and the entry as they were.
void NoRoom() {
    adn_card::PhoneUp(Make, 1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp();
    Choose(1, 5, 1);
    Finished(CLIG_FAILED);
    EXPECT_EQ(Shown(), std::vector<std::uint16_t>{});
    const Read read = ReadBack(1);
    EXPECT_TRUE(read.record);
    EXPECT_FALSE(read.grouped);
    EXPECT_EQ(adn_card::Decode(adn_card::OnCard(1), 0), (adn_card::Adn{"", "0401"}));
    // The same field write of the test's own: the server's status.
    static std::uint8_t s_status = 0;
    pb_reader::Send(
        [] {
            kmf_msg_node* n = kmf_msg_node_new(PB_FIELD_WRITE_REQ);
            n->header[PB_HDR_MEMORY] = PB_MEM_SIM;
            pb_put16(n->header + PB_HDR_LOCATION, 1);
            kmf_sb_node* group = kmf_sb_new(PB_FT_CALLER_GROUP);
            kmf_sb_bytes(group)[4] = CLIG_NOT_STORED;
            kmf_sb_bytes(group)[5] = 1;
            kmf_sb_append(n, group);
            return n;
        },
        [](const std::uint8_t* p) { s_status = clig_reply_status(p); });
    ASSERT_TRUE(sec_card::CardUntil(pb_reader::Answered));
    EXPECT_EQ(s_status, 54);
    InUi([] {
        NoteApp_log_hook_set(nullptr);
        erase_test::Down();
    });
}

void OnCard(void (*scenario)(), const simcard::Card& card = AdnCard()) {
    PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(extras);
    sec_card::Run(card, scenario);
}

}  // namespace clig_sim

TEST(CligSimCard, EntryModeOnSimEntries) { clig_sim::OnCard(clig_sim::EntryMode); }
TEST(CligSimCard, MembersAddedFromTheSim) { clig_sim::OnCard(clig_sim::Members); }
TEST(CligSimCard, NoRoomForTheGroupOnTheCard) {
    clig_sim::OnCard(clig_sim::NoRoom, adn_card::Card({{"", "0401"}}, clig_sim::kRecords, 0));
}
