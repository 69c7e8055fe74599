// The find application and the find delegate on a running UI task (the
// dialogs' harness): the settings store's stand-in, the real idle editor,
// the real phonebook browser over the real phonebook server (made as its
// task makes it, on a fresh data folder, entries written through its write
// request), recorders in the places of the menu server, the call server and
// Dial GSM Common, and of the phonebook server where the SIM's locations
// are read (the SIM's lists need the SIM server, which does not run here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NumberChooser.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "collation_tables.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "menu_server.h"
#include "mfind.h"
#include "mfind_fuzz_entry.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_notes.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "pb_wiring.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "text.h"
#include "wgt_core.h"

namespace mfind_test {
namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kCall, kDial, kPhonebook };
constexpr std::uint16_t kCallObject = 0x46, kSettingsObject = 0x41;

// ---- The servers' answers ----

int g_calls = 0;  // the call server's number of calls
// The recorder in the phonebook server's place: the entry it reads back
// (none: a reply without one).
bool g_pb_entry = false;
std::u16string g_pb_number;
// Dial GSM Common's answer (0: none yet) and what it was asked.
OocWord g_dial_answer = 0;
struct Dialled {
    std::u16string name, number;
    bool named;
    std::uint8_t kind, type;
    void* requester;
};
std::vector<Dialled> g_dialled;

Bytes ReadReply(const std::uint8_t* request) {
    kmf_msg_node* node = kmf_msg_node_new(0x08);
    node->header[0] = request[0];
    if (g_pb_entry) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[5] = 6;
        std::memcpy(h + 6, request + 12, 2);
        pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(u"Ann"), seq, 1);
        if (!g_pb_number.empty())
            pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(g_pb_number.c_str()), 1, seq, 1);
        kmf_sb_append(node, seq);
    } else {
        kmf_sb_node* st = kmf_sb_new(15);
        kmf_sb_bytes(st)[4] = 48;
        kmf_sb_append(node, st);
    }
    std::uint8_t* m = nullptr;
    kmf_msg_build(node, &m);
    kmf_msg_node_free(node);
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    if (slot == kCall && p[1] == 0x20) rec::Reply(self, sender, p, {p[0], 0x21, static_cast<std::uint8_t>(g_calls)});
    if (slot == kPhonebook && p[1] == 0x07) rec::Reply(self, sender, p, ReadReply(p));
}
OocWord EventHook(int slot, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (slot != kDial || id != DIAL_COMMON_DIAL) return 0;
    const auto* r = ooc_as<const dial_request>(a1);
    Dialled d{};
    d.named = r->name != nullptr;
    if (r->name) d.name = reinterpret_cast<const char16_t*>(r->name);
    if (r->number) d.number = reinterpret_cast<const char16_t*>(r->number);
    d.kind = r->call_kind, d.type = r->name_type, d.requester = r->requester;
    g_dialled.push_back(d);
    return 0;
}


mfind_appApplication* App() { return mfind_appApplication_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->g.state : 0xFF; });
    return s;
}

