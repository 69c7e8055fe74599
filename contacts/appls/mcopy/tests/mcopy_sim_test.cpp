// The copy menu on a phone with the real phonebook server in the UI task
// over the real SIM server on the simulated card (80 free ADN records with
// 14-byte alpha identifiers), the real options list, confirmation query,
// copy-one delegate and notes; the security server scripted (code state
// 0), the menu server recorded. The user's path: the copy row, a
// direction, the method, keep or move, yes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mcopy.h"
#include "mcopyone.h"
#include "menu_server.h"
#include "note_app.h"
#include "opt_app.h"
#include "panel.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "sim_simulator.h"
#include "text.h"
#include "ui_services.h"
#include "wgt_label.h"

namespace mcopy_sim {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kRecords = 80, kRecordSize = 30, kAlpha = kRecordSize - 14;

// The card's first `used` records hold "Sim NN" with 0555NN.
unsigned g_used = 0;
simcard::Card CardWith(unsigned used) {
    simcard::Card c = sec_card::TestCard(false);
    simcard::Ef adn = *c.ef(0x6F3A);
    adn.size = kRecordSize;
    adn.records = kRecords;
    adn.data.assign(kRecords * kRecordSize, 0xFF);
    for (unsigned i = 0; i < used; ++i) {
        std::uint8_t* r = adn.data.data() + i * kRecordSize;
        const char name[] = {'S', 'i', 'm', ' ', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
        std::memcpy(r, name, sizeof name);
        r[kAlpha] = 4;  // TON/NPI and three BCD bytes: 0555 NN
        r[kAlpha + 1] = 0x81;
        r[kAlpha + 2] = 0x50;
        r[kAlpha + 3] = 0x55;
        r[kAlpha + 4] = static_cast<std::uint8_t>((i % 10) << 4 | (i / 10));
    }
    c.put(adn);
    g_used = used;
    return c;
}

// The saved card's ADN records: alpha identifier (to the first 0xFF) and
// the number as libosmocore decodes its BCD bytes.
struct Adn {
    std::string name, number;
};
std::vector<Adn> CardAdns() {
    const Bytes all = sec_card::InUiValue([] {
        const SimCard& card = sim_card();
        for (const SimFileEntry& f : card.files)
            if (f.id == 0x6F3A && f.datafield < card.datafields.size()) return card.datafields[f.datafield].data;
        return Bytes{};
    });
    std::vector<Adn> out;
    for (std::size_t at = 0; at + kRecordSize <= all.size(); at += kRecordSize) {
        const std::uint8_t* r = all.data() + at;
        if (r[0] == 0xFF && r[kAlpha] == 0xFF) continue;
        Adn a;
        for (unsigned i = 0; i < kAlpha && r[i] != 0xFF; ++i) a.name.push_back(static_cast<char>(r[i]));
        // The length byte, the TON/NPI byte and the BCD digits.
        char digits[32] = {};
        const unsigned len = r[kAlpha];
        if (len >= 1 && len <= 11 && gsm48_decode_bcd_number2(digits, sizeof digits, r + kAlpha, len + 1, 1) == 0)
            a.number = digits;
        out.push_back(a);
    }
    return out;
}

std::uint16_t SimUsed() {
    return sec_card::InUiValue([] { return PbMemSim.base.access == PB_ACCESS_READY ? PbMemSim.base.used : 0xFFFF; });
}
std::uint16_t PhoneUsed() { return sec_card::InUiValue([] { return PbMemPhone.base.used; }); }

// The phonebook server's indication that it has read the card's memories
// (0x3C, after every SIM memory it initialises). Until then the SIM server
// may be held in a synchronous card read for the phonebook, and its task's
// queue, which every phonebook indication also reaches, would overflow with
// the 0x1E indications of the test's writes and lose a request.
// The same object is the second client of the run's scenarios: the status
// of its last write (0xFF: none answered, 0: written).
int g_sim_loaded = 0;
std::uint8_t g_client_status = 0xFF;
OocWord LoadedIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (p && static_cast<std::uint16_t>(key) == (PB_RESOURCE << 8 | PB_SIM_LOADED_IND)) ++g_sim_loaded;
    if (p && static_cast<std::uint16_t>(key) == (PB_RESOURCE << 8 | PB_WRITE_RESP)) {
        kmf_msg_node* n = nullptr;
        g_client_status = 0;
        if (kmf_msg_parse(p, &n) && n)
            if (kmf_sb_node* st = kmf_sb_find(n, PB_SB_STATUS, nullptr)) g_client_status = kmf_sb_bytes(st)[4];
        if (n) kmf_msg_node_free(n);
    }
    return 0;
}
const OocEvent kLoadedEvents[] = {{CL_MESSAGE_IN, LoadedIn}, {0, nullptr}};
const OocClass kLoadedClass = {&kLoadedClass, &ConnLayer_Class, kLoadedEvents, 1, sizeof(ConnLayer), "SimLoaded"};
ConnLayer g_loaded{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
const std::uint16_t kLoadedKeys[] = {0xFFFF, PB_RESOURCE << 8 | PB_SIM_LOADED_IND, 0};
const std::uint16_t* const kLoadedLists[] = {kLoadedKeys, nullptr};
void ListenForLoaded() {
    g_sim_loaded = 0;
    g_loaded = ConnLayer{&kLoadedClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_loaded, 0, 0), 0);
    CM_ComMgr_SetSubscriptions(&g_loaded, kLoadedLists);
    CM_ComMgr_SetReady(&g_loaded);
}

mcopyApplication* App() { return mcopyApplication_instance(); }

// A step of a scenario run at the copy-one delegate's `g_hook_at`-th result
// of a run, before the copy menu takes it (UI task): the copy menu is given
// a class of the test's that runs it and then the menu's own handling.
unsigned g_hook_at = 0, g_results = 0;
void (*g_hook)() = nullptr;
extern const OocClass kHookedClass;
OocWord HookedResult(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (++g_results == g_hook_at && g_hook) g_hook();
    return ooc_send_super(&kHookedClass, o, id, a1, a2, a3);
}
const OocEvent kHookedEvents[] = {{MCOPYONE_RESULT, HookedResult}, {0, nullptr}};
const OocClass kHookedClass = {&kHookedClass, &mcopyApplication_Class, kHookedEvents, 1,
                               sizeof(mcopyApplication), "McopyHooked"};
void HookAt(unsigned result, void (*hook)()) {
    g_results = 0, g_hook_at = result, g_hook = hook;
    reinterpret_cast<OocObject*>(App())->cls = &kHookedClass;
}
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->g.state : std::uint8_t{0xFF}; }); }

