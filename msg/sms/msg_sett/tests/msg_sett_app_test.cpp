// The message engine settings application on a running UI task (the common
// dialogs' harness). The UI task's start table holds it with the
// create-on-demand flag, so that the first menu report to object 0xD9
// creates it. The settings objects are the engine's own classes over the
// engine's settings store, in a permanent memory of the test's own, and
// published as the engine's start publishes them; a store that can be told
// to fail its writes stands between them for the failed saves. A recorder
// in the menu server's place keeps what the application sends it and
// sends the menu server's reports; the notes reach the notes service's
// recorder and their ends are given as the note service reports them. The
// last scenario runs the menus on the real menu server with keys.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "engine_heap.h"
#include "menu_server.h"
#include "msg_sett_app.h"
#include "msg_sett_menu.h"
#include "msg_settings_interface.h"
#include "note_app.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "ooc.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "settings_records.h"
#include "sms_ui_params.h"
#include "kmf_msg.h"
#include "text.h"
#include "ui_scenario.h"
#include "host/fatal.h"

namespace msg_sett_app_test {
namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

constexpr int kMenu = 0;
constexpr std::uint16_t kSelectKey = 0xE003, kDownKey = 0xE008;

// ---- The settings objects ----

// The engine's settings store; its writes fail while `fail` is set.
class TestStore final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        return fail ? 0 : real.write(record, data, length);
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        return real.read(record, buffer, length);
    }
    int remove(std::uint32_t record) override { return real.remove(record); }
    MmsSettingsStore real;
    bool fail = false;
};
TestStore g_store;
MmsSettingsRecord* g_b = nullptr;
SharedMessageSetting* g_a = nullptr;

// What is stored of B's items 1 to 4 (a record read on its own).
std::vector<std::uint8_t> StoredB() {
    std::vector<std::uint8_t> out;
    InUi([&] {
        MmsSettingsRecord fresh(&g_store.real);
        EXPECT_EQ(fresh.load(0), 1);
        out = {fresh.setting1()->value(), fresh.setting2()->value(), fresh.setting3()->value(),
               fresh.setting4()->value()};
    });
    return out;
}
std::uint8_t StoredA() {
    std::uint8_t v = 0;
    InUi([&] { v = msg_sett_read(SharedMessageSetting::kItem, &v, 1) ? v : 0xEE; });
    return v;
}
// Stores B's four values (through the object, as another application
// would).
void StoreB(std::vector<std::uint8_t> v) {
    InUi([&] {
        ByteSetting* items[] = {g_b->setting1(), g_b->setting2(), g_b->setting3(), g_b->setting4()};
        for (unsigned k = 0; k < 4; ++k) ASSERT_EQ(msgeng_sett_item_set(items[k], v[k]), 1) << k;
        ASSERT_EQ(msgeng_sett_b_save(g_b), 1);
    });
}
void StoreA(std::uint8_t v) {
    InUi([&] {
        ASSERT_EQ(msgeng_sett_item_set(msgeng_sett_a_item_get(g_a), v), 1);
        ASSERT_EQ(msgeng_sett_a_save(g_a), 1);
    });
}

// ---- The phone ----

void Up() {
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        g_store.fail = false;
        g_b = new MmsSettingsRecord(&g_store);
        g_a = new SharedMessageSetting(&g_store);
        msgeng_sett_a_set(g_a);
        msgeng_sett_b_set(g_b);
        if (!CM_ComMgr_Record(rec::Object(kMenu))) ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        rec::Clear();
    });
}

void Down() {
    InUi([] {
        if (msg_sett_app_instance()) ooc_send0(msg_sett_app_instance(), MSG_SETT_APP_DELETE);
        msgeng_sett_a_set(nullptr);
        msgeng_sett_b_set(nullptr);
        delete g_a;
        delete g_b;
        g_a = nullptr;
        g_b = nullptr;
        if (pmm_started()) pmm_stop();
    });
}

const CM_StartEntry kOnDemand = {MSG_SETT_APP_OBJECT, 1, msg_sett_appApplication_start_entry};

// A phone whose menu server and application numbers reach the UI task,
// whose start table makes the application on demand.
void OnPhone(void (*scenario)()) {
    PhoneExtras x;
    x.routes = {{MENU_SERVER_OBJECT, ui_scenario::kUi}, {MSG_SETT_APP_OBJECT, ui_scenario::kUi}};
    x.ui_start = {kOnDemand};
    UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

// A message of the menu server to the application's object number.
void FromMenu(const Bytes& payload) {
    InUi([&] { rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MSG_SETT_APP_OBJECT, payload); });
}
void Select(std::uint16_t item, std::uint8_t kind = MSG_SETT_KIND_CHOSEN) {
    FromMenu({0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), kind, 0, 0, 0});
}
// The menu closed while `item` was shown (an observer's 0x02 with code 8).
void Closed(std::uint16_t item) {
    FromMenu({0, 0x02, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0,
              MSG_SETT_KIND_CLOSED, 0, 0});
}