// The phone: recorders, the store with setting 6 = `language`, the
// phonebook server (real or the recorder), the idle editor, the
// application made and started.
void Phone(std::uint8_t language, bool real_phonebook) {
    g_calls = 0, g_pb_entry = false, g_pb_number.clear(), g_dialled.clear();
    InUi([real_phonebook] {
        if (CM_ComMgr_Record(rec::Object(kMenu))) {
            // This run's phone is up already.
            rec::SetHooks(Hook, EventHook);
            rec::Clear();
            return;
        }
        pmm_test_folder_anew();
        pmm_init();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, kCallObject, DIAL_GSM_COMMON_OBJECT, PHONEBOOK_SERVER_OBJECT,
                                MFIND_APP_OBJECT, kSettingsObject, EDITOR_APP_OBJECT})
            routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kCall, kCallObject, CFRAME_RES_CALL), 0);
        ASSERT_NE(rec::Register(kDial, DIAL_GSM_COMMON_OBJECT, 0), 0);
        if (real_phonebook) pb_test_phone::ServerInUiTask();
        else ASSERT_NE(rec::Register(kPhonebook, PHONEBOOK_SERVER_OBJECT, CFRAME_RES_PHONEBOOK), 0);
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        rec::SetHooks(Hook, EventHook);
        rec::Clear();
        if (!EditorApp_object()) EditorApp_create(EDITOR_APP_OBJECT);
    });
    settings_store_standin_reset();
    settings_store_standin_item_set(MFIND_SETTINGS_BLOCK, {language});
    adm_standin_reset();
    Settle();
    service_recorder::reset();
    InUi([] {
        mfind_appApplication_forget();
        mfind_appApplication_create(MFIND_APP_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
}

std::vector<Bytes> Got(Slot slot, int id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The read requests' locations.
std::vector<int> Reads() {
    std::vector<int> out;
    for (const Bytes& b : Got(kPhonebook, 0x07)) {
        std::uint16_t loc = 0;
        std::memcpy(&loc, b.data() + 12, 2);
        EXPECT_EQ(b[2], 1);
        EXPECT_EQ(b[3], 1);
        EXPECT_EQ(b[5], 1);
        EXPECT_EQ(b[7], 6) << "the SIM phonebook";
        out.push_back(loc);
    }
    return out;
}
// The notes: {kind (0 A, 1 B, 2 C), text id}.
std::vector<std::pair<int, int>> Notes() {
    std::vector<std::pair<int, int>> out;
    for (const rec::Note& n : rec::Notes()) {
        const int kind = n.definition == &NOTE_WAIT ? 0 : n.definition == &NOTE_NOTICE ? 1 : n.definition == &NOTE_WARNING ? 2 : -1;
        out.push_back({kind, n.text});
    }
    return out;
}
void Clear() {
    InUi([] { rec::Clear(); });
    service_recorder::reset();
}

// The idle screen's editor holding `text` reports it as its key sequence.
void Typed(const std::u16string& text) {
    InUi([&] {
        ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(text.c_str()), 0);
        ooc_send(App(), EDITOR_TEXT_CHANGED, 0, text.size(), 0);
    });
    Settle();
}
std::u16string EditorText() {
    std::u16string t;
    InUi([&] { t = EditorApp_text(); });
    return t;
}

void Activate(std::uint16_t code) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MFIND_APP_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
                       1, 0});
    });
    Settle();
}

// ---- The location shortcut ----