void Make() {
    ListenForLoaded();
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
    // The code state 0: the copy sub-menu opens at once, each time.
    for (int i = 0; i < 8; ++i) erase_test::SecAnswer(SEC_CODE_STATE_REQ, {0, SEC_CODE_STATE_DONE_RESP, 0});
    mcopyApplication_forget();
    mcopyApplication_create(MCOPY_OBJECT);
    ooc_send0(App(), CL_START);
}

void Activate(std::uint16_t code, std::uint8_t byte4 = 1) {
    InUi([&] {
        sec_card::rec::SendFrom(sec_card::rec::Object(sec_card::kMenu), MENU_SERVER_RESOURCE, MCOPY_OBJECT,
                                {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(code >> 8),
                                 static_cast<std::uint8_t>(code), byte4, 0});
    });
}
// The menu server's requests of an id (0x06 menu done, 0x11 open, 0x04
// back to the sub-menu).
int MenuSent(std::uint8_t id) {
    int n = 0;
    for (const auto& m : sec_card::rec::Messages(sec_card::kMenu))
        if (m.payload.size() >= 2 && m.payload[1] == id) ++n;
    return n;
}
bool Until(const std::function<bool()>& f) { return sec_card::CardUntil(f); }
bool NoteShows() { return NoteApp_state() == 2; }
bool NoteWith(std::uint16_t text) {
    return NoteShows() && sec_card::InUiValue([text] {
               return App()->note_attrs && App()->note_attrs[2] == ooc_ptr(TEXT_ID(text));
           });
}
bool ListShows(std::uint8_t count) {
    return sec_card::InUiValue([count] {
        auto* o = App() ? static_cast<opt_delegApplication*>(App()->options_deleg) : nullptr;
        return App()->g.state == MCOPY_IN_LIST && o && DialogOfClass(&opt_delegApplication_Class) == o &&
               PanelOf(o) != nullptr && App()->options_params && App()->options_params->count == count;
    });
}
void OpenSubMenu() {
    const int opens = MenuSent(0x11);
    Activate(MCOPY_CODE_COPY);
    ASSERT_TRUE(Until([] { return State() == MCOPY_SUB_MENU; })) << "state " << +State();
    EXPECT_EQ(MenuSent(0x11), opens + 1);
}
// Direction, then the method list's item `method` and the keep-or-move
// list's item `keep_move`; yes to the question.
// `listed`, when given, runs once the method list shows (the memories'
// status taken, nothing reserved yet).
void RunAll(std::uint16_t direction, unsigned method, unsigned keep_move, void (*listed)() = nullptr) {
    Activate(direction);
    ASSERT_TRUE(Until([&] { return ListShows(direction == MCOPY_CODE_TO_SIM ? 3 : 2); })) << "state " << +State();
    if (listed) listed();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (unsigned i = 0; i < method; ++i) Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(Until([] { return ListShows(2) && App()->list_level == 1; })) << "state " << +State();
    for (unsigned i = 0; i < keep_move; ++i) Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyA()) << "state " << +State();
}
std::u16string Str(const ucs2_char* s) { return s ? reinterpret_cast<const char16_t*>(s) : u""; }
std::u16string Formatted(std::uint16_t id, unsigned n) {
    return Str(n == 1 ? text_get(TEXT_ID(id), text_current_language) : text_format(TEXT_ID(id), n));
}