struct Snapshot {
    bool alive = false;
    std::uint8_t state = 0, level = 0, save = 0;
    std::uint16_t first_pass = 0;
};
Snapshot App() {
    Snapshot s;
    InUi([&] {
        msg_sett_appApplication* a = msg_sett_app_instance();
        if (!a) return;
        s = {true, a->state, a->menu_level, a->save_result, a->first_pass};
    });
    return s;
}

void NoteEnds(OocWord end_value = 2) {
    InUi([&] {
        ASSERT_NE(msg_sett_app_instance(), nullptr);
        ooc_send(msg_sett_app_instance(), PANELAPP_NOTIFIED, MSG_SETT_APP_NOTE_ENDED, end_value, 0);
    });
}

// What the application told the menu server, decoded.
struct MenuSent {
    std::uint8_t id;
    std::uint16_t item;
    std::uint16_t value;  // 0x03: the text id; 0x05: the state; 0x0C: bytes 4-5
    bool operator==(const MenuSent&) const = default;
};
std::ostream& operator<<(std::ostream& os, const MenuSent& m) {
    return os << "{" << std::hex << int(m.id) << ", " << m.item << ", " << m.value << "}";
}
std::vector<MenuSent> Sent() {
    std::vector<MenuSent> out;
    for (const rec::Message& m : rec::Messages(kMenu)) {
        const Bytes& p = m.payload;
        if (p.size() < 5) continue;
        const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        if (p[1] == 0x03 && p.size() >= 8 + sizeof(OocWord) + 1) {
            OocWord w = 0;
            std::memcpy(&w, p.data() + 8, sizeof w);
            const auto* t = ooc_as<const std::uint16_t>(w);
            EXPECT_EQ(p[4], 1) << "the value slot";
            EXPECT_EQ(p[8 + sizeof(OocWord)], 1) << "a text reference";
            out.push_back({0x03, item, static_cast<std::uint16_t>(t && text_is_id(t) ? t - TEXT_ID(0) : 0xFFFF)});
        } else if (p[1] == 0x05) {
            out.push_back({0x05, item, p[4]});
        } else if (p[1] == 0x0C && p.size() >= 6) {
            out.push_back({0x0C, item, static_cast<std::uint16_t>(p[4] << 8 | p[5])});
        }
    }
    return out;
}
std::vector<rec::Note> Notes() {
    std::vector<rec::Note> out;
    InUi([&] { out = rec::Notes(); });
    return out;
}
void ClearSeen() {
    InUi([] { rec::Clear(); });
}

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] {
        for (const ucs2_char* t = text_get(TEXT_ID(id), text_current_language); t && *t; ++t) s += char16_t(*t);
    });
    return s;
}

// ---- The texts ----

// Every text the application and its menus name has English wording.
void TextsShown() {
    for (std::uint16_t id :
         {MSG_SETT_TXT_A_LIST_FIRST, MSG_SETT_TXT_A_WHOLE, MSG_SETT_TXT_ALWAYS, MSG_SETT_TXT_HOME, MSG_SETT_TXT_NEVER,
          MSG_SETT_TXT_RETRIEVE, MSG_SETT_TXT_REJECT, MSG_SETT_TXT_KEEP_OFF, MSG_SETT_TXT_KEEP_ON, MSG_SETT_TXT_SAVED_A,
          MSG_SETT_TXT_SAVED_RECEPTION, MSG_SETT_TXT_SAVED_RETRIEVAL, MSG_SETT_TXT_SAVED_ADVERTS,
          MSG_SETT_TXT_SAVED_KEEP_OFF, MSG_SETT_TXT_SAVED_KEEP_ON, MSG_SETT_TXT_NOT_SAVED}) {
        const std::u16string t = TextOf(id);
        EXPECT_FALSE(t.empty()) << std::hex << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
    }
}
TEST(MsgSettApp, TextsShown) { OnPhone(TextsShown); }

// ---- Opening the menus ----

