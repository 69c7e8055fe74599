// The settings application's number and name editors on a running UI task
// with the panel server (dialog_harness.h): the user types into them with
// the phone's keys, through the text editor panel's input method. The SMS
// server's place is a peer in the UI task (object 0x50, resource 0x02)
// that keeps the parameter sets and answers the set count, set reads and
// writes and the common settings; the menu server's place records what it
// is sent, the test gives its item selections and the SIM server's
// capability answer; the options lists are the real delegate's, chosen by
// keys; the phonebook fetch runs through the fetch dialog and the
// phonebook browser stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "sms_pb_browser.h"
#include "gdi.h"
#include "golden.h"
#include "im_editor_panel.h"
#include "im_modes.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "panel.h"
#include "opt_app.h"
#include "panel_app.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_settings.h"
#include "text.h"
#include "ui_scenario.h"
#include "wgt_core.h"

namespace sms_settings_panels_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kServerObject = 0x50, kMenuObject = 0x3F;
constexpr std::uint8_t kSmsResource = 0x02, kMenuResource = 0x18, kSimResource = 0x09;

std::mutex g_lock;

// ---- The SMS server's place: the sets it keeps ----

std::vector<SmsParams> g_sets;
std::uint8_t g_last_read = 0;
unsigned g_writes = 0;

std::uint8_t* Reply(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (m) std::memcpy(m, std::data(bytes), bytes.size());
    return m;
}

std::uint8_t* SetReply(std::uint8_t set) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (set == 0 || set > g_sets.size()) return Reply({0, SMS_PARAMS_READ_RESP, 1, 0});
    g_last_read = set;
    std::uint8_t* sb = nullptr;
    std::uint32_t length = 0;
    sms_params_build(&sb, &length, &g_sets[set - 1]);
    std::uint8_t* m = CM_KMFMes_Alloc(4 + length);
    if (m) {
        m[0] = 0, m[1] = SMS_PARAMS_READ_RESP, m[2] = 0, m[3] = 1;
        std::memcpy(m + 4, sb, length);
    }
    sms_buf_free(sb);
    return m;
}

// A write goes into the set read last (the application reads the set it
// edits first).
std::uint8_t* Written(const std::uint8_t* p, std::uint32_t n) {
    SmsParams* got = n > 4 ? sms_params_parse(p + 4, n - 4) : nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!got || g_last_read == 0) {
        if (got) sms_buf_free(got);
        return Reply({0, SMS_PARAMS_WRITE_RESP, 1, 0});
    }
    g_sets[g_last_read - 1] = *got;
    ++g_writes;
    sms_buf_free(got);
    return Reply({0, SMS_PARAMS_WRITE_RESP, 0, 0});
}

OocWord ServerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    const std::uint8_t id = n > 1 ? p[1] : 0;
    std::uint8_t* reply = nullptr;
    switch (id) {
    case SMS_PARAMS_COUNT_REQ: {
        std::lock_guard<std::mutex> lock(g_lock);
        reply = Reply({0, SMS_PARAMS_COUNT_RESP, 0, static_cast<std::uint8_t>(g_sets.size())});
        break;
    }
    case SMS_PARAMS_READ_REQ: reply = SetReply(n > 2 ? p[2] : 0); break;
    case SMS_PARAMS_WRITE_REQ: reply = Written(p, n); break;
    case SMS_SETTING_READ_REQ:
        // Set 1's common settings, every option absent.
        reply = Reply({0, SMS_SETTING_READ_RESP, 0, 1, 0x10, 8, 1, 0x07, 0, 0, 0, 0});
        break;
    case SMS_SETTING_WRITE_REQ: reply = Reply({0, SMS_SETTING_WRITE_RESP, 0, 0}); break;
    default: break;
    }
    CM_KMFMes_Free(p);
    if (reply && a1) ConnLayer_SendWithResource(ooc_as<void>(a1), o, kSmsResource, reply);
    else if (reply) CM_KMFMes_Free(reply);
    return 0;
}

