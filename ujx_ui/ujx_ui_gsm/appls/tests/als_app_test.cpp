// The alternate line service on a running UI task (the dialog harness):
// recorders in the places of the menu server, the SIM server, the info
// server and the tone server answer as the case says (the SIM's answers
// laid out as the SIM server's CPHS, item and PIN services lay them out);
// the PIN2 is asked of the real security server, to which a client sends
// the code as the code query would; the settings store is the harness's
// stand-in, whose change indications the application follows; the idle
// editor is the phone's.
// The panels' notifications are sent to the application as its panels
// would send them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "als_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "golden.h"
#include "gdi.h"
#include "kbd_server.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sec_msg.h"
#include "sec_card_fixture.h"
#include "security_server.h"
#include "sim_cache.h"
#include "upl_task.h"
#include "user_setting.h"
#include "service_recorder.h"
#include "text.h"
#include "zn.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kSim, kInfo, kClient, kTone };
constexpr std::uint16_t kSimObject = 0x32, kInfoObject = 0x26, kClientObject = 0x53, kToneObject = 0x4A;
constexpr std::uint8_t kSimResource = 9, kInfoResource = 0x1B, kToneResource = 0x1F;

// ---- The servers' answers ----

Bytes WordAt(Bytes b, std::size_t at, std::uint32_t w) {
    std::memcpy(b.data() + at, &w, sizeof w);
    return b;
}
// The CPHS information (0x30) with its service bits, read or not.
Bytes Cphs(std::uint32_t bits, std::uint8_t status = 1) {
    Bytes b(16, 0);
    b[1] = 0x30, b[2] = 0x3F, b[3] = status, b[4] = 1;
    return WordAt(b, 12, bits);
}
// The customer service profile (0x32).
Bytes Csp(std::uint32_t word) {
    Bytes b(48, 0);
    b[1] = 0x32, b[2] = 0x3B, b[3] = 1, b[4] = 3;
    return WordAt(b, 28, word);
}
// An item answer (0x2A) of sub-type `sub`.
Bytes Item(std::uint8_t sub, std::uint8_t status, std::uint32_t word = 0) {
    Bytes b(8, 0);
    b[1] = 0x2A, b[2] = sub, b[3] = status;
    return WordAt(b, 4, word);
}
Bytes Card(bool same) { return {0, 0x3C, 0xFA, static_cast<std::uint8_t>(same ? 0x2A : 0x2B)}; }
// The info server's settings read answer with entry 0x47 (type 1, value).
Bytes Info(std::uint8_t value) { return {0, 0x03, 0, 1, 0x47, 8, 1, 1, 1, value, 0, 0}; }

// Answers by request: SIM by (message, sub-type), the info server's
// (empty: no answer).
std::map<std::pair<int, int>, Bytes> g_sim;
Bytes g_info;
// The SIM's PIN2 state (answer 0x0A to 0x09) and its verification's
// status (answer 0x02 to 0x01: 1 verified, 13 wrong).
constexpr std::uint8_t kPin2Enabled = 2, kPin2Verified = 1, kPin2Wrong = 13;
std::uint8_t g_pin2_status = kPin2Verified;

// An answer to the request's sender, with the request's transaction.

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    switch (slot) {
    case kSim: {
        // The security server's PIN2 requests (code id 0x02).
        if (n >= 3 && p[1] == 0x09 && p[2] == 0x02) rec::Reply(self, sender, p, {0, 0x0A, 0x02, kPin2Enabled});
        if (n >= 3 && p[1] == 0x01 && p[2] == 0x02) rec::Reply(self, sender, p, {0, 0x02, 0x02, g_pin2_status});
        const auto it = g_sim.find({p[1], n >= 3 ? p[2] : -1});
        if (it != g_sim.end()) rec::Reply(self, sender, p, it->second);
        break;
    }
    case kInfo: rec::Reply(self, sender, p, g_info); break;
    default: break;
    }
}

alsApplication* App() { return alsApplication_get(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->state : 0xFF; });
    return s;
}
bool Reaches(std::uint8_t state) {
    return SettleUntil([state] { return App() && App()->state == state; });
}
// The line panel up, selections served.
bool LineReady() {
    return SettleUntil([] {
        const alsApplication* a = App();
        return a && a->state == ALS_LINE_READY && a->menu_gate == ALS_LINE_READY && a->panel_owner == ALS_LINE_READY &&
               a->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelOf(a) != nullptr;
    });
}

std::vector<Bytes> Got(Slot slot, int id, int sub = -1) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id && (sub < 0 || (m.payload.size() >= 3 && m.payload[2] == sub)))
            out.push_back(m.payload);
    return out;
}
std::uint32_t WordOf(const Bytes& b, std::size_t at) {
    std::uint32_t w = 0;
    if (b.size() >= at + 4) std::memcpy(&w, b.data() + at, 4);
    return w;
}

