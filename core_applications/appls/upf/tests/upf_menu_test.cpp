// The user profiles application on a running UI task with the real panel
// server, menu server and notes: a scripted profile server (resource
// 0x39), time server (0x19), tone server (0x1F) and phonebook (0x03, the
// caller groups' names) answer it; the profiles
// menu is opened and walked by keys; the timed-profile record is kept in
// the phone's permanent memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsRecordSets.h"
#include "StandinServer.h"
#include "UPfServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kernel_harness.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "menu_server.h"
#include "multipart_deleg.h"
#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_line_editor.h"
#include "im_modes.h"
#include "indicators.h"
#include "wgt_label.h"
#include "note_app.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "ui_services.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "soft_ind_appl.h"
#include "srvms.h"
#include "text.h"
#include "ui_scenario.h"
#include "upf_app.h"
#include "upf_book_msgs.h"

namespace upf_menu_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kProfilesObject = 0x42, kTimeObject = 0x1D, kToneObject = 0x4A;
constexpr std::uint16_t kKeySelect = 0xE003, kKeyDown = 0xE008;

StandinServer g_time, g_tone;
std::vector<Bytes> g_time_requests;
// The phone's clock as the time server gives it.
std::uint16_t g_year = 2004;
std::uint8_t g_month = 6, g_day = 10, g_hour = 12, g_minute = 0, g_second = 0;

void Answer(StandinServer* server, void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(server, sender, m);
}

Bytes TimeBlock(std::uint8_t id) {
    return {0, id, 1, 2, 1, 12, 1, 3, std::uint8_t(g_year >> 8), std::uint8_t(g_year), g_month, g_day, g_hour,
            g_minute, g_second, 0, 4, 4, 1, 0};
}

std::uint16_t TimeHandle(StandinServer* server, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    g_time_requests.emplace_back(p, p + n);
    switch (p[1]) {
        case 0x0A: Answer(server, sender, TimeBlock(0x0B)); break;
        case 0x0C: Answer(server, sender, {p[0], 0x0D, 1, 0}); break;
        // The clock format (setting 9 of the list): 2, the 24-hour clock.
        case 0x1F: Answer(server, sender, {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 1, 0, 2}); break;
        default: break;
    }
    return 0;
}

std::vector<Bytes> g_tone_requests;
std::uint16_t ToneHandle(StandinServer* server, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n >= 2) g_tone_requests.emplace_back(p, p + n);
    if (n >= 2 && p[1] == 0x07) Answer(server, sender, {p[0], 0x08, 0, 0});
    return 0;
}

// The phonebook's caller groups: group 1 named, the others without a
// record. Its read answers are built by the phonebook's library.
StandinServer g_book;
std::vector<Bytes> g_book_requests;
const char16_t* const kGroupNames[UPF_GROUP_COUNT] = {u"Family", nullptr, nullptr, nullptr, nullptr};

std::uint16_t BookHandle(StandinServer* server, void* sender, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    g_book_requests.emplace_back(p, p + n);
    if (p[1] != PB_READ_REQ || n < PB_READ_HDR_LOCATION + 2) return 0;
    const std::uint16_t group = pb_get16(p + PB_READ_HDR_LOCATION);
    const char16_t* name = group >= 1 && group <= UPF_GROUP_COUNT ? kGroupNames[group - 1] : nullptr;
    std::uint8_t* m = upf_book::Build(upf_book::AnswerNode(p[0], group, name ? name : u""));
    if (m) standin_server_answer(server, sender, m);
    return 0;
}

upfApplication* A() { return upfApplication_get(); }

// The soft indication of the active profile: its text as shown.
std::vector<std::string> g_indications;

MENU_ELEMENT_STATE g_root_state;
MENU_ELEMENT* g_root_children[2];
MENU_ELEMENT g_root;
MENU_ELEMENT* g_roots[2];

void (*g_body)() = nullptr;

