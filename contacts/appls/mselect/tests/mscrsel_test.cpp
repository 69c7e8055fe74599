// The list view on a running UI task (the dialogs' harness): the settings
// store's stand-in holding settings 6 and 14, a recorder in the menu
// server's place (the menu's messages sent as the menu server sends them),
// and once the real menu server with the phone's own tree, driven by keys,
// the application made on demand when the menu first addresses it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "mselect.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_app.h"
#include "service_recorder.h"
#include "srvms.h"
#include "text.h"

namespace mscrsel_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu };

mscrselApplication* App() { return mscrselApplication_instance(); }
// 0xFF stands for an application that has not been made, so State can be called before the menu
// addresses it.
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->g.state : 0xFF; });
    return s;
}

void Phone() {
    InUi([] {
        // The recorder is registered once and kept by later calls; the routes send both objects'
        // messages to the running UI task. What follows the block is done anew for every test.
        if (!CM_ComMgr_Record(rec::Object(kMenu))) {
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            for (std::uint16_t o : {MENU_SERVER_OBJECT, MSCRSEL_OBJECT}) routes[o] = here;
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        }
        rec::SetHooks(nullptr, nullptr);
        rec::Clear();
        // Forgetting first gives the test a fresh application, which CL_START then sets going.
        mscrselApplication_forget();
        mscrselApplication_create(MSCRSEL_OBJECT);
        ooc_send0(App(), CL_START);
    });
    settings_store_standin_reset();
    service_recorder::reset();
    Settle();
}

// A status other than 0 makes the store refuse that setting although a value is held, which lets a
// case tell a refused read from a stored 0.
void Stored(std::uint8_t view, std::uint8_t language, std::uint8_t view_status = 0,
            std::uint8_t language_status = 0) {
    settings_store_standin_item_set(MSCRSEL_SETTING_VIEW, {view}, view_status);
    settings_store_standin_item_set(MSCRSEL_SETTING_LANGUAGE, {language}, language_status);
}

// Drops what was recorded but keeps the stored settings, so a case can store its values, clear,
// and then see only what its own action causes.
void Clear() {
    InUi([] { rec::Clear(); });
    settings_store_standin_forget_requests();
    service_recorder::reset();
}

// Byte 1 of a payload is the message's number; shorter payloads are skipped before it is read.
std::vector<Bytes> Got(int id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// The texts of menu 807's value.
std::vector<int> Values() {
    std::vector<int> out;
    for (const Bytes& b : Got(MENU_REQ_ITEM_VALUE)) {
        EXPECT_EQ(b[2] << 8 | b[3], MSCRSEL_MENU);
        EXPECT_EQ(b[4], MSCRSEL_VALUE_SLOT);
        OocWord v;
        // Copied out bytewise because the value lies at an offset in a plain byte buffer, where a
        // direct read through a pointer could be misaligned.
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        // The message carries a pointer to a text, so it is compared with the three known texts
        // and turned back into a number. -1 marks a text that is none of them and fails the
        // comparison in the test.
        int id = -1;
        for (std::uint16_t t : {MSCRSEL_TXT_VIEW0, MSCRSEL_TXT_VIEW1, MSCRSEL_TXT_VIEW2})
            if (v == ooc_ptr(TEXT_ID(t))) id = t;
        out.push_back(id);
    }
    return out;
}
std::vector<Bytes> Others(int id) { return Got(id); }
// Pairs a kind with the text's number: 0 for the wait note, 2 for the warning, -1 for another
// kind. {2, 928} is thus a warning with text 928.
std::vector<std::pair<int, int>> Notes() {
    std::vector<std::pair<int, int>> out;
    for (const rec::Note& n : rec::Notes())
        out.push_back({n.definition == &NOTE_WAIT ? 0 : n.definition == &NOTE_WARNING ? 2 : -1, n.text});
    return out;
}
std::vector<Bytes> SettingsRequests() { return settings_store_standin_requests(); }

// Menu message 2 of menu 807 with byte 5.
void MenuOpens(std::uint8_t byte5 = 1) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MSCRSEL_OBJECT,
                      {0, MENU_OWNER_CLOSED, 0x03, 0x27, 0, byte5, 0, 0});
    });
    Settle();
}
// The item goes out high byte first, as in the application's own messages to the menu.
void Choose(std::uint16_t item) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MSCRSEL_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                       1, 0});
    });
    Settle();
}