void LocationShortcut() {
    Phone(0, false);
    // The find row shown without the search panel's text entry (flag 0;
    // flag 1 would withdraw it from the menu).
    ASSERT_EQ(Got(kMenu, 0x05).size(), 1u);
    EXPECT_EQ(Got(kMenu, 0x05)[0], (Bytes{0, 5, 0x03, 0x1F, 0, 0, 0, 0}));
    struct Case {
        std::u16string typed;
        int location;  // -1: nothing read
    };
    const Case cases[] = {
        {u"1#", 1},      {u"12#", 12},   {u"123#", 123},  // one to three digits
        {u"1234#", -1},                                  // one digit too many
        {u"#", -1},                                      // no digit
        {u"1a#", -1},    {u"a1#", -1},                    // a letter among them
        {u"12", -1},     {u"123", -1},                    // no '#'
        {u"1#2", -1},                                    // the '#' not last
    };
    g_pb_entry = true;
    g_pb_number = u"0401234";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        Clear();
        Typed(c.typed);
        ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
        if (c.location < 0) {
            EXPECT_TRUE(Got(kCall, 0x20).empty());
            EXPECT_TRUE(Reads().empty());
            EXPECT_EQ(EditorText(), c.typed);
        } else {
            ASSERT_EQ(Got(kCall, 0x20).size(), 1u);
            EXPECT_EQ(Got(kCall, 0x20)[0], (Bytes{255, 0x20}));
            EXPECT_EQ(Reads(), (std::vector<int>{c.location}));
            EXPECT_EQ(EditorText(), u"0401234");
        }
        EXPECT_TRUE(Notes().empty());
    }
    // During a call nothing is read and the text stays.
    g_calls = 1;
    Clear();
    Typed(u"5#");
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
    EXPECT_EQ(Got(kCall, 0x20).size(), 1u);
    EXPECT_TRUE(Reads().empty());
    EXPECT_EQ(EditorText(), u"5#");
    g_calls = 0;
    // An entry without a number: the editor cleared, no note.
    g_pb_number.clear();
    Clear();
    Typed(u"7#");
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
    EXPECT_EQ(Reads(), (std::vector<int>{7}));
    EXPECT_EQ(EditorText(), u"");
    EXPECT_TRUE(Notes().empty());
    // An empty location: the editor cleared and note C 2471 until it ends.
    g_pb_entry = false;
    Clear();
    Typed(u"9#");
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_EMPTY_NOTE; }));
    EXPECT_EQ(Reads(), (std::vector<int>{9}));
    EXPECT_EQ(EditorText(), u"");
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{2, MFIND_TXT_EMPTY_LOCATION}}));
    // Keys while the note shows are not taken.
    Typed(u"3#");
    EXPECT_TRUE(Reads().size() == 1);
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 2, 2); });
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
    InUi([] { EXPECT_EQ(App()->menu_state, MFIND_MENU_READY); });
}
TEST(MfindApp, LocationShortcut) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(LocationShortcut);
}

TEST(MfindApp, LocationOfTypedTexts) {
    struct Case {
        const char16_t* text;
        unsigned n;
        int location;
    };
    const Case cases[] = {
        {u"0#", 2, 0},     {u"999#", 4, 999}, {u"9999#", 5, -1}, {u"#", 1, -1},  {u"", 0, -1},
        {u"12#", 2, -1},   // only the units the editor gave
        {u"1\u0661#", 3, -1},  // another script's digit is no location digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(mfind_location_of(reinterpret_cast<const ucs2_char*>(c.text), c.n), c.location)
            << std::string(c.text, c.text + c.n);
    EXPECT_EQ(mfind_location_of(nullptr, 2), -1);
}

// ---- The activation: search panel or the browser at once ----

bool Browsing() {
    bool b = false;
    InUi([&] { b = mbr_exists() && mfind_exists(); });
    return b;
}
mfindApplication* Deleg() {
    auto* a = App();
    return a ? static_cast<mfindApplication*>(a->find_deleg) : nullptr;
}
mbrApplication* Browser() {
    auto* d = Deleg();
    return d ? static_cast<mbrApplication*>(d->browser) : nullptr;
}

void Activations() {
    struct Case {
        std::uint8_t language;
        std::uint16_t code;
        bool search_panel;
    };
    const Case cases[] = {
        {22, 798, true}, {23, 800, true},   // text entry mode, a code of ours
        {22, 799, false},                    // the find row itself
        {21, 798, false}, {24, 798, false}, {0, 798, false},  // one step beside 22 and 23
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << int(c.language) << " code " << c.code);
        Phone(c.language, true);
        const std::uint8_t shown = (c.language == 22 || c.language == 23) ? 64 : 0;
        EXPECT_EQ(Got(kMenu, 0x05).back(), (Bytes{0, 5, 0x03, 0x1F, shown, 0, 0, 0}));
        Activate(c.code);
        if (c.search_panel) {
            ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_SEARCH_PANEL; }));
            InUi([] { EXPECT_EQ(App()->g.panel_owner, MFIND_CONTENT_SEARCH); });
            EXPECT_FALSE(Browsing());
            // The typed text and "done" start the browser with it.
            InUi([] {
                ooc_send(App(), PANELAPP_NOTIFIED, MFIND_NTF_TEXT, 0, ooc_ptr(u"Be"));
                ooc_send(App(), PANELAPP_NOTIFIED, MFIND_NTF_BACKWARD, 0, 0);
            });
            ASSERT_TRUE(SettleUntil(Browsing));
            InUi([] {
                ASSERT_NE(Deleg(), nullptr);
                ASSERT_NE(Deleg()->browse_params, nullptr);
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Deleg()->browse_params->start_name)), u"Be");
                EXPECT_EQ(Deleg()->browse_params->flags, 0);
                EXPECT_EQ(Deleg()->browse_params->backward, 1u);
            });
        } else {
            ASSERT_TRUE(SettleUntil(Browsing));
            InUi([] {
                ASSERT_NE(Deleg(), nullptr);
                const MbrListStart* s = Deleg()->browse_params;
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->memory, 254);
                EXPECT_EQ(s->flags, 2) << "an empty search field";
                EXPECT_EQ(s->key4_allowed, 1);
                EXPECT_EQ(s->return_entry, 1);
                EXPECT_EQ(s->title, ooc_ptr(TEXT_ID(MFIND_TXT_TITLE)));
                EXPECT_EQ(s->label_2, ooc_ptr(TEXT_ID(MFIND_TXT_SELECT)));
                EXPECT_EQ(s->start_name[0], 0);
            });
        }
        // The browser left with back: the find ends (result 2), idle again.
        InUi([] { ooc_send0(Browser(), MBR_CANCEL); });
        ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
        InUi([] { EXPECT_FALSE(mfind_exists()); });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !mbr_exists(); });
            return gone;
        }));
    }
}
TEST(MfindApp, SearchPanelOnlyWithTextEntryAndACodeOfOurs) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(Activations);
}

