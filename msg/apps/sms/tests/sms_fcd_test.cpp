// The folder and message list on a running UI task (the common dialogs'
// harness): recorders in the places of the SMS memory server, the SIM
// server and the phonebook answer its requests from the test's tables (or
// hold a reply back while the test acts); the list panel is the real one,
// driven by keys.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "gen_app.h"
#include "golden.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "kmf_params.h"
#include "ooc.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sms_alphabet.h"
#include "sms_fcd.h"
#include "sms_fcd_app.h"
#include "sms_fcd_lines.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_tpdu.h"
#include "text.h"
#include "ui_scenario.h"
#include "wait_deleg.h"

namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kMemoryObject = 0x4C, kSimObject = 0x32, kPhonebookObject = 0x45;

std::u16string Str(const ucs2_char* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u""; }

// ---- The servers ----

struct Server {
    ConnLayer cl;
    std::uint16_t object;
};
std::mutex g_lock;
struct Seen {
    std::uint16_t object;
    Bytes payload;
};
std::vector<Seen> g_seen;
void* g_app = nullptr;

// What the memory server answers.
Bytes g_folders, g_numbers;
std::map<std::uint16_t, Bytes> g_headers, g_texts;
std::set<std::uint16_t> g_held;  // header reads left unanswered
Bytes g_sim;
Bytes g_pb_answer;  // the phonebook's answer to a read; empty: no name

void Deliver(std::uint8_t resource, const Bytes& payload) {
    if (!g_app) return;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, payload.data(), payload.size());
    ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | payload[1]));
}

OocWord ServerIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::size_t n = kmf_payload_available(p);
    const std::uint16_t object = static_cast<Server*>(o)->object;
    Bytes req(p, p + n);
    CM_KMFMes_Free(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back({object, req});
    }
    if (object == kMemoryObject && req.size() >= 6) {
        const auto location = static_cast<std::uint16_t>(req[4] << 8 | req[5]);
        switch (req[1]) {
            case 0x12: if (!g_folders.empty()) Deliver(0x14, g_folders); break;
            case 0x20: if (!g_numbers.empty()) Deliver(0x14, g_numbers); break;
            case 0x0E:
                if (!g_held.count(location) && g_headers.count(location)) Deliver(0x14, g_headers[location]);
                break;
            case 0x22:
                if (g_texts.count(location)) Deliver(0x14, g_texts[location]);
                break;
            default: break;
        }
    } else if (object == kMemoryObject && req.size() >= 4 && req[1] == 0x12 && !g_folders.empty()) {
        Deliver(0x14, g_folders);
    }
    if (object == kSimObject && !g_sim.empty()) Deliver(0x09, g_sim);
    if (object == kPhonebookObject) Deliver(0x03, g_pb_answer.empty() ? Bytes{0, 0x08, 1, 0} : g_pb_answer);
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(Server), "FcdTestServer"};
Server g_memory, g_simsrv, g_phonebook;

void Register(Server& s, std::uint16_t object, std::uint8_t resource) {
    s.cl = ConnLayer{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    s.object = object;
    ASSERT_NE(CM_ComMgr_Register(&s, object, resource), 0);
    CM_ComMgr_SetReady(&s);
}

std::vector<Bytes> Requests(std::uint16_t object, std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const Seen& s : g_seen)
        if (s.object == object && s.payload.size() >= 2 && s.payload[1] == id) out.push_back(s.payload);
    return out;
}
std::vector<std::uint16_t> HeaderLocations() {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : Requests(kMemoryObject, 0x0E)) out.push_back(static_cast<std::uint16_t>(b[4] << 8 | b[5]));
    return out;
}

// ---- Replies ----