// The menu server's item text requests: {item, slot, text id} (-1 for an
// unknown reference).
struct MenuText {
    int item, slot, text;
    bool operator==(const MenuText&) const = default;
};
std::vector<MenuText> MenuTexts() {
    std::vector<MenuText> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        if (b.size() < offsetof(MENU_ITEM_VALUE_REQ, value_type) + 1) continue;
        OocWord v;
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        int text = -1;
        for (int id = 1; id < TEXT_ID_COUNT && text < 0; ++id)
            if (v == ooc_ptr(TEXT_ID(static_cast<std::uint16_t>(id)))) text = id;
        out.push_back({b[2] << 8 | b[3], b[4], text});
    }
    return out;
}
std::vector<int> Items(std::uint8_t id, std::uint8_t flag_at = 0, std::uint8_t flag = 0) {
    std::vector<int> out;
    for (const Bytes& b : Got(kMenu, id))
        if (!flag_at || (b.size() > flag_at && b[flag_at] == flag)) out.push_back(b[2] << 8 | b[3]);
    return out;
}
std::vector<int> Hidden() { return Items(0x05, 4, 1); }
std::vector<int> Marked() { return Items(MENU_REQ_CURRENT); }
std::vector<int> Notified() { return Items(0x04); }

// The line indicator's requests: the graphic of each show, 0 for a removal.
std::vector<std::uint32_t> Indicator() {
    std::vector<std::uint32_t> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (reinterpret_cast<const void*>(m.a1) != LINE_INDICATOR()) continue;
        const std::uint16_t code = ps_get16(m.code);
        if (code == 3) out.push_back(0);
        if (code == 1) out.push_back(static_cast<std::uint32_t>(reinterpret_cast<const text_param*>(m.a2)->text));
    }
    return out;
}

// The notes: {definition, text id}.
struct NoteSeen {
    const void* note;
    int text;
    bool operator==(const NoteSeen&) const = default;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (ps_get16(m.code) != 1) continue;
        const auto* p = reinterpret_cast<const text_param*>(m.a2);
        int text = -1;
        for (int id = 1; id < TEXT_ID_COUNT && text < 0; ++id)
            if (p && p->text == ooc_ptr(TEXT_ID(static_cast<std::uint16_t>(id)))) text = id;
        out.push_back({reinterpret_cast<const void*>(m.a1), text});
    }
    return out;
}

void ClearSeen() {
    InUi([] { rec::Clear(); });
    service_recorder::reset();
}

// The store's writes of item `item`: their values.
std::vector<int> Writes(std::uint8_t item) {
    std::vector<int> out;
    for (const Bytes& b : settings_store_standin_requests())
        if (b.size() >= 4 && b[1] == 0x04 && b[2] == item) out.push_back(b[3]);
    return out;
}
Bytes Stored(std::uint8_t item) { return settings_store_standin_item(item); }

// A SIM that keeps the line: the CPHS bits, the profile bit, the lock and
// line items (bit 0 of the line: line 1).
void CphsCard(bool line1, bool locked) {
    g_sim = {{{0x2F, 0x3F}, Cphs(3)},
             {{0x31, 0x3B}, Csp(1)},
             {{0x29, 0x37}, Item(0x37, 1, locked ? 1 : 0)},
             {{0x29, 0x35}, Item(0x35, 1, (line1 ? 1u : 0u) | 2u)},
             {{0x29, 0x36}, Item(0x36, 0xFF)},
             {{0x29, 0x38}, Item(0x38, 0xFF)},
             {{0x3B, 0xFA}, Card(true)}};
    g_info.clear();
}
// A SIM without the service; the product entry `value`.
void PlainCard(std::uint8_t product, bool same) {
    g_sim = {{{0x2F, 0x3F}, Cphs(0)}, {{0x3B, 0xFA}, Card(same)}};
    g_info = Info(product);
}

// The recorders, the editor and the application made and started.
void Phone(const Bytes& stored_line = {0}) {
    settings_store_standin_reset();
    settings_store_standin_item_set(ALS_STORE_LINE, stored_line);
    g_pin2_status = kPin2Verified;
    InUi([] {
        if (!CM_ComMgr_Record(rec::Object(kMenu))) {
            pmm_test_folder_anew();
            pmm_init();
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            for (std::uint16_t o : {MENU_SERVER_OBJECT, kSimObject, kInfoObject, ZN_OBJ_SECURITY_SERV, kClientObject,
                                    kToneObject, ALS_APP_OBJECT})
                routes[o] = here;
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
            ASSERT_NE(rec::Register(kSim, kSimObject, kSimResource), 0);
            ASSERT_NE(rec::Register(kInfo, kInfoObject, kInfoResource), 0);
            ASSERT_NE(rec::Register(kClient, kClientObject, 0), 0);
            ASSERT_NE(rec::Register(kTone, kToneObject, kToneResource), 0);
            ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
        }
        rec::SetHooks(Hook, nullptr);
        rec::Clear();
    });
    service_recorder::reset();
    InUi([] {
        alsApplication_create(ALS_APP_OBJECT);
        ooc_send0(App(), CL_START);
    });
}

