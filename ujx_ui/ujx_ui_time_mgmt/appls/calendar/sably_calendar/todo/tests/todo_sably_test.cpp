// The to-do list on a running UI task with the panel server: the real
// calendar server (on its fake time server) keeps the to-dos, a scripted
// time server on resource 0x19 answers the date and time, a recording
// stand-in of the menu server (resource 0x18) takes the menus and the test
// sends the menu server's item events; the real note list, viewer, text
// editor, options list and confirmation query are driven by their keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_test_peers.h"
#include "cldr_send.h"
#include "cldr_viewnote.h"
#include "cldr_makenote.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "edit_app.h"
#include "golden.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mfetch_deleg.h"
#include "dialog_frame.h"
#include "os_mem.h"
#include "ooc.h"
#include "opt_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_deleg.h"
#include "text.h"
#include "time_text.h"
#include "todo_sably.h"
#include "ui_scenario.h"
#include "versit_peers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D,
                        kMenuObject = 0x3F;
constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;
constexpr std::uint32_t kNoAlarm = 0xFFFFFFFFu;
// The note list's and the viewer's keys; the dialogs' soft keys.
constexpr std::uint16_t kKeySelect = 0xE009, kKeySoftA = 0xE003, kKeyBack = 0xE004, kKeyUp = 0xE007;

std::u16string U(const ucs2_char* t, std::size_t n) {
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t), n) : u"";
}
std::u16string U(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// ---- The scripted time server (resource 0x19) ----

struct TimeScript {
    bool date_set = true;
    std::uint8_t hour = 10, minute = 0;
};
TimeScript g_time;
StandinServer g_time_server;

void AnswerBytes(StandinServer* server, void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(server, sender, m);
}

std::uint16_t TimeHandle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    switch (key) {
    case kTimeResource << 8 | 0x0A: {
        const std::uint8_t valid = g_time.date_set ? 1 : 0;
        AnswerBytes(self, sender, {p[0], 0x0B, 1, 2, 1, 12, 1, 3, 0x07, 0xD3, 5, 17, g_time.hour, g_time.minute, 0, 0,
                                   4, 4, valid, 0});
        break;
    }
    case kTimeResource << 8 | 0x0C: AnswerBytes(self, sender, {p[0], 0x0D, 1, 0}); break;
    case kTimeResource << 8 | 0x01: AnswerBytes(self, sender, {p[0], 0x02, 1, 0}); break;
    case kTimeResource << 8 | 0x1D: AnswerBytes(self, sender, {p[0], 0x1E, 1, 0}); break;
    case kTimeResource << 8 | 0x1F:
        AnswerBytes(self, sender, {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 2, 0, 2});
        break;
    default: break;
    }
    return 0;
}

// ---- The menu server's side ----
//
// The stand-in records every message the to-do list sends it; the test
// sends the menu server's item events to the to-do list.
StandinServer g_menu;
std::vector<Bytes> g_menu_in;

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) {
    const std::uint32_t n = kmf_payload_available(p);
    g_menu_in.emplace_back(p, p + n);
    return 0;
}

// {0, id, item, byte 4, byte 5} as the menu server sends its owners one.
void MenuSays(std::uint8_t id, std::uint16_t item, std::uint8_t byte4, std::uint8_t byte5 = 0) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t bytes[8] = {0, id, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                                       byte4, byte5, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, TODO_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
    dialog_test::Settle();
}
// A menu server message of exactly these bytes.
void MenuRaw(const Bytes& bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, TODO_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
    dialog_test::Settle();
}
// The user picks the item (cancel flag 0) or cancels; the menu then closes.
void MenuPick(std::uint16_t item, std::uint8_t cancel = 0) {
    MenuSays(0x00, item, cancel);
    MenuSays(0x02, item, 0, 8);
}

// The item states of the last menu shown: item -> shown, in the order sent,
// and the default item of its message 4.
struct MenuShown {
    std::vector<std::pair<std::uint16_t, bool>> items;
    std::uint16_t default_item = 0;
};
MenuShown LastMenu() {
    MenuShown m;
    std::size_t last4 = g_menu_in.size();
    for (std::size_t i = g_menu_in.size(); i-- > 0;)
        if (g_menu_in[i].size() >= 4 && g_menu_in[i][1] == 0x04) {
            last4 = i;
            break;
        }
    if (last4 == g_menu_in.size()) return m;
    m.default_item = static_cast<std::uint16_t>(g_menu_in[last4][2] << 8 | g_menu_in[last4][3]);
    std::size_t first = last4;
    while (first > 0 && g_menu_in[first - 1].size() >= 5 && g_menu_in[first - 1][1] == 0x05) --first;
    for (std::size_t i = first; i < last4; ++i)
        m.items.push_back({static_cast<std::uint16_t>(g_menu_in[i][2] << 8 | g_menu_in[i][3]), g_menu_in[i][4] == 0});
    return m;
}
bool Shown(const MenuShown& m, std::uint16_t item) {
    for (const auto& [id, shown] : m.items)
        if (id == item) return shown;
    ADD_FAILURE() << "item " << item << " not set";
    return false;
}
unsigned MenuDones() {
    unsigned n = 0;
    for (const Bytes& b : g_menu_in) n += b.size() == 4 && b[1] == 0x06;
    return n;
}