Bytes Numbers(std::initializer_list<std::uint16_t> locations, std::uint8_t status = 0) {
    Bytes r = {0, 0x21, status, 0, static_cast<std::uint8_t>(locations.size()), 0};
    for (std::uint16_t l : locations) r.insert(r.end(), {static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l)});
    return r;
}
Bytes Folders(std::initializer_list<std::pair<std::uint8_t, const char*>> folders) {
    Bytes r = {0, 0x13, 0, static_cast<std::uint8_t>(folders.size())};
    for (auto [id, name] : folders) {
        Bytes e(SMS_MEM_FOLDER_SB_LENGTH, 0);
        e[0] = 1;
        e[1] = SMS_MEM_FOLDER_SB_LENGTH;
        e[2] = id;
        for (std::size_t k = 0; name[k]; ++k) e[5 + 2 * k] = static_cast<std::uint8_t>(name[k]);
        r.insert(r.end(), e.begin(), e.end());
    }
    return r;
}
struct Header {
    Bytes b = Bytes(4 + SMS_HEADER_LENGTH, 0);
    Header() { b[1] = 0x0F; b[3] = 1; b[5] = SMS_HEADER_LENGTH; }
    Header& Type(std::uint8_t t) { b[7] = t; return *this; }
    Header& Memory(std::uint8_t m) { b[6] = m; return *this; }
    Header& Location(std::uint16_t l) { b[8] = static_cast<std::uint8_t>(l >> 8); b[9] = static_cast<std::uint8_t>(l); return *this; }
    Header& Status(std::uint8_t s) { b[11] = s; return *this; }
    Header& Sender(const char* digits) {
        std::u16string n(digits, digits + std::strlen(digits));
        n.push_back(0);
        sms_address_pack(&b[4 + 22], reinterpret_cast<const ucs2_char*>(n.c_str()), SMS_ADDRESS_TP);
        return *this;
    }
    Header& Party(const std::uint8_t (&a)[8]) { std::memcpy(&b[4 + 22], a, 8); return *this; }
    Header& Name(std::uint8_t kind, const char* name) {
        b[4 + 44] = kind;
        for (std::size_t k = 0; name[k]; ++k) b[4 + 47 + 2 * k] = static_cast<std::uint8_t>(name[k]);
        return *this;
    }
};

// ---- The list ----

struct Outcome {
    bool got = false;
    FCD_RESULT r{};
    bool closed = false;  // 0x89D2
};
Outcome g_out;

FCD_REQUEST Request(std::uint16_t kind, std::uint32_t filter = 0, std::uint16_t focus = 0, std::uint16_t top = 0) {
    FCD_REQUEST q{};
    q.kind = kind;
    q.filter = filter;
    static const char16_t kOpen[] = u"Open";
    q.key_a_text = ooc_ptr(kOpen);
    const char16_t title[] = u"Messages";
    std::memcpy(q.title, title, sizeof title);
    q.focus = focus;
    q.top = top;
    return q;
}

void Up() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.clear();
    }
    g_folders.clear();
    g_numbers.clear();
    g_headers.clear();
    g_texts.clear();
    g_held.clear();
    g_sim.clear();
    g_pb_answer.clear();
    g_out = Outcome{};
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == SMS_FCD_SELECTION) {
            g_out.got = true;
            std::memcpy(&g_out.r, reinterpret_cast<const void*>(r.a1), sizeof g_out.r);
        }
        if (r.event == SMS_FCD_CLOSED) {
            g_out.closed = true;
            g_app = nullptr;
        }
    });
    InUi([] {
        Register(g_memory, kMemoryObject, 0x14);
        Register(g_simsrv, kSimObject, 0x09);
        Register(g_phonebook, kPhonebookObject, 0x03);
    });
}

// A second list in the same run: the servers stay, the tables too.
void Up2() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.clear();
    }
    g_out = Outcome{};
}

void Start(const FCD_REQUEST& q) {
    InUi([&] {
        g_app = sms_fcdApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_app, nullptr);
        ooc_send(g_app, SMS_FCD_START, ooc_ptr(&q), 0, 0);
    });
}

