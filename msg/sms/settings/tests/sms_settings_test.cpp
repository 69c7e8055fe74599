// The SMS parameter settings application in the UI task's place of the SMS
// server's running phone (sms_server_fixture.h): the real SMS server with
// the parameter sets of the simulated card. The UI place has no panel
// server and no menu server: a recorder under the menu server's resource
// (0x18) keeps what the application sends it, the test gives the menu
// server's reports and the SIM server's capability answers as those
// servers send them (in the same routine as the start, ahead of the real
// SIM server's answers, which then come in a later state and are
// dropped), answers the panel life cycle as the panel server does, and
// gives the options list's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sim_card_client.h"
#include "sim_msg.h"
#include "sms_requests.h"
#include "sms_server_fixture.h"
#include "sms_server_msg.h"
#include "sms_settings.h"
#include "sms_test_support.h"
#include "text.h"

namespace sms_settings_test {

namespace {

using sms_fx::Bytes;
using sms_test::Narrow;

// The object number the application is registered under in the test (the
// fixture's UI place routes only numbers below 128; the start table's is
// 0xE0).
constexpr std::uint16_t kAppObject = 0x56;
// The menu server's object, which its resource names.
constexpr std::uint16_t kMenuObject = 0x3F;
constexpr std::uint8_t kMenuResource = 0x18, kSimResource = 0x09;

// ---- The owner ----

std::mutex g_lock;
std::vector<std::uint16_t> g_answers;

OocWord OwnerEvent(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.push_back(id);
    return 0;
}
const OocEvent kOwnerEvents[] = {{OOC_DEFAULT, OwnerEvent}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, nullptr, kOwnerEvents, 1, sizeof(OocObject), "SettTestOwner"};
OocObject g_owner = {&kOwnerClass};

std::vector<std::uint16_t> Answers() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_answers;
}

// ---- The menu server's place: what the application sends it ----

struct MenuMsg {
    std::uint8_t id;
    std::uint16_t item;
    std::uint8_t b4;       // 0x03: the value kind; 0x05: the state; 0x11: 14
    std::u16string text;   // 0x03 and 0x0D: the text referred to
};
std::vector<MenuMsg> g_menu;

std::u16string TextAt(const std::uint8_t* p) {
    OocWord w = 0;
    std::memcpy(&w, p, sizeof w);
    std::u16string out;
    const ucs2_char* t = w ? text_get(ooc_as<const ucs2_char>(w), text_current_language) : nullptr;
    for (; t && *t; ++t) out += static_cast<char16_t>(*t);
    return out;
}

OocWord MenuIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::size_t n = kmf_payload_available(p);
    if (n >= 2) {
        MenuMsg m{p[1], 0, 0, {}};
        if (n >= 4) m.item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        if (n >= 5) m.b4 = p[4];
        if (m.id == 0x03 && n >= 8 + sizeof(OocWord)) m.text = TextAt(p + 8);
        if (m.id == 0x0D && n >= 4 + sizeof(OocWord)) m.text = TextAt(p + 4);
        std::lock_guard<std::mutex> lock(g_lock);
        g_menu.push_back(m);
    }
    CM_KMFMes_Free(p);
    return 0;
}
struct MenuObj {
    ConnLayer cl;
};
const OocEvent kMenuEvents[] = {{CL_MESSAGE_IN, MenuIn}, {0, nullptr}};
const OocClass kMenuClass = {&kMenuClass, &ConnLayer_Class, kMenuEvents, 1, sizeof(MenuObj), "SettTestMenu"};
MenuObj g_menu_obj;

std::vector<MenuMsg> Menu() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_menu;
}
void ClearMenu() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_menu.clear();
}
// The text of the last value message of `item` with `kind`.
std::u16string ValueOf(const std::vector<MenuMsg>& menu, std::uint16_t item, std::uint8_t kind = 1) {
    std::u16string out = u"(none sent)";
    for (const MenuMsg& m : menu)
        if (m.id == 0x03 && m.item == item && m.b4 == kind) out = m.text;
    return out;
}