// ---- The calendar server's client ----

Bytes Pack(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

std::uint32_t Be32(const Bytes& b, unsigned at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct TodoFields {
    const char* subject;
    std::uint8_t priority = TODO_PRIORITY_NORMAL;
    std::uint8_t state = TODO_NOT_DONE;
    time_date deadline{2003, 5, 31};
    std::uint8_t hour = 9, minute = 0;
};

// A to-do stored through the client; its note id, 0 when the server
// refused it.
std::uint32_t Store(const TodoFields& s) {
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, TODO_CLASS, 0}); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    if (idr[2] != CLDR_STATUS_DONE) return 0;
    const std::u16string subject = U(s.subject);
    CldrNote n{};
    n.message = CLDR_NOTE_WRITE_REQ;
    n.category = TODO_CLASS;
    n.note_id = Be32(idr, 4);
    n.type = TODO_NOTE_TYPE;
    n.icon = TODO_ICON;
    n.alarm_lead = kNoAlarm;
    n.start_year = n.end_year = s.deadline.year;
    n.start_month = n.end_month = s.deadline.month;
    n.start_day = n.end_day = s.deadline.day;
    n.start_hour = n.end_hour = s.hour;
    n.start_minute = n.end_minute = s.minute;
    n.birth_year = 0xFFFF;
    n.priority = s.priority;
    n.todo_state = s.state;
    n.subject_length = static_cast<std::uint16_t>(subject.size());
    n.subject = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(subject.c_str()));
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    return cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0][2] == CLDR_STATUS_DONE ? n.note_id : 0;
}

// A stored to-do read back through the client.
struct Stored {
    bool found = false;
    CldrNoteRead note{};
    std::u16string subject;
};
Stored ReadBack(std::uint32_t id) {
    cldr_client::Clear();
    InUi([&] {
        cldr_client::Send({0, CLDR_NOTE_READ_REQ, 0, 0, static_cast<std::uint8_t>(id >> 24),
                           static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                           static_cast<std::uint8_t>(id), 0xFF, 0xFF, 0xFF, 0xFF});
    });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_READ_RESP).empty(); }));
    Stored out;
    if (cldr_client::Id(CLDR_NOTE_READ_RESP).empty()) return out;
    const Bytes b = cldr_client::Id(CLDR_NOTE_READ_RESP)[0];
    // The reply's bytes in a message of their own, as the server sent it.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    CldrNoteRead note{};
    const bool read = cldr_kmf_note_read_resp_unpack(m, &note);
    CM_KMFMes_Free(m);
    if (!read) return out;
    out.found = note.status == CLDR_STATUS_DONE;
    out.subject = U(note.subject, note.subject_length);
    out.note = note;
    out.note.text1 = out.note.subject = out.note.number = nullptr;
    out.note.block = nullptr;
    cldr_note_read_resp_clean(&note);
    return out;
}

// ---- The phone ----

void (*g_body)() = nullptr;

void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        standin_server_create(&g_time_server, kTimeObject, kTimeResource, TimeHandle);
        CM_ComMgr_SetReady(&g_time_server);
        standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
        CM_ComMgr_SetReady(&g_menu);
        cldr_client::Create(kClientObject);
        ASSERT_TRUE(versit_peers::create());
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
        const std::uint8_t formats[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        time_format_setting_write(formats);
    });
    // The real versit server's stores take requests once its ports are bound.
    const bool versit = SettleUntil([] {
        bool ready = false;
        InUi([&] { ready = versit_peers::ready(); });
        return ready;
    });
    EXPECT_TRUE(versit) << "the versit server's ports bound";
    if (g_body && versit) g_body();
    InUi([] {
        cldr_test::ServerStop();
        versit_peers::destroy();
    });
    pmm_stop();
}

void RunPhone(void (*body)(), TimeScript script = {}) {
    g_time = script;
    g_menu_in.clear();
    cldr_client::Reset();
    g_body = body;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi}, {kServerTime, ui_scenario::kUi},
                     {kClientObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi},
                     {kMenuObject, ui_scenario::kUi},   {TODO_OBJECT, ui_scenario::kUi}};
    for (std::uint16_t o : versit_peers::objects()) extras.routes.push_back({o, ui_scenario::kUi});
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
}

// ---- The to-do list ----

std::vector<std::uint32_t> g_exits;

todo_sablyApplication* Todo() { return todo_sably_current(); }