bool WaitShown() {
    bool up = false;
    InUi([&] { up = dialog_test::DialogOfClass(&wait_delegApplication_Class) != nullptr; });
    return up;
}
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { if (g_app) s = GenApp_Of(g_app)->state; });
    return s;
}
bool ListShown() {
    bool shown = false;
    InUi([&] { shown = g_app && dialog_test::PanelOf(g_app) != nullptr && GenApp_Of(g_app)->state == FCD_ST_LIST; });
    return shown;
}
void Ended() {
    ASSERT_TRUE(SettleUntil([] { return g_out.closed; }));
    EXPECT_FALSE(WaitShown());
    unsigned live = 1;
    InUi([&] { live = GenApp_LiveCount(); });
    EXPECT_EQ(live, 0u);
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras x;
    x.routes = {{kMemoryObject, ui_scenario::kUi}, {kSimObject, ui_scenario::kUi}, {kPhonebookObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

// ---- Scenarios ----

// An empty message list shows one line, 1959 with icon 0; select does
// nothing; back gives 3 with count and location 0.
void EmptyMessageList() {
    Up();
    g_numbers = Numbers({});
    Start(Request(3));
    ASSERT_TRUE(SettleUntil(ListShown));
    EXPECT_FALSE(WaitShown());
    dialog_test::Key(0xE003);
    dialog_test::Settle();
    EXPECT_FALSE(g_out.got);
    dialog_test::Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_CANCELLED);
    EXPECT_EQ(g_out.r.count, 0);
    EXPECT_EQ(g_out.r.location, 0);
    EXPECT_EQ(g_out.r.folders, 0u);
    Ended();
}
TEST(SmsFcdList, EmptyMessageList) { OnPhone(EmptyMessageList); }

// Kind 0x100 without a folder from 6 to 25: one line; select gives 0 with count 0.
void UserFoldersNone() {
    Up();
    g_folders = Folders({{1, "Inbox"}, {5, "Templates"}, {26, "Beyond"}});
    Start(Request(SMS_FCD_VIEW_USER_FOLDERS));
    ASSERT_TRUE(SettleUntil(ListShown));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_OPENED);
    EXPECT_EQ(g_out.r.count, 0);
    EXPECT_EQ(g_out.r.folders, 0u);
    Ended();
}
TEST(SmsFcdList, UserFoldersNone) { OnPhone(UserFoldersNone); }

// A folder list: the focus beyond the last line is the last line; the
// result names the folder by its id and name.
void FolderChoiceFocusBeyond() {
    Up();
    g_folders = Folders({{1, "Inbox"}, {2, "Outbox"}, {3, "Sent"}, {4, "Archive"}, {5, "Templates"}, {7, "Mine"}});
    Start(Request(SMS_FCD_VIEW_CHOICE_WIDE, 0, 0xFFFF, 0xFFFF));
    ASSERT_TRUE(SettleUntil(ListShown));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("sms_fcd_folder_choice", gdi_lcd_disp));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_OPENED);
    EXPECT_EQ(g_out.r.count, 3);  // 1, 4, 7
    EXPECT_EQ(g_out.r.focus, 2);
    EXPECT_EQ(g_out.r.location, 7);
    EXPECT_EQ(g_out.r.folders, 1u);
    EXPECT_EQ(Str(g_out.r.text), u"Mine");
    Ended();
}
TEST(SmsFcdList, FolderChoiceFocusBeyond) { OnPhone(FolderChoiceFocusBeyond); }