// ---- The card ----

// A parameter record of EF SMSP (40 bytes): a 12-byte name, the
// indicators, the destination, the centre, TP-PID, TP-DCS, TP-VP.
Bytes Record(const std::string& name, std::uint8_t indicators, std::uint8_t pid, std::uint8_t vp) {
    Bytes r(name.begin(), name.end());
    r.resize(12, 0xFF);
    r.push_back(indicators);
    r.insert(r.end(), 12, 0xFF);
    Bytes centre = {0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
    centre.resize(12, 0xFF);
    r.insert(r.end(), centre.begin(), centre.end());
    r.insert(r.end(), {pid, 0xFF, vp});
    return r;
}
// Destination and coding absent; centre +447700900123, type and validity
// present.
constexpr std::uint8_t kIndicators = 0xE9;

simcard::Card Card(const std::vector<Bytes>& records) {
    simcard::Card c = simcard::test_card();
    Bytes data;
    for (const Bytes& r : records) data.insert(data.end(), r.begin(), r.end());
    c.ef(0x6F42)->data = data;
    c.ef(0x6F42)->records = static_cast<std::uint8_t>(records.size());
    return c;
}

// ---- The application ----

void Inject(void* a, std::uint8_t resource, const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, payload.data(), payload.size());
    ooc_send(a, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | payload[1]));
}

// The SIM server's answer 0x30 with the word at 12, and 0x32 with the
// words at 24 and 40.
Bytes SimInfo(std::uint32_t word12) {
    Bytes b(20, 0);
    b[1] = 0x30, b[2] = 0x3F, b[3] = 1;
    std::memcpy(b.data() + 12, &word12, 4);
    return b;
}
Bytes SimService(std::uint32_t word24, std::uint32_t word40, std::size_t size = 48) {
    Bytes b(48, 0);
    b[1] = 0x32, b[2] = 0x3B, b[3] = 1;
    std::memcpy(b.data() + 24, &word24, 4);
    std::memcpy(b.data() + 40, &word40, 4);
    b.resize(size);
    return b;
}

void Up() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(sms_fx::ServerIdle());
    // The English texts of the language pack generator, for the phone's run.
    static sms_test::EnglishTexts* english = new sms_test::EnglishTexts();
    (void)english;
    sms_fx::InUi([] {
        g_menu_obj.cl = ConnLayer{&kMenuClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_menu_obj, kMenuObject, 0), 0);
        CM_ComMgr_SetReady(&g_menu_obj);
    });
}

// The panel server's part: opens and closes what the application asks
// for, until nothing is pending. True when the application freed itself.
bool PanelsAnswered(smssettApplication* a) {
    bool freed = false;
    sms_fx::InUi([&] {
        for (int i = 0; i < 8; ++i) {
            if (smssettApplication_instance() != a) {
                freed = true;
                return;
            }
            const std::uint8_t s = a->panel_state;
            if (s == SM_PANEL_OPENING || s == SM_PANEL_OPENING_REOPEN || s == SM_PANEL_OPENING_CLOSE ||
                s == SM_PANEL_OPENING_END) {
                ooc_send0(a, PANELAPP_OPENED);
            } else if (s == SM_PANEL_CLOSING || s == SM_PANEL_CLOSING_REOPEN || s == SM_PANEL_CLOSING_END) {
                ooc_send0(a, PANELAPP_CLOSED);
            } else {
                return;
            }
        }
    });
    return freed;
}