// Menu B as stored: each setting's value text and value mark, then the two
// item states: retrieval disabled with reception 0, advertisements enabled
// only with reception not 0 and retrieval 1. The first report creates the
// application (on demand); the menu closed under it ends it, and the next
// report makes it again in the same storage.
void MenuBFilled() {
    Up();
    struct Case {
        std::vector<std::uint8_t> stored;
        std::uint16_t texts[4], marks[4];
        std::uint8_t retrieval_state, adverts_state;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {0x0362, 0x035A, 0x0362, 0x0270}, {0x0768, 0x076C, 0x076F, 0x0773}, 0, 0},
        {{0, 1, 1, 0}, {0x0361, 0x035A, 0x0362, 0x026F}, {0x076A, 0x076C, 0x076F, 0x0772}, 1, 1},
        {{2, 0, 0, 1}, {0x0360, 0x035B, 0x0361, 0x0270}, {0x0769, 0x076D, 0x0770, 0x0773}, 0, 1},
        {{2, 1, 0, 0}, {0x0360, 0x035A, 0x0361, 0x026F}, {0x0769, 0x076C, 0x0770, 0x0772}, 0, 0},
        {{1, 0, 1, 1}, {0x0362, 0x035B, 0x0362, 0x0270}, {0x0768, 0x076D, 0x076F, 0x0773}, 0, 1},
    };
    const msg_sett_appApplication* storage = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        StoreB(c.stored);
        ClearSeen();
        EXPECT_FALSE(App().alive);
        Select(MSG_SETT_MENU_B);
        const Snapshot s = App();
        ASSERT_TRUE(s.alive) << "made on demand";
        EXPECT_EQ(s.state, MSG_SETT_VALUE_MENU);
        EXPECT_EQ(s.level, MSG_SETT_LEVEL_VALUES);
        InUi([&] {
            if (!storage) storage = msg_sett_app_instance();
            EXPECT_EQ(msg_sett_app_instance(), storage) << "the same static storage";
        });
        const std::uint16_t items[] = {0x0767, 0x076B, 0x076E, 0x0771};
        std::vector<MenuSent> expected;
        for (unsigned k = 0; k < 4; ++k) {
            expected.push_back({0x03, items[k], c.texts[k]});
            expected.push_back({0x0C, c.marks[k], 0});
        }
        expected.push_back({0x05, 0x076B, c.retrieval_state});
        expected.push_back({0x05, 0x076E, c.adverts_state});
        EXPECT_EQ(Sent(), expected);
        EXPECT_TRUE(Notes().empty());
        Closed(0x0767);
        EXPECT_FALSE(App().alive) << "ended with the menu closed";
    }
    // A stored record with values outside the lists (written past the
    // objects): reception and retrieval are left as the menu had them, the
    // flags read as on.
    InUi([] {
        const std::uint8_t record[8] = {7, 5, 9, 3, 1, 0, 0, 0};
        ASSERT_EQ(g_store.real.write(0, record, sizeof record), 1);
    });
    ClearSeen();
    Select(MSG_SETT_MENU_B);
    EXPECT_EQ(Sent(), (std::vector<MenuSent>{{0x03, 0x076E, 0x0362},
                                             {0x0C, 0x076F, 0},
                                             {0x03, 0x0771, 0x0270},
                                             {0x0C, 0x0773, 0},
                                             {0x05, 0x076B, 0},
                                             {0x05, 0x076E, 1}}));
    Down();
}
TEST(MsgSettApp, MenuBFilled) { OnPhone(MenuBFilled); }

// Menu A: the stored value 2 shows 0x0442 at 0x06FD; 3, and any value
// other than 2, shows 0x043A at 0x06FE. No item states.
void MenuAFilled() {
    Up();
    const struct {
        std::uint8_t stored;
        std::uint16_t text, mark;
    } cases[] = {{2, 0x0442, 0x06FD}, {3, 0x043A, 0x06FE}, {1, 0x043A, 0x06FE}, {0, 0x043A, 0x06FE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stored));
        StoreA(c.stored);
        ClearSeen();
        Select(MSG_SETT_MENU_A);
        EXPECT_EQ(App().state, MSG_SETT_VALUE_MENU);
        EXPECT_EQ(Sent(), (std::vector<MenuSent>{{0x03, 0x06FC, c.text}, {0x0C, c.mark, 0}}));
        Select(0x1234, MSG_SETT_KIND_BACK);
        EXPECT_FALSE(App().alive) << "kind 3 ends it";
    }
    Down();
}
TEST(MsgSettApp, MenuAFilled) { OnPhone(MenuAFilled); }

// ---- Choosing values ----