void SearchPanelLeftAndShown() {
    Phone(22, true);
    Activate(798);
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_SEARCH_PANEL; }));
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t ps = 0;
        InUi([&] { ps = App()->g.panel_state; });
        return ps == SM_PANEL_OPEN_REPLACEABLE;
    }));
    // The prompt in the heading, the hint, the soft key.
    InUi([] {
        struct Want {
            std::uint16_t child;
            std::uint16_t text;
        };
        for (Want w : {Want{1, MFIND_TXT_PROMPT}, Want{2, MFIND_TXT_SEARCH_HINT}, Want{8, MFIND_TXT_SELECT}}) {
            void* widget = ChildOf(App(), w.child);
            ASSERT_NE(widget, nullptr) << w.child;
            EXPECT_EQ(CoreWidget_GetWord(widget, ATTR_TEXT), ooc_ptr(TEXT_ID(w.text))) << w.child;
        }
    });
    // What the user sees: the search panel with its prompt.
    golden::Picture want;
    if (golden::ReadPng(std::string(R740_GOLDEN_DIR) + "/mfind_search_panel.png", &want))
        SettleUntil([&] {
            bool same = false;
            InUi([&] {
                const golden::Picture now = golden::FromDisplay(gdi_lcd_disp);
                same = now.width == want.width && now.height == want.height && now.pixels == want.pixels;
            });
            return same;
        });
    else
        Settle();
    InUi([] { EXPECT_TRUE(golden::MatchesGolden("mfind_search_panel", gdi_lcd_disp)); });
    // Back: nothing searched, idle again.
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, MFIND_NTF_BACK, 0, 0); });
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
    EXPECT_FALSE(Browsing());
    InUi([] { EXPECT_EQ(App()->find_params, nullptr); });
    // A key pressed in the phonebook menu (message 2, byte 5 = 25) opens
    // the browser with its character, without the panel; character 0 and
    // another byte 5 do nothing.
    const std::uint16_t aid = MFIND_APP_OBJECT;
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, aid, {0, 2, 0x03, 0x1F, 0, 25, 0, 0});
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, aid, {0, 2, 0x03, 0x1F, 0, 24, 0, 'B'});
    });
    Settle();
    EXPECT_EQ(State(), MFIND_APP_IDLE);
    EXPECT_FALSE(Browsing());
    InUi([&] { rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, aid, {0, 2, 0x03, 0x1F, 0, 25, 0, 'B'}); });
    ASSERT_TRUE(SettleUntil(Browsing));
    InUi([] { EXPECT_EQ(Deleg()->initial_key, u'B'); });
    InUi([] { ooc_send0(Browser(), MBR_CANCEL); });
    ASSERT_TRUE(SettleUntil([] { return State() == MFIND_APP_IDLE; }));
}
TEST(MfindApp, SearchPanelAndTheMenuKey) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(SearchPanelLeftAndShown);
}