void Start() {
    g_exits.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == TODO_EXIT) g_exits.push_back(*ooc_as<const std::uint32_t>(r.a1));
    });
    InUi([] {
        void* a = todo_sablyApplication_create(TODO_OBJECT, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(todo_sablyApplication_create(0, dialog_test::Caller()), nullptr) << "one at a time";
        ooc_send0(a, TODO_START);
    });
}

bool Ended() { return !g_exits.empty() && !Todo(); }

bool ListShown() {
    cldr_notelistApplication* l = notelist_current();
    return Todo() && Todo()->g.state == TODO_W_LIST && l && l->state == NOTELIST_ST_SHOWN &&
           l->panel_state == SM_PANEL_OPEN_REPLACEABLE && dialog_test::PanelOf(l);
}
bool ViewerShown() {
    cldr_viewnoteApplication* v = cldr_viewnote_current();
    return Todo() && Todo()->g.state == TODO_W_VIEW && v && v->wait == NOTE_VIEW_WAIT_SHOWING &&
           dialog_test::PanelOf(v);
}
bool InWait(std::uint8_t wait) { return Todo() && Todo()->g.state == wait; }
bool NoteShown(std::uint16_t text) { return InWait(TODO_W_NOTE) && Todo()->note_text == text; }
// The harness shows no note: its end, run its course (2, 0), is told to
// the to-do list as the note service tells it.
void CloseNote(OocWord first = 2) { InUi([first] { ooc_send(Todo(), PANELAPP_NOTIFIED, 65, first, 0); }); }

bool TextEditorShown() {
    auto* e = Todo() ? static_cast<edit_delegApplication*>(Todo()->text_editor) : nullptr;
    return InWait(TODO_W_TEXT) && e && e->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
}
bool OptionsShown(void* dialog) {
    auto* list = static_cast<opt_delegApplication*>(dialog);
    return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->frame.state == OPT_STATE_SHOWN;
}
bool PriorityListShown() { return InWait(TODO_W_OPT) && OptionsShown(Todo()->options); }

void Key(std::uint16_t key) { dialog_test::Key(key); }
void Type(const char* text) {
    for (const char* c = text; *c; ++c) Key(static_cast<std::uint16_t>(0xA000 + *c));
}
// The text editor's text saved: its options list, then its first option.
void SaveText() {
    ASSERT_TRUE(SettleUntil(TextEditorShown));
    Key(kKeySoftA);
    ASSERT_TRUE(SettleUntil([] {
        auto* e = Todo() ? static_cast<edit_delegApplication*>(Todo()->text_editor) : nullptr;
        return e && OptionsShown(e->options);
    }));
    Key(kKeySoftA);
}

void OpenToList() {
    Start();
    ASSERT_TRUE(SettleUntil(ListShown));
}
// The list's options key: the list options menu after the to-do-next reply.
void ListOptions() {
    Key(kKeySoftA);
    ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_LIST_MENU); }));
}
// The first to-do in the viewer, then its options: the to-do menu.
void TodoOptions() {
    ASSERT_TRUE(SettleUntil([] { return ViewerShown() || ListShown(); }));
    if (!ViewerShown()) {
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ViewerShown));
    }
    Key(kKeySoftA);
    ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_TODO_MENU); }));
}

// ---- Start and end ----

// On a phone whose clock is not set the date and time are asked for first;
// Back there ends the list with 0 before anything is shown.
TEST(TodoSably, UnsetClockAskedFirstBackEndsWithZero) {
    RunPhone(
        [] {
            Start();
            bool list_seen = false;
            auto deleg = [] { return Todo() ? static_cast<rtc_delegApplication*>(Todo()->rtc) : nullptr; };
            ASSERT_TRUE(SettleUntil([&] { return deleg() != nullptr; })) << "the date and time delegate first";
            for (int i = 0; i < 6 && !Ended(); ++i) {
                SettleUntil([&] {
                    rtc_delegApplication* r = deleg();
                    list_seen = list_seen || notelist_current() != nullptr;
                    return Ended() || (r && (r->g.state == RTC_WAIT_NOTE || r->g.state == RTC_WAIT_DATE ||
                                             r->g.state == RTC_WAIT_TIME));
                });
                rtc_delegApplication* r = deleg();
                if (Ended() || !r) break;
                if (r->g.state == RTC_WAIT_NOTE) {
                    InUi([&] { ooc_send(deleg(), PANELAPP_NOTIFIED, 65, 2, 0); });
                } else {
                    SettleUntil([&] { return deleg() && deleg()->editor && dialog_test::PanelOf(deleg()->editor); });
                    Key(kKeyBack);
                }
            }
            ASSERT_TRUE(SettleUntil(Ended));
            EXPECT_EQ(g_exits, std::vector<std::uint32_t>{TODO_EXIT_LEFT});
            EXPECT_FALSE(list_seen) << "nothing shown";
            EXPECT_TRUE(g_menu_in.empty());
        },
        TimeScript{false});
}