// Filter 3: value 21 listed, 20 not; the lines then read in order, the
// other key reports 2 with the focused message's location and text.
void FilterThreeAndOtherKey() {
    Up();
    g_numbers = Numbers({20, 21, 22});
    g_headers[20] = Header().Type(SMS_TYPE_PICTURE).Memory(2).Location(20).Sender("111").b;
    g_headers[21] = Header().Type(SMS_TYPE_PICTURE).Memory(2).Location(21).Sender("222").b;
    g_headers[22] = Header().Type(SMS_TYPE_DELIVER).Memory(2).Location(22).Sender("333").b;
    Start(Request(4, SMS_FCD_FILTER_PHONE_PICTURES));
    ASSERT_TRUE(SettleUntil(ListShown));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("sms_fcd_picture_list", gdi_lcd_disp));
    // Three filter reads, then the one line.
    EXPECT_EQ(HeaderLocations(), (std::vector<std::uint16_t>{20, 21, 22, 21}));
    EXPECT_EQ(Requests(kMemoryObject, 0x0E)[0], (Bytes{0, 0x0E, 0, 4, 0, 20, 0, 0}));
    dialog_test::Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_OTHER_KEY);
    EXPECT_EQ(g_out.r.count, 1);
    EXPECT_EQ(g_out.r.location, 21);
    EXPECT_EQ(Str(g_out.r.text), u"222");
    Ended();
}
TEST(SmsFcdList, FilterThreeAndOtherKey) { OnPhone(FilterThreeAndOtherKey); }

// Back while a header is awaited: result 3, every other field 0, once the
// reply has come.
void BackWhileAHeaderIsAwaited() {
    Up();
    g_numbers = Numbers({1, 2});
    g_headers[1] = Header().Sender("1").b;
    g_headers[2] = Header().Sender("2").b;
    g_held = {2};
    Start(Request(1, 0, 1));
    ASSERT_TRUE(SettleUntil([] { return State() == FCD_ST_READ_HEADER && HeaderLocations().size() == 2; }));
    // The list's back (the wait note is over the list while its lines are read).
    InUi([] { ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_BACK, 0, 0); });
    EXPECT_EQ(State(), FCD_ST_READ_HEADER_CANCEL);
    EXPECT_FALSE(g_out.got);
    InUi([] { Deliver(0x14, g_headers[2]); });
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_CANCELLED);
    FCD_RESULT zero{};
    zero.code = SMS_FCD_CANCELLED;
    EXPECT_EQ(std::memcmp(&g_out.r, &zero, sizeof zero), 0);
    Ended();
}
TEST(SmsFcdList, BackWhileAHeaderIsAwaited) { OnPhone(BackWhileAHeaderIsAwaited); }

// Lines asked for while a line is prepared are prepared afterwards, in the
// order asked.
void LinesAskedDuringPreparation() {
    Up();
    g_numbers = Numbers({1, 2, 3, 4, 5});
    for (std::uint16_t l = 1; l <= 5; ++l) g_headers[l] = Header().Sender("5").b;
    g_held = {1, 2, 3, 4, 5};
    Start(Request(1));
    ASSERT_TRUE(SettleUntil([] { return HeaderLocations().size() == 1; }));
    g_held.clear();
    InUi([] {
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_LINES, 3, 2);  // lines 3, 4
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_LINES, 1, 1);  // line 1
        Deliver(0x14, g_headers[1]);
    });
    ASSERT_TRUE(SettleUntil(ListShown));
    EXPECT_EQ(HeaderLocations(), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 4, 5, 2}));
    dialog_test::Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    Ended();
}
TEST(SmsFcdList, LinesAskedDuringPreparation) { OnPhone(LinesAskedDuringPreparation); }