// Phone entries of two numbers each, written with PB_WRITE_REQ.
std::u16string Name(unsigned i) {
    std::u16string s = u"Pat ";
    s.push_back(static_cast<char16_t>('0' + i / 10));
    s.push_back(static_cast<char16_t>('0' + i % 10));
    return s;
}
std::u16string Number(unsigned i, unsigned k) {
    std::u16string s = u"0401";
    s.push_back(static_cast<char16_t>('0' + i / 10));
    s.push_back(static_cast<char16_t>('0' + i % 10));
    s.push_back(static_cast<char16_t>('0' + k));
    return s;
}
// One phone entry with `numbers`, sent by `from` (in the UI task).
void SendWriteNow(ConnLayer* from, const std::u16string& name, const std::vector<std::u16string>& numbers) {
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[PB_REC_MEMORY] = PB_MEM_PHONE;
    pb_put16(h + PB_REC_LOCATION, PB_LOCATION_ANY);
    pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name.c_str()), seq, 0x80);
    std::uint8_t index = 1;
    for (const std::u16string& number : numbers) {
        pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(number.c_str()), index, seq, 0x80);
        index = static_cast<std::uint8_t>(index + 2);
    }
    kmf_sb_append(n, seq);
    std::uint8_t* m = nullptr;
    ASSERT_TRUE(kmf_msg_build(n, &m));
    kmf_msg_node_free(n);
    CM_ComMgr_SendToResource(PB_RESOURCE, from, m);
}
void SendWrite(ConnLayer* from, const std::u16string& name, const std::vector<std::u16string>& numbers) {
    InUi([&] { SendWriteNow(from, name, numbers); });
}
void WriteTwoNumbers(unsigned from, unsigned to) {
    const std::uint16_t before = PhoneUsed();
    for (unsigned i = from; i <= to; ++i) {
        InUi([i] {
            kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
            kmf_sb_node* seq = kmf_sb_seq_new();
            std::uint8_t* h = kmf_sb_bytes(seq);
            h[PB_REC_MEMORY] = PB_MEM_PHONE;
            pb_put16(h + PB_REC_LOCATION, PB_LOCATION_ANY);
            const std::u16string name = Name(i), n1 = Number(i, 1), n2 = Number(i, 2);
            pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name.c_str()), seq, 0x80);
            pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(n1.c_str()), 1, seq, 0x80);
            pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(n2.c_str()), 3, seq, 0x80);
            kmf_sb_append(n, seq);
            std::uint8_t* m = nullptr;
            ASSERT_TRUE(kmf_msg_build(n, &m));
            kmf_msg_node_free(n);
            CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
        });
        const std::uint16_t want = static_cast<std::uint16_t>(before + (i - from + 1));
        ASSERT_TRUE(Until([want] { return PhoneUsed() == want; })) << "entry " << i;
    }
}

// A memory reserved or released for the writer (another object).
void Lock(std::uint8_t id, std::uint8_t memory) {
    InUi([=] {
        kmf_msg_node* n = kmf_msg_node_new(id);
        n->header[PB_HDR_MEMORY] = memory;
        kmf_sb_node* sb = kmf_sb_new(PB_SB_RESERVATION_KEY);
        pb_put16(kmf_sb_bytes(sb) + PB_RKEY_KEY, 7);
        kmf_sb_append(n, sb);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
    });
    Settle();
}

// The result panel's lines: one line when either count is 0 (the copied
// text also with both 0), two with the not-copied text first; the singular
// texts for a count of 1; the moving texts when moving.
void ResultLines() {
    struct Case {
        std::uint16_t copied, not_copied;
        bool moving;
        std::uint16_t first, second;  // text ids, 0: no line
        unsigned first_n, second_n;
    };
    const Case cases[] = {
        {0, 0, false, MCOPY_TXT_COPIED_N, 0, 0, 0},
        {1, 0, false, MCOPY_TXT_COPIED_1, 0, 1, 0},
        {2, 0, true, MCOPY_TXT_MOVED_N, 0, 2, 0},
        {0, 1, false, MCOPY_TXT_NOT_COPIED_1, 0, 1, 0},
        {0, 3, true, MCOPY_TXT_NOT_MOVED_N, 0, 3, 0},
        {5, 1, false, MCOPY_TXT_NOT_COPIED_1, MCOPY_TXT_COPIED_N, 1, 5},
        {1, 4, true, MCOPY_TXT_NOT_MOVED_N, MCOPY_TXT_MOVED_1, 4, 1},
    };
    for (const Case& c : cases) {
        InUi([&] {
            ucs2_char copied[MCOPY_TEXT_UNITS], not_copied[MCOPY_TEXT_UNITS];
            const ucs2_char *l1 = nullptr, *l2 = nullptr;
            mcopy_result_lines(c.copied, c.not_copied, c.moving, copied, not_copied, &l1, &l2);
            ASSERT_NE(l1, nullptr);
            EXPECT_EQ(Str(l1), Formatted(c.first, c.first_n)) << c.copied << "/" << c.not_copied;
            EXPECT_FALSE(Str(l1).empty());
            if (c.second) EXPECT_EQ(Str(l2), Formatted(c.second, c.second_n)) << c.copied << "/" << c.not_copied;
            else EXPECT_EQ(l2, nullptr) << c.copied << "/" << c.not_copied;
        });
    }
}