// The list's Back ends with 2; item 448 of either menu ends with 1 after
// the menu server was told the item was taken (message 6); the menu
// closing while still shown ends with 0.
TEST(TodoSably, WaysOut) {
    RunPhone([] {
        Store({"Pay bills"});
        OpenToList();
        EXPECT_EQ(notelist_current()->start.category, TODO_CLASS);
        EXPECT_EQ(notelist_current()->start.order, TODO_SORT_PRIORITY) << "by priority at first";
        EXPECT_EQ(notelist_current()->start.year, 0xFFFF) << "all dates";
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{TODO_EXIT_LIST_BACK});

        struct Case {
            const char* name;
            bool todo_menu;
            bool closes_unchosen;
            std::uint32_t code;
        };
        const Case cases[] = {
            {"448 in the list options", false, false, TODO_EXIT_CALENDAR},
            {"448 in the to-do options", true, false, TODO_EXIT_CALENDAR},
            {"the list options closed unchosen", false, true, TODO_EXIT_LEFT},
            {"the to-do options closed unchosen", true, true, TODO_EXIT_LEFT},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            OpenToList();
            if (c.todo_menu) TodoOptions();
            else ListOptions();
            const unsigned dones = MenuDones();
            if (c.closes_unchosen) {
                MenuSays(0x02, TODO_ITEM_TO_CALENDAR, 0, 8);
                EXPECT_EQ(MenuDones(), dones);
            } else {
                MenuSays(0x02, TODO_ITEM_TO_CALENDAR, 0, 4);  // an item shown: nothing
                EXPECT_FALSE(Ended());
                MenuPick(TODO_ITEM_TO_CALENDAR);
                EXPECT_EQ(MenuDones(), dones + 1);
            }
            ASSERT_TRUE(SettleUntil(Ended));
            EXPECT_EQ(g_exits, std::vector<std::uint32_t>{c.code});
        }
    });
}

// Menu server messages cut short are dropped: an item event without its
// cancel flag, a state without its byte 5; the menu stays.
TEST(TodoSably, ShortMenuMessagesDropped) {
    RunPhone([] {
        Store({"Pay bills"});
        OpenToList();
        ListOptions();
        const unsigned dones = MenuDones();
        MenuRaw({0, 0x00, 0x01, 0xC0});        // item 448 without byte 4
        MenuRaw({0, 0x02, 0x01, 0xC0, 0, });   // a state without byte 5
        MenuRaw({0, 0x01, 0x01, 0xC0, 0, 1});  // a text request: nothing to answer
        EXPECT_TRUE(InWait(TODO_W_LIST_MENU));
        EXPECT_EQ(MenuDones(), dones);
        MenuPick(TODO_ITEM_TO_CALENDAR);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{TODO_EXIT_CALENDAR});
    });
}

// ---- New to-dos ----

// With 30 to-dos stored a new one gets the note id reply's status 3: error
// note 2899, and the list options menu it was chosen from returns.
TEST(TodoSably, ThirtyTodosFullNote) {
    RunPhone([] {
        for (int i = 0; i < 30; ++i) ASSERT_NE(Store({"Task"}), 0u) << i;
        EXPECT_EQ(Store({"One more"}), 0u) << "the class holds 30";
        OpenToList();
        ListOptions();
        MenuPick(TODO_ITEM_NEW);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_NOT_SAVED); }));
        EXPECT_EQ(Todo()->writes, 0u);
        CloseNote();
        ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_LIST_MENU); }));
        MenuPick(TODO_ITEM_NEW, 1);  // cancelled: the list
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->count, 30u);
    });
}

// A new to-do from the empty list, its text left empty and its priority
// kept: saved with the text of 1186, normal priority, not done, type 1,
// its icon, no alarm and the deadline 14 days on at 09:00; note 2908, then
// the list with it.
TEST(TodoSably, NewTodoWithEmptyTextSavedWithItsText) {
    RunPhone([] {
        OpenToList();
        EXPECT_EQ(notelist_current()->count, 0u);
        Key(kKeySelect);
        SaveText();
        ASSERT_TRUE(SettleUntil(PriorityListShown));
        EXPECT_EQ(Todo()->options_request.selected, 1) << "normal preselected";
        EXPECT_EQ(Todo()->options_request.count, 3);
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_SAVED); }));
        const std::uint32_t id = Todo()->selected_id;
        ASSERT_NE(id, 0u);
        const Stored s = ReadBack(id);
        ASSERT_TRUE(s.found);
        std::u16string expected;
        InUi([&] {
            const ucs2_char* t = text_get(TEXT_ID(TODO_T_EMPTY_SUBJECT), text_current_language);
            expected = U(t, ucs2_strlen(t));
        });
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(s.subject, expected);
        EXPECT_EQ(s.note.category, TODO_CLASS);
        EXPECT_EQ(s.note.type, TODO_NOTE_TYPE);
        EXPECT_EQ(s.note.icon, TODO_ICON);
        EXPECT_EQ(s.note.alarm_lead, kNoAlarm);
        EXPECT_EQ(s.note.priority, TODO_PRIORITY_NORMAL);
        EXPECT_EQ(s.note.todo_state, TODO_NOT_DONE);
        EXPECT_EQ(s.note.start_year, 2003);
        EXPECT_EQ(s.note.start_month, 5);
        EXPECT_EQ(s.note.start_day, 31);
        EXPECT_EQ(s.note.start_hour, 9);
        EXPECT_EQ(s.note.start_minute, 0);
        EXPECT_EQ(s.note.end_day, 31);
        EXPECT_EQ(s.note.end_hour, 9);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->count, 1u);
    });
}