// A long folder opens with the lines near the focus read; moving the
// focus reads the next page once.
void OnlyLinesNearTheFocusAreRead() {
    Up();
    g_numbers = Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    for (std::uint16_t l = 1; l <= 20; ++l) g_headers[l] = Header().Sender("5").Name(2, "x").b;
    Start(Request(1));
    ASSERT_TRUE(SettleUntil(ListShown));
    EXPECT_EQ(HeaderLocations(), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(WaitShown());
    dialog_test::Key(0xE008);  // line 1: line 8 within reach
    ASSERT_TRUE(SettleUntil([] { return HeaderLocations().size() == 16 && State() == FCD_ST_LIST; }));
    dialog_test::Key(0xE007);  // back to line 0: nothing new
    dialog_test::Settle();
    EXPECT_EQ(HeaderLocations().size(), 16u);
    EXPECT_EQ(HeaderLocations().back(), 16);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.count, 20);
    EXPECT_EQ(g_out.r.focus, 0);
    EXPECT_EQ(g_out.r.location, 1);
    Ended();
}
TEST(SmsFcdList, OnlyLinesNearTheFocusAreRead) { OnPhone(OnlyLinesNearTheFocusAreRead); }

// The marked sender with an empty SIM string: the SIM is asked, then the
// phonebook; the line keeps the sender text.
void MarkedSenderEmptySimString() {
    Up();
    g_numbers = Numbers({9});
    g_headers[9] = Header().Party(sms_fcd_marked_address).b;
    g_sim = Bytes{0, 0x34, 0, 1, 0, 0};
    Start(Request(1));
    ASSERT_TRUE(SettleUntil(ListShown));
    EXPECT_EQ(Requests(kSimObject, 0x33).size(), 1u);
    EXPECT_EQ(Requests(kSimObject, 0x33)[0], (Bytes{0, 0x33, 0x3E, 0}));
    // Then the phonebook for the sender's text; a text that is empty (the
    // marked address's septets read as none here) asks nothing.
    ucs2_char sender[SMS_ADDRESS_CHARS];
    std::u16string shown;
    InUi([&] {
        sms_address_unpack(sender, sms_fcd_marked_address, sizeof sms_fcd_marked_address, SMS_ADDRESS_TP);
        shown = Str(sender[0] ? sender : text_get(TEXT_ID(SMS_FCD_TXT_NO_SENDER), text_current_language));
    });
    EXPECT_EQ(Requests(kPhonebookObject, 0x07).size(), sender[0] ? 1u : 0u);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_OPENED);
    EXPECT_EQ(g_out.r.location, 9);
    EXPECT_EQ(Str(g_out.r.text), shown.substr(0, SMS_FCD_TEXT_CHARS));
    Ended();
}
TEST(SmsFcdList, MarkedSenderEmptySimString) { OnPhone(MarkedSenderEmptySimString); }

// The sender's name is asked of the phonebook as its other clients ask for
// a number's name (a look-up by number: walk 1, the number order, the
// summary, three records, the default memory; the number as the key): the
// name of the answer becomes the line's text. Asked in the location order,
// the phonebook would answer with the first contact, or none.
Bytes NameAnswer(const std::u16string& name) {
    kmf_msg_node* msg = kmf_msg_node_new(0x08);  // the read answer
    kmf_sb_node* seq = kmf_sb_seq_new();          // one record
    kmf_sb_node* field = kmf_sb_new(7);           // its name field, the text from byte 6
    std::memcpy(kmf_sb_bytes(field) + 6, name.data(), 2 * name.size());
    kmf_sb_seq_append(seq, field);
    kmf_sb_append(msg, seq);
    std::uint8_t* payload = nullptr;
    kmf_msg_build(msg, &payload);
    kmf_msg_node_free(msg);
    Bytes out(payload, payload + kmf_payload_available(payload));
    CM_KMFMes_Free(payload);
    return out;
}