void Boot() {
    sec_card::PhoneUp({MCOPY_OBJECT}, Make);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::Up();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    InUi([] { erase_test::SecuritySettingTell(0); });
    ASSERT_TRUE(Until([] { return sec_card::InUiValue([] { return sim_srv_status_byte_get() == 8; }); }));
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t complete[4] = {0, 0xC0, 0, 4};
        std::memcpy(m, complete, sizeof complete);
        CM_ComMgr_SendInd(sec_card::rec::Object(sec_card::kMtc), m);
    });
    // Read, and no memory waiting for another reading of the card.
    ASSERT_TRUE(Until([] {
        return sec_card::InUiValue([] {
            PbLogicalMemory* m = nullptr;
            for (std::uint8_t i = 0; pb_mem_by_index(i, PB_ACCESS_NONE_5, &m) == PB_STATUS_OK && m; ++i)
                if (m->access >= PB_ACCESS_INITIALISED && m->access <= PB_ACCESS_INITIALISING) return false;
            return g_sim_loaded > 0;
        });
    })) << "the card's memories read";
    ASSERT_TRUE(Until([] { return SimUsed() == g_used; })) << "the SIM's entries: " << SimUsed() << " (0xFFFF: not ready)";
    ASSERT_TRUE(Until([] { return State() == MCOPY_IDLE; }));
}

// An empty card and an empty phone memory: the copy row opens the
// sub-menu at once (code state 0, menu request 0x11); phone to SIM gives
// note B 2468 (the source empty), then the sub-menu again (0x04), the menu
// not left. The result panel's lines as a table.
void EmptySource() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ResultLines();
    OpenSubMenu();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const int notifies = MenuSent(0x04);
    Activate(MCOPY_CODE_TO_SIM);
    ASSERT_TRUE(Until([] { return NoteWith(MCOPY_TXT_EMPTY); })) << "state " << +State();
    EXPECT_EQ(State(), MCOPY_NOTE_STATUS);
    Key(0xE003);
    ASSERT_TRUE(Until([] { return State() == MCOPY_SUB_MENU && !NoteShows(); }));
    EXPECT_EQ(MenuSent(0x04), notifies + 1);
    EXPECT_EQ(MenuSent(0x06), 0);
    // SIM to phone: the SIM is the empty source now.
    Activate(MCOPY_CODE_TO_PHONE);
    ASSERT_TRUE(Until([] { return NoteWith(MCOPY_TXT_EMPTY); })) << "state " << +State();
    Key(0xE003);
    ASSERT_TRUE(Until([] { return State() == MCOPY_SUB_MENU && !NoteShows(); }));
    // The menu has left the sub-menu (byte 4 = 2): idle.
    Activate(MCOPY_CODE_TO_SIM, 2);
    ASSERT_TRUE(Until([] { return State() == MCOPY_IDLE; }));
    InUi([] { erase_test::Down(); });
}