void Start() {
    g_time_requests.clear();
    g_book_requests.clear();
    InUi([] {
        upf_server_standin_reset();
        std::uint8_t none[UPF_TIMED_RECORD_BYTES] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
        upf_ports()->timed_record(1, none);
        upfApplication_create(UPF_APP_OBJECT);
        ooc_send0(A(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] { return A()->state == 14 && A()->panel_request == 3; }))
        << "state " << unsigned(A()->state) << " panel " << unsigned(A()->panel_request);
    // The five groups read on the way, group 1's name kept.
    ASSERT_EQ(g_book_requests.size(), UPF_GROUP_COUNT);
    for (std::uint8_t g = 1; g <= UPF_GROUP_COUNT; ++g) {
        std::uint8_t* m = upf_group_read_request(g);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(g_book_requests[g - 1], Bytes(m, m + CM_KMFMes_GetLength(m))) << +g;
        CM_KMFMes_Free(m);
    }
    std::u16string family;
    for (const std::uint16_t* t = A()->group_names[0]; t && *t; ++t) family += static_cast<char16_t>(*t);
    EXPECT_EQ(family, u"Family");
    EXPECT_EQ(A()->group_named, 1) << "group 1 named, the others not";
}

int Record(std::uint8_t mode, std::uint8_t bytes[UPF_TIMED_RECORD_BYTES]) {
    UpfTimedRecordRequest r{};
    r.item = UPF_TIMED_ITEM;
    r.length = UPF_TIMED_RECORD_SIZE;
    if (mode == UPF_TIMED_WRITE) std::memcpy(r.data, bytes, UPF_TIMED_RECORD_BYTES);
    const std::uint8_t failed = upf_timed_record_access(mode, &r);
    if (mode == UPF_TIMED_READ && !failed) std::memcpy(bytes, r.data, UPF_TIMED_RECORD_BYTES);
    return failed;
}

void RunPhone(void (*body)()) {
    g_body = body;
    PhoneExtras extras;
    // The real notes (they end by their time and tell the owner); the
    // indicators and soft indications recorded.
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    extras.routes = {{kProfilesObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi},
                     {kToneObject, ui_scenario::kUi}, {MENU_SERVER_OBJECT, ui_scenario::kUi},
                     {PB_SERVER_OBJECT, ui_scenario::kUi},
                     {UPF_APP_OBJECT, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        InUi([] {
            ASSERT_NE(upf_server_standin_create(UPF_SERVER_OBJECT), nullptr);
            standin_server_create(&g_time, kTimeObject, UPF_RES_TIME, TimeHandle);
            CM_ComMgr_SetReady(&g_time);
            standin_server_create(&g_tone, kToneObject, UPF_RES_TONE, ToneHandle);
            CM_ComMgr_SetReady(&g_tone);
            standin_server_create(&g_book, PB_SERVER_OBJECT, UPF_RES_PHONEBOOK, BookHandle);
            CM_ComMgr_SetReady(&g_book);
            g_root_state = MENU_ELEMENT_STATE{};
            g_root_children[0] = upf_menu_entry();
            g_root_children[1] = nullptr;
            g_root = MENU_ELEMENT{&g_root_state, nullptr, menu_pack(MENU_ROOT_MAIN, MENU_TYPE_SUBMENU, 0),
                                  g_root_children, nullptr, nullptr, nullptr, 0};
            g_roots[0] = &g_root;
            g_roots[1] = nullptr;
            MenuServer_tree_use(g_roots, nullptr);
            MenuServer_create(MENU_SERVER_OBJECT);
            ooc_send0(MenuServer_object(), CL_START);
            upf_timed_record_use(Record);
            upf_delegates_use([](void* app) { return multipart_delegApplication_create(0, app); }, nullptr);
        });
        if (!::testing::Test::HasFatalFailure()) g_body();
        InUi([] {
            CM_ComMgr_Unregister(A());
            upf_server_standin_delete();
            MenuServer_tree_use(nullptr, nullptr);
        });
        pmm_stop();
    });
}

bool Sent(const std::vector<Bytes>& requests, const Bytes& b) {
    for (const Bytes& r : requests) if (r == b) return true;
    return false;
}

std::u16string Ucs(const std::uint16_t* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// The menu opened at the profiles menu's row, which select enters: the
// application has left the background for menu idle.
void OpenProfiles() {
    InUi([] { srvms_open_menu_request(857, 0); });
    ASSERT_TRUE(SettleUntil([] { return MenuServer_open() && MenuServer_current() && A()->state == 11; }))
        << "state " << unsigned(A()->state);
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_current() && menu_id(MenuServer_current()) == 857; }))
        << "current " << (MenuServer_current() ? menu_id(MenuServer_current()) : 0);
}