void Select(std::uint16_t item, std::uint8_t slot) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, ALS_APP_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                       slot, 0});
    });
    Settle();
}
void Notify(std::uint16_t code) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); });
    Settle();
}
void EditorText(const char16_t* text) {
    InUi([&] { ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(text), 0); });
    Settle();
}
std::u16string EditorNow() {
    std::u16string s;
    InUi([&] { s = EditorApp_text(); });
    return s;
}

void Finish() {
    InUi([] { alsApplication_destroy(); });
}

// ---- Start-up ----

struct StartCase {
    const char* what;
    void (*card)();
    Bytes stored_line;          // item 0 before the start
    std::uint8_t state;         // where the start ends
    Bytes service, line;        // items 17 and 0 afterwards
    std::uint32_t graphic;      // the line indicator's last show, 0 none
    std::vector<int> hidden;    // menu items hidden
    int mark;                   // the line item marked, 0 none
    int lock_text;              // item 297's text, 0 none set
};

void StartUp() {
    const StartCase cases[] = {
        {"CPHS card on line 1", [] { CphsCard(true, false); }, {1}, ALS_LINE_READY, {1}, {0}, ALS_GRAPHIC_LINE1, {},
         ALS_ITEM_LINE1, ALS_TXT_LOCK},
        {"CPHS card on line 2, locked", [] { CphsCard(false, true); }, {0}, ALS_LINE_READY, {1}, {1}, ALS_GRAPHIC_LINE2,
         {}, ALS_ITEM_LINE2, ALS_TXT_UNLOCK},
        {"product entry 0x47 {1, 1}, the SIM seen before, line 2 kept", [] { PlainCard(1, true); }, {1}, ALS_LINE_READY,
         {2}, {1}, ALS_GRAPHIC_LINE2, {ALS_ITEM_LOCK}, ALS_ITEM_LINE2, 0},
        {"product entry 0x47 {1, 1}, a new SIM back to line 1", [] { PlainCard(1, false); }, {1}, ALS_LINE_READY, {2},
         {0}, 0, {ALS_ITEM_LOCK}, ALS_ITEM_LINE1, 0},
        {"product entry 0x47 {1, 0}", [] { PlainCard(0, true); }, {1}, ALS_DORMANT, {0}, {0}, 0,
         {ALS_ITEM_LOCK, ALS_ITEM_MENU}, 0, 0},
        {"CPHS bits without the profile bit, no product entry", [] {
             CphsCard(true, false);
             g_sim[{0x31, 0x3B}] = Csp(0);
         }, {1}, ALS_DORMANT, {0}, {0}, 0, {ALS_ITEM_MENU}, 0, 0},
        {"one CPHS bit of two", [] {
             CphsCard(true, false);
             g_sim[{0x2F, 0x3F}] = Cphs(1);
             g_info = Info(1);
         }, {0}, ALS_LINE_READY, {2}, {0}, 0, {ALS_ITEM_LOCK}, ALS_ITEM_LINE1, 0},
        {"CPHS information not read", [] {
             CphsCard(true, false);
             g_sim[{0x2F, 0x3F}] = Cphs(3, 0x24);
             g_info = Info(1);
         }, {0}, ALS_LINE_READY, {2}, {0}, 0, {ALS_ITEM_LOCK}, ALS_ITEM_LINE1, 0},
        {"the SIM's line not read: kept in the phone", [] {
             CphsCard(true, false);
             g_sim[{0x29, 0x35}] = Item(0x35, 0x24);
         }, {1}, ALS_LINE_READY, {2}, {1}, ALS_GRAPHIC_LINE2, {}, ALS_ITEM_LINE2, ALS_TXT_LOCK},
        {"the lock not read", [] {
             CphsCard(false, true);
             g_sim[{0x29, 0x37}] = Item(0x37, 0x24, 1);
         }, {0}, ALS_LINE_READY, {1}, {1}, ALS_GRAPHIC_LINE2, {ALS_ITEM_LOCK}, ALS_ITEM_LINE2, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.card();
        Phone(c.stored_line);
        if (c.state == ALS_LINE_READY) {
            ASSERT_TRUE(LineReady());
        } else {
            ASSERT_TRUE(Reaches(c.state));
        }
        EXPECT_EQ(Stored(ALS_STORE_SERVICE), c.service);
        EXPECT_EQ(Stored(ALS_STORE_LINE), c.line);
        const std::vector<std::uint32_t> ind = Indicator();
        std::uint32_t last = 0;
        for (std::uint32_t g : ind) last = g;
        EXPECT_EQ(last, c.graphic);
        EXPECT_EQ(Hidden(), c.hidden);
        const std::vector<int> marks = Marked();
        EXPECT_EQ(marks.empty() ? 0 : marks.back(), c.mark);
        int lock_text = 0;
        for (const MenuText& t : MenuTexts())
            if (t.item == ALS_ITEM_LOCK && t.slot == 0) lock_text = t.text;
        EXPECT_EQ(lock_text, c.lock_text);
        const std::vector<MenuText> texts = MenuTexts();
        if (c.mark && !texts.empty())
            EXPECT_EQ(texts.back(),
                      (MenuText{ALS_ITEM_MENU, 1,
                                c.mark == ALS_ITEM_LINE1 ? ALS_TXT_LINE1_SELECTED_ITEM : ALS_TXT_LINE2_SELECTED_ITEM}));
        Finish();
    }
}
TEST(AlsApp, TheServiceFromTheCphsCardTheProductEntryOrNeither) { dialog_test::Run(StartUp); }

// Without the service everything later is ignored.
void Dormant() {
    PlainCard(0, true);
    Phone();
    ASSERT_TRUE(Reaches(ALS_DORMANT));
    ClearSeen();
    const auto writes = settings_store_standin_requests().size();
    Select(ALS_ITEM_LINE2, ALS_SLOT_LINE2);
    Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
    Notify(ALS_NOTIFY_SWITCH_KEY);
    InUi([] { ASSERT_TRUE(settings_store_standin_item_change(ALS_STORE_LINE, {1})); });
    Settle();
    EXPECT_EQ(State(), ALS_DORMANT);
    EXPECT_TRUE(rec::Messages(kSim).empty());
    EXPECT_TRUE(rec::Messages(kMenu).empty());
    EXPECT_TRUE(Indicator().empty());
    EXPECT_EQ(settings_store_standin_requests().size(), writes) << "no write of its own";
    Finish();
}
TEST(AlsApp, WithoutTheServiceMenuAndKeysDoNothing) { dialog_test::Run(Dormant); }

// ---- Switching ----

// From the menu: through the SIM when it keeps the line, the phone's copy
// afterwards, note 1483 for line 2 and 2411 for line 1.
void MenuSwitch() {
    struct Case {
        const char* what;
        bool sim;
    };
    for (const Case c : {Case{"the line on the SIM", true}, Case{"the line in the phone", false}}) {
        SCOPED_TRACE(c.what);
        if (c.sim) CphsCard(true, false);
        else PlainCard(1, true);
        Phone();
        ASSERT_TRUE(LineReady());
        ClearSeen();
        Select(ALS_ITEM_LINE2, ALS_SLOT_LINE2);
        ASSERT_TRUE(Reaches(ALS_STORING));
        EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{1});
        EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE2_NOTE}}));
        EXPECT_EQ(Notified(), (std::vector<int>{ALS_ITEM_MENU}));
        EXPECT_EQ(Marked(), (std::vector<int>{ALS_ITEM_LINE2}));
        const auto writes = Got(kSim, 0x29, 0x36);
        if (c.sim) {
            ASSERT_EQ(Got(kSim, 0x29, 0x35).size(), 1u);
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].size(), 8u);
            EXPECT_EQ(WordOf(writes[0], 4), 2u) << "bit 0 clear for line 2, bit 1 as the SIM had it";
        } else {
            EXPECT_TRUE(rec::Messages(kSim).empty());
        }
        ClearSeen();
        Select(ALS_ITEM_LINE1, ALS_SLOT_LINE1);
        EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{0});
        EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE1_NOTE}}));
        if (c.sim) {
            ASSERT_EQ(Got(kSim, 0x29, 0x36).size(), 1u);
            EXPECT_EQ(WordOf(Got(kSim, 0x29, 0x36)[0], 4), 3u);
            EXPECT_EQ(Indicator().back(), ALS_GRAPHIC_LINE1);
        } else {
            EXPECT_EQ(Indicator(), (std::vector<std::uint32_t>{0})) << "line 1 kept in the phone shows no indicator";
        }
        // A SIM write that fails still switches the phone's copy.
        if (c.sim) {
            g_sim[{0x29, 0x36}] = Item(0x36, 0x1C);
            ClearSeen();
            Select(ALS_ITEM_LINE2, ALS_SLOT_LINE2);
            EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{1});
            EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE2_NOTE}}));
        }
        // A refused store write shows no note.
        settings_store_standin_item_set(ALS_STORE_LINE, Stored(ALS_STORE_LINE), 1);
        ClearSeen();
        Select(ALS_ITEM_LINE1, ALS_SLOT_LINE1);
        EXPECT_TRUE(SettleUntil([] { return !Writes(ALS_STORE_LINE).empty(); }));
        EXPECT_TRUE(Notes().empty());
        Finish();
    }
}
TEST(AlsApp, SwitchingFromTheMenuShowsNote1483ForLine2And2411ForLine1) { dialog_test::Run(MenuSwitch); }