// A full card: phone to SIM gives note B 1841 (the target full); SIM to
// phone shows the method list of two items (the first-number-only item is
// for phone to SIM only), back returns to the sub-menu; a copy-all run
// whose every read fails (the SIM reserved by another object after the
// question) copies nothing and ends without a result panel, the menu left
// (0x06), both memories given back.
void FullTarget() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::Write({{u"Ann", u"0401"}});
    OpenSubMenu();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Activate(MCOPY_CODE_TO_SIM);
    ASSERT_TRUE(Until([] { return NoteWith(MCOPY_TXT_FULL); })) << "state " << +State();
    Key(0xE003);
    ASSERT_TRUE(Until([] { return State() == MCOPY_SUB_MENU && !NoteShows(); }));

    Activate(MCOPY_CODE_TO_PHONE);
    ASSERT_TRUE(Until([] { return ListShows(2); })) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->options_params->title, TEXT_ID(MCOPY_TXT_METHOD));
        EXPECT_EQ(App()->options_params->items[1], TEXT_ID(MCOPY_TXT_ALL));
        EXPECT_EQ(App()->total_count, kRecords);
    });
    Key(0xE004);
    ASSERT_TRUE(Until([] { return State() == MCOPY_SUB_MENU; })) << "state " << +State();

    const int panels = sec_card::InUiValue([] { return int{App()->result_panels}; });
    Activate(MCOPY_CODE_TO_PHONE);
    ASSERT_TRUE(Until([] { return ListShows(2); })) << "state " << +State();
    Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(Until([] { return ListShows(2) && App()->list_level == 1; })) << "state " << +State();
    InUi([] { EXPECT_EQ(App()->options_params->title, TEXT_ID(MCOPY_TXT_KEEP_TITLE_ONE)); });
    Lock(PB_MEMORY_RESERVE_REQ, PB_MEM_SIM);
    Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyA()) << "state " << +State();
    ASSERT_TRUE(Until([] { return State() == MCOPY_IDLE; })) << "state " << +State();
    EXPECT_EQ(sec_card::InUiValue([] { return int{App()->result_panels}; }), panels) << "no result panel";
    EXPECT_EQ(MenuSent(0x06), 1);
    EXPECT_EQ(PhoneUsed(), 1) << "nothing copied";
    InUi([] { EXPECT_EQ(App()->copy_kind, MCOPY_KEEP); });
    Lock(PB_MEMORY_RELEASE_REQ, PB_MEM_SIM);
    // The card as it was: its 80 entries, numbers as libosmocore reads them.
    const std::vector<Adn> adns = CardAdns();
    ASSERT_EQ(adns.size(), kRecords);
    EXPECT_EQ(adns[7].name, "Sim 07");
    EXPECT_EQ(adns[7].number, "055507");
    EXPECT_EQ(adns[42].number, "055542");
    // The phone memory was given back: the writer writes there again.
    pb_test_phone::Write({{u"Bob", u"0402"}});
    EXPECT_EQ(PhoneUsed(), 2);
    InUi([] { erase_test::Down(); });
}

// The first line of the copy menu's result panel while that panel is open
// and in front of every other panel; "(none)" otherwise.
std::u16string ResultShown() {
    return sec_card::InUiValue([] {
        auto* panel = static_cast<Panel*>(PanelOf(App()));
        auto* line = static_cast<LabelWidget*>(ChildOf(App(), 1));
        if (!panel || !line || !ChildOf(App(), 3) || !panel_in_front(panel)) return std::u16string(u"(none)");
        return Str(line->base.text.text);
    });
}

// 30 phone entries of two numbers each (PB_WRITE_REQ), copied all to the
// SIM and kept: 60 SIM entries, the second number's under the name with 1,
// every name within the card's 14 bytes, the numbers as libosmocore
// decodes them from the saved card; the count on the result panel; one
// keep-alive of the idle task, set when the 30th entry was handled; the
// exit key on the result panel leaves the menu (0x06).
void CopyAllRun() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    WriteTwoNumbers(1, 30);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    OpenSubMenu();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    RunAll(MCOPY_CODE_TO_SIM, 1, 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(Until([] { return State() == MCOPY_RESULT; }))
        << "state " << +State() << ", entries handled "
        << sec_card::InUiValue([] { return int{App()->processed_count}; }) << ", SIM entries " << SimUsed();
    EXPECT_EQ(SimUsed(), 60);
    EXPECT_EQ(PhoneUsed(), 30) << "kept";
    InUi([] {
        EXPECT_EQ(App()->processed_count, 30);
        EXPECT_EQ(App()->shown_copied, 30);
        EXPECT_EQ(App()->shown_not_copied, 0);
        EXPECT_EQ(App()->keepalives, 1u);
        EXPECT_EQ(App()->keepalive_count, 0u);
        EXPECT_EQ(Str(App()->result_line1), Formatted(MCOPY_TXT_COPIED_N, 30));
        EXPECT_EQ(App()->result_line2, nullptr) << "one line";
        EXPECT_EQ(App()->copy_request, nullptr) << "freed";
    });
    // The result panel is the one in front, its first line the count: the
    // waiting panel left over from the keep-or-move list is gone.
    const std::u16string result = Formatted(MCOPY_TXT_COPIED_N, 30);
    EXPECT_TRUE(Until([&] { return ResultShown() == result; })) << "the result panel shows " << [] {
        const std::u16string shown = ResultShown();
        return std::string(shown.begin(), shown.end());
    }();
    const std::vector<Adn> adns = CardAdns();
    ASSERT_EQ(adns.size(), 60u);
    const auto number_of = [&](const std::string& n) {
        for (const Adn& a : adns)
            if (a.name == n) return a.number;
        return std::string("none");
    };
    const auto narrow = [](const std::u16string& t) { return std::string(t.begin(), t.end()); };
    for (unsigned i = 1; i <= 30; ++i) {
        const std::string name = narrow(Name(i));
        EXPECT_EQ(number_of(name), narrow(Number(i, 1))) << name;
        EXPECT_EQ(number_of(name + "1"), narrow(Number(i, 2))) << name;
    }
    for (const Adn& a : adns) EXPECT_LE(a.name.size(), kAlpha);
    // Both memories given back: another object reserves them.
    Lock(PB_MEMORY_RESERVE_REQ, PB_MEM_SIM);
    Lock(PB_MEMORY_RESERVE_REQ, PB_MEM_PHONE);
    EXPECT_NE(sec_card::InUiValue([] { return int{PbMemSim.base.reserver}; }), MCOPY_OBJECT);
    EXPECT_NE(sec_card::InUiValue([] { return int{PbMemPhone.base.reserver}; }), MCOPY_OBJECT);
    EXPECT_NE(sec_card::InUiValue([] { return int{PbMemSim.base.reserver}; }), 0);
    Lock(PB_MEMORY_RELEASE_REQ, PB_MEM_SIM);
    Lock(PB_MEMORY_RELEASE_REQ, PB_MEM_PHONE);
    const int dones = MenuSent(0x06);
    // The result panel's leave notification (its exit key).
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, MCOPY_RESULT_NTF_LEAVE, 0, 0); });
    ASSERT_TRUE(Until([] { return State() == MCOPY_IDLE; })) << "state " << +State();
    EXPECT_EQ(MenuSent(0x06), dones + 1);
    // Nothing of the run keeps a panel: neither the menu nor the copy-one
    // delegate, which is gone.
    EXPECT_TRUE(Until([] {
        return sec_card::InUiValue([] { return PanelOf(App()) == nullptr && mcopyone_instance() == nullptr; });
    }));
    InUi([] { erase_test::Down(); });
}