// Byte 1 is 2 for a read, where the write expected in Choices has 4; byte 2 is the setting, 6 for
// the language and 14 for the view. The whole payload is compared, so the trailing zeros count.
const Bytes kReadLanguage = {0, 2, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kReadView = {0, 2, 14};

// ---- Cases ----

// The menu opened: the stored view and the language give the marked item,
// its text and the view-2 item's flag; a read the store refuses counts as
// view 0 and a language without a view limit.
void MenuOpened() {
    Phone();
    struct Case {
        const char* what;
        std::uint8_t view, language, view_status, language_status;
        std::uint16_t item;
        int text;
        std::uint8_t flag;
    };
    // Languages 21 and 24 sit on either side of the limited pair 22 and 23 and pin both ends of
    // the range. The flag depends on the language alone: view 1 under language 22 stays marked,
    // yet the view-2 item is still withdrawn.
    const Case cases[] = {
        {"view 2, language 22", 2, 22, 0, 0, MSCRSEL_ITEM_VIEW0, 2233, 1},
        {"view 2, language 23", 2, 23, 0, 0, MSCRSEL_ITEM_VIEW0, 2233, 1},
        {"view 2, language 21", 2, 21, 0, 0, MSCRSEL_ITEM_VIEW2, 2235, 0},
        {"view 2, language 24", 2, 24, 0, 0, MSCRSEL_ITEM_VIEW2, 2235, 0},
        {"view 1, language 22", 1, 22, 0, 0, MSCRSEL_ITEM_VIEW1, 2234, 1},
        {"view 0", 0, 1, 0, 0, MSCRSEL_ITEM_VIEW0, 2233, 0},
        {"view 3", 3, 1, 0, 0, MSCRSEL_ITEM_VIEW0, 2233, 0},
        {"view 255", 255, 1, 0, 0, MSCRSEL_ITEM_VIEW0, 2233, 0},
        {"view 2, language 22 unreadable (1): no limit", 2, 22, 0, 1, MSCRSEL_ITEM_VIEW2, 2235, 0},
        {"view 2, language 23 read failure (3): no limit", 2, 23, 0, 3, MSCRSEL_ITEM_VIEW2, 2235, 0},
        {"view 1 unreadable: view 0", 1, 1, 1, 0, MSCRSEL_ITEM_VIEW0, 2233, 0},
    };
    // The application is not made anew between cases, so each one also shows that the menu can be
    // opened again after the last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stored(c.view, c.language, c.view_status, c.language_status);
        Clear();
        MenuOpens();
        EXPECT_EQ(State(), MSCRSEL_IDLE);
        // The order is part of the check: the language is read first, then the view.
        EXPECT_EQ(SettingsRequests(), (std::vector<Bytes>{kReadLanguage, kReadView}));
        EXPECT_EQ(Values(), (std::vector<int>{c.text}));
        EXPECT_EQ(Others(MENU_REQ_CURRENT),
                  (std::vector<Bytes>{{0, 0x0C, static_cast<std::uint8_t>(c.item >> 8), static_cast<std::uint8_t>(c.item),
                                       0x03, 0x27, 0, 0}}));
        EXPECT_EQ(Others(0x05), (std::vector<Bytes>{{0, 5, 0x03, 0x9D, c.flag, 0, 0, 0}}));
        // Depth 0 shows that each return point pushed for the reads was popped again; one left
        // behind would upset the next case.
        InUi([] { EXPECT_EQ(App()->stack.depth, 0); });
    }
    // Byte 5 other than 1: nothing read.
    for (std::uint8_t b5 : {0, 2, 8}) {
        SCOPED_TRACE(b5);
        Clear();
        // Neither a read nor a message to the menu may follow, so both recorders are checked.
        MenuOpens(b5);
        EXPECT_TRUE(SettingsRequests().empty());
        EXPECT_TRUE(rec::Messages(kMenu).empty());
    }
    // A message 2 too short for byte 5: nothing.
    Clear();
    InUi([] { rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MSCRSEL_OBJECT, {0, 2, 0x03, 0x27, 0}); });
    Settle();
    EXPECT_TRUE(SettingsRequests().empty());
}
TEST(Mscrsel, TheMenuShowsTheStoredView) { dialog_test::Run(MenuOpened); }