void SenderNamedByThePhonebook() {
    Up();
    g_numbers = Numbers({3});
    g_headers[3] = Header().Sender("555").b;
    Bytes lookup;
    InUi([&] {
        g_pb_answer = NameAnswer(u"Anna");
        std::uint8_t* p = kmf_name_msg_build(reinterpret_cast<const ucs2_char*>(u"555"));
        lookup.assign(p, p + kmf_payload_available(p));
        CM_KMFMes_Free(p);
    });
    ASSERT_GE(lookup.size(), 8u);
    EXPECT_EQ(lookup[3], 3) << "the look-up is in the number order";
    Start(Request(2));
    ASSERT_TRUE(SettleUntil(ListShown));
    ASSERT_EQ(Requests(kPhonebookObject, 0x07).size(), 1u);
    EXPECT_EQ(Requests(kPhonebookObject, 0x07)[0], lookup);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(Str(g_out.r.text), u"Anna");
    Ended();
}
TEST(SmsFcdList, SenderNamedByThePhonebook) { OnPhone(SenderNamedByThePhonebook); }

// The wait dialog ended by the user while the numbers are read: result 3
// when the reply comes, the list never opened.
void WaitEndedDuringTheRead() {
    Up();
    Start(Request(1));
    ASSERT_TRUE(SettleUntil([] { return Requests(kMemoryObject, 0x20).size() == 1; }));
    EXPECT_EQ(Requests(kMemoryObject, 0x20)[0], (Bytes{0, 0x20, 0, 1, 15, 0, 0, 0}));
    // The user ends the wait on its panel.
    ASSERT_TRUE(SettleUntil(WaitShown));
    dialog_test::Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return State() == FCD_ST_READ_NUMBERS_ENDED; }));
    InUi([] { Deliver(0x14, Numbers({1})); });
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_CANCELLED);
    EXPECT_EQ(g_out.r.count, 0);
    EXPECT_TRUE(Requests(kMemoryObject, 0x0E).empty());
    Ended();
}
TEST(SmsFcdList, WaitEndedDuringTheRead) { OnPhone(WaitEndedDuringTheRead); }

// The wait ended by the user while the lines are read: the list goes on
// and never addresses the ended wait dialog again.
void WaitEndedWhileLinesAreRead() {
    Up();
    g_numbers = Numbers({1, 2});
    g_headers[1] = Header().Sender("5").Name(2, "one").b;
    g_headers[2] = Header().Sender("5").Name(2, "two").b;
    g_held = {2};
    Start(Request(1));
    ASSERT_TRUE(SettleUntil([] { return HeaderLocations().size() == 2 && State() == FCD_ST_READ_HEADER; }));
    ASSERT_TRUE(SettleUntil(WaitShown));
    dialog_test::Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return !WaitShown(); }));
    std::uint8_t shown = 1;
    InUi([&] { shown = static_cast<sms_fcdApplication*>(g_app)->wait_shown; });
    EXPECT_EQ(shown, 0);
    g_held.clear();
    InUi([] { Deliver(0x14, g_headers[2]); });
    ASSERT_TRUE(SettleUntil(ListShown));
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(Str(g_out.r.text), u"two");
    Ended();
}
TEST(SmsFcdList, WaitEndedWhileLinesAreRead) { OnPhone(WaitEndedWhileLinesAreRead); }

// A failed read of the numbers: the wait dialog goes, the note shows; its
// end decides the code.
OocWord g_note_value = 1;
void ReadFailedNote() {
    {
        const OocWord a = g_note_value;
        Up();
        g_numbers = Numbers({}, 7);
        Start(Request(1));
        ASSERT_TRUE(SettleUntil([] { return State() == FCD_ST_ERROR_NOTE; }));
        ASSERT_TRUE(SettleUntil([] { return !WaitShown(); }));
        InUi([&] { ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_NOTE_ENDED, a, 0); });
        ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
        EXPECT_EQ(g_out.r.code, a == 1 ? SMS_FCD_CANCELLED : SMS_FCD_OTHER_KEY);
        Ended();
    }
}
TEST(SmsFcdList, ReadFailedNoteEndKey) {
    g_note_value = 1;
    OnPhone(ReadFailedNote);
}
TEST(SmsFcdList, ReadFailedNoteOtherEnd) {
    g_note_value = 2;
    OnPhone(ReadFailedNote);
}