// Started by the owner: the SIM answers (`word12`, then the service words
// when both bits are set) given with the start.
smssettApplication* Start(std::uint32_t word12 = 0, std::uint32_t word24 = 0, std::uint32_t word40 = 0,
                          std::size_t service_size = 48) {
    smssettApplication* a = nullptr;
    sms_fx::InUi([&] {
        a = static_cast<smssettApplication*>(smssettApplication_create(kAppObject, &g_owner));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(smssettApplication_create(kAppObject, &g_owner), nullptr) << "one lives at a time";
        EXPECT_EQ(a->state, SMSSETT_CREATED);
        ooc_send0(a, SMSSETT_START);
        Inject(a, kSimResource, SimInfo(word12));
        if ((word12 & 3) == 3) {
            EXPECT_EQ(a->state, SMSSETT_WAIT_CAPABILITY_B);
            Inject(a, kSimResource, SimService(word24, word40, service_size));
        }
        EXPECT_EQ(a->state, SMSSETT_WAIT_SET_COUNT);
    });
    PanelsAnswered(a);
    return a;
}

std::uint8_t StateOf(smssettApplication* a) {
    std::uint8_t s = 0;
    sms_fx::InUi([&] { s = a->state; });
    return s;
}
bool AwaitState(smssettApplication* a, std::uint8_t state) {
    const bool got = kt::wait_until([&] { return StateOf(a) == state; }, sms_fx::kWaitMs);
    PanelsAnswered(a);
    if (!got) {
        sms_fx::InUi([&] {
            ADD_FAILURE() << "state " << int(a->state) << " outstanding " << int(a->outstanding) << " read for "
                          << int(a->read_for) << " panel " << int(a->panel_state);
        });
    }
    return got;
}

std::vector<std::u16string> ListItems(smssettApplication* a, std::uint8_t* selected = nullptr) {
    std::vector<std::u16string> out;
    sms_fx::InUi([&] {
        const OptListDelegStart* o = a->options_block;
        if (!o) return;
        if (selected) *selected = o->selected;
        for (unsigned i = 0; i < o->count; ++i) {
            std::u16string s;
            for (const ucs2_char* t = text_get(o->items[i], text_current_language); t && *t; ++t) s += static_cast<char16_t>(*t);
            out.push_back(s);
        }
    });
    return out;
}

// The list's answer: the entry chosen (the list ends itself with it).
void Choose(smssettApplication* a, std::uint32_t entry) {
    sms_fx::InUi([&] { ooc_send(a, OPT_DELEG_CHOSEN, entry, OPT_DELEG_SOFTKEY_A, 0); });
}
void MenuSelect(smssettApplication* a, std::uint16_t item) {
    sms_fx::InUi([&] { Inject(a, kMenuResource, {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 2, 0}); });
}
// The menu server asks for the values of the settings menu.
void ValuesWanted(smssettApplication* a) {
    sms_fx::InUi([&] { Inject(a, kMenuResource, {0, 0x01, 0x02, 0x97, 0, 1}); });
}
void MenuReport(smssettApplication* a, std::uint16_t item, std::uint8_t kind) {
    sms_fx::InUi([&] { Inject(a, kMenuResource, {0, 0x02, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0, kind}); });
}
std::u16string NoteText(smssettApplication* a) {
    std::u16string out;
    sms_fx::InUi([&] {
        if (!a->note) return;
        for (const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(a->note->text), text_current_language); t && *t; ++t)
            out += static_cast<char16_t>(*t);
    });
    return out;
}
void EndNote(smssettApplication* a, OocWord first, OocWord second) {
    sms_fx::InUi([&] { ooc_send(a, PANELAPP_NOTIFIED, SMSSETT_NTF_NOTE_ENDED, first, second); });
}

// Set `set` as the SMS server reads it back.
SmsParams SetOf(std::uint8_t set) {
    SmsParams out{};
    const Bytes got = sms_fx::Ask({9, SMS_PARAMS_READ_REQ, set, 0}, SMS_PARAMS_READ_RESP);
    if (got.size() < 4 || got[2] != 0) return out;
    sms_fx::InUi([&] {
        SmsParams* p = sms_params_parse(got.data() + 4, static_cast<std::uint32_t>(got.size() - 4));
        if (!p) return;
        out = *p;
        os_block_dealloc(p);
    });
    return out;
}