// A note closed otherwise than by running its course ends the list with 0.
TEST(TodoSably, NoteClosedByTheEndKeyEndsWithZero) {
    RunPhone([] {
        OpenToList();
        Key(kKeySelect);
        SaveText();
        ASSERT_TRUE(SettleUntil(PriorityListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_SAVED); }));
        CloseNote(1);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{TODO_EXIT_LEFT});
    });
}

// The text editor's search: a name fetched from the phonebook replaces the
// text and the editor opens again with it; a cancelled fetch or a contact
// without a name keeps the text.
TEST(TodoSably, PhonebookNameReplacesTheText) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        const char16_t* contact;  // null: no name field
        std::u16string text;
    };
    static const Case kCases[] = {
        {"a contact with a name", MFETCH_CHOSEN, u"Ann Smith", u"Ann Smith"},
        {"cancelled", MFETCH_CANCELLED, u"Ann Smith", u"Buy"},
        {"a contact without a name", MFETCH_CHOSEN, nullptr, u"Buy"},
    };
    for (const Case& c : kCases) {
        static const Case* g_case;
        g_case = &c;
        SCOPED_TRACE(c.name);
        RunPhone([] {
            OpenToList();
            Key(kKeySelect);
            ASSERT_TRUE(SettleUntil(TextEditorShown));
            Type("Buy");
            Key(kKeySoftA);
            ASSERT_TRUE(SettleUntil([] {
                auto* e = Todo() ? static_cast<edit_delegApplication*>(Todo()->text_editor) : nullptr;
                return e && OptionsShown(e->options);
            }));
            // The search option of the editor's list.
            int search = -1, focus = 0;
            InUi([&] {
                auto* e = static_cast<edit_delegApplication*>(Todo()->text_editor);
                const OptListDelegStart* list = e->options_record;
                for (int i = 0; list && i < list->count; ++i)
                    if (list->items[i] == TEXT_ID(TODO_T_SEARCH)) search = i;
                focus = static_cast<opt_delegApplication*>(e->options)->selected;
            });
            ASSERT_GE(search, 0) << "search offered";
            for (int i = focus; i < search; ++i) Key(0xE008);
            Key(kKeySoftA);
            ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_FETCH); }));
            EXPECT_EQ(Todo()->fetch_request.browse_kind, 0xFE);
            EXPECT_EQ(Todo()->fetch_request.browse_values[0], TEXT_ID(TODO_T_PHONEBOOK));
            InUi([] {
                // The fetch's result as the fetch gives it; the real fetch
                // then goes without reporting.
                void* fetch = Todo()->fetch;
                auto* r = static_cast<MfetchResult*>(os_block_alloc(sizeof(MfetchResult)));
                std::memset(r, 0, sizeof *r);
                r->kind = g_case->kind;
                if (g_case->contact) {
                    r->contact_data = kmf_sb_seq_new();
                    kmf_sb_node* f = kmf_sb_new(7);
                    const std::u16string name = g_case->contact;
                    std::memcpy(kmf_sb_bytes(f) + 6, name.data(), name.size() * 2);
                    kmf_sb_seq_append(r->contact_data, f);
                }
                ooc_send1(Todo(), MFETCH_RESULT, ooc_ptr(r));
                if (fetch) {
                    DialogFrame_Of(fetch)->caller = nullptr;
                    ooc_send0(fetch, DLG_TERMINATE);
                }
            });
            ASSERT_TRUE(SettleUntil(TextEditorShown));
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Todo()->text)), g_case->text);
            SaveText();
            ASSERT_TRUE(SettleUntil(PriorityListShown));
            Key(kKeySoftA);
            ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_SAVED); }));
            EXPECT_EQ(ReadBack(Todo()->selected_id).subject, g_case->text);
            CloseNote();
            ASSERT_TRUE(SettleUntil(ListShown));
        });
    }
}

// ---- The to-do's operations ----