// Each value of B: written, saved (a record read on its own has it), its
// text sent to the setting's item and confirmed with the setting's note;
// once the note ends the item states follow the new values.
void ChoosingBValues() {
    Up();
    const struct {
        std::uint16_t item;
        std::vector<std::uint8_t> stored;
        std::uint16_t parent, text, note;
        std::uint8_t retrieval_state, adverts_state;
    } cases[] = {
        {0x076A, {0, 1, 1, 0}, 0x0767, 0x0361, 0x0349, 1, 1},
        {0x0769, {2, 1, 1, 0}, 0x0767, 0x0360, 0x0349, 0, 0},
        {0x0768, {1, 1, 1, 0}, 0x0767, 0x0362, 0x0349, 0, 0},
        {0x076D, {1, 0, 1, 0}, 0x076B, 0x035B, 0x034B, 0, 1},
        {0x076C, {1, 1, 1, 0}, 0x076B, 0x035A, 0x034B, 0, 0},
        {0x0770, {1, 1, 0, 0}, 0x076E, 0x0361, 0x0348, 0, 0},
        {0x076F, {1, 1, 1, 0}, 0x076E, 0x0362, 0x0348, 0, 0},
        {0x0773, {1, 1, 1, 1}, 0x0771, 0x0270, 0x0345, 0, 0},
        {0x0772, {1, 1, 1, 0}, 0x0771, 0x026F, 0x0344, 0, 0},
    };
    StoreB({1, 1, 1, 0});
    Select(MSG_SETT_MENU_B);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item));
        ClearSeen();
        Select(c.item);
        EXPECT_EQ(StoredB(), c.stored);
        EXPECT_EQ(Sent(), (std::vector<MenuSent>{{0x03, c.parent, c.text}}));
        const auto notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].definition, &msg_sett_confirmation_note());
        EXPECT_EQ(notes[0].text, c.note);
        EXPECT_EQ(App().state, MSG_SETT_NOTE);
        EXPECT_EQ(App().save, 1);
        // Nothing is chosen while the note shows.
        Select(0x0768);
        EXPECT_EQ(StoredB(), c.stored);
        ClearSeen();
        NoteEnds();
        EXPECT_EQ(App().state, MSG_SETT_VALUE_MENU);
        EXPECT_EQ(App().first_pass, 1);
        EXPECT_EQ(Sent(), (std::vector<MenuSent>{{0x05, 0x076B, c.retrieval_state}, {0x05, 0x076E, c.adverts_state}}));
    }
    // A value item of the other menu, and a selection of another kind, are
    // ignored.
    ClearSeen();
    Select(0x06FD);
    Select(0x0768, 5);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(App().state, MSG_SETT_VALUE_MENU);
    Down();
}
TEST(MsgSettApp, ChoosingBValues) { OnPhone(ChoosingBValues); }

// Setting A: each value is stored (2 for 0x06FD, 3 for 0x06FE), shown and
// confirmed with 0x042D; the note's end key ends the application.
void ChoosingAValues() {
    Up();
    StoreA(2);
    Select(MSG_SETT_MENU_A);
    const struct {
        std::uint16_t item;
        std::uint8_t stored;
        std::uint16_t text;
    } cases[] = {{0x06FE, 3, 0x043A}, {0x06FD, 2, 0x0442}};
    for (const auto& c : cases) {
        ClearSeen();
        Select(c.item);
        EXPECT_EQ(StoredA(), c.stored);
        EXPECT_EQ(Sent(), (std::vector<MenuSent>{{0x03, 0x06FC, c.text}}));
        ASSERT_EQ(Notes().size(), 1u);
        EXPECT_EQ(Notes()[0].text, MSG_SETT_TXT_SAVED_A);
        ClearSeen();
        NoteEnds();
        EXPECT_TRUE(Sent().empty()) << "menu A has no item states";
    }
    Select(0x06FE);
    NoteEnds(1);
    EXPECT_FALSE(App().alive) << "the end key on the note ends it";
    Down();
}
TEST(MsgSettApp, ChoosingAValues) { OnPhone(ChoosingAValues); }

// A save that fails: the error note 0x090D, the item's old value text
// kept (nothing sent), the object B holding the stored value again and not
// the one that was not saved; after the note the value menu is back and a
// later choice saves.
void FailedSave() {
    Up();
    StoreB({1, 1, 1, 0});
    Select(MSG_SETT_MENU_B);
    ClearSeen();
    InUi([] { g_store.fail = true; });
    Select(MSG_SETT_RECEPTION_NEVER);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].definition, &msg_sett_error_note());
    EXPECT_EQ(notes[0].text, MSG_SETT_TXT_NOT_SAVED);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(App().save, 0);
    EXPECT_EQ(StoredB(), (std::vector<std::uint8_t>{1, 1, 1, 0}));
    InUi([] { EXPECT_EQ(msgeng_sett_item_value(msgeng_sett_b_item1_get(g_b)), 1) << "the unsaved value dropped"; });
    NoteEnds();
    EXPECT_EQ(App().state, MSG_SETT_VALUE_MENU);
    EXPECT_TRUE(Sent().empty()) << "no item states after a failed save";
    InUi([] { g_store.fail = false; });
    Select(MSG_SETT_RECEPTION_NEVER);
    EXPECT_EQ(StoredB(), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(Notes().back().text, MSG_SETT_TXT_SAVED_RECEPTION);
    Down();
}
TEST(MsgSettApp, FailedSave) { OnPhone(FailedSave); }