// A choice is stored and confirmed; a write the store refuses is told with
// the failure note and the menu shows what is stored again.
void Choices() {
    Phone();
    struct Case {
        const char* what;
        std::uint16_t item;
        std::uint8_t language;
        std::uint8_t write_status;
        // Expected.
        std::uint8_t value;
        int text;
        std::vector<std::pair<int, int>> notes;
        bool refreshed;
    };
    // Language 22 limits what is shown, not what may be stored, and an unknown item is stored as
    // view 0. The last two rows have the store refuse the write: a warning replaces the
    // confirmation and the settings are read again.
    const Case cases[] = {
        {"view 1", MSCRSEL_ITEM_VIEW1, 1, 0, 1, 2234, {{0, 2236}}, false},
        {"view 0", MSCRSEL_ITEM_VIEW0, 1, 0, 0, 2233, {{0, 2236}}, false},
        {"view 2", MSCRSEL_ITEM_VIEW2, 1, 0, 2, 2235, {{0, 2236}}, false},
        {"view 2 with language 22: stored all the same", MSCRSEL_ITEM_VIEW2, 22, 0, 2, 2235, {{0, 2236}}, false},
        {"an unknown item: view 0", 0x1234, 1, 0, 0, 2233, {{0, 2236}}, false},
        {"write refused (1)", MSCRSEL_ITEM_VIEW1, 1, 1, 1, 2234, {{2, 928}}, true},
        {"write failure (3)", MSCRSEL_ITEM_VIEW2, 1, 3, 2, 2235, {{2, 928}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_store_standin_item_set(MSCRSEL_SETTING_LANGUAGE, {c.language});
        // The 7 is no view the cases write, so finding it afterwards proves that nothing was
        // stored. The status applies to reads of the setting too, which is why the read after a
        // refused write ends in view 0.
        settings_store_standin_item_set(MSCRSEL_SETTING_VIEW, {7}, c.write_status);
        Clear();
        Choose(c.item);
        // A refused choice of view 1 gives three requests: the write {0, 4, 14, 1}, then the
        // language and view reads.
        std::vector<Bytes> expected = {{0, 4, 14, c.value}};
        if (c.refreshed) expected.insert(expected.end(), {kReadLanguage, kReadView});
        EXPECT_EQ(SettingsRequests(), expected);
        EXPECT_EQ(Notes(), c.notes);
        if (c.refreshed) {
            // The chosen value's text first, then the stored one's (the
            // refused read counts as view 0).
            EXPECT_EQ(Values(), (std::vector<int>{c.text, 2233}));
            EXPECT_EQ(Others(MENU_REQ_CURRENT).size(), 1u);
            EXPECT_EQ(State(), MSCRSEL_IDLE);
            EXPECT_EQ(settings_store_standin_item(MSCRSEL_SETTING_VIEW), (Bytes{7})) << "not written";
        } else {
            EXPECT_EQ(Values(), (std::vector<int>{c.text}));
            EXPECT_TRUE(Others(MENU_REQ_CURRENT).empty());
            // After a successful write the application waits in the note's state until
            // notification 65 arrives; after a refused one it is already idle. The menu's current
            // item is sent only in the refused case.
            EXPECT_EQ(State(), MSCRSEL_NOTE);
            EXPECT_EQ(settings_store_standin_item(MSCRSEL_SETTING_VIEW), (Bytes{c.value}));
            InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 2, 2); });
            EXPECT_EQ(State(), MSCRSEL_IDLE);
        }
        InUi([] { EXPECT_EQ(App()->stack.depth, 0); });
    }
}
TEST(Mscrsel, AChoiceIsStoredAndConfirmed) { dialog_test::Run(Choices); }

// ---- On the menu server ----