extern const OocClass kServerClass;
OocWord ServerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kServerClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}
const OocEvent kServerEvents[] = {{OOC_CONSTRUCT, ServerConstruct}, {CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 2, sizeof(ConnLayer), "SettSmsPeer"};
ConnLayer g_server;

// ---- The menu server's place: takes what it is sent ----

OocWord MenuIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kMenuEvents[] = {{CL_MESSAGE_IN, MenuIn}, {0, nullptr}};
const OocClass kMenuClass = {&kMenuClass, &ConnLayer_Class, kMenuEvents, 1, sizeof(ConnLayer), "SettMenuPeer"};
ConnLayer g_menu;

SmsParams Set(const std::u16string& name) {
    SmsParams p{};
    p.indicators = SMS_PARAMS_NO_DESTINATION | SMS_PARAMS_NO_CENTRE;
    p.validity = 167;
    for (std::size_t i = 0; i < name.size() && i + 1 < SMS_PARAMS_NAME_LEN; ++i) p.name[i] = name[i];
    return p;
}
SmsParams SetNow(std::size_t set) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_sets.at(set - 1);
}
unsigned Writes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_writes;
}

// ---- The application ----

smssettApplication* g_app = nullptr;

void Inject(std::uint8_t resource, std::vector<std::uint8_t> payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, payload.data(), payload.size());
    ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | payload[1]));
}

bool Alive() {
    bool alive = false;
    InUi([&] { alive = smssettApplication_instance() == g_app && g_app; });
    return alive;
}
bool InState(std::uint8_t state) {
    return SettleUntil([state] {
        bool in = false;
        InUi([&] { in = smssettApplication_instance() == g_app && g_app->state == state; });
        return in;
    });
}

// The text editor panel of the open editor, its input method and its text.
void* TextEditor() {
    auto* panel = static_cast<Panel*>(g_app ? PanelOf(g_app) : nullptr);
    void* child = panel ? panel_child_by_id(panel, SMSSETT_CHILD_EDITOR) : nullptr;
    return child && panel_is_panel(child) ? child : nullptr;
}
void* Method() {
    auto* editor = static_cast<Panel*>(TextEditor());
    auto* mode = static_cast<Panel*>(editor ? panel_child_by_id(editor, EDP_MODE_PANEL_ID) : nullptr);
    return mode && panel_is_panel(mode) ? panel_child_by_id(mode, IM_WIDGET_ID) : nullptr;
}
bool EditorReady(std::uint8_t state) {
    if (!InState(state)) return false;
    return SettleUntil([] {
        bool ready = false;
        InUi([&] { ready = g_app->panel_state == SM_PANEL_OPEN_REPLACEABLE || g_app->panel_state == SM_PANEL_OPEN_RELEASABLE; });
        InUi([&] { ready = ready && Method() != nullptr; });
        return ready;
    });
}
std::u16string Text() { return EditorPanelText([] { return TextEditor(); }); }
// The options list the application started, its panel open for keys.
bool ListShown() {
    return SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = g_app->options && PanelOf(g_app->options) != nullptr; });
        return shown;
    });
}
// Keys pressed and released; a multi-tap character is taken when the next
// key is another.
void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) Key(static_cast<std::uint16_t>(*k));
}

// Started as the messages application starts it; the SIM's first answer
// without the service-table bits (every capability kept).
void Start(std::vector<SmsParams> sets) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sets = std::move(sets);
        g_last_read = 0;
        g_writes = 0;
    }
    ClearResults();
    InUi([] {
        if (!g_server.cls) {
            g_server.app_index = COMMMGR_NOT_REGISTERED_INDEX;
            ooc_new(&kServerClass, &g_server, kServerObject, kSmsResource);
        }
        if (!g_menu.cls) {
            g_menu = ConnLayer{&kMenuClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            CM_ComMgr_Register(&g_menu, kMenuObject, 0);
            CM_ComMgr_SetReady(&g_menu);
        }
        g_app = static_cast<smssettApplication*>(smssettApplication_create(0, Caller()));
        ASSERT_NE(g_app, nullptr);
        ooc_send0(g_app, SMSSETT_START);
        std::vector<std::uint8_t> info(20, 0);
        info[1] = 0x30, info[2] = 0x3F, info[3] = 1;
        Inject(kSimResource, info);
    });
}
void MenuSelect(std::uint16_t item) {
    InUi([&] { Inject(kMenuResource, {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 2, 0}); });
}
// The confirmation note ended (as the note service reports it), the menu
// entered again, then the menu closed under the application: it ends.
void NoteEndsThenMenuCloses() {
    ASSERT_TRUE(InState(SMSSETT_NOTE));
    InUi([] { ooc_send(g_app, PANELAPP_NOTIFIED, SMSSETT_NTF_NOTE_ENDED, 2, 0); });
    ASSERT_TRUE(InState(SMSSETT_MENU));
    InUi([] { Inject(kMenuResource, {0, 0x02, 0x02, 0x97, 0, 8}); });
    EXPECT_TRUE(SettleUntil([] { return !Alive(); })) << "ended";
    g_app = nullptr;
}