// The one-key switch from the idle editor: one character switches to the
// other line and clears the editor; another length does nothing; with the
// lock on note 1481 and no switch.
void OneKeySwitch() {
    PlainCard(1, true);
    Phone();
    ASSERT_TRUE(LineReady());
    ClearSeen();
    EditorText(u"12");
    Notify(ALS_NOTIFY_SWITCH_KEY);
    EXPECT_TRUE(LineReady());
    EXPECT_TRUE(Got(kTone, 0x04).empty());
    EXPECT_EQ(EditorNow(), u"12");

    EditorText(u"5");
    Notify(ALS_NOTIFY_SWITCH_KEY);
    EXPECT_EQ(Got(kTone, 0x04), (std::vector<Bytes>{{0, 0x04, 0, 0, 24}}));
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{1});
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE2_NOTE}}));
    EXPECT_EQ(EditorNow(), u"");
    EditorText(u"5");
    ClearSeen();
    // The switch key is the line panel's: in the resting state after a
    // switch, with the panel still up.
    Notify(ALS_NOTIFY_SWITCH_KEY);
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{0});
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE1_NOTE}}));
    EXPECT_EQ(EditorNow(), u"");
    // As the user meets it: '#' held on the idle screen, the line panel's
    // key; '#' pressed and let go is only typed.
    ClearSeen();
    for (const std::uint8_t type : {KBD_PRESSED, KBD_RELEASED}) kbd_server_key_event('#', type);
    Settle();
    EXPECT_EQ(EditorNow(), u"#");
    EXPECT_TRUE(Notes().empty());
    EditorText(u"");
    for (const std::uint8_t type : {KBD_PRESSED, KBD_LONG_PRESS, KBD_RELEASED}) kbd_server_key_event('#', type);
    EXPECT_TRUE(SettleUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{1});
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE2_NOTE}}));
    EXPECT_EQ(EditorNow(), u"");
    Finish();

    // Locked: the tone, note 1481, the line kept.
    CphsCard(true, true);
    Phone();
    ASSERT_TRUE(LineReady());
    ClearSeen();
    EditorText(u"5");
    Notify(ALS_NOTIFY_SWITCH_KEY);
    EXPECT_EQ(Got(kTone, 0x04).size(), 1u);
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_PLAIN, ALS_TXT_NOT_ALLOWED}}));
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{0});
    EXPECT_TRUE(Got(kSim, 0x29).empty());
    EXPECT_EQ(EditorNow(), u"5");
    EXPECT_TRUE(LineReady());
    Finish();
}
TEST(AlsApp, TheOneKeySwitchAndNote1481WithTheLockOn) { dialog_test::Run(OneKeySwitch); }