// The profiles menu opened, "Silent" activated from it: the profile
// server hears the activation, the note shows and ends, the silent icon
// and the name "Silent" are on the idle screen.
void SilentFromTheMenu() {
    Start();
    OpenProfiles();
    if (::testing::Test::HasFatalFailure()) return;
    Key(kKeyDown);  // Silent
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_current() && menu_id(MenuServer_current()) == 735; }));
    Key(kKeySelect);  // Activate
    ASSERT_TRUE(SettleUntil([] { return A()->state == 45; }));
    EXPECT_TRUE(Sent(upf_server_standin_requests(), {0, 0x07, 2, 0}));
    EXPECT_EQ(upf_server_standin_active(), 2) << "the profile server told the activation";
    EXPECT_EQ(A()->active, 2);
    // The notice ends by its time (1.5 s of the phone's clock).
    ASSERT_TRUE(SettleUntil([] { return A()->state == 14 && A()->panel_request == 3; }))
        << "state " << unsigned(A()->state) << " panel " << unsigned(A()->panel_request) << " notes " << [] {
               std::string s;
               InUi([&] { for (const auto& l : NoteApp_log()) s += l + "; "; });
               return s;
           }();
    // What reached the idle screen's services: the silent icon shown last,
    // the normal slot's soft indication last added with "Silent".
    std::string icon, name, mark;
    bool right_group = false, font = false;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
            if (m.a1 != ooc_ptr(indicator_descriptor(UPF_INDICATOR_SILENT))) continue;
            const auto* v = reinterpret_cast<const AttrWord*>(m.a2);
            const unsigned code = ps_get16(m.code);
            icon = code == 1 && v && v[2] == UPF_ICON_SILENT ? "silent" : code == 3 ? "none" : icon;
            // The bar's label draws no icon: the mark stands in letters of
            // the bar's font in the right group (the left group's first
            // place is the signal indicator's).
            if (code == 1 && v) {
                mark.clear();
                right_group = false;
                font = false;
                for (unsigned i = 1; i + 1 < v[0]; ++i) {
                    if (v[i] == attr_short(0xC006, 2)) right_group = true;
                    if (v[i] == attr_long(0x3004)) {
                        const std::u16string u = Ucs(reinterpret_cast<const std::uint16_t*>(v[i + 1]));
                        mark.assign(u.begin(), u.end());
                    }
                    if (v[i] == attr_long(ATTR_TEXT_FONTSPEC) &&
                        v[i + 1] == static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(&indicator_bar_font)))
                        font = true;
                }
            }
        }
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
            if (ps_get16(m.code) != 0x7350 || m.a1 != ooc_ptr(soft_ind_definition(UPF_SOFT_IND_NORMAL))) continue;
            const auto* v = reinterpret_cast<const AttrWord*>(m.a2);
            std::u16string u = Ucs(reinterpret_cast<const std::uint16_t*>(v[2]));
            name.assign(u.begin(), u.end());
        }
    });
    EXPECT_EQ(icon, "silent");
    EXPECT_EQ(mark, "SIL");
    EXPECT_TRUE(right_group) << "the silent mark in the bar's right group";
    EXPECT_TRUE(font) << "the silent mark in the bar's font";
    EXPECT_EQ(name, "Silent");
    std::uint8_t record[UPF_TIMED_RECORD_BYTES] = {};
    InUi([&] { EXPECT_EQ(Record(UPF_TIMED_READ, record), 0); });
    EXPECT_EQ(record[8], UPF_MODE_NORMAL);
}