// The ends of a copy-all run from the phone to the card, as a table. Each
// entry "Pat NN" has one number; every `long_every`-th a number of 24
// digits, more than a SIM record holds, which the run skips (it stays in
// the phone memory when moving). A progress notification (0xFE stop, 0xF4
// cancel) is sent once `after` entries are handled; `extra` entries are
// written once the memories' status was taken (keeping all stops at the
// count of that status, the extra entries not copied); meanwhile a second
// client's write to the phone memory is refused with status 33 (both
// memories reserved for the run), and once the run is over it is taken.
struct RunCase {
    const char* what;
    unsigned entries, long_every;
    bool move;
    std::uint16_t notify;
    unsigned after, extra;
};
std::u16string LongNumber(unsigned i) { return Number(i, 0) + u"123456789012345678"; }
bool IsLong(const RunCase& c, unsigned i) { return c.long_every && i % c.long_every == 0; }

void RunEnds(const RunCase& c) {
    SCOPED_TRACE(c.what);
    for (unsigned i = 1; i <= c.entries; ++i) {
        const std::uint16_t before = PhoneUsed();
        SendWrite(pb_test_phone::Writer(), Name(i), {IsLong(c, i) ? LongNumber(i) : Number(i, 1)});
        ASSERT_TRUE(Until([before] { return PhoneUsed() == before + 1; })) << "entry " << i;
    }
    OpenSubMenu();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const int dones = MenuSent(0x06);
    const int panels = sec_card::InUiValue([] { return int{App()->result_panels}; });
    static const RunCase* s_case;
    s_case = &c;
    g_client_status = 0xFF;
    // At the copy of the entry `after` (the first when 0): the second
    // client's write, and the notification when the case has one.
    InUi([] {
        HookAt(s_case->after ? s_case->after : 1, [] {
            SendWriteNow(&g_loaded, u"Other", {u"0409"});
            if (s_case->notify) ooc_send(App(), PANELAPP_NOTIFIED, s_case->notify, 0, 0);
        });
    });
    RunAll(MCOPY_CODE_TO_SIM, 1, c.move ? 1 : 0, [] {
        for (unsigned i = 1; i <= s_case->extra; ++i) {
            const std::uint16_t before = PhoneUsed();
            SendWrite(pb_test_phone::Writer(), Name(60 + i), {Number(60 + i, 1)});
            ASSERT_TRUE(Until([before] { return PhoneUsed() == before + 1; })) << "extra entry " << i;
        }
        InUi([] { EXPECT_EQ(App()->total_count, s_case->entries); });
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const bool results = c.notify != MCOPY_PROGRESS_NTF_CANCEL;
    ASSERT_TRUE(Until([results] { return State() == (results ? MCOPY_RESULT : MCOPY_IDLE); })) << "state " << +State();
    ASSERT_TRUE(Until([] { return sec_card::InUiValue([] { return g_client_status; }) != 0xFF; }));
    EXPECT_EQ(g_client_status, PB_STATUS_RESERVED) << "the phone memory reserved for the run";
    unsigned longs = 0;
    for (unsigned i = 1; i <= c.entries; ++i) longs += IsLong(c, i) ? 1 : 0;
    const unsigned handled = sec_card::InUiValue([] { return unsigned{App()->processed_count}; });
    // A cancel ends the run before the entry in work is counted: it was
    // written all the same (the notification cases have no long numbers).
    const unsigned copied = c.notify == MCOPY_PROGRESS_NTF_CANCEL ? handled + 1
                            : c.notify                           ? handled
                                                                 : c.entries - longs;
    if (c.notify) {
        // Stopped after the entry in work, counted; cancelled before it is.
        EXPECT_EQ(handled, c.notify == MCOPY_PROGRESS_NTF_CANCEL ? c.after - 1 : c.after);
    } else {
        // Each entry handled once: a move ends when the reading comes back
        // to the entries left in the source, not before.
        EXPECT_EQ(handled, c.entries);
    }
    EXPECT_EQ(SimUsed(), copied);
    EXPECT_EQ(PhoneUsed(), (c.move ? c.entries - copied : c.entries) + c.extra);
    InUi([&] { EXPECT_EQ(App()->copy_request, nullptr) << "freed"; });
    if (results) {
        InUi([&] {
            EXPECT_EQ(App()->shown_copied, copied);
            EXPECT_EQ(App()->shown_not_copied, c.entries - copied);
        });
        EXPECT_EQ(sec_card::InUiValue([] { return int{App()->result_panels}; }), panels + 1);
        InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, MCOPY_RESULT_NTF_LEAVE, 0, 0); });
        ASSERT_TRUE(Until([] { return State() == MCOPY_IDLE; })) << "state " << +State();
    } else {
        EXPECT_EQ(sec_card::InUiValue([] { return int{App()->result_panels}; }), panels) << "no result panel";
    }
    EXPECT_EQ(MenuSent(0x06), dones + 1);
    // Both memories given back: the second client's write is taken now.
    g_client_status = 0xFF;
    SendWrite(&g_loaded, u"Other", {u"0409"});
    ASSERT_TRUE(Until([] { return sec_card::InUiValue([] { return g_client_status; }) != 0xFF; }));
    EXPECT_EQ(g_client_status, 0);
}