// ---- Locking ----

// As the code query sends them: the PIN2 typed, or the query left.
void Pin2Typed(const char* code) {
    InUi([code] {
        sec_code_pair_req r{};
        r.id = SEC_CODE_VERIFY_REQ;
        r.code_type = SEC_CODE_PIN2;
        std::strncpy(r.code, code, sizeof r.code - 1);
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, ZN_OBJ_SECURITY_SERV), rec::Object(kClient), ZN_SECURITY,
                                sec_code_verify_req_pack(SEC_CODE_VERIFY_REQ, &r));
    });
    Settle();
}
void Pin2Left() {
    InUi([] {
        const sec_code_get_req r{0, SEC_CODE_GET_CANCEL_REQ, SEC_CODE_PIN2, 21};
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, ZN_OBJ_SECURITY_SERV), rec::Object(kClient), ZN_SECURITY,
                                sec_code_get_req_pack(SEC_CODE_GET_CANCEL_REQ, &r));
    });
    Settle();
}
// The security server's SEC_EVENT_IND kinds and code types so far.
std::vector<std::pair<int, int>> SecEvents() {
    std::vector<std::pair<int, int>> out;
    for (const rec::Message& m : rec::Messages(kClient))
        if (m.payload.size() >= 4 && m.payload[1] == SEC_EVENT_IND) out.emplace_back(m.payload[2], m.payload[3]);
    return out;
}
bool Confirming() {
    return SettleUntil([] {
        return App()->state == ALS_LOCK_CONFIRM && App()->panel_owner == ALS_LOCK_CONFIRM && PanelOf(App());
    });
}