// A timed profile until 15:00 entered through the time entry; the clock
// moved past the expiry (the time server's indication after a set) ends
// it and the previous profile returns.
void TimedProfileEnds() {
    Start();
    OpenProfiles();
    Key(kKeyDown);
    Key(kKeyDown);
    Key(kKeyDown);  // Outdoor
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_current() && menu_id(MenuServer_current()) == 737; }));
    // Entered, the submenu has the application read the profile's settings;
    // a choice counts once they are read.
    ASSERT_TRUE(SettleUntil([] { return A()->state == 11 && A()->cached_profile == 4; }))
        << "state " << unsigned(A()->state);
    Key(kKeyDown);  // the personal settings
    Key(kKeyDown);  // Timed
    Key(kKeySelect);
    // The time editor up (its panel open) before the keys.
    ASSERT_TRUE(SettleUntil([] { return A()->state == 38 && A()->time_entry != nullptr && PanelOf(A()->time_entry); }));
    // 15:00 typed into the time editor and accepted.
    for (std::uint16_t k : {'1', '5', '0', '0'}) Key(k);
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return A()->state == 14 && A()->mode == UPF_MODE_TIMED; }))
        << "state " << unsigned(A()->state) << " entry " << unsigned(A()->entry[0]) << ":" << unsigned(A()->entry[1])
        << " status " << unsigned(A()->entry[4]);
    EXPECT_TRUE(Sent(upf_server_standin_requests(), {0, 0x07, 4, 1}));
    EXPECT_EQ(upf_server_standin_active(), 4);
    EXPECT_TRUE(Sent(g_time_requests, {0, 0x0C, 6, 1}));
    EXPECT_EQ(A()->slot_shown, 2);
    std::uint8_t record[UPF_TIMED_RECORD_BYTES] = {};
    InUi([&] { EXPECT_EQ(Record(UPF_TIMED_READ, record), 0); });
    EXPECT_EQ(record[2], 6);
    EXPECT_EQ(record[3], 10);
    EXPECT_EQ(record[4], 15);
    EXPECT_EQ(record[7], 1);
    EXPECT_EQ(record[8], UPF_MODE_TIMED);
    // The clock set past the expiry: the time server's indication 0x05, the
    // new time and its difference (30 minutes), no validity block.
    g_hour = 15;
    g_minute = 30;
    InUi([] { CM_ComMgr_SendInd(&g_time, [] {
        Bytes b = TimeBlock(0x05);
        b.resize(b.size() - 4);
        b.insert(b.end(), {3, 8, 0, 0, 0, 0, 0x07, 0x08});
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        return m;
    }()); });
    ASSERT_TRUE(SettleUntil([] { return A()->state == 14 && A()->mode == UPF_MODE_NORMAL && A()->active == 1; }));
    EXPECT_TRUE(Sent(upf_server_standin_requests(), {0, 0x07, 1, 3}));
    EXPECT_EQ(upf_server_standin_active(), 1) << "the previous profile back";
    InUi([&] { EXPECT_EQ(Record(UPF_TIMED_READ, record), 0); });
    EXPECT_EQ(record[8], UPF_MODE_ENDS);
    EXPECT_EQ(A()->slot_shown, 1);
}

// The quick profile list from the background: its short tone, the list
// shown, 600 ticks of the phone's clock untouched leave it on screen
// without a timer; a further notification 146 plays the tone again.
void QuickList() {
    Start();
    g_tone_requests.clear();
    InUi([] { ooc_send(A(), UPF_EV_DISPLAY, 1, 0, 0); });
    InUi([] { ooc_send(A(), PANELAPP_NOTIFIED, 146, 0, 0); });
    ASSERT_TRUE(SettleUntil([] { return A()->state == 3; })) << "state " << unsigned(A()->state);
    const Bytes tone = {0, 0x01, 0, 0, 25, 0, 0, 0, 255, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Sent(g_tone_requests, tone));
    std::uint32_t left = 0;
    {
        // A key on the list (notification 147) starts the 3 seconds anew;
        // read before a tick of them can pass.
        kt::ClockHold hold;
        InUi([&] {
            ooc_send(A(), PANELAPP_NOTIFIED, 147, 0, 0);
            left = CM_Timer_Remaining(A()->timer);
        });
        EXPECT_EQ(A()->state, 3);
    }
    EXPECT_EQ(left, 600u) << "3 seconds in 5 ms ticks";
    ASSERT_TRUE(SettleUntil([] { return A()->state == 5; }));
    EXPECT_EQ(A()->timer_purpose, 0) << "no timer in state 5";
    const std::size_t tones = g_tone_requests.size();
    ASSERT_TRUE(SettleUntil([] { return A()->panel_request == 3; }));
    InUi([] { ooc_send(A(), PANELAPP_NOTIFIED, 146, 0, 0); });
    EXPECT_EQ(A()->state, 6);
    ASSERT_TRUE(SettleUntil([tones] { return g_tone_requests.size() > tones; }));
    EXPECT_EQ(g_tone_requests.back(), tone);
}