// ---- The find delegate's choices ----

// A browser result as the browser makes it (the owner frees it).
MbrResult* BrowserResult(std::int32_t kind, bool failed, int error, bool with_number, bool empty = false) {
    auto* r = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
    std::memset(r, 0, sizeof *r);
    r->failed = failed ? 1 : 0;
    r->kind = kind;
    r->error = error;
    r->empty = empty ? 1 : 0;
    r->entry_memory = 5;
    r->entry_location = 17;
    kmf_sb_node* seq = kmf_sb_seq_new();
    pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(u"Bea Smith"), seq, 1);
    if (with_number) pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(u"+358401234"), 1, seq, 1);
    r->entry = seq;
    r->position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
    *r->position = MbrPosition{0, 5, 17, 0, 0xFF, -1, 0};
    return r;
}

mfindApplication* g_deleg = nullptr;
MfindStart g_start{};
MfindResult g_result{};
bool g_reported = false;
void WatchResult() {
    g_reported = false;
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MFIND_RESULT) return;
        g_reported = true;
        auto* res = ooc_as<MfindResult>(r.a1);
        g_result = *res;
        os_block_dealloc(res);
    });
}
// The delegate started as its owners start it, its real browser replaced
// by the test's result once it runs.
void StartDeleg() {
    g_start = MfindStart{1, 0, 1, {}};
    WatchResult();
    InUi([] {
        g_deleg = static_cast<mfindApplication*>(mfindApplication_create(0, Caller()));
        ASSERT_NE(g_deleg, nullptr);
        EXPECT_EQ(mfindApplication_create(0, Caller()), nullptr) << "one at a time";
        ooc_send(g_deleg, MFIND_START, ooc_ptr(&g_start), 0, 0);
    });
    ASSERT_TRUE(SettleUntil(
        [] {
            bool b = false;
            InUi([&] { b = mbr_exists() && g_deleg->g.state == MFIND_BROWSING; });
            return b;
        },
        40));
}
// The running browser ended without a result, the delegate given `r`.
void BrowserGives(MbrResult* r) {
    InUi([] { ooc_send0(g_deleg->browser, CFRAME_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !mbr_exists(); });
        return gone;
    }));
    InUi([r] { ooc_send1(g_deleg, MBR_RESULT, ooc_ptr(r)); });
    Settle();
}
std::uint8_t DelegState() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = mfind_exists() ? g_deleg->g.state : 0; });
    return s;
}
void EndDeleg() {
    InUi([] {
        if (mfind_exists() && g_deleg->browser && mbr_exists()) ooc_send0(g_deleg->browser, MBR_CANCEL);
    });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !mfind_exists() && !mbr_exists(); });
        return gone;
    }));
}