// Selections that end the application at once (any but a settings menu
// with kind 2 while it waits for one), a short selection that is dropped,
// and a settings menu opened again from inside: filled anew.
void OtherSelections() {
    Up();
    const struct {
        std::uint16_t item;
        std::uint8_t kind;
    } ending[] = {{0x0767, 2}, {MSG_SETT_MENU_B, 3}, {MSG_SETT_MENU_A, 8}, {0x1234, 2}};
    for (const auto& e : ending) {
        SCOPED_TRACE(std::to_string(e.item) + "/" + std::to_string(e.kind));
        ClearSeen();
        Select(e.item, e.kind);
        EXPECT_FALSE(App().alive);
        EXPECT_TRUE(Sent().empty());
    }
    // Four bytes: no kind; dropped, the application still waits.
    FromMenu({0, 0x00, static_cast<std::uint8_t>(MSG_SETT_MENU_B >> 8), static_cast<std::uint8_t>(MSG_SETT_MENU_B)});
    EXPECT_TRUE(App().alive);
    EXPECT_EQ(App().state, MSG_SETT_WAIT_MENU);
    EXPECT_TRUE(Sent().empty());
    // The values request and a menu event of another kind do nothing.
    FromMenu({0, 0x01, 0x07, 0x67, 0, 1, 0, 0});
    FromMenu({0, 0x02, 0x07, 0x67, 0, 2, 0, 0});
    EXPECT_EQ(App().state, MSG_SETT_WAIT_MENU);
    Select(MSG_SETT_MENU_B);
    // Changed meanwhile and opened again: the new values shown.
    StoreB({0, 1, 1, 0});
    ClearSeen();
    Select(MSG_SETT_MENU_B);
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (MenuSent{0x03, 0x0767, 0x0361}));
    EXPECT_EQ(sent.back(), (MenuSent{0x05, 0x076E, 1}));
    // A menu event of kind 8 while a note shows ends it as well.
    Select(MSG_SETT_RECEPTION_ALWAYS);
    EXPECT_EQ(App().state, MSG_SETT_NOTE);
    Closed(0x0767);
    EXPECT_FALSE(App().alive);
    // The close of the menu when it is what makes the application: ended
    // too, nothing left waiting.
    Closed(MSG_SETT_MENU_B);
    EXPECT_FALSE(App().alive);
    Select(MSG_SETT_MENU_B);
    EXPECT_TRUE(App().alive) << "made again by the next opening";
    Down();
}
TEST(MsgSettApp, OtherSelections) { OnPhone(OtherSelections); }

// Without the engine's settings objects (before the engine start) opening a
// menu ends the application.
void NoSettingsObjects() {
    Up();
    InUi([] {
        msgeng_sett_a_set(nullptr);
        msgeng_sett_b_set(nullptr);
    });
    Select(MSG_SETT_MENU_B);
    EXPECT_FALSE(App().alive);
    Select(MSG_SETT_MENU_A);
    EXPECT_FALSE(App().alive);
    EXPECT_TRUE(Sent().empty());
    Down();
}
TEST(MsgSettApp, NoSettingsObjects) { OnPhone(NoSettingsObjects); }

// ---- The menu data ----