// The shown menu's id and the id of its focused row.
std::uint16_t Shown() { return MenuServer_current() ? menu_id(MenuServer_current()) : 0; }
std::uint16_t Focused() {
    const MENU_ELEMENT* m = MenuServer_current();
    return m && m->children ? menu_child_id_at(m, MenuServer_focused_index()) : 0;
}
// The text of an element's item in `slot`.
std::u16string ItemText(std::uint16_t id, std::uint8_t slot) {
    MENU_ELEMENT* parent = menu_find_parent(g_roots, id, nullptr);
    const MENU_ELEMENT* e = parent && menu_id(parent) == id ? parent : menu_child_by_id(parent, id);
    for (const MENU_ITEM* i = e ? e->items : nullptr; i && i->data; ++i) {
        if (i->slot == slot) return Ucs(reinterpret_cast<const std::uint16_t*>(i->data->value));
        if (menu_item_last(i)) break;
    }
    return u"<none>";
}
bool MoveTo(std::uint16_t row) {
    for (int n = 0; n < 8 && Focused() != row; ++n) Key(kKeyDown);
    return Focused() == row;
}

// Outdoor's personal settings by keys: its submenu entered has the
// application read them into the rows' second lines and title the
// settings' submenu "Outdoor"; the ringing volume's list entered on the
// stored level, "Level 3" previewed and chosen: the profile server stores
// volume 2 for profile 4, the note tells it, and the row shows the new
// level.
void PersonalSettingsByKeys() {
    Start();
    OpenProfiles();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(MoveTo(737));  // Outdoor
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 737 && A()->state == 11 && A()->cached_profile == 4; }))
        << "state " << unsigned(A()->state) << " shown " << Shown();
    InUi([] {
        EXPECT_EQ(ItemText(546, 9), u"Ascending") << "the stored ringing type, 1";
        EXPECT_EQ(ItemText(623, 9), u"Level 5") << "the stored volume, 4";
        EXPECT_EQ(ItemText(629, 9), u"On") << "the vibrating alert, 1";
        EXPECT_EQ(ItemText(754, 9), u"Outdoor") << "the name's line";
        const MENU_ELEMENT* personal = upf_personal_menu();
        EXPECT_EQ(Ucs(reinterpret_cast<const std::uint16_t*>(personal->state->value)), u"Outdoor") << "the title";
        const MENU_ELEMENT* name = menu_child_by_id(personal, 754);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->state->flags & MENU_STATE_HIDDEN, 0) << "the name's row is shown for profile 4";
    });
    ASSERT_TRUE(MoveTo(756));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 756; })) << "shown " << Shown();
    ASSERT_TRUE(MoveTo(623));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 623 && (A()->state == 9 || A()->state == 10); }))
        << "state " << unsigned(A()->state);
    EXPECT_EQ(Focused(), 628) << "the stored level current";
    g_tone_requests.clear();
    ASSERT_TRUE(MoveTo(626));
    // The focused level is previewed after its second of the phone's time.
    ASSERT_TRUE(SettleUntil([] { return !g_tone_requests.empty(); })) << "state " << unsigned(A()->state);
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return upf_server_standin_profile_setting(4, 4) == Bytes{2}; }))
        << "stored " << upf_server_standin_profile_setting(4, 4).size();
    EXPECT_TRUE(Sent(upf_server_standin_requests(), {0, 0x03, 1, 1, 3, 9, 4, 4, 1, 0, 0, 1, 2}));
    // The note over, menu idle again.
    ASSERT_TRUE(SettleUntil([] { return A()->state == 11; })) << "state " << unsigned(A()->state);
    InUi([] {
        EXPECT_EQ(A()->confirm_text, 2461) << "the confirmation note's text";
        EXPECT_EQ(ItemText(623, 9), u"Level 3");
    });
}