// Once ended: a new instance can be made (and is deleted again).
void ExpectGone() {
    sms_fx::InUi([] {
        void* again = smssettApplication_create(kAppObject, &g_owner);
        EXPECT_NE(again, nullptr) << "the instance has ended";
        if (again) ooc_send0(again, SMSSETT_DELETE);
    });
}

// ---- Scenarios ----

// One set: no set list; the menu shows set 1 (item states, the eight
// values, the title); backing out of the menu ends with 0x4101.
void OneSetBody() {
    Up();
    smssettApplication* a = Start();
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    sms_fx::InUi([&] {
        EXPECT_EQ(a->options, nullptr) << "no set list";
        EXPECT_EQ(a->set, 1u);
        EXPECT_EQ(a->outstanding, 1) << "the menu held";
    });
    ValuesWanted(a);
    const auto menu = Menu();
    std::vector<std::pair<std::uint16_t, std::uint8_t>> states;
    for (const MenuMsg& m : menu)
        if (m.id == 0x05) states.push_back({m.item, m.b4});
    // The item states (all capabilities: only the name of set 1 disabled).
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> want = {
        {0x02A0, 0}, {0x029D, 0}, {0x0299, 0}, {0x029F, 1}, {0x029A, 0}, {0x029C, 0}};
    EXPECT_EQ(states, want);
    EXPECT_EQ(ValueOf(menu, SMSSETT_ITEM_CENTRE), u"+447700900123");
    EXPECT_EQ(ValueOf(menu, SMSSETT_ITEM_DESTINATION), u"Default recipient");
    EXPECT_EQ(ValueOf(menu, SMSSETT_ITEM_DESTINATION, 6), u"(none)");
    EXPECT_EQ(ValueOf(menu, SMSSETT_ITEM_TYPE), u"Text");
    EXPECT_EQ(ValueOf(menu, SMSSETT_ITEM_VALIDITY), u"24 hours");
    EXPECT_EQ(ValueOf(menu, SMSSETT_ITEM_REPORT), u"Delivery reports off") << "the entry's options absent";
    std::u16string title;
    for (const MenuMsg& m : menu)
        if (m.id == 0x0D) title = m.text;
    EXPECT_EQ(title, u"Set 1");

    // The menu shown (an item's report sets the mark), then backed out.
    MenuReport(a, SMSSETT_ITEM_CENTRE, 2);
    EXPECT_TRUE(Answers().empty());
    MenuReport(a, SMSSETT_ITEM_MESSAGES, 1);
    ASSERT_EQ(Answers(), (std::vector<std::uint16_t>{SMSSETT_DONE_BACK}));
    EXPECT_TRUE(PanelsAnswered(a)) << "ended and freed";
    ExpectGone();
}

// Three sets without names: the set list shows 0x043B, then 0x0A7D with 2
// and 3; choosing set 3 shows its menu under that title.
void ThreeSetsBody() {
    Up();
    smssettApplication* a = Start();
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    std::uint8_t selected = 9;
    EXPECT_EQ(ListItems(a, &selected), (std::vector<std::u16string>{u"Default set", u"Set 2", u"Set 3"}));
    EXPECT_EQ(selected, 0);
    ClearMenu();
    Choose(a, 2);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    std::u16string title;
    for (const MenuMsg& m : Menu())
        if (m.id == 0x0D) title = m.text;
    EXPECT_EQ(title, u"Set 3");
    // Backed out of the menu: the set list again (the menu left with 0x06).
    MenuReport(a, SMSSETT_ITEM_VALIDITY, 2);
    MenuReport(a, SMSSETT_ITEM_MESSAGES, 1);
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    sms_fx::InUi([&] { EXPECT_EQ(a->outstanding, 0); });
    // Back in the set list: 0x4101.
    sms_fx::InUi([&] { ooc_send0(a, OPT_DELEG_BACK); });
    EXPECT_EQ(Answers(), (std::vector<std::uint16_t>{SMSSETT_DONE_BACK}));
    EXPECT_TRUE(PanelsAnswered(a)) << "freed once its wait panel has closed";
    ExpectGone();
}