// The confirmation as the user meets it: the question over "OK" and
// "Back"; "Back" asks nothing and brings the line panel back, "OK" (the
// left soft key) the PIN2's query.
void TheConfirmationsKeys() {
    CphsCard(true, false);
    Phone();
    ASSERT_TRUE(LineReady());
    ClearSeen();
    Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
    ASSERT_TRUE(Confirming());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("als_lock_confirm", gdi_lcd_disp));
    Key(0xE004);
    EXPECT_TRUE(LineReady());
    EXPECT_TRUE(Got(kSim, 0x09).empty()) << "no PIN2 asked for";
    Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
    ASSERT_TRUE(Confirming());
    Key(0xE003);
    EXPECT_TRUE(SettleUntil([] { return State() == ALS_PIN2_QUERY; }));
    Pin2Left();
    EXPECT_TRUE(LineReady());
    Finish();
}
TEST(AlsApp, TheConfirmationsOkAndBack) { dialog_test::Run(TheConfirmationsKeys); }

// Item 297 asks for the confirmation and then the PIN2 of the security
// server, which asks the SIM; the lock is written to the SIM only when the
// PIN2 was verified.
void LockWithPin2() {
    CphsCard(true, false);
    Phone();
    ASSERT_TRUE(LineReady());
    InUi([] {
        static const std::uint16_t kEvents[] = {0xFFFF, ZN_SECURITY << 8 | SEC_EVENT_IND, 0};
        static const std::uint16_t* const kLists[] = {kEvents, nullptr};
        CM_ComMgr_SetSubscriptions(rec::Object(kClient), kLists);
        CM_ComMgr_UpdateSubscriptions();
    });

    struct Case {
        const char* what;
        std::vector<std::uint8_t> statuses;  // of the PIN2 verifications typed
        bool left;                           // the query left afterwards
        bool locked;
    };
    const Case cases[] = {
        {"the query left", {}, true, false},
        {"a wrong PIN2, then the query left", {kPin2Wrong}, true, false},
        {"a wrong PIN2, then the right one", {kPin2Wrong, kPin2Verified}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSeen();
        Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
        ASSERT_TRUE(Confirming());
        EXPECT_TRUE(Got(kSim, 0x09).empty()) << "not before the confirmation";
        // Selections wait while the confirmation is up.
        Select(ALS_ITEM_LINE2, ALS_SLOT_LINE2);
        EXPECT_EQ(State(), ALS_LOCK_CONFIRM);
        Notify(ALS_NOTIFY_CONFIRMED);
        EXPECT_EQ(State(), ALS_PIN2_QUERY);
        EXPECT_EQ(Got(kSim, 0x09, 0x02).size(), 1u) << "the server asks the SIM for the PIN2's state";
        EXPECT_EQ(SecEvents(), (std::vector<std::pair<int, int>>{{SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN2}}));
        for (std::uint8_t status : c.statuses) {
            g_pin2_status = status;
            Pin2Typed("4321");
            if (status == kPin2Wrong) EXPECT_EQ(State(), ALS_PIN2_QUERY) << "the query goes on";
        }
        const auto verified = Got(kSim, 0x01, 0x02);
        ASSERT_EQ(verified.size(), c.statuses.size());
        for (const Bytes& v : verified) EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data() + 4), 4), "4321");
        if (c.left) Pin2Left();
        ASSERT_TRUE(LineReady());
        const auto writes = Got(kSim, 0x29, 0x38);
        if (c.locked) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(WordOf(writes[0], 4), 1u);
            EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LOCKED}}));
            EXPECT_EQ(MenuTexts(), (std::vector<MenuText>{{ALS_ITEM_LOCK, 0, ALS_TXT_UNLOCK}}));
            EXPECT_EQ(Notified(), (std::vector<int>{ALS_ITEM_MENU}));
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_TRUE(Notes().empty());
            EXPECT_TRUE(MenuTexts().empty());
        }
        InUi([&] { EXPECT_EQ(App()->lock_flag, c.locked ? 1 : 0); });
    }

    // Locked: entering the line menu asks for the PIN2 again; inside it the
    // lock item unlocks at once.
    ClearSeen();
    g_pin2_status = kPin2Verified;
    Select(ALS_ITEM_MENU, ALS_SLOT_MENU);
    ASSERT_TRUE(Confirming());
    Notify(ALS_NOTIFY_CONFIRMED);
    Pin2Typed("4321");
    ASSERT_TRUE(LineReady());
    EXPECT_TRUE(Got(kSim, 0x29, 0x38).empty());
    ClearSeen();
    Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
    ASSERT_TRUE(LineReady());
    EXPECT_TRUE(Got(kSim, 0x09).empty()) << "no PIN2 asked";
    ASSERT_EQ(Got(kSim, 0x29, 0x38).size(), 1u);
    EXPECT_EQ(WordOf(Got(kSim, 0x29, 0x38)[0], 4), 0u);
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_UNLOCKED}}));
    InUi([] { EXPECT_EQ(App()->lock_flag, 0); });

    // A lock write the SIM refuses changes nothing.
    g_sim[{0x29, 0x38}] = Item(0x38, 0x1C);
    ClearSeen();
    Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
    ASSERT_TRUE(Confirming());
    Notify(ALS_NOTIFY_CONFIRMED);
    Pin2Typed("4321");
    ASSERT_TRUE(LineReady());
    EXPECT_EQ(Got(kSim, 0x29, 0x38).size(), 1u);
    EXPECT_TRUE(Notes().empty());
    InUi([] { EXPECT_EQ(App()->lock_flag, 0); });
    Finish();
}
TEST(AlsApp, LockingAsksForTheConfirmationAndThePin2) { dialog_test::Run(LockWithPin2); }