// The active profile's personal settings, after the five profiles: the
// focus on their row hides the name's row, entering them reads the active
// profile's settings (General's), and a choice there is stored for it.
void ActiveProfileByKeys() {
    Start();
    OpenProfiles();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(MoveTo(757));
    ASSERT_TRUE(SettleUntil([] { return A()->chosen_how == 5; })) << "how " << unsigned(A()->chosen_how);
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 757 && A()->state == 11 && A()->cached_profile == 1; }))
        << "state " << unsigned(A()->state) << " shown " << Shown();
    InUi([] {
        EXPECT_EQ(ItemText(546, 9), u"Ringing") << "General's ringing type, 0";
        const MENU_ELEMENT* name = menu_child_by_id(upf_personal_menu(), 754);
        ASSERT_NE(name, nullptr);
        EXPECT_NE(name->state->flags & MENU_STATE_HIDDEN, 0) << "no name's row for the active profile";
    });
    ASSERT_TRUE(MoveTo(629));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 629; })) << "shown " << Shown();
    ASSERT_TRUE(MoveTo(631));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return upf_server_standin_profile_setting(1, 6) == Bytes{1}; }));
    ASSERT_TRUE(SettleUntil([] { return A()->state == 11; })) << "state " << unsigned(A()->state);
    InUi([] { EXPECT_EQ(ItemText(629, 9), u"On"); });
}

// ---- Renaming by keys ----

constexpr std::uint16_t kKeyRight = 0xE004, kKeyClear = 0xE006, kKeyEnd = 0xE002;

// The name editor's panel, its text editor panel and its input method.
Panel* NamePanel() { return static_cast<Panel*>(PanelOf(A())); }
void* NameEditor() {
    Panel* panel = NamePanel();
    void* child = panel ? panel_child_by_id(panel, LINE_EDITOR_PANEL) : nullptr;
    return child && panel_is_panel(child) ? child : nullptr;
}
void* NameMethod() {
    auto* editor = static_cast<Panel*>(NameEditor());
    auto* mode = static_cast<Panel*>(editor ? panel_child_by_id(editor, EDP_MODE_PANEL_ID) : nullptr);
    return mode && panel_is_panel(mode) ? panel_child_by_id(mode, IM_WIDGET_ID) : nullptr;
}
bool EditorOpen() {
    return SettleUntil([] {
        bool ready = false;
        InUi([&] { ready = A()->state == 16 && A()->panel_request == 3 && NameMethod() != nullptr; });
        return ready;
    });
}
std::u16string Typed() { return EditorPanelText([] { return NameEditor(); }); }
// The text a label of the name editor shows.
std::u16string Shows(std::uint16_t child) {
    std::u16string text;
    InUi([&] {
        void* w = NamePanel() ? panel_child_by_id(NamePanel(), child) : nullptr;
        const auto* shown = w ? ooc_as<const ucs2_char>(ooc_send1(w, WGT_GET_ATTRIBUTE, ATTR_TEXT)) : nullptr;
        text = w ? Ucs(text_get(shown, 0xFF)) : u"<none>";
    });
    return text;
}
void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) Key(static_cast<std::uint16_t>(*k));
}
unsigned NameWrites() {
    unsigned n = 0;
    for (const Bytes& r : upf_server_standin_requests())
        if (r.size() > 6 && r[1] == 0x03 && r[6] == 12) ++n;
    return n;
}
Bytes NameBytes(const char16_t* name) {
    Bytes b;
    for (const char16_t* c = name;; ++c) {
        b.push_back(static_cast<std::uint8_t>(*c));  // little-endian, as the phone keeps it
        b.push_back(static_cast<std::uint8_t>(*c >> 8));
        if (!*c) break;
    }
    return b;
}