void Dialling() {
    Phone(0, true);
    // The call key on an entry with a number dials it: name, number, voice,
    // the number's type, the delegate as requester.
    StartDeleg();
    Clear();
    BrowserGives(BrowserResult(3, false, 0, true));
    ASSERT_EQ(DelegState(), MFIND_DIALLING);
    ASSERT_EQ(g_dialled.size(), 1u);
    EXPECT_EQ(g_dialled[0].number, u"+358401234");
    EXPECT_TRUE(g_dialled[0].named);
    EXPECT_EQ(g_dialled[0].name, u"Bea Smith");
    EXPECT_EQ(g_dialled[0].kind, DIAL_CALL_KIND_VOICE);
    EXPECT_EQ(g_dialled[0].type, 1);
    EXPECT_EQ(g_dialled[0].requester, g_deleg);
    // Nothing dialled (2): the browser again.
    InUi([] { ooc_send1(g_deleg, DialCommonDone, DIAL_DONE_FAILED); });
    ASSERT_TRUE(SettleUntil([] { return DelegState() == MFIND_BROWSING; }));
    EXPECT_FALSE(g_reported);
    InUi([] {
        // Reopened at the entry's place.
        ASSERT_NE(g_deleg->browse_params, nullptr);
        EXPECT_NE(g_deleg->browse_params->position, nullptr);
    });
    // Set up (1): the menu function ends, result 2.
    BrowserGives(BrowserResult(3, false, 0, true));
    Clear();
    InUi([] { ooc_send1(g_deleg, DialCommonDone, DIAL_DONE_SET_UP); });
    ASSERT_TRUE(SettleUntil([] { return g_reported; }));
    EXPECT_EQ(g_result.code, MFIND_EXIT);
    EXPECT_EQ(Got(kMenu, 0x06).size(), 1u);
    ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));

    // Without a number: note B 2310, then the browser again; the note left
    // with the end key (1) ends the find with 2.
    StartDeleg();
    g_dialled.clear();
    Clear();
    BrowserGives(BrowserResult(3, false, 0, false));
    EXPECT_EQ(DelegState(), MFIND_NO_NUMBER_NOTE);
    EXPECT_TRUE(g_dialled.empty());
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{1, MFIND_TXT_NO_NUMBER}}));
    InUi([] { ooc_send(g_deleg, PANELAPP_NOTIFIED, 65, 2, 2); });
    ASSERT_TRUE(SettleUntil([] { return DelegState() == MFIND_BROWSING; }));
    BrowserGives(BrowserResult(3, false, 0, false));
    InUi([] { ooc_send(g_deleg, PANELAPP_NOTIFIED, 65, 1, 2); });
    ASSERT_TRUE(SettleUntil([] { return g_reported; }));
    EXPECT_EQ(g_result.code, MFIND_EXIT);
    ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));

    // The browser's own kinds: key 6 (1) gives 1, back (4) gives 2.
    for (auto [kind, code] : {std::pair<int, std::uint32_t>{1, MFIND_LEFT}, {4, MFIND_EXIT}}) {
        StartDeleg();
        BrowserGives(BrowserResult(kind, false, 0, true));
        ASSERT_TRUE(SettleUntil([] { return g_reported; }));
        EXPECT_EQ(g_result.code, code) << "kind " << kind;
        ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));
    }
}
TEST(MfindDeleg, DialsTheChosenEntry) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(Dialling);
}

void Failures() {
    Phone(0, true);
    struct Case {
        int error;
        int kind;  // note kind: 1 B, 2 C
        int text;
    };
    const Case cases[] = {
        {33, 1, 2231}, {37, 1, 2532}, {38, 1, 2491}, {39, 1, 2491}, {48, 1, 2468},
        {59, 1, 2468}, {51, 1, 2471}, {34, 2, 928},  {60, 2, 928},  {47, 2, 928},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.error);
        StartDeleg();
        Clear();
        BrowserGives(BrowserResult(4, true, c.error, true));
        EXPECT_EQ(DelegState(), MFIND_ERROR_NOTE);
        EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{c.kind, c.text}}));
        EXPECT_FALSE(g_reported);
        InUi([] { ooc_send(g_deleg, PANELAPP_NOTIFIED, 65, 2, 2); });
        ASSERT_TRUE(SettleUntil([] { return g_reported; }));
        EXPECT_EQ(g_result.code, MFIND_FAILED);
        EXPECT_EQ(g_result.error, c.error);
        ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));
    }
    // An empty memory ends the find without a note; a note left with the
    // end key gives 2.
    StartDeleg();
    Clear();
    BrowserGives(BrowserResult(4, true, 38, true, /*empty=*/true));
    ASSERT_TRUE(SettleUntil([] { return g_reported; }));
    EXPECT_EQ(g_result.code, MFIND_FAILED);
    EXPECT_TRUE(Notes().empty());
    ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));
    StartDeleg();
    BrowserGives(BrowserResult(4, true, 33, true));
    InUi([] { ooc_send(g_deleg, PANELAPP_NOTIFIED, 65, 1, 2); });
    ASSERT_TRUE(SettleUntil([] { return g_reported; }));
    EXPECT_EQ(g_result.code, MFIND_EXIT);
    ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));
}
TEST(MfindDeleg, BrowserFailuresAsNotes) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(Failures);
}