// The SIM's service details with the e-mail type not allowed (bit 4 of
// the second word clear) and paging allowed (bit 5): the type list shows
// text, paging, fax; entry 1 writes TP-PID 0x26, as set 1 read back shows.
void CapabilitiesBody() {
    Up();
    smssettApplication* a = Start(0x3, 0x0F, 0x20);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    MenuSelect(a, SMSSETT_ITEM_TYPE);
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    std::uint8_t selected = 9;
    EXPECT_EQ(ListItems(a, &selected), (std::vector<std::u16string>{u"Text", u"Paging", u"Fax"}));
    EXPECT_EQ(selected, 0);
    Choose(a, 1);
    ASSERT_TRUE(AwaitState(a, SMSSETT_NOTE));
    EXPECT_EQ(NoteText(a), u"Message type saved");
    EXPECT_EQ(SetOf(1).pid, 0x26);
    sms_fx::InUi([&] {
        const std::uint8_t want[SMSSETT_CAPABILITIES] = {1, 1, 1, 1, 0, 1};
        EXPECT_EQ(std::memcmp(a->can, want, sizeof want), 0);
    });
    // The note's end: the set read again, the menu with the new value.
    ClearMenu();
    EndNote(a, 2, 0);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    ValuesWanted(a);
    EXPECT_EQ(ValueOf(Menu(), SMSSETT_ITEM_TYPE), u"Paging");
    bool refreshed = false;
    for (const MenuMsg& m : Menu())
        if (m.id == 0x11 && m.item == SMSSETT_ITEM_TYPE && m.b4 == 14) refreshed = true;
    EXPECT_TRUE(refreshed) << "the edited item refreshed";
}

// Validity 170, not one of the list's values: the menu shows the maximum
// (0x0A37), the list preselects entry 5; 24 hours written as TP-VP 167.
// Then the end key while the write of the next change is outstanding:
// 0x4102 at once; the instance ends only after the write's answer and the
// menu's close report.
void ValidityAndEndBody() {
    Up();
    smssettApplication* a = Start();
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    ValuesWanted(a);
    EXPECT_EQ(ValueOf(Menu(), SMSSETT_ITEM_VALIDITY), u"Maximum");
    MenuSelect(a, SMSSETT_ITEM_VALIDITY);
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    std::uint8_t selected = 0;
    EXPECT_EQ(ListItems(a, &selected).size(), 6u);
    EXPECT_EQ(selected, 5);
    Choose(a, 2);
    ASSERT_TRUE(AwaitState(a, SMSSETT_NOTE));
    EXPECT_EQ(NoteText(a), u"Validity saved");
    EXPECT_EQ(SetOf(1).validity, 167);
    EndNote(a, 2, 0);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));

    MenuSelect(a, SMSSETT_ITEM_VALIDITY);
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    sms_fx::InUi([&] {
        ooc_send(a, OPT_DELEG_CHOSEN, 4, OPT_DELEG_SOFTKEY_A, 0);
        EXPECT_EQ(a->state, SMSSETT_WRITE_SET);
        EXPECT_EQ(a->outstanding, 2) << "the write and the menu";
        ooc_send(a, PANELAPP_NOTIFIED, SMSSETT_NTF_END_KEY, 0, 0);
        EXPECT_EQ(Answers(), (std::vector<std::uint16_t>{SMSSETT_DONE_END})) << "at once";
        EXPECT_EQ(a->state, SMSSETT_DRAINING);
    });
    PanelsAnswered(a);  // the wait panel closed
    ASSERT_TRUE(kt::wait_until(
        [&] {
            std::uint8_t n = 9;
            sms_fx::InUi([&] { n = a->outstanding; });
            return n == 1;
        },
        sms_fx::kWaitMs));
    EXPECT_EQ(StateOf(a), SMSSETT_DRAINING) << "the menu's close report still expected";
    EXPECT_EQ(SetOf(1).validity, 173) << "the write went through";
    MenuReport(a, SMSSETT_ITEM_MENU, 8);
    EXPECT_TRUE(PanelsAnswered(a)) << "ended and freed";
    EXPECT_EQ(Answers().size(), 1u) << "answered once";
    ExpectGone();
}