std::uint16_t Shown() {
    // 0 means that no menu is open, so waiting for a menu's number also waits for the server to
    // open.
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
constexpr std::uint16_t kSelectKey = 0xE003, kDownKey = 0xE008;
// At most eight presses, so a missing item fails the test instead of looping for ever. ASSERT_EQ
// returns from this helper only; the caller goes on.
void PressDownTo(std::uint16_t item) {
    for (int k = 0; k < 8 && Highlighted() != item; ++k) Key(kDownKey);
    ASSERT_EQ(Highlighted(), item);
}

// Contacts -> List view by keys: the application, made when the menu first
// addresses it, marks the stored view 2 as view 0 under language 22 and
// withdraws view 2; choosing view 1 stores it and the row shows it.
void OnTheMenuServer() {
    settings_store_standin_reset();
    // Stored before any menu opens, because the application reads the settings when its menu is
    // opened.
    Stored(2, 22);
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, MSCRSEL_OBJECT}) routes[o] = here;
        rec::UseRoutes();
        // Without this an application left by an earlier test would still be there, and the check
        // that it is made on demand would fail.
        mscrselApplication_forget();
        MenuServer_tree_use(nullptr, nullptr);
        MenuServer_create(MENU_SERVER_OBJECT);
        ASSERT_NE(MenuServer_object(), nullptr);
        ooc_send0(MenuServer_object(), CL_START);
    });
    service_recorder::reset();
    InUi([] { srvms_open_menu_request(MENU_ROOT_MAIN, 0); });
    ASSERT_TRUE(SettleUntil([] { return Shown() == MENU_ROOT_MAIN; }));
    PressDownTo(0x0891);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 0x0891; }));
    EXPECT_EQ(App(), nullptr) << "not made before the menu addresses it";
    PressDownTo(MSCRSEL_MENU);
    Key(kSelectKey);
    // All three conditions are needed: the menu is shown, the application exists, and its reads
    // are over. The marked item is waited for separately, as it reaches the menu server by a
    // message.
    ASSERT_TRUE(SettleUntil([] { return Shown() == MSCRSEL_MENU && App() && State() == MSCRSEL_IDLE; }));
    ASSERT_TRUE(SettleUntil([] {
        std::uint16_t current = 0;
        InUi([&] { current = MenuServer_current()->state->current; });
        return current == MSCRSEL_ITEM_VIEW0;
    })) << "view 2 shown as view 0";
    InUi([] {
        MENU_ELEMENT* view2 = menu_child_by_id(MenuServer_current(), MSCRSEL_ITEM_VIEW2);
        ASSERT_NE(view2, nullptr);
        EXPECT_TRUE(view2->state->flags & MENU_STATE_HIDDEN) << "view 2 withdrawn";
    });
    PressDownTo(MSCRSEL_ITEM_VIEW1);
    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return State() == MSCRSEL_NOTE; }));
    // The stored 2 has become 1, so the key press went through the real menu server to the store.
    EXPECT_EQ(settings_store_standin_item(MSCRSEL_SETTING_VIEW), (Bytes{1}));
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{0, 2236}}));
    // Ends the note by hand, as the note itself is only recorded here and sends no end of its own.
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 2, 2); });
    // The menu drawn again after the choice: waited for until it is the
    // golden picture (or a minute of the phone's time), then compared.
    golden::Picture want;
    // Reading the picture beforehand serves only the wait. If it cannot be read the wait is
    // skipped, and the comparison below still decides the test.
    if (golden::ReadPng(std::string(R740_GOLDEN_DIR) + "/mscrsel_view_chosen.png", &want))
        SettleUntil([&] {
            bool same = false;
            InUi([&] {
                const golden::Picture now = golden::FromDisplay(gdi_lcd_disp);
                // The sizes are compared before the pixels, so pictures of different shape but
                // equal data do not count as the same.
                same = now.width == want.width && now.height == want.height && now.pixels == want.pixels;
            });
            return same;
        });
    EXPECT_TRUE(golden::MatchesGolden("mscrsel_view_chosen", gdi_lcd_disp));
    InUi([] { MenuServer_tree_use(nullptr, nullptr); });
}
TEST(Mscrsel, ChosenByKeysOnTheMenuServer) {
    dialog_test::PhoneExtras extras;
    // Registers the create function for the object instead of calling it, so that the first
    // message to the object makes the application. The extras have to be in place before Run
    // starts the phone.
    extras.ui_start.push_back({MSCRSEL_OBJECT, 1, mscrselApplication_create});
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(OnTheMenuServer);
}

}  // namespace
}  // namespace mscrsel_test