// Outdoor's name row selected: the editor shows the title, the name as it
// reads now and nothing typed; "Work" typed by multi-tap (the label and
// the right soft key follow the typing: "Clear" while there is text), one
// character cleared and typed again, OK: the profile server stores the
// name, the row, the submenu's title and the profile's own row read
// "Work". Opened again it holds "Work"; cleared to nothing, the right key
// goes back without a write; the end key leaves the menus.
void RenameByKeys() {
    Start();
    OpenProfiles();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(MoveTo(737));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 737 && A()->state == 11 && A()->cached_profile == 4; }));
    ASSERT_TRUE(MoveTo(756));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return Shown() == 756; })) << "shown " << Shown();
    ASSERT_TRUE(MoveTo(754));
    Key(kKeySelect);
    ASSERT_TRUE(EditorOpen()) << "state " << unsigned(A()->state) << " panel " << unsigned(A()->panel_request);
    EXPECT_EQ(Shows(1), u"Name") << "the title";
    EXPECT_EQ(Shows(2), u"Outdoor") << "the name as it reads now";
    EXPECT_EQ(Typed(), u"") << "no name of its own yet";
    EXPECT_EQ(Shows(LINE_EDITOR_RIGHT), u"Back");
    Type("9666777");
    Type("55");
    EXPECT_EQ(Typed(), u"Work");
    EXPECT_EQ(Shows(LINE_EDITOR_TEXT), u"Work") << "the label shows the typing";
    EXPECT_EQ(Shows(LINE_EDITOR_RIGHT), u"Clear");
    Key(kKeyRight);
    EXPECT_EQ(Typed(), u"Wor") << "the right soft key clears while there is text";
    EXPECT_EQ(Shows(LINE_EDITOR_TEXT), u"Wor");
    Type("55");
    EXPECT_EQ(NameWrites(), 0u);
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return upf_server_standin_profile_setting(4, 12) == NameBytes(u"Work"); }))
        << "stored " << upf_server_standin_profile_setting(4, 12).size();
    Bytes write = {0, 0x03, 1, 1, 3, 10 + 8, 12, 4, 1, 0, 0, 10};
    const Bytes name = NameBytes(u"Work");
    write.insert(write.end(), name.begin(), name.end());
    EXPECT_TRUE(Sent(upf_server_standin_requests(), write));
    ASSERT_TRUE(SettleUntil([] { return A()->state == 11; })) << "state " << unsigned(A()->state);
    InUi([] {
        EXPECT_EQ(ItemText(754, 9), u"Work");
        const MENU_ELEMENT* personal = upf_personal_menu();
        EXPECT_EQ(Ucs(reinterpret_cast<const std::uint16_t*>(personal->state->value)), u"Work") << "the title";
        EXPECT_EQ(Ucs(A()->names[4 - 2]), u"Work") << "the names read again";
    });

    // Again: the own name to edit; cleared to nothing the right key goes
    // back, nothing written.
    ASSERT_EQ(Focused(), 754);
    Key(kKeySelect);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Typed(), u"Work");
    EXPECT_EQ(Shows(2), u"Work");
    for (int n = 0; n < 3; ++n) Key(kKeyClear);
    Key(kKeyRight);
    EXPECT_EQ(Typed(), u"");
    EXPECT_EQ(Shows(LINE_EDITOR_RIGHT), u"Back");
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return A()->state == 11 && Shown() == 756; })) << "state " << unsigned(A()->state);
    EXPECT_EQ(NameWrites(), 1u);

    // The end key leaves the editor and the menus.
    Key(kKeySelect);
    ASSERT_TRUE(EditorOpen());
    Key(kKeyEnd);
    ASSERT_TRUE(SettleUntil([] { return !MenuServer_open(); }));
    EXPECT_EQ(NameWrites(), 1u);
    EXPECT_EQ(upf_server_standin_profile_setting(4, 12), NameBytes(u"Work"));
}

TEST(UpfOnThePhone, QuickListStaysWithoutTimerAfterThreeSeconds) { RunPhone(QuickList); }
TEST(UpfOnThePhone, SilentActivatedFromTheProfilesMenu) { RunPhone(SilentFromTheMenu); }
TEST(UpfOnThePhone, TimedProfileEndsWhenTheClockPassesItsExpiry) { RunPhone(TimedProfileEnds); }
TEST(UpfOnThePhone, PersonalSettingsReadChosenAndStoredByKeys) { RunPhone(PersonalSettingsByKeys); }
TEST(UpfOnThePhone, AProfileRenamedByKeys) { RunPhone(RenameByKeys); }
TEST(UpfOnThePhone, TheActiveProfilesSettingsByKeys) { RunPhone(ActiveProfileByKeys); }

}  // namespace
}  // namespace upf_menu_test