// The destination number: "+" and 20 digits (21 characters) saved (note
// 0x0A22), after which backing out of the menu waits for the menu's close
// report; 21 digits without "+" give 0x09B6 with 20 and the editor again;
// "12*3" gives 0x086D.
void NotifyEditor(smssettApplication* a, std::uint16_t code, const std::u16string& text) {
    sms_fx::InUi([&] {
        std::vector<ucs2_char> units(text.begin(), text.end());
        units.push_back(0);
        ooc_send(a, PANELAPP_NOTIFIED, code, ooc_ptr(units.data()), 0);
    });
}

void DestinationBody() {
    Up();
    smssettApplication* a = Start();
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    struct Case {
        std::u16string number;
        std::u16string note;
    };
    const Case cases[] = {
        {u"123456789012345678901", u"Number too long: at most 20 digits"},
        {u"12*3", u""},  // text 0x086D itself
    };
    for (const Case& c : cases) {
        MenuSelect(a, SMSSETT_ITEM_DESTINATION);
        ASSERT_TRUE(AwaitState(a, SMSSETT_NUMBER_EDITOR)) << Narrow(c.number);
        NotifyEditor(a, SMSSETT_NTF_OK, c.number);
        EXPECT_EQ(StateOf(a), SMSSETT_OPTIONS_LIST);
        std::uint8_t selected = 0;
        EXPECT_EQ(ListItems(a, &selected), (std::vector<std::u16string>{u"Search", u"Accept"}));
        EXPECT_EQ(selected, 1) << "a number was typed";
        Choose(a, 1);
        EXPECT_EQ(StateOf(a), SMSSETT_NOTE);
        if (!c.note.empty()) EXPECT_EQ(NoteText(a), c.note);
        else sms_fx::InUi([&] { EXPECT_EQ(a->note->text, ooc_ptr(TEXT_ID(SMSSETT_TXT_NOT_VALID))); });
        EndNote(a, 2, 0);
        EXPECT_EQ(StateOf(a), SMSSETT_NUMBER_EDITOR) << "the editor again";
        PanelsAnswered(a);
        NotifyEditor(a, SMSSETT_NTF_BACK, u"");
        ASSERT_EQ(StateOf(a), SMSSETT_MENU);
    }
    EXPECT_EQ(SetOf(1).destination[0], 0) << "nothing written";

    const std::u16string plus20 = u"+12345678901234567890";
    MenuSelect(a, SMSSETT_ITEM_DESTINATION);
    ASSERT_TRUE(AwaitState(a, SMSSETT_NUMBER_EDITOR));
    NotifyEditor(a, SMSSETT_NTF_OK, plus20);
    Choose(a, 1);
    ASSERT_TRUE(AwaitState(a, SMSSETT_NOTE));
    EXPECT_EQ(NoteText(a), u"Recipient saved");
    const SmsParams written = SetOf(1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(written.destination)), plus20);
    EXPECT_EQ(written.indicators & SMS_PARAMS_NO_DESTINATION, 0);
    ClearMenu();
    EndNote(a, 2, 0);
    EXPECT_EQ(StateOf(a), SMSSETT_MENU) << "the menu at once";
    bool refreshed = false;
    for (const MenuMsg& m : Menu())
        if (m.id == 0x11 && m.item == SMSSETT_ITEM_DESTINATION && m.b4 == 14) refreshed = true;
    EXPECT_TRUE(refreshed);
    ValuesWanted(a);
    EXPECT_EQ(ValueOf(Menu(), SMSSETT_ITEM_DESTINATION, 6), plus20);

    // Backed out after an edit: the menu left (0x06), 0x4101 only on the
    // menu's report of item 0x00E5 with kind 8.
    PanelsAnswered(a);
    ClearMenu();
    MenuReport(a, SMSSETT_ITEM_MESSAGES, 1);  // the redisplay after the refresh
    EXPECT_TRUE(Answers().empty());
    MenuReport(a, SMSSETT_ITEM_MESSAGES, 1);
    EXPECT_EQ(StateOf(a), SMSSETT_LEAVING_MENU);
    bool left = false;
    for (const MenuMsg& m : Menu()) left = left || m.id == 0x06;
    EXPECT_TRUE(left);
    EXPECT_TRUE(Answers().empty());
    MenuReport(a, SMSSETT_ITEM_MESSAGES, 8);
    EXPECT_EQ(Answers(), (std::vector<std::uint16_t>{SMSSETT_DONE_BACK}));
    EXPECT_TRUE(PanelsAnswered(a)) << "ended and freed";
    ExpectGone();
}