// The rows: every menu's children are the rows that name it, in order; the
// hook gives the two menus.
TEST(MsgSettMenu, Rows) {
    unsigned count = 0;
    const MsgSettMenuRow* rows = msg_sett_menu_rows(&count);
    ASSERT_EQ(count, 18u);
    MENU_ELEMENT* a = nullptr;
    MENU_ELEMENT* b = nullptr;
    msg_sett_menu_hook(&a, &b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(menu_id(a), 0x0752);
    EXPECT_EQ(menu_id(b), 0x0766);
    const auto children = [](const MENU_ELEMENT* e) {
        std::vector<std::uint16_t> out;
        for (MENU_ELEMENT** c = e->children; c && *c; ++c) out.push_back(menu_id(*c));
        return out;
    };
    EXPECT_EQ(children(a), (std::vector<std::uint16_t>{0x06FC}));
    EXPECT_EQ(children(b), (std::vector<std::uint16_t>{0x0767, 0x076B, 0x076E, 0x0771}));
    EXPECT_EQ(children(a->children[0]), (std::vector<std::uint16_t>{0x06FD, 0x06FE}));
    EXPECT_EQ(children(b->children[0]), (std::vector<std::uint16_t>{0x0768, 0x0769, 0x076A}));
    EXPECT_EQ(children(b->children[3]), (std::vector<std::uint16_t>{0x0772, 0x0773}));
    // Each value row's label is the value text the application shows.
    for (unsigned k = 0; k < count; ++k) {
        if (rows[k].kind != MSG_SETT_ROW_VALUE) continue;
        SCOPED_TRACE(rows[k].id);
        std::uint16_t item = 0, text = 0;
        bool found = false;
        for (std::uint8_t s = 0; s <= 4 && !found; ++s)
            for (unsigned v = 0; v < 4 && !found; ++v)
                if (msg_sett_value_of(s, static_cast<std::uint8_t>(v), &item, &text) && item == rows[k].id) found = true;
        ASSERT_TRUE(found);
        EXPECT_EQ(rows[k].label, reinterpret_cast<OocWord>(TEXT_ID(text)));
    }
}

// ---- On the real menu server ----

// The two menus under a root of their own.
MENU_ELEMENT_STATE g_root_state;
MENU_ELEMENT* g_root_children[3];
MENU_ELEMENT g_root = {&g_root_state, nullptr, menu_pack(MENU_ROOT_MAIN, MENU_TYPE_SUBMENU, 0), g_root_children,
                       nullptr, nullptr, nullptr, 0};
MENU_ELEMENT* const g_roots[] = {&g_root, nullptr};

std::uint16_t Shown() {
    std::uint16_t id = 0;
    InUi([&] { id = MenuServer_open() && MenuServer_current() ? menu_id(MenuServer_current()) : 0; });
    return id;
}
std::uint16_t Highlighted() {
    std::uint16_t id = 0;
    InUi([&] {
        if (MenuServer_open() && MenuServer_current())
            id = menu_child_id_at(MenuServer_current(), MenuServer_focused_index());
    });
    return id;
}
void PressDownTo(std::uint16_t item) {
    for (int k = 0; k < 6 && Highlighted() != item; ++k) {
        Key(kDownKey);
        SettleUntil([] { return true; });
    }
    ASSERT_EQ(Highlighted(), item);
}
MENU_ELEMENT* Row(std::uint16_t id) {
    MENU_ELEMENT* a = nullptr;
    MENU_ELEMENT* b = nullptr;
    msg_sett_menu_hook(&a, &b);
    for (MENU_ELEMENT* m : {a, b}) {
        if (menu_id(m) == id) return m;
        for (MENU_ELEMENT** c = m->children; *c; ++c)
            if (menu_id(*c) == id) return *c;
    }
    return nullptr;
}
// The value text of a setting row's value slot, as the menu keeps it.
OocWord RowValue(std::uint16_t id) {
    OocWord w = 0;
    InUi([&] {
        MENU_ELEMENT* r = Row(id);
        if (r) w = r->items[1].data->value;
    });
    return w;
}

// The menu server in the recorder's place, with the tree of the two menus.
void MenuServerUp() {
    InUi([] {
        msg_sett_menu_hook(&g_root_children[0], &g_root_children[1]);
        g_root_children[2] = nullptr;
        MenuServer_tree_use(g_roots, nullptr);
        rec::Clear();
        // The recorder leaves the menu server's number to the server.
        CM_ComMgr_Unregister(rec::Object(kMenu));
        MenuServer_create(MENU_SERVER_OBJECT);
        ASSERT_NE(MenuServer_object(), nullptr);
        ooc_send0(MenuServer_object(), CL_START);
    });
}
void MenuServerDown() {
    InUi([] {
        // The settings rows as the data gives them, for the next tree.
        for (std::uint16_t id : {0x076B, 0x076E}) Row(id)->state->flags = 0;
        MenuServer_tree_use(nullptr, nullptr);
    });
}
// Request 0x06, as the end key application closes the menu.
void CloseMenu() {
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        ASSERT_NE(m, nullptr);
        m[0] = 0, m[1] = 0x06, m[2] = 0, m[3] = 0;
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, Caller(), m);
    });
}
// The main menu opened and the MMS settings entered by keys: the
// application is made on demand and fills the menu in.
void OpenMenuB() {
    InUi([] { srvms_open_menu_request(MENU_ROOT_MAIN, 0); });
    ASSERT_TRUE(SettleUntil([] { return Shown() == MENU_ROOT_MAIN; }));
    PressDownTo(MSG_SETT_MENU_B);
    EXPECT_FALSE(App().alive);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return Shown() == MSG_SETT_MENU_B && App().alive; }));
}