// Marked done the deadline becomes the moment it was marked; marked not
// done again today + 14 days at 09:00. The to-do menu offers the mark the
// state allows, and the deadline only while not done.
TEST(TodoSably, DoneAndUndoneDeadlines) {
    RunPhone(
        [] {
            const std::uint32_t id = Store({"Pay bills", TODO_PRIORITY_NORMAL, TODO_NOT_DONE, {2003, 6, 2}, 18, 30});
            OpenToList();
            TodoOptions();
            MenuShown m = LastMenu();
            EXPECT_EQ(m.default_item, TODO_ITEM_EDIT);
            EXPECT_TRUE(Shown(m, TODO_ITEM_MARK_DONE));
            EXPECT_FALSE(Shown(m, TODO_ITEM_MARK_UNDONE));
            EXPECT_TRUE(Shown(m, TODO_ITEM_DEADLINE));
            EXPECT_FALSE(Shown(m, TODO_ITEM_NEW));
            EXPECT_TRUE(Shown(m, TODO_ITEM_PRIORITY));
            MenuPick(TODO_ITEM_MARK_DONE);
            ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_MARKED_DONE); }));
            Stored s = ReadBack(id);
            ASSERT_TRUE(s.found);
            EXPECT_EQ(s.note.todo_state, TODO_DONE);
            EXPECT_EQ(s.note.start_year, 2003);
            EXPECT_EQ(s.note.start_month, 5);
            EXPECT_EQ(s.note.start_day, 17);
            EXPECT_EQ(s.note.start_hour, 10);
            EXPECT_EQ(s.note.start_minute, 42);
            EXPECT_EQ(s.note.end_day, 17);
            EXPECT_EQ(s.note.end_minute, 42);
            EXPECT_EQ(s.note.alarm_lead, kNoAlarm);
            EXPECT_EQ(s.subject, u"Pay bills");
            CloseNote();
            ASSERT_TRUE(SettleUntil(ViewerShown)) << "the viewer again";

            TodoOptions();
            m = LastMenu();
            EXPECT_FALSE(Shown(m, TODO_ITEM_MARK_DONE));
            EXPECT_TRUE(Shown(m, TODO_ITEM_MARK_UNDONE));
            EXPECT_FALSE(Shown(m, TODO_ITEM_DEADLINE));
            MenuPick(TODO_ITEM_MARK_UNDONE);
            ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_MARKED_UNDONE); }));
            s = ReadBack(id);
            EXPECT_EQ(s.note.todo_state, TODO_NOT_DONE);
            EXPECT_EQ(s.note.start_month, 5);
            EXPECT_EQ(s.note.start_day, 31);
            EXPECT_EQ(s.note.start_hour, 9);
            EXPECT_EQ(s.note.start_minute, 0);
            EXPECT_EQ(s.note.end_day, 31);
            CloseNote();
            ASSERT_TRUE(SettleUntil(ViewerShown));
        },
        TimeScript{true, 10, 42});
}

// The priority set to the value it has shows 2906 and writes nothing; a
// new value is written, with the same note.
TEST(TodoSably, SamePriorityShowsItsNoteWithoutAWrite) {
    RunPhone([] {
        const std::uint32_t id = Store({"Pay bills", TODO_PRIORITY_LOW});
        OpenToList();
        TodoOptions();
        MenuPick(TODO_ITEM_PRIORITY);
        ASSERT_TRUE(SettleUntil(PriorityListShown));
        EXPECT_EQ(Todo()->options_request.selected, 2) << "low preselected";
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_PRIORITY_SET); }));
        EXPECT_EQ(Todo()->writes, 0u);
        CloseNote();
        TodoOptions();
        MenuPick(TODO_ITEM_PRIORITY);
        ASSERT_TRUE(SettleUntil(PriorityListShown));
        Key(kKeyUp);
        Key(kKeyUp);
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_PRIORITY_SET); }));
        EXPECT_EQ(Todo()->writes, 1u);
        EXPECT_EQ(ReadBack(id).note.priority, TODO_PRIORITY_HIGH);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ViewerShown));
    });
}