// The status report option of set 1's common settings (absent at first:
// shown off, the list on entry 1): entry 0 writes it on with its absent bit
// cleared, as the SMS server reads it back; note 0x0A1D.
void OptionBody() {
    Up();
    smssettApplication* a = Start();
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    MenuSelect(a, SMSSETT_ITEM_REPORT);
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    std::uint8_t selected = 0;
    EXPECT_EQ(ListItems(a, &selected), (std::vector<std::u16string>{u"Delivery reports on", u"Delivery reports off"}));
    EXPECT_EQ(selected, 1);
    Choose(a, 0);
    ASSERT_TRUE(AwaitState(a, SMSSETT_NOTE));
    EXPECT_EQ(NoteText(a), u"Report setting saved");
    const Bytes got = sms_fx::Ask({9, SMS_SETTING_READ_REQ, SMS_SETTING_ENTRY, 1}, SMS_SETTING_READ_RESP);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(got[4], 0x10);
    EXPECT_EQ(got[7] & 0x02, 0) << "option B present";
    EXPECT_EQ(got[9], 1) << "option B on";
    EXPECT_EQ(got[7] & 0x05, 0x05) << "options A and C still absent";
    ClearMenu();
    EndNote(a, 2, 0);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    ValuesWanted(a);
    EXPECT_EQ(ValueOf(Menu(), SMSSETT_ITEM_REPORT), u"Delivery reports on");
    EXPECT_EQ(ValueOf(Menu(), SMSSETT_ITEM_REPLY_PATH), u"Reply via same centre off");
}

// The name of set 2 ("Work"): the list shows it, the name editor opens
// with it, the new name is written (note 0x0A0E) and titles the menu.
void NameBody() {
    Up();
    smssettApplication* a = Start();
    ASSERT_TRUE(AwaitState(a, SMSSETT_OPTIONS_LIST));
    EXPECT_EQ(ListItems(a), (std::vector<std::u16string>{u"Default set", u"Work"}));
    Choose(a, 1);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    bool name_enabled = false;
    for (const MenuMsg& m : Menu())
        if (m.id == 0x05 && m.item == SMSSETT_ITEM_NAME) name_enabled = m.b4 == 0;
    EXPECT_TRUE(name_enabled) << "the name of sets after the first may be edited";
    MenuSelect(a, SMSSETT_ITEM_NAME);
    ASSERT_TRUE(AwaitState(a, SMSSETT_NAME_EDITOR));
    sms_fx::InUi([&] { EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(a->name)), u"Work"); });
    NotifyEditor(a, SMSSETT_NTF_OK, u"Office");
    ASSERT_TRUE(AwaitState(a, SMSSETT_NOTE));
    EXPECT_EQ(NoteText(a), u"Set name saved");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(SetOf(2).name)), u"Office");
    ClearMenu();
    EndNote(a, 2, 0);
    ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
    std::u16string title;
    for (const MenuMsg& m : Menu())
        if (m.id == 0x0D) title = m.text;
    EXPECT_EQ(title, u"Office");
}