// The user opens the MMS settings, which the application fills in, enters
// reception and chooses "never": saved in object B item 1 and noted with
// 0x0349; retrieval and advertisements then no longer apply and are taken
// out of the menu. The menu closed with the end key ends the application.
void OnTheMenuServer() {
    Up();
    StoreB({1, 1, 1, 0});
    MenuServerUp();
    OpenMenuB();
    ASSERT_TRUE(SettleUntil([] { return RowValue(0x0767) == reinterpret_cast<OocWord>(TEXT_ID(0x0362)); }));
    EXPECT_EQ(RowValue(0x076B), reinterpret_cast<OocWord>(TEXT_ID(0x035A)));
    EXPECT_EQ(RowValue(0x0771), reinterpret_cast<OocWord>(TEXT_ID(0x026F)));
    InUi([] {
        EXPECT_EQ(Row(0x0767)->state->current, 0x0768) << "the value marked";
        EXPECT_EQ(Row(0x0771)->state->current, 0x0772);
        EXPECT_EQ(menu_shown_count(MenuServer_current()), 4u);
    });
    ASSERT_EQ(Highlighted(), 0x0767);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 0x0767; }));
    PressDownTo(MSG_SETT_RECEPTION_NEVER);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return App().state == MSG_SETT_NOTE; }));
    EXPECT_EQ(StoredB(), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    InUi([] { EXPECT_EQ(msgeng_sett_item_value(msgeng_sett_b_item1_get(msgeng_sett_b_get())), 0); });
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().back().text, 0x0349);
    EXPECT_EQ(RowValue(0x0767), reinterpret_cast<OocWord>(TEXT_ID(0x0361)));
    NoteEnds();
    ASSERT_TRUE(SettleUntil([] {
        bool hidden = false;
        InUi([&] { hidden = Row(0x076B)->state->flags & MENU_STATE_HIDDEN; });
        return hidden;
    }));
    InUi([] {
        EXPECT_TRUE(Row(0x076E)->state->flags & MENU_STATE_HIDDEN);
        EXPECT_FALSE(Row(0x0767)->state->flags & MENU_STATE_HIDDEN);
        EXPECT_FALSE(Row(0x0771)->state->flags & MENU_STATE_HIDDEN);
    });
    // The menu closed (as the end key closes it): the application hears it
    // and ends.
    CloseMenu();
    EXPECT_TRUE(SettleUntil([] { return !App().alive; }));
    EXPECT_EQ(Shown(), 0);
    MenuServerDown();
    Down();
}
TEST(MsgSettApp, OnTheMenuServer) { OnPhone(OnTheMenuServer); }

// Keeping sent messages, with the real note service: "Keep" is saved and
// noted with 0x0345, the note ends by its time and the value menu is back;
// "Do not keep" is saved and noted with 0x0344, whose end key ends the
// application.
std::uint16_t NoteText() {
    std::uint16_t id = 0;
    InUi([&] {
        const msg_sett_appApplication* a = msg_sett_app_instance();
        const auto* t = a ? reinterpret_cast<const std::uint16_t*>(a->note.text) : nullptr;
        id = t && text_is_id(t) ? static_cast<std::uint16_t>(t - TEXT_ID(0)) : 0;
    });
    return id;
}
std::uint8_t NoteServiceState() {
    std::uint8_t st = 0;
    InUi([&] { st = NoteApp_state(); });
    return st;
}
void KeepSentWithNotes() {
    Up();
    StoreB({1, 1, 1, 0});
    MenuServerUp();
    OpenMenuB();
    PressDownTo(MSG_SETT_ITEM_KEEP_SENT);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return Shown() == MSG_SETT_ITEM_KEEP_SENT; }));
    PressDownTo(MSG_SETT_KEEP_SENT_ON);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return App().state == MSG_SETT_NOTE; }));
    EXPECT_EQ(StoredB(), (std::vector<std::uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(NoteText(), MSG_SETT_TXT_SAVED_KEEP_ON);
    EXPECT_TRUE(SettleUntil([] { return NoteServiceState() == 2; })) << "the note shown";
    EXPECT_EQ(RowValue(MSG_SETT_ITEM_KEEP_SENT), reinterpret_cast<OocWord>(TEXT_ID(MSG_SETT_TXT_KEEP_ON)));
    // The note's time runs out (its end value 2).
    ASSERT_TRUE(SettleUntil([] { return App().state == MSG_SETT_VALUE_MENU; }));
    EXPECT_EQ(App().first_pass, 1);
    EXPECT_EQ(Shown(), MSG_SETT_ITEM_KEEP_SENT);
    Key(0xE007);
    ASSERT_EQ(Highlighted(), MSG_SETT_KEEP_SENT_OFF);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return App().state == MSG_SETT_NOTE; }));
    EXPECT_EQ(StoredB(), (std::vector<std::uint8_t>{1, 1, 1, 0}));
    EXPECT_EQ(NoteText(), MSG_SETT_TXT_SAVED_KEEP_OFF);
    ASSERT_TRUE(SettleUntil([] { return NoteServiceState() == 2; }));
    // The end key on the note: end value 1; it closes the menu behind the
    // note as well, and the close (which reaches object 0xD9 after the end
    // and makes it anew) ends it again.
    Key(0xE002);
    EXPECT_TRUE(SettleUntil([] { return !App().alive && Shown() == 0; }));
    bool ended_by_key = false;
    InUi([&] {
        for (const std::string& l : NoteApp_log()) ended_by_key = ended_by_key || l == "notice 41 1 0";
    });
    EXPECT_TRUE(ended_by_key);
    MenuServerDown();
    Down();
}
TEST(MsgSettApp, KeepSentWithNotes) {
    PhoneExtras x;
    x.routes = {{MENU_SERVER_OBJECT, ui_scenario::kUi}, {MSG_SETT_APP_OBJECT, ui_scenario::kUi}};
    x.ui_start = {kOnDemand, {UI_SERVICE_NOTES, 0, NoteApp_create}};
    UsePhoneExtras(x);
    dialog_test::Run(KeepSentWithNotes);
}