const RunCase kRunCases[] = {
    {"move all, two entries left over", 8, 3, true, 0, 0, 0},
    {"keep all, up to the used count", 5, 0, false, 0, 0, 2},
    {"keep all, stopped", 30, 0, false, MCOPY_PROGRESS_NTF_STOP, 2, 0},
    {"move all, cancelled", 30, 0, true, MCOPY_PROGRESS_NTF_CANCEL, 2, 0},
};
unsigned g_run_case = 0;
void RunEndsCase() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    RunEnds(kRunCases[g_run_case]);
    InUi([] { erase_test::Down(); });
}

// One by one from the phone to the card: the browser of the phone memory
// (title 2086); its first entry chosen; keep in the copy's own list; the
// entry on the card, the phone entry kept, note A 1791; the browser again
// at the entry handled (its position kept); back in the browser leaves the
// menu (0x06), nothing more copied.
bool BrowserIdle() {
    return sec_card::InUiValue([] {
        auto* b = App() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        return App()->g.state == MCOPY_BROWSING && b && mbr_exists() && b->g.state == MBR_S_IDLE && !b->busy &&
               b->panel_ready;
    });
}
// The copy-one delegate's own keep-or-move list is up.
bool CopyOwnListShows() {
    return sec_card::InUiValue([] {
        auto* c = static_cast<mcopyoneApplication*>(App()->copy_one_deleg);
        return App()->g.state == MCOPY_COPYING_ONE && c && c->g.state == MCOPYONE_IN_LIST &&
               DialogOfClass(&opt_delegApplication_Class) != nullptr;
    });
}
void OneByOne() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (unsigned i = 1; i <= 3; ++i) {
        const std::uint16_t before = PhoneUsed();
        SendWrite(pb_test_phone::Writer(), Name(i), {Number(i, 1)});
        ASSERT_TRUE(Until([before] { return PhoneUsed() == before + 1; })) << "entry " << i;
    }
    OpenSubMenu();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Activate(MCOPY_CODE_TO_SIM);
    ASSERT_TRUE(Until([] { return ListShows(3); })) << "state " << +State();
    Key(0xE003);  // one by one
    ASSERT_TRUE(Until(BrowserIdle)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->browse_params->memory, PB_MEM_PHONE);
        EXPECT_EQ(App()->pass_position, 0);
    });
    InUi([] { ooc_send(App()->browser, PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0); });
    // The copy's own keep-or-move list (mode 5: the first copy of the flow).
    ASSERT_TRUE(Until(CopyOwnListShows)) << "state " << +State();
    InUi([] { EXPECT_EQ(App()->copy_request->mode, MCOPYONE_ASK); });
    Key(0xE003);  // keep
    ASSERT_TRUE(Until([] { return NoteWith(MCOPY_TXT_DONE_COPY); })) << "state " << +State();
    EXPECT_EQ(SimUsed(), 1);
    EXPECT_EQ(PhoneUsed(), 3) << "kept";
    const std::vector<Adn> adns = CardAdns();
    ASSERT_EQ(adns.size(), 1u);
    EXPECT_EQ(adns[0].name, "Pat 01");
    EXPECT_EQ(adns[0].number, "0401011");
    Key(0xE003);  // the note ends
    ASSERT_TRUE(Until(BrowserIdle)) << "state " << +State();
    InUi([] {
        EXPECT_EQ(App()->pass_position, 1);
        EXPECT_EQ(App()->last_outcome, 8);
        EXPECT_EQ(App()->first_copy, 0) << "the next copy of the flow is not the first";
        EXPECT_EQ(App()->total_count, 3);
    });
    const int dones = MenuSent(0x06);
    InUi([] { ooc_send(App()->browser, PANELAPP_NOTIFIED, MBR_NTF_BACK, 0, 0); });
    ASSERT_TRUE(Until([] { return State() == MCOPY_IDLE; })) << "state " << +State();
    EXPECT_EQ(SimUsed(), 1) << "nothing more copied";
    EXPECT_EQ(MenuSent(0x06), dones + 1);
    InUi([] {
        EXPECT_EQ(App()->copy_request, nullptr) << "freed";
        EXPECT_EQ(App()->browse_position, nullptr) << "freed";
    });
    InUi([] { erase_test::Down(); });
}