// Service details one byte short of the second word (43 bytes): not read,
// every capability stays; with 44 bytes the zero words take them all away.
void ShortServiceBody() {
    Up();
    for (const std::size_t size : {std::size_t{43}, std::size_t{44}}) {
        smssettApplication* a = Start(0x3, 0, 0, size);
        ASSERT_TRUE(AwaitState(a, SMSSETT_MENU));
        sms_fx::InUi([&] {
            int allowed = 0;
            for (const std::uint8_t c : a->can) allowed += c;
            EXPECT_EQ(allowed, size == 43 ? SMSSETT_CAPABILITIES : 0) << size;
        });
        MenuReport(a, SMSSETT_ITEM_MENU, 8);  // the menu closed under it
        EXPECT_EQ(Answers().back(), SMSSETT_DONE_END);
        EXPECT_TRUE(PanelsAnswered(a));
    }
}

sms_fx::Setup CardSetup(const std::vector<Bytes>& records) {
    sms_fx::Setup s;
    s.card = Card(records);
    // The application's number and the menu's place lie in the UI task.
    s.before_start = [] { simclient::RouteAlsoToTask(SIM_UI_TASK, {kAppObject, kMenuObject}); };
    return s;
}

TEST(SmsSettings, OneSetShowsTheMenuWithoutASetList) {
    EXPECT_EQ(sms_fx::Run(OneSetBody, CardSetup({Record("", kIndicators, 0x00, 0xA7)})), 0);
}
TEST(SmsSettings, UnnamedSetsAreListedByNumber) {
    const Bytes plain = Record("", kIndicators, 0x00, 0xA7);
    EXPECT_EQ(sms_fx::Run(ThreeSetsBody, CardSetup({plain, plain, plain})), 0);
}
TEST(SmsSettings, TheSimsServiceDetailsChooseTheMessageTypes) {
    EXPECT_EQ(sms_fx::Run(CapabilitiesBody, CardSetup({Record("", kIndicators, 0x00, 0xA7)})), 0);
}
TEST(SmsSettings, TheDestinationNumberIsCheckedAndWritten) {
    EXPECT_EQ(sms_fx::Run(DestinationBody, CardSetup({Record("", kIndicators, 0x00, 0xA7)})), 0);
}
TEST(SmsSettings, AnOptionOfTheCommonSettingsIsWritten) {
    EXPECT_EQ(sms_fx::Run(OptionBody, CardSetup({Record("", kIndicators, 0x00, 0xA7)})), 0);
}
TEST(SmsSettings, TheNameOfASetIsEditedAndWritten) {
    EXPECT_EQ(sms_fx::Run(NameBody, CardSetup({Record("", kIndicators, 0x00, 0xA7), Record("Work", kIndicators, 0x00, 0xA7)})), 0);
}
TEST(SmsSettings, AShortServiceDetailsAnswerIsNotRead) {
    EXPECT_EQ(sms_fx::Run(ShortServiceBody, CardSetup({Record("", kIndicators, 0x00, 0xA7)})), 0);
}
TEST(SmsSettings, ValidityOutsideTheListAndTheEndKeyDuringAWrite) {
    EXPECT_EQ(sms_fx::Run(ValidityAndEndBody, CardSetup({Record("", kIndicators, 0x00, 170)})), 0);
}

}  // namespace

}  // namespace sms_settings_test