// The SMS server's and the menu server's numbers lie in the UI task.
void OnPhone(void (*scenario)()) {
    PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    g_server = ConnLayer{};
    g_menu = ConnLayer{};
    Run(scenario);
}

// The same phone with the phonebook server's task holding a contact, which
// the real phonebook browser lists.
void (*g_contacts_scenario)() = nullptr;
void WithContacts() {
    sms_pb::Up({{u"Pat", u"+4412345"}});
    if (!::testing::Test::HasFatalFailure()) g_contacts_scenario();
}
void OnContactsPhone(void (*scenario)()) {
    PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi}};
    sms_pb::AddTo(extras);
    UsePhoneExtras(extras);
    g_server = ConnLayer{};
    g_menu = ConnLayer{};
    g_contacts_scenario = scenario;
    sms_pb::Run(WithContacts);
}

// ---- The number editor ----

// Digits typed into the destination number editor and OK: the number
// choices follow with the save entry preselected; saved, the set holds the
// typed number. While a number is typed (its length reported non-zero)
// the search keys start no fetch.
void TypedNumberIsWritten() {
    Start({Set(u"")});
    ASSERT_TRUE(InState(SMSSETT_MENU));
    MenuSelect(SMSSETT_ITEM_DESTINATION);
    ASSERT_TRUE(EditorReady(SMSSETT_NUMBER_EDITOR));
    EXPECT_EQ(Text(), u"") << "the set has no destination";
    Type("0123456");
    EXPECT_EQ(Text(), u"0123456");
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("smssett_number_typed", gdi_lcd_disp));
    InUi([] { EXPECT_EQ(g_app->last_value, 7) << "the length reported (0x100)"; });
    // With a number typed the search keys search nothing.
    Key(0xE007);
    Key(0xE008);
    EXPECT_TRUE(InState(SMSSETT_NUMBER_EDITOR));
    Settle();
    EXPECT_FALSE(sms_pb::There()) << "no fetch";
    InUi([] { EXPECT_EQ(g_app->fetch, nullptr); });
    Key(0xE003);  // OK
    ASSERT_TRUE(InState(SMSSETT_OPTIONS_LIST));
    InUi([] {
        ASSERT_NE(g_app->options_block, nullptr);
        EXPECT_EQ(g_app->options_block->selected, 1) << "the save entry: a number was typed";
    });
    ASSERT_TRUE(ListShown());
    Key(0xE003);  // the preselected entry chosen
    ASSERT_TRUE(SettleUntil([] { return Writes() == 1; }));
    const SmsParams got = SetNow(1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got.destination)), u"0123456");
    EXPECT_EQ(got.indicators & SMS_PARAMS_NO_DESTINATION, 0);
    NoteEndsThenMenuCloses();
}
TEST(SmsSettingsPanels, DigitsTypedIntoTheNumberEditorAreWritten) { OnPhone(TypedNumberIsWritten); }

// The number editor's limit, 21: with 20 typed one more goes in, a 22nd
// does not; '*' steps to '+' by multi-tap; the clear key takes the last
// character back; the back key leaves the editor for the menu, nothing
// written.
void NumberLimit() {
    Start({Set(u"")});
    ASSERT_TRUE(InState(SMSSETT_MENU));
    MenuSelect(SMSSETT_ITEM_DESTINATION);
    ASSERT_TRUE(EditorReady(SMSSETT_NUMBER_EDITOR));
    Type("**");  // '*', then '+' in its place
    EXPECT_EQ(Text(), u"+");
    Type("1234567890123456789");
    EXPECT_EQ(Text().size(), 20u);
    Type("7");
    EXPECT_EQ(Text(), u"+12345678901234567897") << "the 21st character goes in";
    Type("8");
    EXPECT_EQ(Text(), u"+12345678901234567897") << "a 22nd does not";
    Key(0xE006);  // the clear key takes the last one back
    EXPECT_EQ(Text(), u"+1234567890123456789");
    Type("0");
    EXPECT_EQ(Text(), u"+12345678901234567890");
    Key(0xE004);  // back
    ASSERT_TRUE(InState(SMSSETT_MENU));
    EXPECT_EQ(Writes(), 0u);
    InUi([] { Inject(kMenuResource, {0, 0x02, 0x02, 0x97, 0, 8}); });
    EXPECT_TRUE(SettleUntil([] { return !Alive(); }));
    g_app = nullptr;
}
TEST(SmsSettingsPanels, TheNumberEditorTakesAtMost21Characters) { OnPhone(NumberLimit); }