// The 0x23 answer of one received message from `from` with a UCS-2 text.
Bytes TextAnswer(const char* from, std::uint8_t pid, const char* text) {
    SmsTpduRecord r{};
    r.kind = SMS_TPDU_DELIVER;
    r.first_octet = 0x04;
    r.u.deliver.pid = pid;
    r.u.deliver.dcs = 0x08;
    std::u16string n(from, from + std::strlen(from));
    n.push_back(0);
    sms_address_pack(r.u.deliver.originator, reinterpret_cast<const ucs2_char*>(n.c_str()), SMS_ADDRESS_TP);
    r.u.deliver.scts[0] = 0x72;
    r.u.deliver.scts[1] = 0x10;
    r.u.deliver.scts[2] = 0x10;
    const std::size_t len = std::strlen(text);
    for (std::size_t k = 0; k < len; ++k) r.u.deliver.user_data[2 * k + 1] = static_cast<std::uint8_t>(text[k]);
    r.u.deliver.udl = static_cast<std::uint8_t>(2 * len);
    std::uint8_t* sb = sms_tpdu_to_subblock(&r);
    Bytes out = {0, 0x23, 0, 1, 2, 4, 0, 0, 0, 0, 0, 1};
    if (sb) {
        out.insert(out.end(), sb, sb + sb[1]);
        sms_buf_free(sb);
    }
    return out;
}

// E-mails (PID 0x32): the subject is the line's text; without a subject
// the line keeps the sender's text.
void EmailLines() {
    Up();
    g_numbers = Numbers({1, 2});
    g_headers[1] = Header().Sender("555").b;
    g_headers[1][4 + 9] = 0x32;
    g_headers[2] = g_headers[1];
    InUi([] {
        g_texts[1] = TextAnswer("555", 0x32, "ann@example.com hello there");
        g_texts[2] = TextAnswer("555", 0x32, "ann@example.com (Lunch) at noon");
    });
    Start(Request(4, 0, 0));
    ASSERT_TRUE(SettleUntil(ListShown));
    EXPECT_EQ(Requests(kMemoryObject, 0x22).size(), 2u);
    EXPECT_EQ(Requests(kMemoryObject, 0x22)[0], (Bytes{0, 0x22, 0, 4, 0, 1, 0, 0}));
    EXPECT_TRUE(Requests(kPhonebookObject, 0x07).empty());
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(Str(g_out.r.text), u"555");
    Ended();
    // The second line.
    Up2();
    g_numbers = Numbers({1, 2});
    Start(Request(4, 0, 1));
    ASSERT_TRUE(SettleUntil(ListShown));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(Str(g_out.r.text), u"Lunch");
    EXPECT_EQ(g_out.r.focus, 1);
    Ended();
}
TEST(SmsFcdList, EmailLines) { OnPhone(EmailLines); }

// Blocks the list gives back that it was not given are ignored; the
// texts of the language pack are there.
void GiveBacksNotRecognisedAndTexts() {
    Up();
    g_numbers = Numbers({});
    Start(Request(3));
    ASSERT_TRUE(SettleUntil(ListShown));
    unsigned before = 0, after = 0;
    static std::uint8_t stranger[64];
    InUi([&] {
        before = dialog_test::LiveBlocks();
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_TEXT, 0, ooc_ptr(stranger));
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_BLOCK, SMS_FCD_GIVE_ITEM_BLOCK, ooc_ptr(stranger));
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_BLOCK, SMS_FCD_GIVE_TEXT_BLOCK, ooc_ptr(stranger));
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_BLOCK, 0x1234, ooc_ptr(stranger));
        after = dialog_test::LiveBlocks();
    });
    EXPECT_EQ(before, after);
    EXPECT_EQ(State(), FCD_ST_LIST);
    for (std::uint16_t id : {SMS_FCD_TXT_EMPTY, SMS_FCD_TXT_KEY_B, SMS_FCD_TXT_WAIT, SMS_FCD_TXT_READ_FAILED,
                             SMS_FCD_TXT_REPORT, SMS_FCD_TXT_MESSAGE, SMS_FCD_TXT_PICTURE, SMS_FCD_TXT_NO_SENDER,
                             SMS_FCD_TXT_EMAIL}) {
        std::u16string t;
        InUi([&] { t = Str(text_get(TEXT_ID(id), text_current_language)); });
        EXPECT_FALSE(t.empty()) << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << id;
    }
    dialog_test::Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    Ended();
}
TEST(SmsFcdList, GiveBacksNotRecognisedAndTexts) { OnPhone(GiveBacksNotRecognisedAndTexts); }