// One by one, the phone's only entry moved to the SIM: the copy's own list
// at move, the entry on the card and gone from the phone; the status after
// the copy finds the source empty: note A 2477 (moved), then note B 2468,
// then the sub-menu again (no menu message 0x06, nothing held).
void OneByOneMoveEmptiesTheSource() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SendWrite(pb_test_phone::Writer(), Name(1), {Number(1, 1)});
    ASSERT_TRUE(Until([] { return PhoneUsed() == 1; }));
    OpenSubMenu();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Activate(MCOPY_CODE_TO_SIM);
    ASSERT_TRUE(Until([] { return ListShows(3); })) << "state " << +State();
    Key(0xE003);  // one by one
    ASSERT_TRUE(Until(BrowserIdle)) << "state " << +State();
    InUi([] { ooc_send(App()->browser, PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0); });
    ASSERT_TRUE(Until(CopyOwnListShows)) << "state " << +State();
    const int dones = MenuSent(0x06);
    Key(0xE008);  // down to move
    Key(0xE003);
    ASSERT_TRUE(Until([] { return NoteWith(MCOPY_TXT_MOVED); })) << "state " << +State();
    EXPECT_EQ(SimUsed(), 1);
    EXPECT_EQ(PhoneUsed(), 0) << "moved";
    const std::vector<Adn> adns = CardAdns();
    ASSERT_EQ(adns.size(), 1u);
    EXPECT_EQ(adns[0].name, "Pat 01");
    InUi([] { EXPECT_EQ(App()->g.state, MCOPY_NOTE_EMPTY); });
    ASSERT_TRUE(Until([] { return NoteWith(MCOPY_TXT_EMPTY); })) << "state " << +State();
    ASSERT_TRUE(Until([] { return !NoteShows() && State() != MCOPY_NOTE_EMPTY; })) << "state " << +State();
    EXPECT_EQ(MenuSent(0x06), dones) << "the sub-menu, not the menus closed";
    InUi([] {
        EXPECT_EQ(App()->copy_request, nullptr) << "freed";
        EXPECT_EQ(App()->browse_position, nullptr) << "freed";
        EXPECT_EQ(App()->browser, nullptr);
    });
    InUi([] { erase_test::Down(); });
}
}  // namespace mcopy_sim

void OnCard(unsigned used, void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    dialog_test::UsePhoneExtras(extras);
    sec_card::Run(mcopy_sim::CardWith(used), scenario);
}
TEST(McopySimCard, EmptySource) { OnCard(0, mcopy_sim::EmptySource); }
TEST(McopySimCard, FullTargetAndFailedReads) { OnCard(mcopy_sim::kRecords, mcopy_sim::FullTarget); }
TEST(McopySimCard, CopyAllRun) { OnCard(0, mcopy_sim::CopyAllRun); }
// Each case on a phone of its own.
TEST(McopySimCard, RunEnds) {
    for (unsigned i = 0; i < std::size(mcopy_sim::kRunCases); ++i) {
        mcopy_sim::g_run_case = i;
        OnCard(0, mcopy_sim::RunEndsCase);
        if (HasFailure()) break;
    }
}
TEST(McopySimCard, OneByOne) { OnCard(0, mcopy_sim::OneByOne); }
TEST(McopySimCard, OneByOneMoveEmptiesTheSource) { OnCard(0, mcopy_sim::OneByOneMoveEmptiesTheSource); }