// The list options menu offers only the order not in use; switching the
// order resets the list index to 0, choosing the order in use keeps it.
TEST(TodoSably, OrderSwitchResetsTheIndex) {
    RunPhone([] {
        Store({"First", TODO_PRIORITY_HIGH});
        Store({"Second", TODO_PRIORITY_NORMAL});
        Store({"Third", TODO_PRIORITY_LOW});
        OpenToList();
        Key(0xE008);  // down to the second
        Key(0xE008);
        ListOptions();
        EXPECT_EQ(Todo()->selected_index, 2);
        MenuShown m = LastMenu();
        EXPECT_EQ(m.default_item, TODO_ITEM_VIEW);
        EXPECT_TRUE(Shown(m, TODO_ITEM_SORT_DEADLINE));
        EXPECT_FALSE(Shown(m, TODO_ITEM_SORT_PRIORITY));
        EXPECT_FALSE(Shown(m, TODO_ITEM_DELETE_DONE)) << "no done to-dos";
        EXPECT_FALSE(Shown(m, TODO_ITEM_EDIT));
        EXPECT_TRUE(Shown(m, TODO_ITEM_TO_CALENDAR));
        MenuPick(TODO_ITEM_SORT_DEADLINE);
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->start.order, TODO_SORT_DEADLINE);
        EXPECT_EQ(notelist_current()->start.position, 0);
        EXPECT_EQ(Todo()->selected_index, 0);

        ListOptions();
        m = LastMenu();
        EXPECT_FALSE(Shown(m, TODO_ITEM_SORT_DEADLINE));
        EXPECT_TRUE(Shown(m, TODO_ITEM_SORT_PRIORITY));
        const std::uint16_t index = Todo()->selected_index;
        MenuPick(TODO_ITEM_SORT_DEADLINE);  // the order in use
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->start.position, index);
        ListOptions();
        MenuPick(TODO_ITEM_SORT_PRIORITY);
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->start.order, TODO_SORT_PRIORITY);
        EXPECT_EQ(Todo()->selected_index, 0);
    });
}

// A check reply other than 0, 2 and 3 (the to-do gone after it was read)
// returns to the list instead of waiting for ever.
TEST(TodoSably, CheckReplyOfAGoneTodoReturnsToTheList) {
    RunPhone([] {
        Store({"Pay bills"});
        Store({"Keep"});
        OpenToList();
        TodoOptions();
        // The to-do deleted behind the list's back, then its text edited.
        const std::uint32_t shown = Todo()->selected_id;
        ASSERT_NE(shown, 0u);
        cldr_client::Clear();
        InUi([&] {
            cldr_client::Send({0, CLDR_NOTE_DELETE_REQ, 0, 0, static_cast<std::uint8_t>(shown >> 24),
                               static_cast<std::uint8_t>(shown >> 16), static_cast<std::uint8_t>(shown >> 8),
                               static_cast<std::uint8_t>(shown), 0, 0, 0, 0});
        });
        ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_DELETE_RESP).empty(); }));
        MenuPick(TODO_ITEM_EDIT);
        ASSERT_TRUE(SettleUntil(ListShown)) << "not waiting for ever";
        EXPECT_EQ(Todo()->selected_id, 0u);
        EXPECT_EQ(Todo()->text_editor, nullptr);
        EXPECT_EQ(notelist_current()->count, 1u);
    });
}

// Delete from the to-do menu: the question (its key B answers yes), no
// returns to the to-do menu; yes deletes, note 2896, the list without it.
TEST(TodoSably, DeleteFromTheTodoMenu) {
    RunPhone([] {
        const std::uint32_t id = Store({"Pay bills"});
        OpenToList();
        TodoOptions();
        auto asked = [] { return InWait(TODO_W_QUERY) && Todo()->query && dialog_test::PanelOf(Todo()->query); };
        MenuPick(TODO_ITEM_DELETE);
        ASSERT_TRUE(SettleUntil(asked));
        EXPECT_EQ(Todo()->query_request.question, TEXT_ID(TODO_T_DELETE_QUESTION));
        Key(kKeySoftA);  // answer 2: no
        ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_TODO_MENU); }));
        EXPECT_TRUE(ReadBack(id).found) << "kept";
        MenuPick(TODO_ITEM_DELETE);
        ASSERT_TRUE(SettleUntil(asked));
        Key(kKeyBack);  // answer 1: yes
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_DELETED); }));
        EXPECT_FALSE(ReadBack(id).found) << "deleted";
        EXPECT_EQ(Todo()->selected_id, 0u);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->count, 0u);
    });
}

// Delete done to-dos: offered while a done to-do exists; yes deletes the
// done ones only, note 2888, the list.
TEST(TodoSably, DeleteDoneTodos) {
    RunPhone([] {
        const std::uint32_t done = Store({"Buy milk", TODO_PRIORITY_HIGH, TODO_DONE, {2003, 5, 10}, 12, 0});
        const std::uint32_t open = Store({"Pay bills"});
        OpenToList();
        ListOptions();
        EXPECT_TRUE(Shown(LastMenu(), TODO_ITEM_DELETE_DONE));
        MenuPick(TODO_ITEM_DELETE_DONE);
        ASSERT_TRUE(SettleUntil(
            [] { return InWait(TODO_W_QUERY) && Todo()->query && dialog_test::PanelOf(Todo()->query); }));
        EXPECT_EQ(Todo()->query_request.question, TEXT_ID(TODO_T_DELETE_DONE_QUESTION));
        Key(kKeyBack);  // yes
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_DONE_DELETED); }));
        EXPECT_FALSE(ReadBack(done).found);
        EXPECT_TRUE(ReadBack(open).found);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->count, 1u);
        ListOptions();
        EXPECT_FALSE(Shown(LastMenu(), TODO_ITEM_DELETE_DONE)) << "none left";
    });
}