void EntryView() {
    Phone(0, true);
    StartDeleg();
    // Key 5 (kind 0) opens the entry view on the entry.
    BrowserGives(BrowserResult(0, false, 0, true));
    ASSERT_EQ(DelegState(), MFIND_VIEWING);
    std::vector<AdmStart> starts;
    InUi([] { adm_standin_answer_entry({ADM_OUT_BACK, 40, 5}); });  // moved within memory 5
    starts = adm_standin_entry_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text_1, ooc_ptr(TEXT_ID(MFIND_TXT_ADM_1)));
    EXPECT_EQ(starts[0].text_2, ooc_ptr(TEXT_ID(MFIND_TXT_SELECT)));
    EXPECT_EQ(starts[0].mode, 1);
    EXPECT_EQ(starts[0].location, 17);
    EXPECT_EQ(starts[0].memory, 5);
    // The browser reopens at the entry's new location.
    ASSERT_TRUE(SettleUntil([] { return DelegState() == MFIND_BROWSING; }));
    InUi([] {
        ASSERT_NE(g_deleg->browse_params, nullptr);
        EXPECT_EQ(g_deleg->browse_params->start_memory, 5);
        EXPECT_EQ(g_deleg->browse_params->start_location, 40);
        EXPECT_EQ(g_deleg->browse_params->position, nullptr);
    });
    // Unchanged (6): reopened at the browser's own position.
    BrowserGives(BrowserResult(2, false, 0, true));
    ASSERT_EQ(DelegState(), MFIND_VIEWING);
    InUi([] { adm_standin_answer_entry({ADM_OUT_UNCHANGED, 17, 5}); });
    ASSERT_TRUE(SettleUntil([] { return DelegState() == MFIND_BROWSING; }));
    InUi([] {
        EXPECT_NE(g_deleg->browse_params->position, nullptr);
        EXPECT_EQ(g_deleg->browse_params->start_location, 0);
    });
    // Moved to the other memory: reopened there.
    BrowserGives(BrowserResult(0, false, 0, true));
    InUi([] { adm_standin_answer_entry({ADM_OUT_OPTIONS, 3, 6}); });
    ASSERT_TRUE(SettleUntil([] { return DelegState() == MFIND_BROWSING; }));
    InUi([] {
        EXPECT_EQ(g_deleg->browse_params->start_memory, 6);
        EXPECT_EQ(g_deleg->browse_params->start_location, 3);
    });
    // Exit (3) in the entry view ends the find with 2.
    BrowserGives(BrowserResult(0, false, 0, true));
    InUi([] { adm_standin_answer_entry({ADM_OUT_EXIT, 17, 5}); });
    ASSERT_TRUE(SettleUntil([] { return g_reported; }));
    EXPECT_EQ(g_result.code, MFIND_EXIT);
    ASSERT_TRUE(SettleUntil([] { return DelegState() == 0; }));
}
TEST(MfindDeleg, EntryViewAndTheReopenedBrowser) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(EntryView);
}