// Other parts of the phone changing the line, and the factory settings.
void ChangesAndRestore() {
    PlainCard(1, true);
    Phone();
    ASSERT_TRUE(LineReady());
    ClearSeen();
    InUi([] { ASSERT_TRUE(settings_store_standin_item_change(ALS_STORE_LINE, {1})); });
    Settle();
    EXPECT_EQ(Indicator(), (std::vector<std::uint32_t>{ALS_GRAPHIC_LINE2}));
    EXPECT_EQ(Marked(), (std::vector<int>{ALS_ITEM_LINE2}));
    ClearSeen();
    InUi([] { ASSERT_TRUE(settings_store_standin_item_change(ALS_STORE_SERVICE, {2})); });
    Settle();
    EXPECT_TRUE(Indicator().empty()) << "another item";
    // The factory settings with the line kept in the phone: line 1.
    InUi([] { rec::SendFrom(rec::Object(kMenu), 0x30, ALS_APP_OBJECT, {0, 0x01}); });
    EXPECT_TRUE(SettleUntil([] { return Stored(ALS_STORE_LINE) == Bytes{0}; }));
    EXPECT_EQ(State(), ALS_LINE_READY);
    Finish();
}
TEST(AlsApp, LineChangesShowTheLineAndFactorySettingsGoBackToLine1) { dialog_test::Run(ChangesAndRestore); }

}  // namespace

// ---- With the real SIM server on a CPHS test card ----