// The search on an empty editor (the up key, 0x124): the fetch dialog, the
// phonebook's number picked in the browser; the application puts it into the editor with 0x106
// and the editor shows it, where OK takes it.
void FetchedNumberShows() {
    Start({Set(u"")});
    ASSERT_TRUE(InState(SMSSETT_MENU));
    MenuSelect(SMSSETT_ITEM_DESTINATION);
    ASSERT_TRUE(EditorReady(SMSSETT_NUMBER_EDITOR));
    Key(0xE007);  // up: the search
    ASSERT_TRUE(sms_pb::Pick(u"Pat")) << "the phonebook browsed";
    ASSERT_TRUE(EditorReady(SMSSETT_NUMBER_EDITOR));
    ASSERT_TRUE(SettleUntil([] { return Text() == u"+4412345"; })) << Text().size();
    Key(0xE003);
    ASSERT_TRUE(InState(SMSSETT_OPTIONS_LIST));
    InUi([] { EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_app->number)), u"+4412345"); });
    ASSERT_TRUE(ListShown());
    Key(0xE002);  // the end key in the number choices
    ASSERT_TRUE(InState(SMSSETT_DRAINING)) << "left; the menu's close report still expected";
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{SMSSETT_DONE_END}));
    InUi([] { Inject(kMenuResource, {0, 0x02, 0x02, 0x97, 0, 8}); });
    EXPECT_TRUE(SettleUntil([] { return !Alive(); }));
    g_app = nullptr;
}
TEST(SmsSettingsPanels, AFetchedNumberShowsInTheEditor) { OnContactsPhone(FetchedNumberShows); }

// ---- The name editor ----

// Set 2's name typed by multi-tap ("9 666 777 55": Work, in sentence
// case) and OK: the set holds the name. The editor takes 16 characters,
// not a 17th.
void TypedNameIsWritten() {
    Start({Set(u""), Set(u"")});
    ASSERT_TRUE(InState(SMSSETT_OPTIONS_LIST));
    ASSERT_TRUE(ListShown());
    Key(0xE008);  // set 2
    Key(0xE003);
    ASSERT_TRUE(InState(SMSSETT_MENU));
    MenuSelect(SMSSETT_ITEM_NAME);
    ASSERT_TRUE(EditorReady(SMSSETT_NAME_EDITOR));
    Type("9666777");
    Type("55");
    EXPECT_EQ(Text(), u"Work");
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("smssett_name_typed", gdi_lcd_disp));
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return Writes() == 1; }));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(SetNow(2).name)), u"Work");
    NoteEndsThenMenuCloses();
}
TEST(SmsSettingsPanels, ANameTypedByMultiTapIsWritten) { OnPhone(TypedNameIsWritten); }

void NameLimit() {
    Start({Set(u""), Set(u"abcdefghijklmno")});
    ASSERT_TRUE(InState(SMSSETT_OPTIONS_LIST));
    ASSERT_TRUE(ListShown());
    Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(InState(SMSSETT_MENU));
    MenuSelect(SMSSETT_ITEM_NAME);
    ASSERT_TRUE(EditorReady(SMSSETT_NAME_EDITOR));
    EXPECT_EQ(Text(), u"abcdefghijklmno") << "the set's name to edit";
    Type("2");
    EXPECT_EQ(Text().size(), 16u) << "the 16th character goes in";
    Type("3");
    EXPECT_EQ(Text().size(), 16u) << "a 17th does not";
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return Writes() == 1; }));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(SetNow(2).name)).size(), 16u);
    NoteEndsThenMenuCloses();
}
TEST(SmsSettingsPanels, TheNameEditorTakesAtMost16Characters) { OnPhone(NameLimit); }

}  // namespace

}  // namespace sms_settings_panels_test