// A browser that cannot be made (another owner has it) is tried again on
// the timer until it can be.
void Retry() {
    Phone(0, true);
    void* other = nullptr;
    static MbrListStart held{};
    held = MbrListStart{};
    held.memory = 5;
    held.key4_allowed = 1;
    InUi([&] {
        other = mbrApplication_create(0, Caller());
        ASSERT_NE(other, nullptr);
    });
    g_start = MfindStart{1, 0, 1, {}};
    WatchResult();
    InUi([] {
        g_deleg = static_cast<mfindApplication*>(mfindApplication_create(0, Caller()));
        ooc_send(g_deleg, MFIND_START, ooc_ptr(&g_start), 0, 0);
    });
    EXPECT_EQ(DelegState(), MFIND_WAITING_BROWSER);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(DelegState(), MFIND_WAITING_BROWSER) << "still waiting while the other browser lives";
    InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] { return DelegState() == MFIND_BROWSING; }));
    EndDeleg();
    EXPECT_TRUE(g_reported);
}
// The owner ends the delegate while its browser runs: the browser ends
// with it, without a result; nothing is reported and nothing is left.
void EndedByTheOwner() {
    Phone(0, true);
    StartDeleg();
    InUi([] { ooc_send0(g_deleg, CFRAME_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !mfind_exists() && !mbr_exists(); });
        return gone;
    }));
    EXPECT_FALSE(g_reported);
    // The entry view too.
    StartDeleg();
    BrowserGives(BrowserResult(0, false, 0, true));
    ASSERT_EQ(DelegState(), MFIND_VIEWING);
    const unsigned cancels = adm_standin_cancels();
    InUi([] { ooc_send0(g_deleg, CFRAME_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !mfind_exists(); });
        return gone;
    }));
    EXPECT_EQ(adm_standin_cancels(), cancels + 1);
    EXPECT_FALSE(adm_standin_running());
    EXPECT_FALSE(g_reported);
}
TEST(MfindDeleg, EndedByItsOwner) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(EndedByTheOwner);
}

TEST(MfindDeleg, ABrowserInUseIsTriedAgain) {
    PhoneExtras x;
    UsePhoneExtras(x);
    dialog_test::Run(Retry);
}

TEST(MfindApp, FuzzEntryReplay) {
    dialog_test::Run([] {
        Phone(0, false);
        const std::vector<std::u16string> texts = {u"", u"#", u"000#", u"65535#", std::u16string(49, u'9'),
                                                   std::u16string(60, u'#'), u"\uffff#"};
        InUi([&] {
            for (const std::u16string& t : texts)
                mfind_fuzz_location(reinterpret_cast<const std::uint8_t*>(t.data()), t.size() * 2);
            // Read replies: an entry with a number, one without, a status,
            // a short header, a sequence that claims more than it holds.
            g_pb_entry = true;
            g_pb_number = u"123";
            const std::uint8_t request[16] = {0, 7, 1, 1, 0, 1, 0, 6, 0, 0, 0, 0, 3, 0, 0, 0};
            std::vector<Bytes> replies = {ReadReply(request)};
            g_pb_number.clear();
            replies.push_back(ReadReply(request));
            g_pb_entry = false;
            replies.push_back(ReadReply(request));
            replies.push_back({0, 8});
            Bytes cut = replies[0];
            cut.resize(cut.size() - 4);
            replies.push_back(cut);
            // Each read leaves no block behind, a cut one neither.
            const std::size_t before = os_live_blocks_for_test().size();
            for (const Bytes& b : replies) mfind_fuzz_reply(b.data(), b.size());
            EXPECT_EQ(os_live_blocks_for_test().size(), before);
            ucs2_char number[52];
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(replies[0].size()));
            std::memcpy(m, replies[0].data(), replies[0].size());
            EXPECT_EQ(mfind_reply_number(m, number, 52), 1);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(number)), u"123");
            CM_KMFMes_Free(m);
        });
    });
}

}  // namespace
}  // namespace mfind_test