namespace {

// The test card with the CPHS files: the CPHS information with the
// customer service profile allocated and activated (6F16), the profile
// with the alternate line service (6F15, group 6), and the proprietary DF
// with its profile (6F98), the line (6F9F: line 1) and the lock (6F92:
// off).
simcard::Card CphsTestCard() {
    simcard::Card c = sec_card::TestCard(false);
    c.ef(0x6F16)->data = {0x02, 0x03, 0x00};
    simcard::Ef csp;
    csp.id = 0x6F15, csp.parent = 0x7F20, csp.size = 18, csp.access = {0x11, 0xFF, 0x44};
    csp.data = {0x01, 0xFF, 0x02, 0xFF, 0x03, 0xFF, 0x04, 0xFF, 0x05, 0xFF, 0x06, 0x80, 0x07, 0xFF, 0x08, 0xFF,
                0xC0, 0xFF};
    c.put(csp);
    c.dfs.push_back(0x7F40);
    const auto ef = [&c](std::uint16_t id, std::uint16_t size, simcard::Bytes data) {
        simcard::Ef e;
        e.id = id, e.parent = 0x7F40, e.size = size, e.access = {0x11, 0xFF, 0x44};
        e.data = std::move(data);
        c.put(e);
    };
    ef(0x6F98, 22, {0x06, 0x80});
    ef(0x6F93, 1, {0x00});
    ef(0x6F9F, 1, {0x03});
    ef(0x6F92, 1, {0x00});
    return c;
}

void CardRecorders() {
    // The product's information-numbers feature on (user setting 4): the
    // phone reads the card's CPHS information with it.
    ASSERT_EQ(user_setting_set(1), 0);
    ASSERT_EQ(user_setting_field_set(4, 0, 0, 1), 0);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
    ASSERT_NE(rec::Register(kInfo, kInfoObject, kInfoResource), 0);
    ASSERT_NE(rec::Register(kClient, kClientObject, 0), 0);
    ASSERT_NE(rec::Register(kTone, kToneObject, kToneResource), 0);
    rec::SetHooks(Hook, nullptr);
    ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
    EditorApp_create(EDITOR_APP_OBJECT);
    ooc_send0(EditorApp_object(), CL_START);
    static const std::uint16_t kEvents[] = {0xFFFF, ZN_SECURITY << 8 | SEC_EVENT_IND, 0};
    static const std::uint16_t* const kLists[] = {kEvents, nullptr};
    CM_ComMgr_SetSubscriptions(rec::Object(kClient), kLists);
}

// The phone up with the CPHS card and the application started: the service
// and the line from the card's files (line 1, the lock off).
void CphsPhoneUp() {
    settings_store_standin_reset();
    settings_store_standin_item_set(ALS_STORE_LINE, {1});
    g_sim.clear();
    g_info.clear();
    sec_card::PhoneUp({kInfoObject, ZN_OBJ_SECURITY_SERV, kClientObject, kToneObject, ALS_APP_OBJECT}, CardRecorders,
                      false);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // The CPHS files are read once the card is ready, after its mandatory
    // files.
    ASSERT_TRUE(sec_card::CardUntil([] {
        return sec_card::InUiValue([] { return sim_srv_status_byte_get() == 8 && upl_session().card_files_read != 0; });
    })) << "the card ready and its files read";
    ClearSeen();
    InUi([] {
        alsApplication_create(ALS_APP_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(sec_card::CardUntil(
        [] { return sec_card::InUiValue([] { return App()->state == ALS_LINE_READY && PanelOf(App()) != nullptr; }); }))
        << "state " << int(State());
    ASSERT_TRUE(LineReady());
    EXPECT_EQ(Stored(ALS_STORE_SERVICE), Bytes{1}) << "the service from the card's profile";
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{0}) << "line 1 from the card";
    EXPECT_EQ(Indicator().back(), ALS_GRAPHIC_LINE1);
    int lock_text = 0;
    for (const MenuText& t : MenuTexts())
        if (t.item == ALS_ITEM_LOCK && t.slot == 0) lock_text = t.text;
    EXPECT_EQ(lock_text, ALS_TXT_LOCK);
}

// Locking asks for the confirmation and the PIN2, which the card checks: a
// wrong one spends an attempt and the query goes on; the card's own locks
// the line (the locked note, the lock item's text "unlock", the SIM server
// keeping the lock on for the card) and gives the card's attempts back.
void LockWithTheCardsPin2() {
    CphsPhoneUp();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ClearSeen();
    Select(ALS_ITEM_LOCK, ALS_SLOT_LOCK);
    ASSERT_TRUE(Confirming());
    Notify(ALS_NOTIFY_CONFIRMED);
    ASSERT_TRUE(sec_card::CardUntil([] { return !SecEvents().empty(); }));
    EXPECT_EQ(SecEvents(), (std::vector<std::pair<int, int>>{{SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN2}}));
    EXPECT_EQ(State(), ALS_PIN2_QUERY);
    Pin2Typed("1111");
    ASSERT_TRUE(sec_card::CardUntil([] { return sec_card::CodeOnCard(SIM_CHV2).attempts == 2; }));
    EXPECT_EQ(State(), ALS_PIN2_QUERY) << "the query goes on";
    Pin2Typed("5678");
    ASSERT_TRUE(sec_card::CardUntil([] { return !Notes().empty(); }));
    ASSERT_TRUE(LineReady());
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LOCKED}}));
    EXPECT_EQ(MenuTexts(), (std::vector<MenuText>{{ALS_ITEM_LOCK, 0, ALS_TXT_UNLOCK}}));
    InUi([] { EXPECT_EQ(App()->lock_flag, 1); });
    EXPECT_EQ(sec_card::CodeOnCard(SIM_CHV2).attempts, 3u);
    std::uint8_t kept[4] = {};
    InUi([&] { EXPECT_NE(sim_cache_6f92_get(kept), 0); });
    EXPECT_EQ(kept[0] & 1, 1) << "the SIM server keeps the lock for the card";
    Finish();
}

// Switching from the menu: the line kept for the card by the SIM server
// (6F9F's bit 0 clear for line 2, bit 1 as the card had it), note 1483 for
// line 2 and 2411 for line 1.
void SwitchOnTheCard() {
    CphsPhoneUp();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const auto line_kept = [] {
        std::uint8_t kept[4] = {};
        const int held = sec_card::InUiValue([&] { return sim_cache_6f9f_get(kept); });
        return held ? kept[0] & 0x03 : -1;
    };
    ClearSeen();
    Select(ALS_ITEM_LINE2, ALS_SLOT_LINE2);
    ASSERT_TRUE(sec_card::CardUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE2_NOTE}}));
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{1});
    EXPECT_EQ(line_kept(), 2);
    ClearSeen();
    Select(ALS_ITEM_LINE1, ALS_SLOT_LINE1);
    ASSERT_TRUE(sec_card::CardUntil([] { return !Notes().empty(); }));
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, ALS_TXT_LINE1_NOTE}}));
    EXPECT_EQ(Stored(ALS_STORE_LINE), Bytes{0});
    EXPECT_EQ(line_kept(), 3);
    Finish();
}

}  // namespace

TEST(AlsAppWithTheCard, TheLineSwitchedFromTheMenuKeptForTheCard) { sec_card::Run(CphsTestCard(), SwitchOnTheCard); }
TEST(AlsAppWithTheCard, TheLineFromTheCphsCardLockedWithTheCardsPin2) {
    sec_card::Run(CphsTestCard(), LockWithTheCardsPin2);
}