// A child held by another application: the busy note 1629, then the list.
TEST(TodoSably, ViewerHeldElsewhereGivesTheBusyNote) {
    RunPhone([] {
        Store({"Pay bills"});
        OpenToList();
        void* other = nullptr;
        InUi([&] { other = cldr_viewnoteApplication_create(0, nullptr); });
        ASSERT_NE(other, nullptr);
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_BUSY); }));
        InUi([&] { ooc_send0(other, NOTE_VIEW_TERMINATE); });
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ViewerShown)) << "free again";
    });
}

// Back out of the note sending and of the deadline editor: the to-do menu
// again.
TEST(TodoSably, BackFromSendingAndFromTheDeadline) {
    RunPhone([] {
        Store({"Pay bills"});
        OpenToList();
        TodoOptions();
        MenuPick(TODO_ITEM_SEND);
        ASSERT_TRUE(SettleUntil([] {
            auto* s = Todo() ? static_cast<cldr_sendApplication*>(Todo()->sender) : nullptr;
            return InWait(TODO_W_SEND) && s && OptionsShown(s->opt_deleg);
        }));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_TODO_MENU); }));
        EXPECT_EQ(Todo()->send_result, CLDR_SEND_BACK);

        MenuPick(TODO_ITEM_DEADLINE);
        ASSERT_TRUE(SettleUntil([] {
            cldr_makenoteApplication* e = cldr_makenote_current();
            return InWait(TODO_W_DEADLINE_REPORT) && e && cldr_makenote_dialog(e) &&
                   dialog_test::PanelOf(cldr_makenote_dialog(e));
        }));
        EXPECT_EQ(Todo()->editor_request.mode, CLDR_MAKENOTE_ADD_DATE);
        EXPECT_EQ(Todo()->editor_request.note_id, Todo()->selected_id);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil([] { return InWait(TODO_W_TODO_MENU); }));
        EXPECT_EQ(Todo()->editor_report.result, CLDR_MAKENOTE_CANCELLED);
        EXPECT_EQ(Todo()->writes, 0u);
    });
}

// ---- The list ----

// The list of a high-priority to-do written through the list and one
// marked done, as the user sees it.
TEST(TodoSably, ListGolden) {
    RunPhone([] {
        const std::uint32_t bills = Store({"Pay bills", TODO_PRIORITY_NORMAL, TODO_NOT_DONE, {2003, 5, 20}, 18, 0});
        OpenToList();
        ListOptions();
        MenuPick(TODO_ITEM_NEW);
        ASSERT_TRUE(SettleUntil(TextEditorShown));
        Type("Buy milk");
        SaveText();
        ASSERT_TRUE(SettleUntil(PriorityListShown));
        Key(kKeyUp);
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_SAVED); }));
        const Stored milk = ReadBack(Todo()->selected_id);
        EXPECT_EQ(milk.subject, u"Buy milk");
        EXPECT_EQ(milk.note.priority, TODO_PRIORITY_HIGH);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        // "Pay bills" marked done through its viewer.
        Todo()->selected_id = bills;
        Key(0xE008);
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ViewerShown));
        ASSERT_EQ(Todo()->selected_id, bills);
        TodoOptions();
        MenuPick(TODO_ITEM_MARK_DONE);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(TODO_T_MARKED_DONE); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil(ViewerShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->count, 2u);
        dialog_test::Settle();
        EXPECT_TRUE(golden::MatchesGolden("todo_list", gdi_lcd_disp));
    });
}

// ---- Rules ----

TEST(TodoSably, DeadlineDateAndPriorityIndex) {
    struct DeadlineCase {
        time_date today;
        time_date expected;
    };
    const DeadlineCase deadlines[] = {
        {{2003, 5, 17}, {2003, 5, 31}},
        {{2003, 12, 25}, {2004, 1, 8}},
        {{2004, 2, 20}, {2004, 3, 5}},
        {{2101, 12, 20}, {2101, 12, 31}} /* the date library's last day: fewer days */,
        {{2101, 12, 31}, {2101, 12, 31}},
    };
    for (const DeadlineCase& c : deadlines) {
        const time_date d = todo_sably_deadline_date(c.today, TODO_DEADLINE_DAYS);
        EXPECT_EQ(d.year, c.expected.year) << c.today.year << "-" << int(c.today.month) << "-" << int(c.today.day);
        EXPECT_EQ(d.month, c.expected.month);
        EXPECT_EQ(d.day, c.expected.day);
    }
    std::uint8_t p = 0;
    for (std::uint8_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(todo_sably_priority_of_index(i, &p));
        EXPECT_EQ(todo_sably_index_of_priority(p), i);
    }
    EXPECT_FALSE(todo_sably_priority_of_index(3, &p));
    EXPECT_EQ(todo_sably_index_of_priority(0), 1) << "an unknown priority as normal";
}

}  // namespace