// A list that keeps a line's block and text copy gives each back once:
// the block goes without the copy the list still holds, the copy then;
// a second give-back is ignored, and only copies count as held texts.
// (The answers are the test's, given before the panel's own, which come
// in the list state and are dropped.)
void HeldTextFreedOnce() {
    Up();
    g_numbers = Numbers({1});
    g_headers[1] = Header().Sender("5").Name(2, "77").b;  // no lookup
    g_held = {1};
    Start(Request(1));
    ASSERT_TRUE(SettleUntil([] { return HeaderLocations().size() == 1 && State() == FCD_ST_READ_HEADER; }));
    g_held.clear();
    ucs2_char* copy = nullptr;
    SmsFcdItem* block = nullptr;
    std::uint16_t held = 0xFFFF;
    InUi([&] {
        auto* d = static_cast<sms_fcdApplication*>(g_app);
        Deliver(0x14, g_headers[1]);
        ASSERT_EQ(d->g.state, FCD_ST_ITEM_BLOCK);
        block = d->item_block;
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_ANSWER, 0, 0);  // the block kept
        ASSERT_EQ(d->g.state, FCD_ST_ITEM_TEXT);
        copy = d->item_copy;
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_ANSWER, 0, ooc_ptr(copy));  // the copy kept
        held = d->outstanding;
    });
    EXPECT_EQ(held, 1);
    ASSERT_TRUE(SettleUntil(ListShown));
    InUi([&] {
        auto* d = static_cast<sms_fcdApplication*>(g_app);
        const unsigned before = dialog_test::LiveBlocks();
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_BLOCK, SMS_FCD_GIVE_ITEM_BLOCK, ooc_ptr(block));
        EXPECT_EQ(d->outstanding, 1);
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_TEXT, 0, ooc_ptr(copy));
        EXPECT_EQ(d->outstanding, 0);
        EXPECT_LT(dialog_test::LiveBlocks(), before);
        // Again: ignored (ASan would see a second free).
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_TEXT, 0, ooc_ptr(copy));
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_BLOCK, SMS_FCD_GIVE_TEXT_BLOCK, ooc_ptr(copy));
        ooc_send(g_app, PANELAPP_NOTIFIED, SMS_FCD_NTF_GIVE_BLOCK, SMS_FCD_GIVE_ITEM_BLOCK, ooc_ptr(block));
        EXPECT_EQ(d->outstanding, 0);
    });
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(Str(g_out.r.text), u"77");
    Ended();
}
TEST(SmsFcdList, HeldTextFreedOnce) { OnPhone(HeldTextFreedOnce); }

// A second list while one runs is refused; the owner's end gives no result.
void SecondRefusedAndOwnersEnd() {
    Up();
    Start(Request(1));
    InUi([] { EXPECT_EQ(sms_fcdApplication_create(0, dialog_test::Caller()), nullptr); });
    InUi([] { ooc_send(g_app, SMS_FCD_END, 0, 0, 0); });
    Ended();
    EXPECT_FALSE(g_out.got);
}
TEST(SmsFcdList, SecondRefusedAndOwnersEnd) { OnPhone(SecondRefusedAndOwnersEnd); }

}  // namespace