// The menus closed while the confirmation note is still shown (the clear
// key, which the note does not take and the menu takes as going back out;
// or request 0x06 of the end key application): the application ends with
// the menus, and the note ends later by its time. Its end is reported to no
// one (the owner is gone: nothing fails), and the left soft key on the idle
// screen opens the main menu again. The end key taken by the note itself
// ends the note and closes the menus behind it; the main menu opens again
// as well.
bool NoteLogged(const std::string& line) {
    bool found = false;
    InUi([&] {
        for (const std::string& l : NoteApp_log()) found = found || l == line;
    });
    return found;
}
void ReceptionNeverNoted() {
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return Shown() == MSG_SETT_ITEM_RECEPTION; }));
    PressDownTo(MSG_SETT_RECEPTION_NEVER);
    InUi([] { NoteApp_log_clear(); });
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return App().state == MSG_SETT_NOTE; }));
    ASSERT_TRUE(SettleUntil([] { return NoteServiceState() == 2; })) << "the note shown";
    EXPECT_EQ(NoteText(), MSG_SETT_TXT_SAVED_RECEPTION);
}
void MainMenuAgain() {
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return Shown() == MENU_ROOT_MAIN; })) << "the left soft key opens the main menu";
    CloseMenu();
    ASSERT_TRUE(SettleUntil([] { return Shown() == 0; }));
}
void EndKeyDuringTheNote() {
    Up();
    StoreB({1, 1, 1, 0});
    MenuServerUp();
    const unsigned long reported = host::assert_report_count();
    for (const bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "the clear key" : "request 0x06");
        StoreB({1, 1, 1, 0});
        OpenMenuB();
        ReceptionNeverNoted();
        if (by_key)
            Key(0xE006);
        else
            CloseMenu();
        ASSERT_TRUE(SettleUntil([] { return !App().alive && Shown() == 0; })) << "ended with the menus";
        EXPECT_EQ(NoteServiceState(), 2) << "the note still shown";
        // The note's time runs out after its owner has gone.
        ASSERT_TRUE(SettleUntil([] { return NoteLogged("notice 41 2 0"); }));
        Settle();
        EXPECT_EQ(host::assert_report_count(), reported) << "no report to an owner that is gone";
        EXPECT_FALSE(App().alive);
        EXPECT_EQ(StoredB(), (std::vector<std::uint8_t>{0, 1, 1, 0}));
        MainMenuAgain();
    }

    // The end key on the note.
    StoreB({1, 1, 1, 0});
    OpenMenuB();
    ReceptionNeverNoted();
    Key(0xE002);
    ASSERT_TRUE(SettleUntil([] { return !App().alive && Shown() == 0; }));
    EXPECT_TRUE(NoteLogged("notice 41 1 0"));
    EXPECT_EQ(host::assert_report_count(), reported);
    MainMenuAgain();
    MenuServerDown();
    Down();
}
TEST(MsgSettApp, EndKeyDuringTheNote) {
    PhoneExtras x;
    x.routes = {{MENU_SERVER_OBJECT, ui_scenario::kUi}, {MSG_SETT_APP_OBJECT, ui_scenario::kUi}};
    x.ui_start = {kOnDemand, {UI_SERVICE_NOTES, 0, NoteApp_create}};
    UsePhoneExtras(x);
    dialog_test::Run(EndKeyDuringTheNote);
}

}  // namespace
}  // namespace msg_sett_app_test

