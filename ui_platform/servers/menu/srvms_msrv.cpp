// The menu server: requests of resource 0x18 with their queue and replies,
// subscriber notifications, the shown menu with its list, navigation,
// number entry, the key and long-press timers and the title.
#include <cstring>
#include <mutex>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "srvms_msgmenu.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "srvms_panel.h"
#include "text.h"
#include "text_ids.h"
#include "zn.h"

extern const OocClass MenuServer_Class;

namespace {

// ---- Instance ----

struct QueueNode {
    std::uint8_t* payload;
    void* sender;
    std::uint16_t key;
    QueueNode* next;
};

struct MenuServer {
    PanelApp base;
    MENU_ELEMENT* current;
    MENU_ELEMENT* const* roots;
    QueueNode* queue;
    char16_t title[46];
    MENU_STACK* numbers;
    MENU_STACK* displays;
    MENU_STACK* history;
    MENU_STACK* path;
    std::uint32_t key_timer;
    std::uint32_t long_timer;
    std::uint16_t fill_mode;
    std::uint16_t current_item;
    std::uint8_t remembered;
    std::uint8_t timer_step;
    std::uint8_t entry_state;
    std::uint8_t typed;
    std::uint8_t select_typed;
    std::uint8_t moved;
    std::uint8_t flags;
    std::uint8_t position;  // 1-based child index of the highlighted child
    std::uint8_t index;     // 0-based listed index of the highlighted child
    std::uint8_t pending;
    std::uint8_t open_flags;
    std::uint8_t drop;
    std::uint8_t chaining;
    std::uint8_t last_slot;
    std::uint8_t type2_sent;
    std::uint8_t busy;  // a panel change or list fill is under way
};

constexpr std::uint8_t kShown = 0x01;
constexpr std::uint8_t kReady = 0x80;
constexpr unsigned kPathDepth = 10, kNumberDepth = 15, kHistoryDepth = 18;

MenuServer g_server;
std::uint8_t g_activity = 0;
MENU_ELEMENT* const* g_roots_override = nullptr;
const MENU_SET* g_sets_override = nullptr;

std::mutex g_log_lock;
std::vector<std::string> g_log;
std::vector<MenuServerCommand> g_commands;
void (*g_log_hook)() = nullptr;
void Log(const std::string& s) {
    {
        std::lock_guard<std::mutex> lock(g_log_lock);
        g_log.push_back(s);
    }
    if (g_log_hook) g_log_hook();
}
std::string N(OocWord v) { return std::to_string(static_cast<long long>(static_cast<std::intptr_t>(v))); }

MenuServer* M() { return &g_server; }

// ---- The phone's own menu tree ----

// An entry's text is shown by view 3, the list (widget 3) of the menu panel.
const MENU_TEMPLATE kTemplates[] = {{1, 1, 3, nullptr}, {0, 0, 0, nullptr}};
const MENU_VIEW kViews[] = {{1, MENU_LIST_ID, 0, 0, 0, 199, 198}, {0, 0, 0, 0, 0, 0, 0}};
// A setting's or a counter's row (definition 1): its label (kind 1,
// position 1) over the value its application keeps (kind 1, position 2),
// two lines of the list (view type 5).
const MENU_TEMPLATE kValueTemplates[] = {{1, 1, 3, nullptr}, {1, 2, 3, nullptr}, {0, 0, 0, nullptr}};
const MENU_VIEW kValueViews[] = {{1, MENU_LIST_ID, 5, 0, 0, 199, 198}, {0, 0, 0, 0, 0, 0, 0}};
constexpr std::uint8_t kValueRow = 1;
const MENU_DEF kRows[] = {{0, kTemplates, kViews, &menu_panel_definitions[0]},
                          {kValueRow, kValueTemplates, kValueViews, &menu_panel_definitions[0]}};
const MENU_SET kPhoneSets[MENU_SETS] = {{0, 1, kRows}, {1, 1, kRows}, {2, 1, kRows},
                                        {3, 1, kRows}, {4, 1, kRows}, {5, 1, kRows}};

// A text of the language pack as an item's value: shown in the phone's
// language.
OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

// The entries' texts until their applications bring their own.
#define ENTRY_DATA(n, text) MENU_ITEM_DATA g_data_##n = {Text(text), 0, 0};
ENTRY_DATA(1, TXT_MENU_MESSAGES) ENTRY_DATA(2, TXT_MENU_CONTACTS) ENTRY_DATA(3, TXT_MENU_CALLS)
ENTRY_DATA(4, TXT_MENU_SETTINGS) ENTRY_DATA(5, TXT_MENU_TOOLS) ENTRY_DATA(6, TXT_MENU_BROWSER)
ENTRY_DATA(7, TXT_MENU_CONTACTS) ENTRY_DATA(8, TXT_MENU_CALLS)
#undef ENTRY_DATA
// The phone's own "Select" of the left soft key.
constexpr std::uint16_t kTextSelect = 2776, kTextBack = 2731;
#define ENTRY_ITEM(n) \
    MENU_ITEM g_item_##n[] = {{&g_data_##n, 0, 0x02, menu_item_kind_byte(1, 1, true), menu_item_type_byte(0, 0)}};
ENTRY_ITEM(1) ENTRY_ITEM(2) ENTRY_ITEM(3) ENTRY_ITEM(4) ENTRY_ITEM(5) ENTRY_ITEM(6) ENTRY_ITEM(7) ENTRY_ITEM(8)
#undef ENTRY_ITEM
MENU_ELEMENT_STATE g_states[10];
MENU_ELEMENT g_entries[8] = {
    {&g_states[0], g_item_1, menu_pack(0x0890, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[1], g_item_2, menu_pack(0x0891, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[2], g_item_3, menu_pack(0x0892, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[3], g_item_4, menu_pack(0x0893, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[4], g_item_5, menu_pack(0x0894, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[5], g_item_6, menu_pack(0x0895, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[6], g_item_7, menu_pack(0x0896, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[7], g_item_8, menu_pack(0x0897, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
};

// The Java entry of the main menu. Each row shows its text (kind 1) and
// has a "Select" item for the left soft key and the typed number (kind 2,
// position 1, the default): the Java entry's enters it (action code 6); its
// rows' report to their applications (action kind 1) from slot 2, which
// they read as the activation type. The Java applications menu (object
// 0xE2) owns the installed applications (31), the e-mail MIDlet (34), the
// two download-link categories (3 and 32) and the free memory (33); the
// Java options list application (0xE4) owns 0x0023.
constexpr std::uint16_t kJavaEntry = 0x0898;
constexpr std::uint16_t kJavaManager = 0xE2, kJavaOptions = 0xE4;
constexpr std::uint8_t kJavaSlot = 2;
constexpr std::uint8_t kEnter = 6 << 2;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;
MENU_ITEM_DATA g_java_data = {Text(TXT_MENU_JAVA), 0, 0};
MENU_ITEM_DATA g_java_select = {Text(kTextSelect), 0, 0};
MENU_ITEM g_java_item[] = {
    {&g_java_data, 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_java_select, 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
struct JavaRow {
    std::uint16_t id;
    std::uint16_t owner;
    std::uint16_t text;
};
// The categories' and the memory's texts are the Java applications' own.
constexpr JavaRow kJavaRows[] = {
    {31, kJavaManager, TXT_MENU_JAVA_APPLICATIONS}, {34, kJavaManager, TXT_MENU_JAVA_EMAIL},
    {3, kJavaManager, 1340},                        {32, kJavaManager, 746},
    {33, kJavaManager, 750},                        {0x0023, kJavaOptions, TXT_MENU_JAVA_SETTINGS},
};
constexpr unsigned kJavaRowCount = sizeof kJavaRows / sizeof kJavaRows[0];
MENU_ELEMENT_STATE g_java_states[kJavaRowCount + 1];
MENU_ITEM_DATA g_java_row_data[kJavaRowCount][2];
MENU_ITEM g_java_row_items[kJavaRowCount][2];
MENU_ELEMENT g_java_rows[kJavaRowCount];
MENU_ELEMENT* g_java_children[kJavaRowCount + 1];
MENU_ELEMENT g_java_entry = {&g_java_states[kJavaRowCount], g_java_item, menu_pack(kJavaEntry, MENU_TYPE_SUBMENU, 0),
                             g_java_children, nullptr, nullptr, nullptr, 0};
// Fills the Java entry's rows (once, before the tree is first used).
const bool g_java_built = [] {
    for (unsigned k = 0; k < kJavaRowCount; ++k) {
        const JavaRow& r = kJavaRows[k];
        g_java_row_data[k][0] = MENU_ITEM_DATA{Text(r.text), 0, 0};
        g_java_row_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), r.owner, 0};
        g_java_row_items[k][0] = MENU_ITEM{&g_java_row_data[k][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                           menu_item_type_byte(0, 0)};
        g_java_row_items[k][1] = MENU_ITEM{&g_java_row_data[k][1], kJavaSlot, kSelectFlags,
                                           menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        g_java_rows[k] = MENU_ELEMENT{&g_java_states[k], g_java_row_items[k], menu_pack(r.id, MENU_TYPE_ENTRY, 0),
                                      nullptr,           nullptr,             nullptr,
                                      nullptr,           0};
        g_java_children[k] = &g_java_rows[k];
    }
    g_java_children[kJavaRowCount] = nullptr;
    return true;
}();

// The Organiser entry of the main menu (0x0899): the calendar (379), the
// to-do list (1151) and the calendar's notes (302), whose owner is the
// calendar launcher (object 0x9A, action kind 1). Each row shows its text
// and has a "Select" (kind 2, position 1, the default) that reports slot 3,
// which the launcher reads as the selection; the calendar's row shows its
// text over the day of the month (slot 5, a text by value type 1, which the
// launcher keeps), and the launcher hears the row focused (9) and left (6).
// The entry's own "Select" enters it.
constexpr std::uint16_t kOrganiserEntry = 0x0899, kCalendarLauncher = 0x9A;
constexpr std::uint16_t kCalendarRow = 379, kTodoRow = 1151, kNotesRow = 302;
constexpr std::uint16_t kTextOrganiser = 2514, kTextCalendar = 2517, kTextTodo = 2519, kTextNotes = 2520;
constexpr std::uint8_t kOrganiserSelectSlot = 3, kCalendarDaySlot = 5;
const MENU_OBSERVER kCalendarRowWatch[] = {{kCalendarRow, 0, 9, kCalendarLauncher, 0, 0},
                                           {kCalendarRow, 0, 6, kCalendarLauncher, 0, MENU_OBSERVER_LAST}};
MENU_ITEM_DATA g_organiser_data[2] = {{Text(kTextOrganiser), 0, 0}, {Text(kTextSelect), 0, 0}};
MENU_ITEM g_organiser_item[] = {
    {&g_organiser_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_organiser_data[1], 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
MENU_ITEM_DATA g_organiser_rows_data[3][3] = {
    {{Text(kTextCalendar), kCalendarLauncher, 0},
     {reinterpret_cast<OocWord>(u""), kCalendarLauncher, 0},
     {Text(kTextSelect), kCalendarLauncher, 0}},
    {{Text(kTextTodo), kCalendarLauncher, 0}, {Text(kTextSelect), kCalendarLauncher, 0}, {}},
    {{Text(kTextNotes), kCalendarLauncher, 0}, {Text(kTextSelect), kCalendarLauncher, 0}, {}}};
#define ORGANISER_TEXT(r) \
    {&g_organiser_rows_data[r][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)}
#define ORGANISER_SELECT(r, n) \
    {&g_organiser_rows_data[r][n], kOrganiserSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, true), \
     menu_item_type_byte(0, 1)}
MENU_ITEM g_calendar_row_items[] = {
    ORGANISER_TEXT(0),
    {&g_organiser_rows_data[0][1], kCalendarDaySlot, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)},
    ORGANISER_SELECT(0, 2)};
MENU_ITEM g_todo_row_items[] = {ORGANISER_TEXT(1), ORGANISER_SELECT(1, 1)};
MENU_ITEM g_notes_row_items[] = {ORGANISER_TEXT(2), ORGANISER_SELECT(2, 1)};
#undef ORGANISER_TEXT
#undef ORGANISER_SELECT
// The calendar's row is two lines: its text over the day (definition 1).
MENU_ELEMENT_STATE g_organiser_states[4] = {{1, 0, 0, 0, 0, 0}, {}, {}, {}};
MENU_ELEMENT g_organiser_rows[3] = {
    {&g_organiser_states[0], g_calendar_row_items, menu_pack(kCalendarRow, MENU_TYPE_ENTRY | MENU_TYPE_LIST_A, 0),
     nullptr, nullptr, kCalendarRowWatch, nullptr, 0},
    {&g_organiser_states[1], g_todo_row_items, menu_pack(kTodoRow, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
    {&g_organiser_states[2], g_notes_row_items, menu_pack(kNotesRow, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0}};
// The alarm clock's menu (110) under Organiser after the to-do list, owned
// by the alarm clock (object 0x98, action kind 1): the alarm entry (111),
// two lines, its label over the alarm time (slot 2, which the alarm clock
// gives when it hears the entry made, 4), and a "Select" that enters it,
// which the alarm clock hears (1); in it setting the alarm time (987) and
// switching the alarm off (988), each reporting its highlight, its
// "Select" and its "Back". Items 112 and 113, the alarm entries the alarm clock answers
// for without a row of their own here, are kept hidden.
constexpr std::uint16_t kAlarmClock = 0x98;
constexpr std::uint16_t kAlarmMenu = 110, kAlarmEntry = 111, kAlarmExtra = 112, kAlarmSelected = 113,
                        kAlarmSet = 987, kAlarmOff = 988;
constexpr std::uint16_t kTextAlarmTime = 1470, kTextAlarmOff = 1465;
constexpr std::uint8_t kAlarmTimeSlot = 2, kAlarmBackSlot = 4;
const MENU_OBSERVER kAlarmEntryMade[] = {{kAlarmEntry, 0, 4, kAlarmClock, 0, MENU_OBSERVER_LAST}};
const MENU_OBSERVER kAlarmEntryOpened[] = {{kAlarmEntry, 0, 1, kAlarmClock, 0, MENU_OBSERVER_LAST}};
const MENU_OBSERVER kAlarmExtraMade[] = {{kAlarmExtra, 0, 4, kAlarmClock, 0, MENU_OBSERVER_LAST}};
MENU_ITEM_DATA g_alarm_data[6][3] = {
    {{reinterpret_cast<OocWord>(u"Alarm clock"), kAlarmClock, 0}, {Text(kTextSelect), 0, 0}, {}},
    {{Text(kTextAlarmTime), kAlarmClock, 0}, {reinterpret_cast<OocWord>(u""), kAlarmClock, 0},
     {Text(kTextSelect), 0, 0}},
    {{reinterpret_cast<OocWord>(u""), kAlarmClock, 0}, {Text(kTextSelect), kAlarmClock, 0}, {}},
    {{Text(kTextAlarmTime), kAlarmClock, 0}, {Text(kTextSelect), kAlarmClock, 0}, {}},
    {{reinterpret_cast<OocWord>(u"Set alarm"), kAlarmClock, 0}, {Text(kTextSelect), kAlarmClock, 0},
     {Text(kTextBack), kAlarmClock, 0}},
    {{Text(kTextAlarmOff), kAlarmClock, 0}, {Text(kTextSelect), kAlarmClock, 0}, {Text(kTextBack), kAlarmClock, 0}}};
#define ALARM_TEXT(r, flags) \
    {&g_alarm_data[r][0], 0, flags, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)}
#define ALARM_ENTER(r, n) \
    {&g_alarm_data[r][n], 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}
#define ALARM_SELECT(r) \
    {&g_alarm_data[r][1], kOrganiserSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, true), \
     menu_item_type_byte(0, 1)}
MENU_ITEM g_alarm_menu_items[] = {ALARM_TEXT(0, 0), ALARM_ENTER(0, 1)};
MENU_ITEM g_alarm_entry_items[] = {
    ALARM_TEXT(1, 0),
    {&g_alarm_data[1][1], kAlarmTimeSlot, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)},
    ALARM_ENTER(1, 2)};
MENU_ITEM g_alarm_extra_items[] = {ALARM_TEXT(2, 0), ALARM_SELECT(2)};
MENU_ITEM g_alarm_selected_items[] = {ALARM_TEXT(3, 0), ALARM_SELECT(3)};
// Setting the alarm and switching it off: "Select" (slot 3) and "Back"
// (slot 4), which the alarm clock answers by showing its entry again.
#define ALARM_CHOSEN(r) \
    {&g_alarm_data[r][1], kOrganiserSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, false), \
     menu_item_type_byte(0, 1)}
#define ALARM_BACK(r) \
    {&g_alarm_data[r][2], kAlarmBackSlot, MENU_ITEM_REPORT, menu_item_kind_byte(2, 2, true), menu_item_type_byte(0, 1)}
MENU_ITEM g_alarm_set_items[] = {ALARM_TEXT(4, MENU_ITEM_REPORT), ALARM_CHOSEN(4), ALARM_BACK(4)};
MENU_ITEM g_alarm_off_items[] = {ALARM_TEXT(5, MENU_ITEM_REPORT), ALARM_CHOSEN(5), ALARM_BACK(5)};
#undef ALARM_CHOSEN
#undef ALARM_BACK
#undef ALARM_TEXT
#undef ALARM_ENTER
#undef ALARM_SELECT
// The alarm entry is two lines (definition 1).
MENU_ELEMENT_STATE g_alarm_states[6] = {{}, {1, 0, 0, 0, 0, 0}, {0, MENU_STATE_HIDDEN, 0, 0, 0, 0},
                                        {0, MENU_STATE_HIDDEN, 0, 0, 0, 0}, {}, {}};
MENU_ELEMENT g_alarm_actions[2] = {
    {&g_alarm_states[4], g_alarm_set_items, menu_pack(kAlarmSet, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
    {&g_alarm_states[5], g_alarm_off_items, menu_pack(kAlarmOff, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0}};
MENU_ELEMENT* g_alarm_action_children[] = {&g_alarm_actions[0], &g_alarm_actions[1], nullptr};
MENU_ELEMENT g_alarm_rows[3] = {
    {&g_alarm_states[1], g_alarm_entry_items,
     menu_pack(kAlarmEntry, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_A | MENU_TYPE_LIST_B, 0), g_alarm_action_children,
     nullptr, kAlarmEntryMade, kAlarmEntryOpened, 0},
    {&g_alarm_states[2], g_alarm_extra_items, menu_pack(kAlarmExtra, MENU_TYPE_ENTRY | MENU_TYPE_LIST_A, 0), nullptr,
     nullptr, kAlarmExtraMade, nullptr, 0},
    {&g_alarm_states[3], g_alarm_selected_items, menu_pack(kAlarmSelected, MENU_TYPE_ENTRY, 0), nullptr, nullptr,
     nullptr, nullptr, 0}};
MENU_ELEMENT* g_alarm_children[] = {&g_alarm_rows[0], &g_alarm_rows[1], &g_alarm_rows[2], nullptr};
MENU_ELEMENT g_alarm_menu = {&g_alarm_states[0], g_alarm_menu_items, menu_pack(kAlarmMenu, MENU_TYPE_SUBMENU, 0),
                             g_alarm_children, nullptr, nullptr, nullptr, 0};

MENU_ELEMENT* g_organiser_children[] = {&g_organiser_rows[0], &g_organiser_rows[1], &g_alarm_menu,
                                        stw_menu_entry(), cdtimer_menu_entry(), &g_organiser_rows[2], nullptr};
MENU_ELEMENT g_organiser_entry = {&g_organiser_states[3], g_organiser_item,
                                  menu_pack(kOrganiserEntry, MENU_TYPE_SUBMENU, 0), g_organiser_children, nullptr,
                                  nullptr, nullptr, 0};

// The SIM toolkit application's entries (object 0xC9, action kind 1): the
// card menu's node in the main menu (862), a run-time node whose items the
// application installs (request 8) and which stays hidden while the card
// has no menu; and under Settings the confirmation setting (980) with its
// choices off (981) and on (982). The application sets their texts.
constexpr std::uint16_t kSimatkApp = 0xC9;
constexpr std::uint16_t kSimatkMenu = 862, kSimatkSetting = 980, kSimatkOff = 981, kSimatkOn = 982;
// The card menu's and the setting's first texts are the application's own
// (2542, 2547).
MENU_ITEM_DATA g_simatk_data[4] = {{Text(2542), kSimatkApp, 0},
                                   {Text(2547), kSimatkApp, 0},
                                   {Text(TXT_MENU_OFF), kSimatkApp, 0},
                                   {Text(TXT_MENU_ON), kSimatkApp, 0}};
MENU_ITEM_DATA g_simatk_select[4] = {{Text(kTextSelect), kSimatkApp, 0},
                                     {Text(kTextSelect), kSimatkApp, 0},
                                     {Text(kTextSelect), kSimatkApp, 0},
                                     {Text(kTextSelect), kSimatkApp, 0}};
// Each: its text (kind 1) and a "Select" item (kind 2, position 1, the
// default) reporting to the application; the setting's also enters it.
// The card menu's node is opened by the application (request 4 for 863),
// which decides between the card's menu and its single item.
// The slots are where the application sets the texts and what it reads
// as the event of a selection: 862's title in slot 3 (a text), its
// "Select" slot 2; 980's text in slot 1 (a text by value type 1), its
// "Select" slot 2; the choices' texts slot 0, their "Select" slot 1.
#define SIMATK_ITEM(n, text_slot, text_type, select_slot, enter)                                                \
    {{&g_simatk_data[n], text_slot, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),                         \
      menu_item_type_byte(text_type, 1)},                                                                       \
     {&g_simatk_select[n], select_slot, static_cast<std::uint8_t>(kSelectFlags | (enter ? kEnter : 0)),         \
      menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}}
MENU_ITEM g_simatk_items[4][2] = {SIMATK_ITEM(0, 3, 0, 2, false), SIMATK_ITEM(1, 1, 4, 2, true),
                                  SIMATK_ITEM(2, 0, 0, 1, false), SIMATK_ITEM(3, 0, 0, 1, false)};
#undef SIMATK_ITEM
MENU_ELEMENT_STATE g_simatk_states[4] = {{0, MENU_STATE_HIDDEN, 0, 0, 0, 0}, {}, {}, {}};
// The template of the card's items (863 on), which the application's
// install (request 8) copies once per item with four values each: the
// item's text (kind 1) reporting slot 0; "Select" (kind 2, position 1, the
// default) reporting slot 2; "Back" (kind 2, position 2) reporting slot 1
// and going back a level; and an unused fourth item. Their texts come with
// the install.
constexpr std::uint8_t kBackLevel = 3 << 2;
MENU_ITEM_DATA g_simatk_card_data[4] = {{0, kSimatkApp, 0}, {0, kSimatkApp, 0}, {0, kSimatkApp, 0}, {0, 0, 0}};
MENU_ITEM g_simatk_card_items[4] = {
    {&g_simatk_card_data[0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
    {&g_simatk_card_data[1], 2, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    {&g_simatk_card_data[2], 1, MENU_ITEM_REPORT | kBackLevel, menu_item_kind_byte(2, 2, false),
     menu_item_type_byte(0, 1)},
    {&g_simatk_card_data[3], 3, 0, menu_item_kind_byte(3, 1, true), menu_item_type_byte(0, 0)}};
MENU_ELEMENT_STATE g_simatk_card_state = {};
MENU_ELEMENT g_simatk_card_template = {&g_simatk_card_state, g_simatk_card_items,
                                       menu_pack(kSimatkMenu + 1, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
                                       nullptr, 0};
MENU_ELEMENT* g_simatk_menu_children[] = {&g_simatk_card_template, nullptr};
MENU_ELEMENT g_simatk_menu = {&g_simatk_states[0], g_simatk_items[0], menu_pack(kSimatkMenu, MENU_TYPE_RUNTIME, 0),
                              g_simatk_menu_children, nullptr, nullptr, nullptr, 0};
MENU_ELEMENT g_simatk_choices[2] = {
    {&g_simatk_states[2], g_simatk_items[2], menu_pack(kSimatkOff, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
    {&g_simatk_states[3], g_simatk_items[3], menu_pack(kSimatkOn, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
};
MENU_ELEMENT* g_simatk_choice_children[] = {&g_simatk_choices[0], &g_simatk_choices[1], nullptr};
MENU_ELEMENT g_simatk_setting = {&g_simatk_states[1], g_simatk_items[1], menu_pack(kSimatkSetting, MENU_TYPE_SUBMENU, 0),
                                 g_simatk_choice_children, nullptr, nullptr, nullptr, 0};
// The line selection under Settings (object 0xB4, action kind 1): the
// menu (294) with line 1 (295), line 2 (296) and the lock (297). Each
// shows its text (294 in slot 1, the others in slot 0; the application
// sets the selected line's and the lock's texts) and has a "Select" (kind
// 2, position 1, the default) reporting its own slot (2 to 5) to the
// application, which tells the selections apart by it; 294's also enters
// it. The application hides the menu without the service.
constexpr std::uint16_t kAlsApp = 0xB4;
struct AlsRow {
    std::uint16_t id;
    std::uint16_t text;
    std::uint8_t text_slot;
    std::uint8_t select_slot;
};
constexpr AlsRow kAlsRows[] = {{294, 1479, 1, 2}, {295, 1482, 0, 3}, {296, 1475, 0, 4}, {297, 1478, 0, 5}};
MENU_ELEMENT_STATE g_als_states[4];
MENU_ITEM_DATA g_als_data[4][2];
MENU_ITEM g_als_items[4][2];
MENU_ELEMENT g_als_rows[4];
MENU_ELEMENT* g_als_children[4] = {&g_als_rows[1], &g_als_rows[2], &g_als_rows[3], nullptr};
const bool g_als_built = [] {
    for (unsigned k = 0; k < 4; ++k) {
        const AlsRow& r = kAlsRows[k];
        const bool menu = k == 0;
        g_als_data[k][0] = MENU_ITEM_DATA{Text(r.text), kAlsApp, 0};
        g_als_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kAlsApp, 0};
        g_als_items[k][0] = MENU_ITEM{&g_als_data[k][0], r.text_slot, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
                                      menu_item_type_byte(4, 1)};
        g_als_items[k][1] = MENU_ITEM{&g_als_data[k][1], r.select_slot,
                                      static_cast<std::uint8_t>(kSelectFlags | (menu ? kEnter : 0)),
                                      menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        g_als_rows[k] = MENU_ELEMENT{&g_als_states[k], g_als_items[k],
                                     menu_pack(r.id, menu ? MENU_TYPE_SUBMENU : MENU_TYPE_ENTRY, 0),
                                     menu ? g_als_children : nullptr, nullptr, nullptr, nullptr, 0};
    }
    return true;
}();
// Automatic redial under Settings (object 0xBA, action kind 1): the
// setting (78) with its choices on (0x0336) and off (0x0337). 78 shows its
// label in slot 2 (a text by value type 1, which the application sets: 1678
// while off, 1680 while on) and its "Select" (kind 2, position 1, the
// default) enters it without a report, so that only a choice reaches the
// application; each choice shows its text in slot 0, and its "Select"
// (slot 1) reports the choice's id, which tells on from off.
constexpr std::uint16_t kRedialApp = 0xBA;
constexpr std::uint16_t kRedialSetting = 78, kRedialOn = 0x0336, kRedialOff = 0x0337;
MENU_ITEM_DATA g_redial_data[3] = {{Text(1678), kRedialApp, 0}, {Text(TXT_MENU_ON), kRedialApp, 0},
                                   {Text(TXT_MENU_OFF), kRedialApp, 0}};
MENU_ITEM_DATA g_redial_select[3] = {{Text(kTextSelect), kRedialApp, 0},
                                     {Text(kTextSelect), kRedialApp, 0},
                                     {Text(kTextSelect), kRedialApp, 0}};
MENU_ITEM g_redial_items[3][2] = {
    {{&g_redial_data[0], 2, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)},
     {&g_redial_select[0], 3, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}},
    {{&g_redial_data[1], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
     {&g_redial_select[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}},
    {{&g_redial_data[2], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
     {&g_redial_select[2], 1, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}}};
MENU_ELEMENT_STATE g_redial_states[3];
MENU_ELEMENT g_redial_choices[2] = {
    {&g_redial_states[1], g_redial_items[1], menu_pack(kRedialOn, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
    {&g_redial_states[2], g_redial_items[2], menu_pack(kRedialOff, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
};
MENU_ELEMENT* g_redial_choice_children[] = {&g_redial_choices[0], &g_redial_choices[1], nullptr};
MENU_ELEMENT g_redial_setting = {&g_redial_states[0], g_redial_items[0],
                                 menu_pack(kRedialSetting, MENU_TYPE_SUBMENU, 0), g_redial_choice_children, nullptr,
                                 nullptr, nullptr, 0};
// The network selection under Settings (object 0xC3, action kind 1): the
// menu (67, labelled with the selection mode, which the application keeps
// in slot 1: 1497 automatic, 2195 manual) with automatic (681) and manual
// (682) selection, their texts in slot 0. Each has a "Select" (kind 2,
// position 1, the default) reporting slot 2 (67, which also enters the
// menu) or 1 (the choices) to the application; it marks the mode's choice
// and hides the menu when the SIM does not offer manual selection.
constexpr std::uint16_t kNetselectApp = 0xC3;
constexpr AlsRow kNetselectRows[] = {{67, 1497, 1, 2}, {681, 1497, 0, 1}, {682, 2195, 0, 1}};
MENU_ELEMENT_STATE g_netselect_states[3];
MENU_ITEM_DATA g_netselect_data[3][2];
MENU_ITEM g_netselect_items[3][2];
MENU_ELEMENT g_netselect_rows[3];
MENU_ELEMENT* g_netselect_children[3] = {&g_netselect_rows[1], &g_netselect_rows[2], nullptr};
const bool g_netselect_built = [] {
    for (unsigned k = 0; k < 3; ++k) {
        const AlsRow& r = kNetselectRows[k];
        const bool menu = k == 0;
        g_netselect_data[k][0] = MENU_ITEM_DATA{Text(r.text), kNetselectApp, 0};
        g_netselect_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kNetselectApp, 0};
        g_netselect_items[k][0] = MENU_ITEM{&g_netselect_data[k][0], r.text_slot, MENU_ITEM_REPORT,
                                            menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)};
        g_netselect_items[k][1] = MENU_ITEM{&g_netselect_data[k][1], r.select_slot,
                                            static_cast<std::uint8_t>(kSelectFlags | (menu ? kEnter : 0)),
                                            menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        g_netselect_rows[k] = MENU_ELEMENT{&g_netselect_states[k], g_netselect_items[k],
                                           menu_pack(r.id, menu ? MENU_TYPE_SUBMENU : MENU_TYPE_ENTRY, 0),
                                           menu ? g_netselect_children : nullptr, nullptr, nullptr, nullptr, 0};
    }
    return true;
}();
// The supplementary services application's entries under Settings
// (object 0xCB, action kind 1): call divert (2187) with its types and
// their activate, cancel and check status items, call barring (153) with
// its types, cancelling all and the password change, call waiting (203),
// own number presentation (207) and the closed user group (225) with
// their choices. Each row shows its text in slot 1 (a text by value type
// 1, which the application replaces for 207 and 225) and has a "Select"
// (kind 2, position 1, the default) reporting slot 2 to the application;
// a sub-menu's also enters it; "Back" (kind 2, position 2) goes up a
// level. The application hides and shows them by the SIM's service
// profile.
constexpr std::uint16_t kSsApp = 0xCB;
constexpr std::uint16_t kSsActivate = TXT_MENU_SS_ACTIVATE, kSsCancel = TXT_MENU_SS_CANCEL, kSsStatus = TXT_MENU_SS_STATUS;
constexpr std::uint16_t kSsToMailbox = TXT_MENU_SS_TO_MAILBOX, kSsRecent = TXT_MENU_SS_RECENT, kSsToOther = TXT_MENU_SS_TO_OTHER;
struct SsRow {
    std::uint16_t id;
    std::uint16_t parent;  // 0: Settings
    std::uint16_t text;
};
constexpr SsRow kSsRows[] = {
    {2187, 0, 2022},     {175, 2187, 2047},   {183, 175, kSsActivate}, {184, 175, kSsCancel},
    {185, 175, kSsStatus}, {176, 2187, 2048}, {186, 176, kSsActivate}, {187, 176, kSsCancel},
    {188, 176, kSsStatus}, {177, 2187, 2049}, {189, 177, kSsActivate}, {190, 177, kSsCancel},
    {191, 177, kSsStatus}, {178, 2187, 2050}, {192, 178, kSsActivate}, {193, 178, kSsCancel},
    {194, 178, kSsStatus}, {179, 2187, 2044}, {195, 179, kSsActivate}, {196, 179, kSsCancel},
    {180, 2187, 2046},   {197, 180, kSsActivate}, {198, 180, kSsCancel}, {199, 180, kSsStatus},
    {181, 2187, 2045},   {200, 181, kSsActivate}, {201, 181, kSsCancel}, {202, 181, kSsStatus},
    {182, 2187, TXT_MENU_SS_CANCEL_ALL},   {153, 0, TXT_MENU_SS_BARRING},      {154, 153, 2000},      {155, 154, kSsActivate},
    {156, 154, kSsCancel}, {157, 154, kSsStatus}, {158, 153, 2004},  {159, 158, kSsActivate},
    {160, 158, kSsCancel}, {161, 158, kSsStatus}, {162, 153, 2003},  {163, 162, kSsActivate},
    {164, 162, kSsCancel}, {165, 162, kSsStatus}, {166, 153, 2001},  {167, 166, kSsActivate},
    {168, 166, kSsCancel}, {169, 166, kSsStatus}, {170, 153, 2002},  {171, 170, kSsActivate},
    {172, 170, kSsCancel}, {173, 170, kSsStatus}, {174, 153, TXT_MENU_SS_CANCEL_ALL},  {41, 153, TXT_MENU_SS_PASSWORD},
    {203, 0, 2028},      {204, 203, kSsActivate}, {205, 203, kSsCancel}, {206, 203, kSsStatus},
    {207, 0, 1770},      {208, 207, TXT_MENU_SS_NETWORK_DEFAULT},    {209, 207, TXT_MENU_ON}, {210, 207, TXT_MENU_OFF},
    {225, 0, 1820},      {226, 225, TXT_MENU_OFF}, {227, 225, TXT_MENU_ON}, {228, 225, TXT_MENU_SS_PREFERENTIAL},
    // Where a divert goes, under each activate item: the mailbox, the three
    // recent numbers (the application hides the empty ones and names the
    // others), another number.
    {259, 183, kSsToMailbox}, {260, 183, kSsRecent}, {261, 183, kSsRecent}, {262, 183, kSsRecent}, {263, 183, kSsToOther},
    {264, 186, kSsToMailbox}, {265, 186, kSsRecent}, {266, 186, kSsRecent}, {267, 186, kSsRecent}, {268, 186, kSsToOther},
    {269, 189, kSsToMailbox}, {270, 189, kSsRecent}, {271, 189, kSsRecent}, {272, 189, kSsRecent}, {273, 189, kSsToOther},
    {274, 192, kSsToMailbox}, {275, 192, kSsRecent}, {276, 192, kSsRecent}, {277, 192, kSsRecent}, {278, 192, kSsToOther},
    {279, 195, kSsToMailbox}, {280, 195, kSsRecent}, {281, 195, kSsRecent}, {282, 195, kSsRecent}, {283, 195, kSsToOther},
    {284, 197, kSsToMailbox}, {285, 197, kSsRecent}, {286, 197, kSsRecent}, {287, 197, kSsRecent}, {288, 197, kSsToOther},
    {289, 200, kSsToMailbox}, {290, 200, kSsRecent}, {291, 200, kSsRecent}, {292, 200, kSsRecent}, {293, 200, kSsToOther},
};
constexpr unsigned kSsRowCount = sizeof kSsRows / sizeof kSsRows[0];
constexpr bool SsIsMenu(std::uint16_t id) {
    for (const SsRow& r : kSsRows)
        if (r.parent == id) return true;
    return false;
}
constexpr unsigned SsTopCount() {
    unsigned n = 0;
    for (const SsRow& r : kSsRows) n += r.parent == 0;
    return n;
}
MENU_ELEMENT_STATE g_ss_states[kSsRowCount];
MENU_ITEM_DATA g_ss_data[kSsRowCount][3];
MENU_ITEM g_ss_items[kSsRowCount][3];
MENU_ELEMENT g_ss_rows[kSsRowCount];
// Each sub-menu's children, null-terminated, one after the other.
MENU_ELEMENT* g_ss_children[kSsRowCount * 2];
// The code change's entries under Settings (object 0xC5, action kind 1):
// the security code (89), the PIN (90, whose label the application sets in
// slot 3 by the code in use) and the PIN2 (91). Each shows its text in
// slot 3 and has a "Select" (kind 2, position 1, the default) reporting
// slot 2 to the application.
constexpr std::uint16_t kSecChangeApp = 0xC5;
const ucs2_char kSecChangePin2[] = {'C', 'h', 'a', 'n', 'g', 'e', ' ', 'P', 'I', 'N', '2', 0};
const ucs2_char kSecChangeSecurity[] = {'C', 'h', 'a', 'n', 'g', 'e', ' ', 's', 'e', 'c', 'u', 'r', 'i', 't', 'y',
                                        ' ', 'c', 'o', 'd', 'e', 0};
struct SecChangeRow {
    std::uint16_t id;
    OocWord text;
};
const SecChangeRow kSecChangeRows[] = {
    {89, reinterpret_cast<OocWord>(kSecChangeSecurity)}, {90, Text(2392)}, {91, reinterpret_cast<OocWord>(kSecChangePin2)}};
constexpr unsigned kSecChangeRowCount = sizeof kSecChangeRows / sizeof kSecChangeRows[0];
MENU_ELEMENT_STATE g_sec_change_states[kSecChangeRowCount];
MENU_ITEM_DATA g_sec_change_data[kSecChangeRowCount][2];
MENU_ITEM g_sec_change_items[kSecChangeRowCount][2];
MENU_ELEMENT g_sec_change_rows[kSecChangeRowCount];
const bool g_sec_change_built = [] {
    for (unsigned k = 0; k < kSecChangeRowCount; ++k) {
        g_sec_change_data[k][0] = MENU_ITEM_DATA{kSecChangeRows[k].text, kSecChangeApp, 0};
        g_sec_change_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kSecChangeApp, 0};
        g_sec_change_items[k][0] = MENU_ITEM{&g_sec_change_data[k][0], 3, MENU_ITEM_REPORT,
                                             menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)};
        g_sec_change_items[k][1] = MENU_ITEM{&g_sec_change_data[k][1], 2, kSelectFlags,
                                             menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        g_sec_change_rows[k] = MENU_ELEMENT{&g_sec_change_states[k], g_sec_change_items[k],
                                            menu_pack(kSecChangeRows[k].id, MENU_TYPE_ENTRY, 0),
                                            nullptr, nullptr, nullptr, nullptr, 0};
    }
    return true;
}();
// Speed dialling under Settings (object 0xBB, action kind 1): the setting
// (76), whose text in slot 2 the application sets by its value, with its
// choices on (470) and off (471). 76's "Select" (slot 1, the default)
// enters it; each choice shows its text in slot 0 and has a "Select"
// (kind 2, position 1, the default) reporting slot 3 to the application.
constexpr std::uint16_t kSpeedDialApp = 0xBB;
MENU_ITEM_DATA g_speed_dial_data[3] = {
    {Text(2334), kSpeedDialApp, 0}, {Text(TXT_MENU_ON), kSpeedDialApp, 0}, {Text(TXT_MENU_OFF), kSpeedDialApp, 0}};
MENU_ITEM_DATA g_speed_dial_select[3] = {
    {Text(kTextSelect), kSpeedDialApp, 0}, {Text(kTextSelect), kSpeedDialApp, 0}, {Text(kTextSelect), kSpeedDialApp, 0}};
#define SPEED_DIAL_ITEM(n, text_slot, text_type, select_slot, enter)                                            \
    {{&g_speed_dial_data[n], text_slot, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),                     \
      menu_item_type_byte(text_type, 1)},                                                                       \
     {&g_speed_dial_select[n], select_slot, static_cast<std::uint8_t>(kSelectFlags | (enter ? kEnter : 0)),     \
      menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}}
MENU_ITEM g_speed_dial_items[3][2] = {SPEED_DIAL_ITEM(0, 2, 4, 1, true), SPEED_DIAL_ITEM(1, 0, 0, 3, false),
                                      SPEED_DIAL_ITEM(2, 0, 0, 3, false)};
#undef SPEED_DIAL_ITEM
MENU_ELEMENT_STATE g_speed_dial_states[3];
MENU_ELEMENT g_speed_dial_choices[2] = {
    {&g_speed_dial_states[1], g_speed_dial_items[1], menu_pack(470, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
    {&g_speed_dial_states[2], g_speed_dial_items[2], menu_pack(471, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0},
};
MENU_ELEMENT* g_speed_dial_children[] = {&g_speed_dial_choices[0], &g_speed_dial_choices[1], nullptr};
MENU_ELEMENT g_speed_dial_setting = {&g_speed_dial_states[0], g_speed_dial_items[0],
                                     menu_pack(76, MENU_TYPE_SUBMENU, 0), g_speed_dial_children, nullptr, nullptr,
                                     nullptr, 0};
// ---- The screen saver's menu under Settings (object 0x8C, action kind 1) ----
// The screen saver menu (0x07DE), two lines: its label over the subtitle
// the application keeps in slot 2 (the image's name or "no image"); its
// "Select" (kind 2, position 1, the default) enters it without a report.
// In it: on (0x07DF), off (0x07E0) and the image (0x07E1), each with its
// text in slot 0 and a "Select" that reports slot 3 to the application;
// and the time-out menu (0x07E2), two lines like the screen saver menu,
// with 2 minutes (0x07E3) and 5 minutes (0x07E4), whose texts the
// application sets in slot 1, and user-defined (0x07E5), each reporting
// slot 3. The application makes the current choices the current items.
constexpr std::uint16_t kScrsaverApp = 0x8C;
constexpr std::uint16_t kScrsaverMenu = 0x07DE, kScrsaverOn = 0x07DF, kScrsaverOff = 0x07E0, kScrsaverImage = 0x07E1,
                        kScrsaverTimeout = 0x07E2, kScrsaver2Min = 0x07E3, kScrsaver5Min = 0x07E4,
                        kScrsaverUser = 0x07E5;
constexpr std::uint8_t kScrsaverSubtitleSlot = 2, kScrsaverReportSlot = 3;
OocWord ScrsaverWords(const char16_t* s) { return reinterpret_cast<OocWord>(s); }
const char16_t kScrsaverNoText[] = u"";
// The two menus: label, subtitle, "Select".
MENU_ITEM_DATA g_scrsaver_menu_data[2][3] = {
    {{ScrsaverWords(u"Screen saver"), kScrsaverApp, 0}, {ScrsaverWords(kScrsaverNoText), kScrsaverApp, 0},
     {Text(kTextSelect), kScrsaverApp, 0}},
    {{ScrsaverWords(u"Time-out"), kScrsaverApp, 0}, {ScrsaverWords(kScrsaverNoText), kScrsaverApp, 0},
     {Text(kTextSelect), kScrsaverApp, 0}}};
#define SCRSAVER_MENU_ITEMS(m)                                                                                   \
    {{&g_scrsaver_menu_data[m][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},           \
     {&g_scrsaver_menu_data[m][1], kScrsaverSubtitleSlot, 0, menu_item_kind_byte(1, 2, false),                   \
      menu_item_type_byte(4, 1)},                                                                                 \
     {&g_scrsaver_menu_data[m][2], 1, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, true),               \
      menu_item_type_byte(0, 1)}}
MENU_ITEM g_scrsaver_menu_items[2][3] = {SCRSAVER_MENU_ITEMS(0), SCRSAVER_MENU_ITEMS(1)};
#undef SCRSAVER_MENU_ITEMS
// The choices: text (slot 0; 1 for the two the application names) and
// "Select" reporting slot 3.
struct ScrsaverRow {
    std::uint16_t id;
    OocWord text;
    std::uint8_t text_slot;
};
const ScrsaverRow kScrsaverRows[] = {{kScrsaverOn, Text(TXT_MENU_ON), 0},
                                     {kScrsaverOff, Text(TXT_MENU_OFF), 0},
                                     {kScrsaverImage, ScrsaverWords(u"Image"), 0},
                                     {kScrsaver2Min, ScrsaverWords(u"2 minutes"), 1},
                                     {kScrsaver5Min, ScrsaverWords(u"5 minutes"), 1},
                                     {kScrsaverUser, ScrsaverWords(u"User-defined"), 0}};
constexpr unsigned kScrsaverRowCount = sizeof kScrsaverRows / sizeof kScrsaverRows[0];
MENU_ITEM_DATA g_scrsaver_row_data[kScrsaverRowCount][2];
MENU_ITEM g_scrsaver_row_items[kScrsaverRowCount][2];
MENU_ELEMENT_STATE g_scrsaver_states[kScrsaverRowCount + 2] = {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
MENU_ELEMENT g_scrsaver_rows[kScrsaverRowCount];
MENU_ELEMENT* g_scrsaver_timeout_children[4];
MENU_ELEMENT g_scrsaver_timeout = {&g_scrsaver_states[1], g_scrsaver_menu_items[1],
                                   menu_pack(kScrsaverTimeout, MENU_TYPE_SUBMENU, 0), g_scrsaver_timeout_children,
                                   nullptr, nullptr, nullptr, 0};
MENU_ELEMENT* g_scrsaver_children[5];
MENU_ELEMENT g_scrsaver_menu = {&g_scrsaver_states[0], g_scrsaver_menu_items[0],
                                menu_pack(kScrsaverMenu, MENU_TYPE_SUBMENU, 0), g_scrsaver_children, nullptr, nullptr,
                                nullptr, 0};
const bool g_scrsaver_built = [] {
    for (unsigned k = 0; k < kScrsaverRowCount; ++k) {
        const ScrsaverRow& r = kScrsaverRows[k];
        g_scrsaver_row_data[k][0] = MENU_ITEM_DATA{r.text, kScrsaverApp, 0};
        g_scrsaver_row_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kScrsaverApp, 0};
        g_scrsaver_row_items[k][0] = MENU_ITEM{&g_scrsaver_row_data[k][0], r.text_slot, 0,
                                               menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)};
        g_scrsaver_row_items[k][1] = MENU_ITEM{&g_scrsaver_row_data[k][1], kScrsaverReportSlot, kSelectFlags,
                                               menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        g_scrsaver_rows[k] = MENU_ELEMENT{&g_scrsaver_states[2 + k], g_scrsaver_row_items[k],
                                          menu_pack(r.id, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0};
    }
    g_scrsaver_children[0] = &g_scrsaver_rows[0];
    g_scrsaver_children[1] = &g_scrsaver_rows[1];
    g_scrsaver_children[2] = &g_scrsaver_rows[2];
    g_scrsaver_children[3] = &g_scrsaver_timeout;
    g_scrsaver_children[4] = nullptr;
    g_scrsaver_timeout_children[0] = &g_scrsaver_rows[3];
    g_scrsaver_timeout_children[1] = &g_scrsaver_rows[4];
    g_scrsaver_timeout_children[2] = &g_scrsaver_rows[5];
    g_scrsaver_timeout_children[3] = nullptr;
    return true;
}();
// ---- end of the screen saver's menu ----
// ---- The start-up presentation's entry under Settings (0x0681) ----
// The start-up note (object 0x8D, the start-up application): its label in
// slot 0 and a "Select" (kind 2, position 1, the default) reporting slot 1 to
// the application. The application sets its attribute flags to 0x24 once the
// start-up picture or the second start-up text was shown.
constexpr std::uint16_t kStartupApp = 0x8D, kStartupEntry = 0x0681;
const ucs2_char kStartupLabel[] = {'S', 't', 'a', 'r', 't', '-', 'u', 'p', ' ', 'n', 'o', 't', 'e', 0};
MENU_ITEM_DATA g_startup_data[2] = {{reinterpret_cast<OocWord>(kStartupLabel), kStartupApp, 0},
                                    {Text(kTextSelect), kStartupApp, 0}};
MENU_ITEM g_startup_items[2] = {
    {&g_startup_data[0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
    {&g_startup_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}};
MENU_ELEMENT_STATE g_startup_state;
MENU_ELEMENT g_startup_entry = {&g_startup_state, g_startup_items, menu_pack(kStartupEntry, MENU_TYPE_ENTRY, 0),
                                nullptr, nullptr, nullptr, nullptr, 0};
// ---- end of the start-up presentation's entry ----
// ---- The user profiles application's menus (object 0x8F, action kind 1) ----
// Under Settings the profiles menu (857) lists the five profiles (734 to
// 738), each a submenu labelled with its name (the application sets the
// labels of 735 to 738, slot 0, value type 2) with "Activate" (742 to 746),
// the personal settings (756, srvms_upf) and "Timed" (748 to 752), whose
// "Select" (kind 2, position 1, the default) reports slot 1 to the
// application; a profile's submenu tells it that it was entered (1). After
// the profiles, the active profile's personal settings (757, srvms_upf).
// The quick profile list (659,
// hidden, opened by the application's request 0x11) holds the five
// profiles again (953 to 957), each reporting slot 1 as it is chosen. The
// menu server's own subscribers (kServerSubscribers) tell the application
// the menus opened (2, 3) and closed (8).
constexpr std::uint16_t kUpfApp = 0x8F;
constexpr std::uint16_t kUpfMenu = 857, kUpfQuick = 659;
constexpr std::uint16_t kUpfGeneralText = 2266;
constexpr unsigned kUpfProfiles = 5;
OocWord UpfWords(const char16_t* w) { return reinterpret_cast<OocWord>(w); }
MENU_ITEM_DATA g_upf_menu_data[2] = {{UpfWords(u"Profiles"), 0, 0}, {Text(kTextSelect), 0, 0}};
MENU_ITEM g_upf_menu_items[2] = {
    {&g_upf_menu_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_upf_menu_data[1], 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
// Per profile: its submenu (label, "Select" entering it), its two rows and
// its row of the quick list (label, "Select" reporting slot 1).
MENU_ITEM_DATA g_upf_data[kUpfProfiles][4][3];
MENU_ITEM g_upf_items[kUpfProfiles][4][3];
MENU_ELEMENT_STATE g_upf_states[kUpfProfiles * 4 + 2];
MENU_ELEMENT g_upf_rows[kUpfProfiles][4];  // profile, activate, timed, quick-list row
MENU_ELEMENT* g_upf_row_children[kUpfProfiles][4];
MENU_ELEMENT* g_upf_quick_children[kUpfProfiles + 1];
MENU_ELEMENT g_upf_quick;
MENU_ELEMENT* g_upf_menu_children[kUpfProfiles + 3];
MENU_ELEMENT g_upf_menu;
const bool g_upf_built = [] {
    static const char16_t* const kNames[kUpfProfiles] = {nullptr, u"Silent", u"Meeting", u"Outdoor", u"Pager"};
    for (unsigned p = 0; p < kUpfProfiles; ++p) {
        const OocWord name = p == 0 ? Text(kUpfGeneralText) : UpfWords(kNames[p]);
        const OocWord labels[4] = {name, UpfWords(u"Activate"), UpfWords(u"Timed"), name};
        const std::uint16_t ids[4] = {static_cast<std::uint16_t>(734 + p), static_cast<std::uint16_t>(742 + p),
                                      static_cast<std::uint16_t>(748 + p), static_cast<std::uint16_t>(953 + p)};
        for (unsigned r = 0; r < 4; ++r) {
            const bool menu = r == 0;
            g_upf_data[p][r][0] = MENU_ITEM_DATA{labels[r], kUpfApp, 0};
            g_upf_data[p][r][1] = MENU_ITEM_DATA{Text(kTextSelect), kUpfApp, 0};
            g_upf_items[p][r][0] = MENU_ITEM{&g_upf_data[p][r][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                             menu_item_type_byte(0, 1)};
            // The rows of the menus (not the quick list's) go back a level
            // with "Back".
            const bool back = r != 3;
            g_upf_items[p][r][1] =
                MENU_ITEM{&g_upf_data[p][r][1], 1, static_cast<std::uint8_t>(menu ? kSelectFlags | kEnter : kSelectFlags),
                          menu_item_kind_byte(2, 1, !back), menu_item_type_byte(0, 1)};
            if (back) {
                g_upf_data[p][r][2] = MENU_ITEM_DATA{Text(kTextBack), kUpfApp, 0};
                g_upf_items[p][r][2] = MENU_ITEM{&g_upf_data[p][r][2], 0, kBackLevel, menu_item_kind_byte(2, 2, true),
                                                 menu_item_type_byte(0, 0)};
            }
            g_upf_rows[p][r] = MENU_ELEMENT{&g_upf_states[p * 4 + r], g_upf_items[p][r],
                                            menu_pack(ids[r], menu ? MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B : MENU_TYPE_ENTRY, 0),
                                            menu ? g_upf_row_children[p] : nullptr, nullptr, nullptr,
                                            menu ? upf_profile_watch() : nullptr, 0};
        }
        // Activate, the personal settings (one submenu for all five), timed.
        g_upf_row_children[p][0] = &g_upf_rows[p][1];
        g_upf_row_children[p][1] = upf_personal_menu();
        g_upf_row_children[p][2] = &g_upf_rows[p][2];
        g_upf_row_children[p][3] = nullptr;
        g_upf_menu_children[p] = &g_upf_rows[p][0];
        g_upf_quick_children[p] = &g_upf_rows[p][3];
    }
    g_upf_quick_children[kUpfProfiles] = nullptr;
    g_upf_states[kUpfProfiles * 4] = MENU_ELEMENT_STATE{0, MENU_STATE_HIDDEN, 0, 0, 0, 0};
    g_upf_quick = MENU_ELEMENT{&g_upf_states[kUpfProfiles * 4], g_upf_menu_items,
                               menu_pack(kUpfQuick, MENU_TYPE_SUBMENU, 0), g_upf_quick_children, nullptr, nullptr,
                               nullptr, 0};
    g_upf_menu_children[kUpfProfiles] = upf_active_menu();
    g_upf_menu_children[kUpfProfiles + 1] = &g_upf_quick;
    g_upf_menu_children[kUpfProfiles + 2] = nullptr;
    g_upf_menu = MENU_ELEMENT{&g_upf_states[kUpfProfiles * 4 + 1], g_upf_menu_items,
                              menu_pack(kUpfMenu, MENU_TYPE_SUBMENU, 0), g_upf_menu_children, nullptr, nullptr,
                              nullptr, 0};
    return true;
}();
// ---- end of the user profiles application's menus ----
// Room for the rows of Settings: the SS application's top rows, the code
// changes and the single rows of the other applications, with the end mark.
constexpr unsigned kSettingsSingleRows = 20;
MENU_ELEMENT* g_settings_children[SsTopCount() + kSecChangeRowCount + kSettingsSingleRows + 1];
// The call-cost menus under Settings (object 0xB5, action kind 1): the
// call costs (51), hidden until the application has read the card's
// values, with the costs (82: the last call 101, all calls 102 and their
// clearing 105), the charge limit (84: set 103, off 104) and the units or
// currency choice (86: currency 87, units 88). Each shows its text in
// slot 0 (the application sets 101's and 102's) and has a "Select" (kind
// 2, position 1, the default) reporting slot 2, which the application
// reads as the activation; 51's and 82's also enter them, 84's and 86's
// not (the application opens them once the PIN2 is given); "Back" (kind
// 2, position 2) goes back a level.
constexpr std::uint16_t kAocApp = 0xB5;
const ucs2_char kAocCosts[] = {'C', 'a', 'l', 'l', ' ', 'c', 'o', 's', 't', 's', 0};
const ucs2_char kAocClear[] = {'C', 'l', 'e', 'a', 'r', ' ', 'c', 'o', 'u', 'n', 't', 'e', 'r', 's', 0};
const ucs2_char kAocLimit[] = {'C', 'o', 's', 't', ' ', 'l', 'i', 'm', 'i', 't', 0};
const ucs2_char kAocSet[] = {'S', 'e', 't', 0};
const ucs2_char kAocShowIn[] = {'S', 'h', 'o', 'w', ' ', 'c', 'o', 's', 't', 's', ' ', 'i', 'n', 0};
const ucs2_char kAocCurrency[] = {'C', 'u', 'r', 'r', 'e', 'n', 'c', 'y', 0};
const ucs2_char kAocUnits[] = {'U', 'n', 'i', 't', 's', 0};
struct AocRow {
    std::uint16_t id;
    std::uint16_t parent;  // 0: Settings
    OocWord text;
    bool enter;
};
const AocRow kAocRows[] = {
    {51, 0, reinterpret_cast<OocWord>(kAocCosts), true},
    {82, 51, reinterpret_cast<OocWord>(kAocCosts), true},
    {101, 82, Text(2186), false},
    {102, 82, Text(1474), false},
    {105, 82, reinterpret_cast<OocWord>(kAocClear), false},
    {84, 51, reinterpret_cast<OocWord>(kAocLimit), false},
    {103, 84, reinterpret_cast<OocWord>(kAocSet), false},
    {104, 84, Text(TXT_MENU_OFF), false},
    {86, 51, reinterpret_cast<OocWord>(kAocShowIn), false},
    {87, 86, reinterpret_cast<OocWord>(kAocCurrency), false},
    {88, 86, reinterpret_cast<OocWord>(kAocUnits), false},
};
constexpr unsigned kAocRowCount = sizeof kAocRows / sizeof kAocRows[0];
MENU_ELEMENT_STATE g_aoc_states[kAocRowCount] = {{0, MENU_STATE_HIDDEN, 0, 0, 0, 0}};
MENU_ITEM_DATA g_aoc_data[kAocRowCount][3];
MENU_ITEM g_aoc_items[kAocRowCount][3];
MENU_ELEMENT g_aoc_rows[kAocRowCount];
MENU_ELEMENT* g_aoc_children[kAocRowCount * 2];
const bool g_aoc_built = [] {
    auto is_menu = [](std::uint16_t id) {
        for (const AocRow& r : kAocRows)
            if (r.parent == id) return true;
        return false;
    };
    for (unsigned k = 0; k < kAocRowCount; ++k) {
        const AocRow& r = kAocRows[k];
        g_aoc_data[k][0] = MENU_ITEM_DATA{r.text, kAocApp, 0};
        g_aoc_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kAocApp, 0};
        g_aoc_data[k][2] = MENU_ITEM_DATA{Text(kTextBack), 0, 0};
        g_aoc_items[k][0] = MENU_ITEM{&g_aoc_data[k][0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
                                      menu_item_type_byte(4, 1)};
        g_aoc_items[k][1] = MENU_ITEM{&g_aoc_data[k][1], 2,
                                      static_cast<std::uint8_t>(kSelectFlags | (r.enter ? kEnter : 0)),
                                      menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)};
        g_aoc_items[k][2] = MENU_ITEM{&g_aoc_data[k][2], 0, kBackLevel, menu_item_kind_byte(2, 2, true),
                                      menu_item_type_byte(0, 1)};
        g_aoc_rows[k] = MENU_ELEMENT{&g_aoc_states[k], g_aoc_items[k],
                                     menu_pack(r.id, is_menu(r.id) ? MENU_TYPE_SUBMENU : MENU_TYPE_ENTRY, 0),
                                     nullptr, nullptr, nullptr, nullptr, 0};
    }
    unsigned next = 0;
    for (unsigned k = 0; k < kAocRowCount; ++k) {
        if (!is_menu(kAocRows[k].id)) continue;
        g_aoc_rows[k].children = &g_aoc_children[next];
        for (unsigned c = 0; c < kAocRowCount; ++c)
            if (kAocRows[c].parent == kAocRows[k].id) g_aoc_children[next++] = &g_aoc_rows[c];
        g_aoc_children[next++] = nullptr;
    }
    return true;
}();
// The call summary setting under Settings (object 0xBF, action kind 1):
// the setting (776) with its choices on (777) and off (778). The setting
// shows its label (slot 0) over the value the application sets (slot 1, the
// row's second line); its "Select" (kind 2,
// position 1, the default) enters it. The choices show their texts and
// report their "Select" by slot: 1 for on, 4 for off, which the
// application tells apart.
constexpr std::uint16_t kCallSummaryApp = 0xBF;
constexpr std::uint16_t kCallSummarySetting = 0x0308, kCallSummaryOn = 0x0309, kCallSummaryOff = 0x030A;
const ucs2_char kCallSummaryLabel[] = {'C', 'a', 'l', 'l', ' ', 's', 'u', 'm', 'm', 'a', 'r', 'y', 0};
MENU_ITEM_DATA g_call_summary_data[3][2] = {
    {{reinterpret_cast<OocWord>(kCallSummaryLabel), kCallSummaryApp, 0}, {Text(1686), kCallSummaryApp, 0}},
    {{Text(TXT_MENU_ON), kCallSummaryApp, 0}, {Text(kTextSelect), kCallSummaryApp, 0}},
    {{Text(TXT_MENU_OFF), kCallSummaryApp, 0}, {Text(kTextSelect), kCallSummaryApp, 0}}};
MENU_ITEM_DATA g_call_summary_select = {Text(kTextSelect), kCallSummaryApp, 0};
MENU_ITEM g_call_summary_items[3][3] = {
    {{&g_call_summary_data[0][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
     {&g_call_summary_data[0][1], 1, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)},
     {&g_call_summary_select, 2, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}},
    {{&g_call_summary_data[1][0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
     {&g_call_summary_data[1][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)},
     {nullptr, 0, 0, 0, 0}},
    {{&g_call_summary_data[2][0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
     {&g_call_summary_data[2][1], 4, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)},
     {nullptr, 0, 0, 0, 0}}};
MENU_ELEMENT_STATE g_call_summary_states[3] = {{kValueRow, 0, 0, 0, 0, 0}};
MENU_ELEMENT g_call_summary_choices[2] = {
    {&g_call_summary_states[1], g_call_summary_items[1], menu_pack(kCallSummaryOn, MENU_TYPE_ENTRY, 0), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&g_call_summary_states[2], g_call_summary_items[2], menu_pack(kCallSummaryOff, MENU_TYPE_ENTRY, 0), nullptr,
     nullptr, nullptr, nullptr, 0},
};
MENU_ELEMENT* g_call_summary_children[] = {&g_call_summary_choices[0], &g_call_summary_choices[1], nullptr};
MENU_ELEMENT g_call_summary_setting = {&g_call_summary_states[0], g_call_summary_items[0],
                                       menu_pack(kCallSummarySetting, MENU_TYPE_SUBMENU, 0), g_call_summary_children,
                                       nullptr, nullptr, nullptr, 0};
// A choice of a setting's list: its text (slot 0, reported) and its
// "Select" (kind 2, position 1, the default, reported from slot 1).
struct ChoiceRow {
    std::uint16_t id;
    OocWord text;
};
void MakeChoices(std::uint16_t owner, const ChoiceRow* rows, unsigned n, MENU_ITEM_DATA (*data)[2], MENU_ITEM (*items)[2],
                 MENU_ELEMENT_STATE* states, MENU_ELEMENT* elements, MENU_ELEMENT** children) {
    for (unsigned k = 0; k < n; ++k) {
        data[k][0] = MENU_ITEM_DATA{rows[k].text, owner, 0};
        data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), owner, 0};
        items[k][0] = MENU_ITEM{&data[k][0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
                                menu_item_type_byte(0, 1)};
        items[k][1] = MENU_ITEM{&data[k][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        elements[k] = MENU_ELEMENT{&states[k], items[k], menu_pack(rows[k].id, MENU_TYPE_ENTRY, 0), nullptr, nullptr,
                                   nullptr, nullptr, 0};
        children[k] = &elements[k];
    }
    children[n] = nullptr;
}
// The security settings under Settings (object 0xC7, action kind 1): the
// PIN code request (80) with its choices on (999) and off (1000), and the
// security level (79) with off (1001), always (1002) and on SIM change
// (1003). Each setting shows its label (slot 0) over the value the
// application keeps (slot 1); its "Select" (kind 2, position 1, the
// default) reports the activation the application takes it by (8 for the
// request, 4 for the level) and does not enter: the application asks for
// the code first and then opens the list at the current choice (request
// 0x04). A choice's report tells the application which one was taken.
constexpr std::uint16_t kSecLevelApp = 0xC7;
struct SecSetting {
    std::uint16_t id;
    const char16_t* label;
    std::uint8_t activation;
};
constexpr SecSetting kSecSettings[] = {{80, u"PIN code request", 8}, {79, u"Security level", 4}};
constexpr unsigned kSecSettingCount = sizeof kSecSettings / sizeof kSecSettings[0];
const ChoiceRow kPinRequestChoices[] = {{999, Text(TXT_MENU_ON)}, {1000, Text(TXT_MENU_OFF)}};
const ChoiceRow kLevelChoices[] = {{1001, Text(2503)}, {1002, Text(2501)}, {1003, Text(2505)}};
MENU_ELEMENT_STATE g_sec_setting_states[kSecSettingCount] = {{kValueRow, 0, 0, 0, 0, 0}, {kValueRow, 0, 0, 0, 0, 0}};
MENU_ITEM_DATA g_sec_setting_data[kSecSettingCount][3];
MENU_ITEM g_sec_setting_items[kSecSettingCount][3];
MENU_ELEMENT g_sec_settings[kSecSettingCount];
MENU_ELEMENT_STATE g_sec_choice_states[5];
MENU_ITEM_DATA g_sec_choice_data[5][2];
MENU_ITEM g_sec_choice_items[5][2];
MENU_ELEMENT g_sec_choices[5];
MENU_ELEMENT* g_pin_request_children[3];
MENU_ELEMENT* g_level_children[4];
const bool g_sec_settings_built = [] {
    static const char16_t kNoValue[] = u"";
    for (unsigned k = 0; k < kSecSettingCount; ++k) {
        const SecSetting& r = kSecSettings[k];
        g_sec_setting_data[k][0] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(r.label), kSecLevelApp, 0};
        g_sec_setting_data[k][1] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kNoValue), kSecLevelApp, 0};
        g_sec_setting_data[k][2] = MENU_ITEM_DATA{Text(kTextSelect), kSecLevelApp, 0};
        g_sec_setting_items[k][0] = MENU_ITEM{&g_sec_setting_data[k][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                              menu_item_type_byte(4, 1)};
        g_sec_setting_items[k][1] = MENU_ITEM{&g_sec_setting_data[k][1], 1, 0, menu_item_kind_byte(1, 2, false),
                                              menu_item_type_byte(4, 1)};
        g_sec_setting_items[k][2] = MENU_ITEM{&g_sec_setting_data[k][2], r.activation, kSelectFlags,
                                              menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)};
        g_sec_settings[k] = MENU_ELEMENT{&g_sec_setting_states[k], g_sec_setting_items[k],
                                         menu_pack(r.id, MENU_TYPE_SUBMENU, 0),
                                         k == 0 ? g_pin_request_children : g_level_children,
                                         nullptr, nullptr, nullptr, 0};
    }
    MakeChoices(kSecLevelApp, kPinRequestChoices, 2, g_sec_choice_data, g_sec_choice_items, g_sec_choice_states,
                g_sec_choices, g_pin_request_children);
    MakeChoices(kSecLevelApp, kLevelChoices, 3, g_sec_choice_data + 2, g_sec_choice_items + 2, g_sec_choice_states + 2,
                g_sec_choices + 2, g_level_children);
    return true;
}();
// The call timers under Calls (object 0xBC): the menu (50), whose entering
// (1), leaving (6), closing (8) and shown rows (9) the application hears,
// with the counters of the displayed line: the current or last call (96,
// its label the application sets by whether a call is up), all calls (97),
// received (98) and dialled calls (99) and the total (1370), each its label
// over the time the application formats into the row's second line; and
// the clearing (100), whose "Select" reports to the application.
constexpr std::uint16_t kCallTimersApp = 0xBC;
const MENU_OBSERVER kCallTimersWatch[] = {
    {0, 0, 1, kCallTimersApp, 0, 0}, {0, 0, 6, kCallTimersApp, 0, 0},
    {0, 0, 8, kCallTimersApp, 0, 0}, {0, 0, 9, kCallTimersApp, 0, MENU_OBSERVER_LAST}};
struct CounterRow {
    std::uint16_t id;
    OocWord label;
};
const CounterRow kCounterRows[] = {{96, Text(2185)},
                                   {97, reinterpret_cast<OocWord>(u"All calls")},
                                   {98, reinterpret_cast<OocWord>(u"Received calls")},
                                   {99, reinterpret_cast<OocWord>(u"Dialled calls")},
                                   {1370, reinterpret_cast<OocWord>(u"Total")}};
constexpr unsigned kCounterCount = sizeof kCounterRows / sizeof kCounterRows[0];
MENU_ELEMENT_STATE g_counter_states[kCounterCount + 2];
MENU_ITEM_DATA g_counter_data[kCounterCount][2];
MENU_ITEM g_counter_items[kCounterCount][2];
MENU_ELEMENT g_counters[kCounterCount];
MENU_ITEM_DATA g_clear_timers_data[2] = {{reinterpret_cast<OocWord>(u"Clear timers"), kCallTimersApp, 0},
                                         {Text(kTextSelect), kCallTimersApp, 0}};
MENU_ITEM g_clear_timers_items[2] = {
    {&g_clear_timers_data[0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
    {&g_clear_timers_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}};
MENU_ELEMENT* g_call_timers_children[kCounterCount + 2];
MENU_ELEMENT g_clear_timers = {&g_counter_states[kCounterCount], g_clear_timers_items,
                               menu_pack(100, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0};
MENU_ITEM_DATA g_call_timers_data[2] = {{reinterpret_cast<OocWord>(u"Call timers"), kCallTimersApp, 0},
                                        {Text(kTextSelect), kCallTimersApp, 0}};
MENU_ITEM g_call_timers_items[2] = {
    {&g_call_timers_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
    {&g_call_timers_data[1], 1, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, true),
     menu_item_type_byte(0, 1)}};
MENU_ELEMENT g_call_timers = {&g_counter_states[kCounterCount + 1], g_call_timers_items,
                              menu_pack(50, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0), g_call_timers_children,
                              nullptr, nullptr, kCallTimersWatch, 0};
MENU_ELEMENT* g_calls_children[] = {&g_call_timers, nullptr};
const bool g_call_timers_built = [] {
    static const char16_t kNoTime[] = u"";
    for (unsigned k = 0; k < kCounterCount; ++k) {
        g_counter_states[k].definition = kValueRow;
        g_counter_data[k][0] = MENU_ITEM_DATA{kCounterRows[k].label, kCallTimersApp, 0};
        g_counter_data[k][1] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kNoTime), kCallTimersApp, 0};
        g_counter_items[k][0] = MENU_ITEM{&g_counter_data[k][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                          menu_item_type_byte(4, 1)};
        g_counter_items[k][1] = MENU_ITEM{&g_counter_data[k][1], 1, 0, menu_item_kind_byte(1, 2, true),
                                          menu_item_type_byte(4, 1)};
        g_counters[k] = MENU_ELEMENT{&g_counter_states[k], g_counter_items[k], menu_pack(kCounterRows[k].id, MENU_TYPE_ENTRY, 0),
                                     nullptr, nullptr, nullptr, nullptr, 0};
        g_call_timers_children[k] = &g_counters[k];
    }
    g_call_timers_children[kCounterCount] = &g_clear_timers;
    g_call_timers_children[kCounterCount + 1] = nullptr;
    return true;
}();
const bool g_ss_built = [] {
    for (unsigned k = 0; k < kSsRowCount; ++k) {
        const SsRow& r = kSsRows[k];
        const bool menu = SsIsMenu(r.id);
        g_ss_data[k][0] = MENU_ITEM_DATA{Text(r.text), kSsApp, 0};
        g_ss_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kSsApp, 0};
        g_ss_data[k][2] = MENU_ITEM_DATA{Text(kTextBack), 0, 0};
        g_ss_items[k][0] = MENU_ITEM{&g_ss_data[k][0], 1, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
                                     menu_item_type_byte(4, 1)};
        g_ss_items[k][1] = MENU_ITEM{&g_ss_data[k][1], 2, static_cast<std::uint8_t>(kSelectFlags | (menu ? kEnter : 0)),
                                     menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)};
        // "Back" (kind 2, position 2) goes back a level without a report.
        g_ss_items[k][2] = MENU_ITEM{&g_ss_data[k][2], 0, kBackLevel, menu_item_kind_byte(2, 2, true),
                                     menu_item_type_byte(0, 1)};
        g_ss_rows[k] = MENU_ELEMENT{&g_ss_states[k],
                                    g_ss_items[k],
                                    menu_pack(r.id, menu ? MENU_TYPE_SUBMENU : MENU_TYPE_ENTRY, 0),
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    0};
    }
    unsigned next = 0;
    for (unsigned k = 0; k < kSsRowCount; ++k) {
        if (!SsIsMenu(kSsRows[k].id)) continue;
        g_ss_rows[k].children = &g_ss_children[next];
        for (unsigned c = 0; c < kSsRowCount; ++c)
            if (kSsRows[c].parent == kSsRows[k].id) g_ss_children[next++] = &g_ss_rows[c];
        g_ss_children[next++] = nullptr;
    }
    unsigned top = 0;
    g_settings_children[top++] = &g_simatk_setting;
    for (unsigned k = 0; k < kSsRowCount; ++k)
        if (kSsRows[k].parent == 0) g_settings_children[top++] = &g_ss_rows[k];
    g_settings_children[top++] = &g_als_rows[0];
    g_settings_children[top++] = &g_netselect_rows[0];
    for (MENU_ELEMENT& row : g_sec_change_rows) g_settings_children[top++] = &row;
    for (MENU_ELEMENT& row : g_sec_settings) g_settings_children[top++] = &row;
    g_settings_children[top++] = &g_speed_dial_setting;
    g_settings_children[top++] = &g_redial_setting;
    g_settings_children[top++] = &g_aoc_rows[0];
    g_settings_children[top++] = &g_call_summary_setting;
    g_settings_children[top++] = &g_scrsaver_menu;  // the screen saver
    g_settings_children[top++] = &g_startup_entry;  // the start-up presentation's entry
    g_settings_children[top++] = &g_upf_menu;  // the user profiles application's menus
    g_settings_children[top++] = nitz_menu_entry();
    g_settings_children[top++] = clock_menu_entry();
    g_settings_children[top] = nullptr;
    return true;
}();
// Settings holds the toolkit's setting; its "Select" item enters it.
MENU_ITEM_DATA g_settings_select = {Text(kTextSelect), 0, 0};
MENU_ITEM g_settings_item[] = {
    {&g_data_4, 0, 0x02, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_settings_select, 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
const bool g_settings_built = [] {
    g_entries[3].items = g_settings_item;
    g_entries[3].packed = menu_pack(0x0893, MENU_TYPE_SUBMENU, 0);
    g_entries[3].children = g_settings_children;
    return true;
}();
// ---- The keyguard's entries under Settings (object 0x86, action kind 1) ----
// The automatic keyguard (0x074A): its label (2171, slot 0) over the value
// the keyguard sets (slot 2, the row's second line: 2172 off, 2173 on); its
// "Select" (kind 2, position 1, the default, slot 1) enters it. Its choices
// on (0x074B) and off (0x074C) show their texts and report slot 3 from
// their "Select", which the keyguard tells apart by the item. The row is
// appended to Settings after the rows above.
constexpr std::uint16_t kKeyguardApp = 0x86;
constexpr std::uint16_t kKeyguardAuto = 0x074A, kKeyguardOn = 0x074B, kKeyguardOff = 0x074C;
constexpr std::uint8_t kKeyguardChoiceSlot = 3;
MENU_ITEM_DATA g_keyguard_data[3][2] = {
    {{Text(2171), kKeyguardApp, 0}, {Text(2172), kKeyguardApp, 0}},
    {{Text(TXT_MENU_ON), kKeyguardApp, 0}, {Text(kTextSelect), kKeyguardApp, 0}},
    {{Text(TXT_MENU_OFF), kKeyguardApp, 0}, {Text(kTextSelect), kKeyguardApp, 0}}};
MENU_ITEM_DATA g_keyguard_select = {Text(kTextSelect), kKeyguardApp, 0};
MENU_ITEM g_keyguard_items[3][3] = {
    {{&g_keyguard_data[0][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
     {&g_keyguard_data[0][1], 2, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)},
     {&g_keyguard_select, 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}},
    {{&g_keyguard_data[1][0], kKeyguardChoiceSlot, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
      menu_item_type_byte(0, 1)},
     {&g_keyguard_data[1][1], kKeyguardChoiceSlot, kSelectFlags, menu_item_kind_byte(2, 1, true),
      menu_item_type_byte(0, 1)},
     {nullptr, 0, 0, 0, 0}},
    {{&g_keyguard_data[2][0], kKeyguardChoiceSlot, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
      menu_item_type_byte(0, 1)},
     {&g_keyguard_data[2][1], kKeyguardChoiceSlot, kSelectFlags, menu_item_kind_byte(2, 1, true),
      menu_item_type_byte(0, 1)},
     {nullptr, 0, 0, 0, 0}}};
MENU_ELEMENT_STATE g_keyguard_states[3] = {{kValueRow, 0, 0, 0, 0, 0}};
MENU_ELEMENT g_keyguard_choices[2] = {
    {&g_keyguard_states[1], g_keyguard_items[1], menu_pack(kKeyguardOn, MENU_TYPE_ENTRY, 0), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&g_keyguard_states[2], g_keyguard_items[2], menu_pack(kKeyguardOff, MENU_TYPE_ENTRY, 0), nullptr, nullptr,
     nullptr, nullptr, 0},
};
MENU_ELEMENT* g_keyguard_children[] = {&g_keyguard_choices[0], &g_keyguard_choices[1], nullptr};
MENU_ELEMENT g_keyguard_setting = {&g_keyguard_states[0], g_keyguard_items[0],
                                   menu_pack(kKeyguardAuto, MENU_TYPE_SUBMENU, 0), g_keyguard_children, nullptr,
                                   nullptr, nullptr, 0};
const bool g_keyguard_row_added = [] {
    constexpr unsigned kRoom = sizeof g_settings_children / sizeof g_settings_children[0];
    unsigned top = 0;
    while (top < kRoom && g_settings_children[top]) ++top;
    if (top + 1 >= kRoom) return false;
    // Before the network time and the clock, which end Settings.
    unsigned at = top;
    for (unsigned k = 0; k < top; ++k)
        if (g_settings_children[k] == nitz_menu_entry()) at = k;
    for (unsigned k = top + 1; k > at; --k) g_settings_children[k] = g_settings_children[k - 1];
    g_settings_children[at] = &g_keyguard_setting;
    return true;
}();
// ---- end of the keyguard's entries ----
// Calls holds the call timers; its "Select" item enters it.
MENU_ITEM_DATA g_calls_select = {Text(kTextSelect), 0, 0};
MENU_ITEM g_calls_item[] = {
    {&g_data_3, 0, 0x02, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_calls_select, 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
const bool g_calls_built = [] {
    g_entries[2].items = g_calls_item;
    g_entries[2].packed = menu_pack(0x0892, MENU_TYPE_SUBMENU, 0);
    g_entries[2].children = g_calls_children;
    return true;
}();

// The phonebook's find and memory settings under Contacts (action kind 1):
// find (799, first, below), the memory in use (804, object 0xB2), labelled with the memory in use, which
// the application keeps in slot 1, with its choices SIM card (928), phone
// (929) and both (930); the list view (807, object 0xA9), labelled with the
// view in slot 2, whose entering (1) the application hears, with its
// choices view 1 (923), view 0 (924) and view 2 (925). A menu's "Select"
// (kind 2, position 1, the default) enters it without a report; each
// choice shows its text in slot 0 and its "Select" (slot 1) reports the
// choice's id. Items 802 and 2222 are withdrawn by the memory-in-use
// application while the SIM card is the memory in use.
constexpr std::uint16_t kMselectApp = 0xB2, kMscrselApp = 0xA9;
// Every row of Contacts and of its menus has "Back" (kind 2, position 2):
// up a level, without a report (the right soft key).
MENU_ITEM_DATA g_contacts_back = {Text(kTextBack), 0, 0};
#define CONTACTS_BACK {&g_contacts_back, 0, kBackLevel, menu_item_kind_byte(2, 2, true), menu_item_type_byte(0, 1)}
constexpr std::uint16_t kMemoryMenu = 804, kViewMenu = 807;
const MENU_OBSERVER kViewMenuWatch[] = {{0, 0, 1, kMscrselApp, 0, MENU_OBSERVER_LAST}};
struct ContactsChoice {
    std::uint16_t id;
    std::uint16_t owner;
    std::uint16_t text;
};
constexpr ContactsChoice kContactsChoices[] = {{928, kMselectApp, 1452}, {929, kMselectApp, 1501},
                                               {930, kMselectApp, 938},  {923, kMscrselApp, 2234},
                                               {924, kMscrselApp, 2233}, {925, kMscrselApp, 2235}};
constexpr unsigned kContactsChoiceCount = sizeof kContactsChoices / sizeof kContactsChoices[0];
MENU_ELEMENT_STATE g_contacts_states[kContactsChoiceCount + 2];
MENU_ITEM_DATA g_contacts_choice_data[kContactsChoiceCount][2];
MENU_ITEM g_contacts_choice_items[kContactsChoiceCount][3];
MENU_ELEMENT g_contacts_choices[kContactsChoiceCount];
MENU_ELEMENT* g_memory_children[4];
MENU_ELEMENT* g_view_children[4];
MENU_ITEM_DATA g_contacts_menu_data[2][2] = {
    {{reinterpret_cast<OocWord>(u"Memory in use"), kMselectApp, 0}, {Text(kTextSelect), kMselectApp, 0}},
    {{reinterpret_cast<OocWord>(u"List view"), kMscrselApp, 0}, {Text(kTextSelect), kMscrselApp, 0}}};
MENU_ITEM g_contacts_menu_items[2][3] = {
    {{&g_contacts_menu_data[0][0], 1, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)},
     {&g_contacts_menu_data[0][1], 3, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, false),
      menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_contacts_menu_data[1][0], 2, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)},
     {&g_contacts_menu_data[1][1], 3, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, false),
      menu_item_type_byte(0, 1)},
     CONTACTS_BACK}};
MENU_ELEMENT g_memory_menu = {&g_contacts_states[kContactsChoiceCount], g_contacts_menu_items[0],
                              menu_pack(kMemoryMenu, MENU_TYPE_SUBMENU, 0), g_memory_children, nullptr, nullptr,
                              nullptr, 0};
MENU_ELEMENT g_view_menu = {&g_contacts_states[kContactsChoiceCount + 1], g_contacts_menu_items[1],
                            menu_pack(kViewMenu, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0), g_view_children, nullptr,
                            nullptr, kViewMenuWatch, 0};
// Find (799, object 0xA7), the first row: its "Select" (slot 1, the
// default) reports 799 to the find application.
constexpr std::uint16_t kMfindApp = 0xA7, kFindItem = 799;
MENU_ELEMENT_STATE g_find_state;
MENU_ITEM_DATA g_find_data[2] = {{reinterpret_cast<OocWord>(u"Find"), kMfindApp, 0}, {Text(kTextSelect), kMfindApp, 0}};
MENU_ITEM g_find_items[3] = {
    {&g_find_data[0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
    {&g_find_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_find = {&g_find_state, g_find_items, menu_pack(kFindItem, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
                       nullptr, 0};
// The find row of every language (0x0320, object 0xA7): row 799 is shown
// only in the languages with a text entry of their own (the find
// application hides it in the others); this one's "Select" reports 0x0320,
// with which the find opens its search panel in those languages and the
// browser at once in the others.
constexpr std::uint16_t kFindSearchItem = 0x0320;
MENU_ELEMENT_STATE g_find_search_state;
MENU_ITEM_DATA g_find_search_data[2] = {{reinterpret_cast<OocWord>(u"Find"), kMfindApp, 0},
                                        {Text(kTextSelect), kMfindApp, 0}};
MENU_ITEM g_find_search_items[3] = {
    {&g_find_search_data[0], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)},
    {&g_find_search_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_find_search = {&g_find_search_state, g_find_search_items, menu_pack(kFindSearchItem, MENU_TYPE_ENTRY, 0),
                              nullptr, nullptr, nullptr, nullptr, 0};
// Erase one (0x5E) and erase all (0x5F): the erase menu's (object 0xA6)
// functions; each row's "Select" (kind 2, position 1, the default) reports
// slot 1 to the application, which starts the flow.
constexpr std::uint16_t kMeraseApp = 0xA6;
MENU_ELEMENT_STATE g_erase_states[2];
MENU_ITEM_DATA g_erase_data[2][2] = {
    {{reinterpret_cast<OocWord>(u"Erase one"), 0, 0}, {Text(kTextSelect), kMeraseApp, 0}},
    {{reinterpret_cast<OocWord>(u"Erase all"), 0, 0}, {Text(kTextSelect), kMeraseApp, 0}}};
MENU_ITEM g_erase_items[2][3] = {
    {{&g_erase_data[0][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_erase_data[0][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_erase_data[1][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_erase_data[1][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK}};
MENU_ELEMENT g_erase_rows[2] = {
    {&g_erase_states[0], g_erase_items[0], menu_pack(0x5E, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_erase_states[1], g_erase_items[1], menu_pack(0x5F, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr,
     0}};
// Memory status (56): the status application's (object 0xAA) function; its
// "Select" (kind 2, position 1, the default) reports slot 1 to it.
constexpr std::uint16_t kMstatApp = 0xAA, kMemoryStatusItem = 56;
MENU_ELEMENT_STATE g_memory_status_state;
MENU_ITEM_DATA g_memory_status_data[2] = {{reinterpret_cast<OocWord>(u"Memory status"), 0, 0},
                                          {Text(kTextSelect), kMstatApp, 0}};
MENU_ITEM g_memory_status_items[3] = {
    {&g_memory_status_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_memory_status_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_memory_status = {&g_memory_status_state, g_memory_status_items,
                                menu_pack(kMemoryStatusItem, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0};
// Caller groups (0x003B, object 0xA5): its "Select" (kind 2, position 1,
// the default) reports slot 1 to the control application, which opens the
// group list.
constexpr std::uint16_t kCligctrlApp = 0xA5, kCallerGroupsItem = 0x003B;
MENU_ELEMENT_STATE g_clig_state;
MENU_ITEM_DATA g_clig_data[2] = {{reinterpret_cast<OocWord>(u"Caller groups"), 0, 0},
                                 {Text(kTextSelect), kCligctrlApp, 0}};
MENU_ITEM g_clig_items[3] = {
    {&g_clig_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_clig_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_clig_row = {&g_clig_state, g_clig_items, menu_pack(kCallerGroupsItem, MENU_TYPE_ENTRY, 0), nullptr,
                           nullptr, nullptr, nullptr, 0};
// Save (53), save the typed number (2221) and the number types (54, 802,
// 2222): the save application's (object 0xA8) functions; each row's
// "Select" (kind 2, position 1, the default) reports slot 1 to it, which
// starts the flow by the row's code.
constexpr std::uint16_t kMsaveApp = 0xA8;
constexpr std::uint16_t kMsaveRowIds[5] = {53, 2221, 54, 802, 2222};
const char16_t* const kMsaveRowLabels[5] = {u"Save", u"Save number", u"Number type", u"Add number", u"Add to entry"};
MENU_ELEMENT_STATE g_msave_states[5];
MENU_ITEM_DATA g_msave_data[5][2];
MENU_ITEM g_msave_items[5][3];
MENU_ELEMENT g_msave_rows[5];
const bool g_msave_built = [] {
    for (unsigned k = 0; k < 5; ++k) {
        g_msave_data[k][0] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kMsaveRowLabels[k]), 0, 0};
        g_msave_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kMsaveApp, 0};
        g_msave_items[k][0] = MENU_ITEM{&g_msave_data[k][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)};
        g_msave_items[k][1] = MENU_ITEM{&g_msave_data[k][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false),
                                        menu_item_type_byte(0, 1)};
        g_msave_items[k][2] = MENU_ITEM CONTACTS_BACK;
        g_msave_rows[k] = MENU_ELEMENT{&g_msave_states[k], g_msave_items[k], menu_pack(kMsaveRowIds[k], MENU_TYPE_ENTRY, 0),
                                       nullptr, nullptr, nullptr, nullptr, 0};
    }
    return true;
}();
// Speed dials (0x003A, object 0xAC): its "Select" (kind 2, position 1, the
// default) reports slot 1 to the launcher, which opens the speed-dial list.
constexpr std::uint16_t kSdmemApp = 0xAC, kSpeedDialsItem = 0x003A;
MENU_ELEMENT_STATE g_sdmem_state;
MENU_ITEM_DATA g_sdmem_data[2] = {{reinterpret_cast<OocWord>(u"Speed dials"), 0, 0},
                                  {Text(kTextSelect), kSdmemApp, 0}};
MENU_ITEM g_sdmem_items[3] = {
    {&g_sdmem_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_sdmem_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_sdmem_row = {&g_sdmem_state, g_sdmem_items, menu_pack(kSpeedDialsItem, MENU_TYPE_ENTRY, 0), nullptr,
                            nullptr, nullptr, nullptr, 0};
// Own numbers (60, object 0xAB): its "Select" (kind 2, position 1, the
// default) reports slot 1 to the own-number application, which shows or
// hides the row by the SIM's service table.
constexpr std::uint16_t kOwnnumApp = 0xAB, kOwnNumbersItem = 60;
MENU_ELEMENT_STATE g_ownnum_state;
MENU_ITEM_DATA g_ownnum_data[2] = {{reinterpret_cast<OocWord>(u"Own numbers"), 0, 0},
                                   {Text(kTextSelect), kOwnnumApp, 0}};
MENU_ITEM g_ownnum_items[3] = {
    {&g_ownnum_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_ownnum_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_ownnum_row = {&g_ownnum_state, g_ownnum_items, menu_pack(kOwnNumbersItem, MENU_TYPE_ENTRY, 0), nullptr,
                             nullptr, nullptr, nullptr, 0};
// Fixed dialling (0x0889, object 0xAE): a sub-menu whose opening (1) the
// fixed dialling application hears, which then offers or withdraws the
// on/off menu (0x0051) by the SIM's service table and sets its value text
// (slot 1) and current choice; the on/off menu holds On (939) and Off (940),
// and the list row (0x0852) opens the fixed dialling list. Each "Select"
// (kind 2, position 1) reports the row's code to the application; the
// sub-menus' "Select" enters them without a report.
constexpr std::uint16_t kFdnApp = 0xAE, kFdnMenu = 0x0889, kFdnSwitchMenu = 0x0051, kFdnListItem = 0x0852;
constexpr std::uint16_t kFdnOn = 939, kFdnOff = 940;
const MENU_OBSERVER kFdnMenuWatch[] = {{0, 0, 1, kFdnApp, 0, MENU_OBSERVER_LAST}};
MENU_ELEMENT_STATE g_fdn_states[5];
MENU_ITEM_DATA g_fdn_data[5][2] = {
    {{reinterpret_cast<OocWord>(u"Fixed dialling"), 0, 0}, {Text(kTextSelect), 0, 0}},
    {{reinterpret_cast<OocWord>(u"Fixed dialling"), kFdnApp, 0}, {Text(kTextSelect), kFdnApp, 0}},
    {{reinterpret_cast<OocWord>(u"On"), 0, 0}, {Text(kTextSelect), kFdnApp, 0}},
    {{reinterpret_cast<OocWord>(u"Off"), 0, 0}, {Text(kTextSelect), kFdnApp, 0}},
    {{reinterpret_cast<OocWord>(u"Number list"), 0, 0}, {Text(kTextSelect), kFdnApp, 0}}};
MENU_ITEM g_fdn_items[5][3] = {
    {{&g_fdn_data[0][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_fdn_data[0][1], 1, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_fdn_data[1][0], 1, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(4, 1)},
     {&g_fdn_data[1][1], 3, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_fdn_data[2][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_fdn_data[2][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_fdn_data[3][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_fdn_data[3][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_fdn_data[4][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_fdn_data[4][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK}};
MENU_ELEMENT g_fdn_choices[2] = {
    {&g_fdn_states[2], g_fdn_items[2], menu_pack(kFdnOn, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_fdn_states[3], g_fdn_items[3], menu_pack(kFdnOff, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0}};
MENU_ELEMENT* g_fdn_switch_children[] = {&g_fdn_choices[0], &g_fdn_choices[1], nullptr};
MENU_ELEMENT g_fdn_rows[2] = {
    {&g_fdn_states[1], g_fdn_items[1], menu_pack(kFdnSwitchMenu, MENU_TYPE_SUBMENU, 0), g_fdn_switch_children, nullptr,
     nullptr, nullptr, 0},
    {&g_fdn_states[4], g_fdn_items[4], menu_pack(kFdnListItem, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr,
     0}};
MENU_ELEMENT* g_fdn_children[] = {&g_fdn_rows[0], &g_fdn_rows[1], nullptr};
MENU_ELEMENT g_fdn_menu = {&g_fdn_states[0], g_fdn_items[0], menu_pack(kFdnMenu, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0),
                           g_fdn_children, nullptr, nullptr, kFdnMenuWatch, 0};
// Information numbers (114, object 0xAF): its "Select" (kind 2, position
// 1, the default) reports slot 1 to the information numbers application,
// which hides the row when the SIM has no information numbers.
constexpr std::uint16_t kInfonumApp = 0xAF, kInfoNumbersItem = 114;
MENU_ELEMENT_STATE g_infonum_state;
MENU_ITEM_DATA g_infonum_data[2] = {{reinterpret_cast<OocWord>(u"Information numbers"), 0, 0},
                                    {Text(kTextSelect), kInfonumApp, 0}};
MENU_ITEM g_infonum_items[3] = {
    {&g_infonum_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_infonum_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_infonum_row = {&g_infonum_state, g_infonum_items, menu_pack(kInfoNumbersItem, MENU_TYPE_ENTRY, 0),
                              nullptr, nullptr, nullptr, nullptr, 0};
// Service numbers (0x0328, object 0xB3): its "Select" (kind 2, position
// 1, the default) reports slot 1 to the service-number application, which
// offers the row (hidden until then) when the SIM has service numbers.
constexpr std::uint16_t kSdnApp = 0xB3, kServiceNumbersItem = 0x0328;
MENU_ELEMENT_STATE g_sdn_state = {0, MENU_STATE_HIDDEN, 0, 0, 0, 0};
MENU_ITEM_DATA g_sdn_data[2] = {{reinterpret_cast<OocWord>(u"Service numbers"), 0, 0},
                                {Text(kTextSelect), kSdnApp, 0}};
MENU_ITEM g_sdn_items[3] = {
    {&g_sdn_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_sdn_data[1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
    CONTACTS_BACK};
MENU_ELEMENT g_sdn_row = {&g_sdn_state, g_sdn_items, menu_pack(kServiceNumbersItem, MENU_TYPE_ENTRY, 0), nullptr,
                          nullptr, nullptr, nullptr, 0};
// Copy (801, object 0xB0): a sub-menu whose "Select" (kind 2, position 1,
// the default) reports 801 to the copy application, which checks the
// security code and lets it open (request 0x11); its two rows, phone to
// SIM (code 931) and SIM to phone (code 932), report their codes to it;
// the rows' labels are texts of their own.
constexpr std::uint16_t kMcopyApp = 0xB0, kCopyMenu = 801, kCopyToSim = 931, kCopyToPhone = 932;
constexpr std::uint16_t kTextCopyToSim = 2951, kTextCopyToPhone = 2952;
MENU_ELEMENT_STATE g_copy_states[3];
MENU_ITEM_DATA g_copy_data[3][2] = {
    {{Text(801), 0, 0}, {Text(kTextSelect), kMcopyApp, 0}},
    {{Text(kTextCopyToSim), 0, 0}, {Text(kTextSelect), kMcopyApp, 0}},
    {{Text(kTextCopyToPhone), 0, 0}, {Text(kTextSelect), kMcopyApp, 0}}};
MENU_ITEM g_copy_items[3][3] = {
    {{&g_copy_data[0][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_copy_data[0][1], 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_copy_data[1][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_copy_data[1][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK},
    {{&g_copy_data[2][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
     {&g_copy_data[2][1], 1, kSelectFlags, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)},
     CONTACTS_BACK}};
MENU_ELEMENT g_copy_rows[2] = {
    {&g_copy_states[1], g_copy_items[1], menu_pack(kCopyToSim, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr,
     0},
    {&g_copy_states[2], g_copy_items[2], menu_pack(kCopyToPhone, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr,
     nullptr, 0}};
MENU_ELEMENT* g_copy_children[] = {&g_copy_rows[0], &g_copy_rows[1], nullptr};
MENU_ELEMENT g_copy_menu = {&g_copy_states[0], g_copy_items[0], menu_pack(kCopyMenu, MENU_TYPE_SUBMENU, 0),
                            g_copy_children, nullptr, nullptr, nullptr, 0};
MENU_ELEMENT* g_contacts_children[] = {&g_find,          &g_find_search,   &g_erase_rows[0], &g_erase_rows[1],
                                       &g_memory_status, &g_memory_menu,   &g_view_menu,     &g_msave_rows[0],
                                       &g_msave_rows[1], &g_msave_rows[2], &g_msave_rows[3], &g_msave_rows[4],
                                       &g_copy_menu,     &g_sdmem_row,     &g_clig_row,      &g_ownnum_row,
                                       &g_fdn_menu,      &g_sdn_row,       &g_infonum_row,   nullptr};
MENU_ITEM_DATA g_contacts_select = {Text(kTextSelect), 0, 0};
MENU_ITEM g_contacts_item[] = {
    {&g_data_2, 0, 0x02, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_contacts_select, 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
const bool g_contacts_built = [] {
    unsigned memory = 0, view = 0;
    for (unsigned k = 0; k < kContactsChoiceCount; ++k) {
        const ContactsChoice& r = kContactsChoices[k];
        g_contacts_choice_data[k][0] = MENU_ITEM_DATA{Text(r.text), r.owner, 0};
        g_contacts_choice_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), r.owner, 0};
        g_contacts_choice_items[k][0] = MENU_ITEM{&g_contacts_choice_data[k][0], 0, MENU_ITEM_REPORT,
                                                  menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 1)};
        g_contacts_choice_items[k][1] = MENU_ITEM{&g_contacts_choice_data[k][1], 1, kSelectFlags,
                                                  menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 1)};
        g_contacts_choice_items[k][2] = MENU_ITEM CONTACTS_BACK;
        g_contacts_choices[k] = MENU_ELEMENT{&g_contacts_states[k], g_contacts_choice_items[k],
                                             menu_pack(r.id, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0};
        if (r.owner == kMselectApp) g_memory_children[memory++] = &g_contacts_choices[k];
        else g_view_children[view++] = &g_contacts_choices[k];
    }
    g_memory_children[memory] = nullptr;
    g_view_children[view] = nullptr;
    g_entries[1].items = g_contacts_item;
    g_entries[1].packed = menu_pack(0x0891, MENU_TYPE_SUBMENU, 0);
    g_entries[1].children = g_contacts_children;
    return true;
}();

// The SMS parameter sets under Messages (object 0xE0, action kind 1):
// Messages holds the message settings (0x00E5), which hold the menu of a
// parameter set (0x0297, its title the set's name, which the application
// sends) with the set's settings: the centre number (0x0298), the message
// type (0x0299), the validity (0x029A), the default recipient (0x029B),
// the delivery reports (0x029C), the reply path (0x029D), the set's name
// (0x029F) and the character support (0x02A0). A setting shows its label
// (slot 0) over the value the application keeps (slot 1); the recipient's
// label is the application's (slot 1, it names the e-mail server for an
// e-mail set) over its number (slot 6). Each "Select" (kind 2, position 1,
// the default) reports slot 2 to the application. The application hears
// the settings menu's opening with its focused row (2) and its closing
// (8), and the message settings shown again (1) and closed (8).
constexpr std::uint16_t kSmsSettApp = 0xE0;
constexpr std::uint16_t kSmsMessageSettings = 0x00E5, kSmsSetMenu = 0x0297;
struct SmsSettRow {
    std::uint16_t id;
    OocWord label;
    std::uint8_t label_slot;
    std::uint8_t value_slot;  // 0: no value
};
const SmsSettRow kSmsSettRows[] = {
    {0x0298, reinterpret_cast<OocWord>(u"Message centre"), 0, 1},
    {0x0299, Text(0x07F9), 0, 1},
    {0x029A, Text(0x0857), 0, 1},
    {0x029B, Text(0x0A1F), 1, 6},
    {0x029C, Text(0x084F), 0, 1},
    {0x029D, Text(0x0835), 0, 1},
    {0x029F, reinterpret_cast<OocWord>(u"Set name"), 0, 0},
    {0x02A0, Text(0x0437), 0, 1},
};
constexpr unsigned kSmsSettRowCount = sizeof kSmsSettRows / sizeof kSmsSettRows[0];
const MENU_OBSERVER kSmsSetMenuWatch[] = {{0, 0, 2, kSmsSettApp, 0, 0}, {0, 0, 8, kSmsSettApp, 0, MENU_OBSERVER_LAST}};
// The voice message application hears the message settings opened (2), so
// that the voice mailbox row shows the current number.
constexpr std::uint16_t kVoiceMailboxApp = MSGMENU_VOICE_MAILBOX_APP;
const MENU_OBSERVER kSmsMessageSettingsWatch[] = {{0, 0, 1, kSmsSettApp, 0, 0},
                                                  {0, 0, 2, kVoiceMailboxApp, 0, 0},
                                                  {0, 0, 8, kSmsSettApp, 0, MENU_OBSERVER_LAST}};
MENU_ELEMENT_STATE g_sms_sett_states[kSmsSettRowCount + 3];
MENU_ITEM_DATA g_sms_sett_data[kSmsSettRowCount][3];
MENU_ITEM g_sms_sett_items[kSmsSettRowCount][3];
MENU_ELEMENT g_sms_sett_rows[kSmsSettRowCount];
MENU_ELEMENT* g_sms_set_children[kSmsSettRowCount + 1];
MENU_ITEM_DATA g_sms_set_menu_data[2] = {{reinterpret_cast<OocWord>(u"Sending profiles"), 0, 0},
                                         {Text(kTextSelect), 0, 0}};
MENU_ITEM g_sms_set_menu_items[2] = {
    {&g_sms_set_menu_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_sms_set_menu_data[1], 1, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, true),
     menu_item_type_byte(0, 0)}};
MENU_ELEMENT g_sms_set_menu = {&g_sms_sett_states[kSmsSettRowCount], g_sms_set_menu_items,
                               menu_pack(kSmsSetMenu, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0), g_sms_set_children,
                               nullptr, nullptr, kSmsSetMenuWatch, 0};
MENU_ELEMENT* g_sms_message_settings_children[] = {&g_sms_set_menu, nullptr};
MENU_ITEM_DATA g_sms_message_settings_data[2] = {{reinterpret_cast<OocWord>(u"Message settings"), 0, 0},
                                                 {Text(kTextSelect), 0, 0}};
MENU_ITEM g_sms_message_settings_items[2] = {
    {&g_sms_message_settings_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_sms_message_settings_data[1], 1, MENU_ITEM_DEFAULT | kEnter, menu_item_kind_byte(2, 1, true),
     menu_item_type_byte(0, 0)}};
MENU_ELEMENT g_sms_message_settings = {&g_sms_sett_states[kSmsSettRowCount + 1], g_sms_message_settings_items,
                                       menu_pack(kSmsMessageSettings, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0),
                                       g_sms_message_settings_children, nullptr, nullptr, kSmsMessageSettingsWatch,
                                       0};
MENU_ELEMENT* g_messages_children[] = {&g_sms_message_settings, nullptr};
const bool g_sms_sett_built = [] {
    static const char16_t kNoValue[] = u"";
    for (unsigned k = 0; k < kSmsSettRowCount; ++k) {
        const SmsSettRow& r = kSmsSettRows[k];
        const bool value = r.value_slot != 0;
        g_sms_sett_states[k].definition = value ? kValueRow : 0;
        unsigned n = 0;
        g_sms_sett_data[k][n] = MENU_ITEM_DATA{r.label, kSmsSettApp, 0};
        g_sms_sett_items[k][n] = MENU_ITEM{&g_sms_sett_data[k][n], r.label_slot, 0, menu_item_kind_byte(1, 1, false),
                                           menu_item_type_byte(4, 1)};
        ++n;
        if (value) {
            g_sms_sett_data[k][n] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kNoValue), kSmsSettApp, 0};
            g_sms_sett_items[k][n] = MENU_ITEM{&g_sms_sett_data[k][n], r.value_slot, 0,
                                               menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)};
            ++n;
        }
        g_sms_sett_data[k][n] = MENU_ITEM_DATA{Text(kTextSelect), kSmsSettApp, 0};
        g_sms_sett_items[k][n] = MENU_ITEM{&g_sms_sett_data[k][n], 2, kSelectFlags, menu_item_kind_byte(2, 1, true),
                                           menu_item_type_byte(0, 1)};
        g_sms_sett_rows[k] = MENU_ELEMENT{&g_sms_sett_states[k], g_sms_sett_items[k],
                                          menu_pack(r.id, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0};
        g_sms_set_children[k] = &g_sms_sett_rows[k];
    }
    g_sms_set_children[kSmsSettRowCount] = nullptr;
    return true;
}();
// Messages holds the message settings and the messages application's
// rows (srvms_msgmenu); its "Select" item enters it.
MENU_ITEM_DATA g_messages_select = {Text(kTextSelect), 0, 0};
MENU_ITEM g_messages_item[] = {
    {&g_data_1, 0, 0x02, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_messages_select, 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};
const bool g_messages_built = [] {
    g_entries[0].items = g_messages_item;
    g_entries[0].packed = menu_pack(0x0890, MENU_TYPE_SUBMENU, 0);
    g_entries[0].children = g_messages_children;
    // The messages application's rows beside the message settings.
    srvms_msgmenu_hook(&g_entries[0], &g_sms_message_settings, &g_sms_set_menu);
    return true;
}();

MENU_ELEMENT* g_main_children[] = {&g_entries[0], &g_entries[1], &g_entries[2], &g_entries[3],
                                   &g_entries[4], &g_entries[5], &g_java_entry, &g_organiser_entry,
                                   &g_simatk_menu, nullptr};
MENU_ELEMENT* g_soft_children[] = {&g_entries[6], &g_entries[7], nullptr};
MENU_ELEMENT g_phone_roots[2] = {
    {&g_states[8], nullptr, menu_pack(MENU_ROOT_MAIN, MENU_TYPE_SUBMENU, 0), g_main_children, nullptr, nullptr, nullptr,
     0},
    {&g_states[9], nullptr, menu_pack(MENU_ROOT_SOFT_KEY, MENU_TYPE_SUBMENU, 0), g_soft_children, nullptr, nullptr,
     nullptr, 0},
};
MENU_ELEMENT* const g_phone_root_list[] = {&g_phone_roots[0], &g_phone_roots[1], todo_menu_options(), typed_menu(),
                                             nullptr};

// The server-wide subscribers.
const MENU_OBSERVER kServerSubscribers[] = {
    {0, 0, 8, 0x7F, 0, 0}, {0, 0, 8, 0x8F, 0, 0}, {0, 0, 8, 0x77, 0, 0}, {0, 0, 3, 0x8F, 0, 0}, {0, 0, 2, 0x8F, 0, 2},
};

// The star key reaches the keyguard.
struct Shortcut {
    std::uint32_t key;
    std::uint16_t object;
    std::uint8_t device;
    std::uint8_t flags;
};
const Shortcut kShortcuts[] = {{0x2A, 0x86, 0, 1}, {0, 0, 0, 0}};

// The key timer's steps.
struct TimerRow {
    std::uint16_t time;
    std::uint16_t event;
    OocWord a1, a2, a3;
};
const TimerRow kTimerRows[] = {{2000, MENU_SERVER_COMPLETE, 0, 0, 0},
                               {3500, MENU_SERVER_RESET_ENTRY, 0, 0, 0},
                               {14000, MENU_SERVER_STEP_NOTHING, 0, 0x43, 0},
                               {0, 0, 0, 0, 0}};

// ---- Panels and indicators of ours ----


AttrWord g_title_value[] = {3, attr_long(0x3004), 0};
AttrWord g_number_value[] = {3, attr_long(0x3004), 0};

// ---- Helpers ----

MENU_ELEMENT* Child(unsigned index) { return menu_child_at(M()->current, index); }
MENU_ELEMENT* Highlighted() { return Child(M()->position); }
std::uint16_t HighlightedId() {
    const MENU_ELEMENT* h = Highlighted();
    return h ? menu_id(h) : 0;
}
bool IsShown() { return (M()->flags & kShown) != 0; }
void Command(std::uint16_t code, OocWord a = 0, OocWord b = 0) { menu_command(M(), code, a, b); }
// Command 197 carries three arguments.
void CommandPosition(OocWord last, OocWord index, OocWord position) {
    Log("command 197 " + N(last) + " " + N(index) + " " + N(position));
    PanelApp_SendPanelCommand(M(), 197, last, index, position);
}
const PANEL_DEFINITION* PanelOf(const MENU_ELEMENT* menu, const MENU_ELEMENT* child) {
    const MENU_DEF* row = menu_definition(menu, child);
    return row && row->panel ? row->panel : &menu_panel_definitions[0];
}
bool Hidden(const MENU_ELEMENT* e) { return e && e->state && (e->state->flags & MENU_STATE_HIDDEN); }

void ProcessQueue();
void Close();
// A panel change or fill has ended: the next request may run.
void Settled() {
    M()->busy = 0;
    M()->flags |= kReady;
    ProcessQueue();
}
// The end of a handler: ready unless a panel change is under way.
void HandlerDone() {
    if (!M()->busy) M()->flags |= kReady;
}
void KeyTimerRestart();

// A message to a subscriber: {0, 2, id, qualifier, type, data}.
void NotifyTable(const MENU_OBSERVER* table, std::uint8_t type, std::uint16_t id, std::uint16_t data) {
    for (const MENU_OBSERVER* o = table; o; ++o) {
        if (o->code == type && (o->element == 0 || o->element == id) && o->slot == 0)
            menu_send_owner(o->object, o->device, 0x02, id, 0, type, data);
        if (o->end == MENU_OBSERVER_LAST) break;
    }
}

// Notification of a type to the shown menu's list, the item's list and the
// server-wide table, as the type asks.
void Notify(std::uint8_t type, const MENU_ELEMENT* item, std::uint16_t data = 0) {
    MenuServer* s = M();
    const std::uint16_t menu_id_shown = s->current ? menu_id(s->current) : 0;
    const std::uint16_t item_id = item ? menu_id(item) : 0;
    switch (type) {
        case 1: menu_notify(s->current, 1, menu_id_shown, 0, 0, true); break;
        case 3: NotifyTable(kServerSubscribers, 3, 0, 0); break;
        case 6:
        case 8:
            menu_notify(s->current, type, menu_id_shown, 0, 0, true);
            if (item) menu_notify(item, type, menu_id_shown, 0, 0, false);
            NotifyTable(kServerSubscribers, type, menu_id_shown, 0);
            break;
        case 7:
            menu_notify(s->current, 7, item_id, 0, 0, true);
            if (item) menu_notify(item, 7, item_id, 0, 0, false);
            // The item's own list hears it left (6), with its id.
            if (item) menu_notify(item, 6, item_id, 0, 0, false);
            NotifyTable(kServerSubscribers, 7, item_id, 0);
            break;
        case 10:
        case 11: menu_notify(s->current, type, item_id, 0, 0, true); break;
        case 24:
        case 25:
            menu_notify(s->current, type, menu_id_shown, 0, data, true);
            if (item) menu_notify(item, type, menu_id_shown, 0, data, false);
            break;
        default: break;
    }
}

// Type 2: once per open (the item-specific branch and the final step of an
// open go out once together).
void NotifyOpened(std::uint16_t item_id) {
    MenuServer* s = M();
    if (s->type2_sent) return;
    s->type2_sent = 1;
    menu_notify(s->current, 2, item_id, 0, 0, true);
    if (MENU_ELEMENT* item = menu_child_by_id(s->current, item_id)) menu_notify(item, 2, item_id, 0, 0, false);
    NotifyTable(kServerSubscribers, 2, s->current ? menu_id(s->current) : 0, 0);
}

// ---- Title ----

void TitleRemove() {
    ooc_send(M(), PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(INDICATOR_MENU_TITLE)), 0, 0);
    ooc_send(M(), PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(INDICATOR_MENU_PATH)), 0, 0);
}

std::uint8_t DisplayBits() {
    MenuServer* s = M();
    std::uint8_t bits = s->current ? menu_display(s->current) : 0;
    if ((bits & 0x0C) == 0 && srvms_stack_depth(s->displays) > 0) {
        const auto top = static_cast<std::uint8_t>(srvms_stack_at(s->displays, srvms_stack_depth(s->displays) - 1));
        bits = static_cast<std::uint8_t>((bits & ~0x0C) | (top & 0x0C));
    }
    return bits;
}

unsigned ItemNumber(unsigned index) { return menu_number_of(M()->current, index); }

void AppendNumber(std::u16string& t, unsigned n) {
    const std::string d = std::to_string(n);
    for (char c : d) t.push_back(static_cast<char16_t>(c));
}

void TitleRefresh() {
    MenuServer* s = M();
    if (!IsShown() || !s->current) return;
    const std::uint8_t bits = DisplayBits();
    std::memset(s->title, 0, sizeof s->title);
    const OocWord text = s->current->state ? s->current->state->value : 0;
    if (!text || (bits & 0x01)) {
        ooc_send(s, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(INDICATOR_MENU_TITLE)), 0, 0);
        Log("title -");
    } else {
        g_title_value[2] = text;
        ooc_send(s, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(INDICATOR_MENU_TITLE)), ooc_ptr(g_title_value), 0);
        Log("title " + N(text));
    }
    if ((bits & 0x0C) == 8) return;
    std::u16string t;
    if (s->entry_state == 1) {
        AppendNumber(t, ItemNumber(s->position));
    } else if (!(s->entry_state & 0x40)) {
        AppendNumber(t, s->typed == 0 ? 0 : ItemNumber(s->position));
    }
    if (s->entry_state & 0xC0) t += u"...";
    t = t.substr(0, 45);
    std::memcpy(s->title, t.data(), t.size() * 2);
    g_number_value[2] = ooc_ptr(s->title);
    ooc_send(s, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(INDICATOR_MENU_PATH)), ooc_ptr(g_number_value), 0);
    Log("number " + std::string(t.begin(), t.end()));
}

// ---- Stacks ----

void StacksCreate() {
    MenuServer* s = M();
    if (!s->numbers) s->numbers = srvms_stack_create(kNumberDepth);
    if (!s->displays) s->displays = srvms_stack_create(kNumberDepth);
    if (!s->history) s->history = srvms_stack_create(kHistoryDepth);
}

void HistoryDelete() {
    MenuServer* s = M();
    if (!s->history) return;
    while (srvms_stack_depth(s->history) > 0) {
        auto* saved = reinterpret_cast<MENU_STACK*>(srvms_stack_pop_word(s->history));
        if (saved) srvms_stack_free(&saved);
    }
    srvms_stack_free(&s->history);
}

void StacksDelete() {
    MenuServer* s = M();
    HistoryDelete();
    if (s->numbers) srvms_stack_free(&s->numbers);
    if (s->displays) srvms_stack_free(&s->displays);
    if (s->path) srvms_stack_free(&s->path);
}

void PathReplace(MENU_STACK* path) {
    MenuServer* s = M();
    if (s->path == path) return;
    if (s->path) srvms_stack_free(&s->path);
    s->path = path;
}

// ---- Timers ----

void KeyTimerSchedule() {
    MenuServer* s = M();
    const TimerRow& row = kTimerRows[s->timer_step];
    if (row.time == 0) {
        if (s->key_timer) CM_Timer_Delete(s->key_timer);
        s->key_timer = 0;
        return;
    }
    const unsigned delay = s->timer_step == 0 ? row.time : row.time - kTimerRows[s->timer_step - 1].time;
    if (!s->key_timer || CM_Timer_Start(s->key_timer, static_cast<std::uint16_t>(delay / 5)) == 0)
        s->entry_state = 1;
}

void KeyTimerRestart() {
    MenuServer* s = M();
    if (!s->key_timer)
        s->key_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, s);
    else
        CM_Timer_Stop(s->key_timer);
    s->timer_step = 0;
    s->chaining = 1;
    KeyTimerSchedule();
}

void KeyTimerDelete() {
    MenuServer* s = M();
    if (s->key_timer) CM_Timer_Delete(s->key_timer);
    s->key_timer = 0;
}

void LongTimerDelete() {
    MenuServer* s = M();
    if (s->long_timer) CM_Timer_Delete(s->long_timer);
    s->long_timer = 0;
}

// ---- Soft keys and number entry ----

void SoftKeys() { MenuServer_set_absorb_flags(); }

void EndEntry(int note, bool close) {
    MenuServer* s = M();
    s->pending = 255;
    if (s->entry_state != 1) {
        s->entry_state = 1;
        SoftKeys();
        if (IsShown()) TitleRefresh();
    }
    if (note == 1 || note == 2) {
        const PANEL_DEFINITION* d = &menu_note_panels[note - 1];
        ooc_send(s, PANELAPP_NOTE_1, ooc_ptr(d), ooc_ptr(TEXT_ID(note == 1 ? TXT_MENU_NOTE_INVALID : TXT_MENU_NOTE_HIDDEN)), 0);
        Log("note " + N(note));
    }
    if (close) Close();
}

// ---- The list ----

// Finds the wanted child's position and listed index; sends the focus.
void ListPosition(std::uint16_t item) {
    MenuServer* s = M();
    const unsigned n = menu_child_count(s->current);
    unsigned first = 0, first_listed = 0, listed = 0, found = 0, found_listed = 0;
    const std::uint16_t wanted =
        item ? item : (s->pending == 255 && s->current && s->current->state ? s->current->state->current : 0);
    for (unsigned i = 1; i <= n; ++i) {
        MENU_ELEMENT* c = Child(i);
        if (Hidden(c)) continue;
        if (!first) first = i, first_listed = listed;
        if (!found && wanted && menu_id(c) == wanted) found = i, found_listed = listed;
        ++listed;
    }
    if (!found) found = first, found_listed = first_listed;
    s->position = static_cast<std::uint8_t>(found);
    s->index = static_cast<std::uint8_t>(found_listed);
    s->current_item = HighlightedId();
    Command(177, 0xC005, s->index);
}

unsigned ListedCount() {
    unsigned k = 0;
    for (unsigned i = 1; i <= menu_child_count(M()->current); ++i) k += Hidden(Child(i)) ? 0 : 1;
    return k;
}

// Ends the shown list: the children are no longer listed and the widgets
// of the highlighted child's views (the list itself among them) go.
void ListEnd() {
    MenuServer* s = M();
    if (!s->current) return;
    menu_mark_children(s->current, 0);
    menu_remove_views(s->current, s->position, true, true);
    Command(177, 0xC070, 0);
}

void Fill(std::uint16_t item, std::uint8_t flags) {
    MenuServer* s = M();
    s->flags &= static_cast<std::uint8_t>(~kReady);
    s->busy = 1;
    s->moved = 0;
    s->open_flags = flags;
    if (flags & 1) Notify(1, nullptr);
    ListEnd();
    Command(177, 0xC06F);
    ListPosition(item);
    SoftKeys();
    const MENU_SET* set = menu_set_of(s->current);
    static PANEL_CHILD_ENTRY list_entry;
    if (!set || set->list == 1) {
        list_entry = menu_list_entry(MENU_LIST_ID, MENU_LIST_ZONE);
        ooc_send(s, PANELAPP_ADD_WIDGET, 0, ooc_ptr(&list_entry), 0);
        Command(177, 0xC06F);
        if (flags & 2) {
            const std::uint8_t position = s->remembered == 255 ? 0 : s->remembered;
            CommandPosition(ListedCount() ? ListedCount() - 1 : 0, s->index, position);
        } else if (flags & 4) {
            CommandPosition(ListedCount() ? ListedCount() - 1 : 0, s->index, s->index);
        }
    }
    MENU_FILL fill{};
    fill.id = MENU_MSG_FILL;
    fill.focus_id = s->current_item;
    fill.parent = s->current;
    fill.focus_index = s->position;
    fill.focus_position = s->index;
    fill.next = static_cast<std::uint8_t>(menu_index_of_visible(s->current, 0));
    fill.count = static_cast<std::uint8_t>(menu_child_count(s->current));
    fill.flags = flags;
    Log("fill " + N(s->current ? menu_id(s->current) : 0));
    menu_fill_step(&fill);
}

void Key(std::uint16_t key, std::uint8_t flag);

void RebuildNumbers() {
    MenuServer* s = M();
    while (srvms_stack_depth(s->numbers) > 0) srvms_stack_pop(s->numbers);
    while (srvms_stack_depth(s->displays) > 0) srvms_stack_pop(s->displays);
    const unsigned depth = srvms_stack_depth(s->path);
    if (depth == 0 || !s->roots) return;
    MENU_ELEMENT* level = nullptr;
    const auto first = static_cast<std::uint16_t>(srvms_stack_at(s->path, 0));
    for (MENU_ELEMENT* const* r = s->roots; *r; ++r)
        if (menu_id(*r) == first) level = *r;
    std::uint8_t inherited = level ? menu_display(level) & 0x0C : 0;
    for (unsigned i = 1; i < depth && level; ++i) {
        const auto id = static_cast<std::uint16_t>(srvms_stack_at(s->path, i));
        const unsigned index = menu_index_of_child(level, id);
        MENU_ELEMENT* child = menu_child_at(level, index);
        if (!child) break;
        std::uint8_t display = menu_display(child);
        if ((display & 0x0C) == 0) display |= inherited;
        inherited = display & 0x0C;
        srvms_stack_push(s->numbers, menu_number_of(level, index));
        srvms_stack_push(s->displays, display);
        level = child;
    }
}

void ListFilled() {
    MenuServer* s = M();
    if (!IsShown()) return;
    s->typed = s->position;
    bool stop = false;
    if (s->entry_state == 3 && s->pending != 255) {
        const std::uint8_t digit = s->pending;
        s->pending = 255;
        s->entry_state = 0;
        Key(static_cast<std::uint16_t>('0' + digit), 255);
        stop = !IsShown();
    }
    switch (s->fill_mode) {
        case 0: RebuildNumbers(); break;
        case 0x0400:
            while (srvms_stack_depth(s->numbers) > 0) srvms_stack_pop(s->numbers);
            break;
        case 0x4000:
            for (unsigned k = 0; k + 1 < s->drop; ++k) {
                srvms_stack_pop(s->numbers);
                srvms_stack_pop(s->displays);
            }
            break;
        default: break;
    }
    s->fill_mode = 0x0800;
    if (!stop) TitleRefresh();
    Log("filled " + N(s->current ? menu_id(s->current) : 0));
    Settled();
}

// ---- Panel changes ----

void CloseReopen(std::uint8_t flags) {
    MenuServer* s = M();
    Log("reopen " + N(flags));
    s->open_flags = flags;
    s->flags &= static_cast<std::uint8_t>(~kReady);
    s->busy = 1;
    if (s->base.handle == 0) {
        ooc_send0(s, PANELAPP_CLOSED);
        return;
    }
    ooc_send0(s, PANELAPP_CLOSE);
}

void OpenIdle() { ooc_send(M(), PANELAPP_OPEN, ooc_ptr(&menu_idle_panel), 9, 0); }

void Close() {
    MenuServer* s = M();
    if (!IsShown()) {
        KeyTimerDelete();
        return;
    }
    if (s->current && (menu_display(s->current) & 0x02)) return;
    Notify(7, Highlighted());
    Notify(6, Highlighted());
    Notify(8, Highlighted());
    ListEnd();
    s->flags = 0;
    s->current = nullptr;
    KeyTimerDelete();
    LongTimerDelete();
    StacksDelete();
    Log("closed");
    CloseReopen(0);
}

// Opens a menu: flags, item id, value, menu or none, digit, option flags,
// path stack (taken over).
void Open(std::uint16_t flags, std::uint16_t item, std::uint8_t value, MENU_ELEMENT* menu, std::uint8_t digit,
          std::uint8_t options, MENU_STACK* path) {
    MenuServer* s = M();
    if (!menu) {
        if (path) srvms_stack_free(&path);
        path = srvms_stack_create(kPathDepth);
        menu = menu_find_parent(s->roots, item, path);
        if (!menu) {
            srvms_stack_free(&path);
                return;
        }
    } else if (!path) {
        path = srvms_stack_create(kPathDepth);
    }
    if (menu_id(menu) == item) menu_set_current(menu, item);
    if (flags & 0x1000) {
        MENU_ELEMENT* c = menu_child_by_id(menu, item);
        const std::uint8_t type = c ? menu_type(c) : 0;
        if (type == 2 || type == 5 || type == 3) {
            srvms_stack_push(path, menu_stack_entry(menu_id(menu), 255));
            menu = c;
            item = c->state ? c->state->current : 0;
        }
    }
    const bool was_shown = IsShown();
    if (!was_shown) StacksCreate();
    if (flags & 0x41) {
        const std::uint16_t id = was_shown ? HighlightedId() : MENU_NO_ITEM;
        if ((flags & 0x40) && id != MENU_NO_ITEM && s->path) {
            srvms_stack_push(s->path, menu_stack_entry(menu_id(s->current), s->remembered));
            srvms_stack_push(s->path, menu_stack_entry(id, 255));
            if (srvms_stack_push_word(s->history, ooc_ptr(s->path)))
                s->path = nullptr;
        }
        if ((flags & 0x01) && id != MENU_NO_ITEM && was_shown) menu_set_current(s->current, id);
    }
    PathReplace(path);
    switch ((flags >> 8) & 3) {
        case 2: EndEntry(0, false); break;
        case 1:
            s->entry_state = static_cast<std::uint8_t>(was_shown ? 0 : 0x40);
            s->select_typed = 0;
            break;
        default: break;
    }
    if (flags & 0x4000) s->drop = value;
    if ((flags & 0x4C00) == 0x0800 && was_shown) {
        srvms_stack_push(s->numbers, ItemNumber(s->position));
        srvms_stack_push(s->displays, DisplayBits());
    }
    MENU_ELEMENT* old = s->current;
    const PANEL_DEFINITION* old_panel = old ? PanelOf(old, Highlighted()) : nullptr;
    s->current = menu;
    s->current_item = item;
    s->type2_sent = 0;
    Log("open " + N(menu_id(menu)) + " " + N(item));
    std::uint8_t open = (flags & 0x2000) && (options & 1) ? 2 : (menu_display(menu) & 0x40) ? 4 : 0;
    if (!was_shown) {
        s->flags |= kShown;
        s->flags &= static_cast<std::uint8_t>(~kReady);
        CloseReopen(open | 1);
        NotifyTable(kServerSubscribers, 3, 0, 0);
    } else {
        if (old != menu) open |= 1;
        ListPosition(item);
        const PANEL_DEFINITION* new_panel = PanelOf(menu, Highlighted());
        if (old_panel == new_panel && !((flags & 0x2000) && (options & 2))) {
            Fill(item, open);
        } else {
            CloseReopen(open);
        }
    }
    s->fill_mode = flags & 0x4C00;
    KeyTimerRestart();
    NotifyOpened(item);
    if (flags & 0x8000) {
        s->entry_state = 3;
        s->pending = digit;
    }
}

// Applies a new highlight: the rows follow, or the panel reopens.
void HighlightApply(unsigned old_position) {
    MenuServer* s = M();
    if (old_position == s->position) return;
    MENU_ELEMENT* was = Child(old_position);
    MENU_ELEMENT* now = Highlighted();
    Notify(7, was);
    if (PanelOf(s->current, was) == PanelOf(s->current, now)) {
        menu_remove_views(s->current, old_position, true, false);
        if (now) menu_show_items(s->current, now, s->index, menu_id(now), true, false, true);
    } else {
        ListEnd();
        s->current_item = now ? menu_id(now) : 0;
        CloseReopen(0);
    }
    TitleRefresh();
}

void Activate(std::uint8_t kind, std::uint8_t position, std::uint8_t mode) {
    MENU_ELEMENT* h = Highlighted();
    if (!h) {
        return;
    }
    Log("activate " + N(menu_id(h)));
    MENU_SELECTION sel{};
    sel.kind = kind;
    sel.position = position;
    sel.mode = mode;
    menu_select_item(h, &sel);
}

// Back n levels along the path stack.
void BackLevels(unsigned n) {
    MenuServer* s = M();
    const PANEL_DEFINITION* old_panel = PanelOf(s->current, Highlighted());
    std::uint8_t position = 255;
    for (unsigned k = 0; k < n; ++k) {
        const unsigned depth = srvms_stack_depth(s->path);
        if (depth == 0) {
            Close();
            return;
        }
        MENU_ELEMENT* level = nullptr;
        const auto first = static_cast<std::uint16_t>(srvms_stack_at(s->path, 0));
        for (MENU_ELEMENT* const* r = s->roots; *r; ++r)
            if (menu_id(*r) == first) level = *r;
        for (unsigned i = 1; i < depth && level; ++i)
            level = menu_child_by_id(level, static_cast<std::uint16_t>(srvms_stack_at(s->path, i)));
        const std::uint32_t last = srvms_stack_pop(s->path);
        if (!level) {
            Close();
            return;
        }
        position = static_cast<std::uint8_t>(last >> 16);
        Notify(7, Highlighted());
        Notify(6, Highlighted());
        const std::uint16_t left = menu_id(s->current);
        if (k + 1 < n) ListEnd();
        s->current = level;
        srvms_stack_pop(s->numbers);
        srvms_stack_pop(s->displays);
        s->current_item = left;
        // A level whose rows are all hidden (the one that holds the
        // countdown's submenus) is passed on the way back.
        if (k + 1 == n && ListedCount() == 0 && srvms_stack_depth(s->path) > 0) ++n;
    }
    s->remembered = position;
    ListPosition(s->current_item);
    if (PanelOf(s->current, Highlighted()) == old_panel) {
        Fill(s->current_item, 3);
    } else {
        ListEnd();
        CloseReopen(3);
    }
}

void Navigate(unsigned code, MENU_ELEMENT* element, unsigned count) {
    MenuServer* s = M();
    KeyTimerRestart();
    switch (code) {
        case 1:
        case 2: return;
        case 4:
        case 8: {
            const unsigned old = s->position;
            const unsigned next = menu_step(s->current, static_cast<int>(code), old);
            s->moved = 1;
                if (next == old) return;
            s->position = static_cast<std::uint8_t>(next);
            s->index = menu_position_of(s->current, next);
            if (s->index == 255) s->index = 0;
            Command(177, 0xC005, s->index);
            Command(code == 4 ? 147 : 148);
            Notify(code == 4 ? 10 : 11, Highlighted());
            HighlightApply(old);
            return;
        }
        case 12:
            if (count) BackLevels(count);
            return;
        case 16: {
            if (!IsShown()) {
                KeyTimerDelete();
                        return;
            }
            auto* saved = reinterpret_cast<MENU_STACK*>(srvms_stack_pop_word(s->history));
            if (!saved) {
                BackLevels(1);
                return;
            }
            const std::uint32_t top = srvms_stack_pop(saved);
            const auto id = static_cast<std::uint16_t>(top);
            if (id == MENU_NO_ITEM) {
                PathReplace(saved);
                Close();
                return;
            }
            Notify(7, Highlighted());
            Open(0x6000, id, 2, nullptr, 0, 1, nullptr);
            PathReplace(saved);
            return;
        }
        case 24: {
            if (!element) {
                        return;
            }
            Notify(7, Highlighted());
            Notify(6, Highlighted());
            const PANEL_DEFINITION* old_panel = PanelOf(s->current, Highlighted());
            srvms_stack_push(s->path, menu_stack_entry(menu_id(s->current), s->remembered));
            srvms_stack_push(s->numbers, ItemNumber(s->position));
            std::uint8_t display = menu_display(element);
            if ((display & 0x0C) == 0) display |= DisplayBits() & 0x0C;
            srvms_stack_push(s->displays, display);
            ListEnd();
            s->current = element;
            s->current_item = element->state ? element->state->current : 0;
            ListPosition(s->current_item);
            const std::uint8_t open = static_cast<std::uint8_t>(1 | ((menu_display(element) & 0x40) ? 4 : 0));
            if (PanelOf(s->current, Highlighted()) == old_panel)
                Fill(s->current_item, open);
            else
                CloseReopen(open);
            return;
        }
        case 28:
            if (!IsShown()) {
                KeyTimerDelete();
                        return;
            }
            Close();
            return;
        default: return;
    }
}

// ---- Keys and number entry ----

void JumpOutcome(unsigned number) {
    MenuServer* s = M();
    bool not_shown = false;
    unsigned index = 0;
    const int found = menu_select_number(s->current, number, &index);
    MENU_ELEMENT* item = nullptr;
    if (found == 0 && number != 0) item = menu_goto_number(s->current, number, &not_shown);
    if (item) {
        if (!(s->entry_state & 0x80) && !menu_has_active_item(item)) EndEntry(0, false);
    } else if (!(s->entry_state & 0x80) && number != 0) {
        EndEntry(found == 2 ? 2 : 1, true);
        return;
    }
    TitleRefresh();
}

void Key(std::uint16_t key, std::uint8_t flag) {
    MenuServer* s = M();
    KeyTimerRestart();
    std::uint8_t digit = 255;
    bool select = false;
    if (key >= '0' && key <= '9') digit = static_cast<std::uint8_t>(key - '0');
    if (key == 0xE003) digit = 1, select = true;
    if (s->entry_state == 1) {
        MENU_ELEMENT* h = Highlighted();
        const bool own_digits = h && h->state && (h->state->flags & MENU_STATE_DIGITS);
        if (own_digits && digit != 255 && !select) {
            Notify(25, h, key);
            Notify(24, h, key);
            return;
        }
        if (digit != 255 && !select) Notify(24, h, key);
        Close();
        return;
    }
    for (const Shortcut* r = kShortcuts; r->key; ++r) {
        if (r->key != key) continue;
        if ((r->flags & 1) && !(s->entry_state & 0x40) && digit == 255) {
            EndEntry(1, true);
            return;
        }
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        if (m) {
            const std::uint8_t body[6] = {0, 0, 0, 0, 0, 1};
            std::memcpy(m, body, 6);
            CLProxy proxy{};
            CLProxy_Init(&proxy, &CLProxyMenu_Class, r->object, MENU_SERVER_RESOURCE, 0, r->device);
            ConnLayer_SendResponse(&proxy, s, m);
            Log("shortcut " + N(r->object));
        }
        Close();
        return;
    }
    const unsigned count = (menu_display(s->current) & MENU_DISPLAY_HIDDEN_UNNUMBERED) ? ListedCount()
                                                                                        : menu_child_count(s->current);
    const bool from_zero = (menu_display(s->current) & MENU_DISPLAY_FROM_ZERO) != 0;
    std::uint8_t state = s->entry_state & 0x3F;
    if (state == 3) {
        s->entry_state = 0;
        s->pending = digit;
        if (flag != 255) return;
        state = 0;
    }
    if (digit == 255) {
        EndEntry(1, true);
        return;
    }
    if (state == 0) {
        if (from_zero ? digit >= count : digit > count) {
            EndEntry(1, true);
            return;
        }
        s->typed = digit;
        s->entry_state = 2;
        if (select) {
            s->entry_state = 0;
            s->select_typed = 1;
            Activate(0, 0, 1);
            EndEntry(0, false);
            return;
        }
        if (from_zero ? digit * 10u < count : digit * 10u <= count) s->entry_state |= 0x80;
        JumpOutcome(digit);
        return;
    }
    if (state == 2) {
        const unsigned typed = s->typed;
        if ((from_zero && count > typed * 10) || (!from_zero && count >= typed * 10)) {
            s->typed = static_cast<std::uint8_t>(typed * 10 + digit);
            s->entry_state = 4;
            JumpOutcome(s->typed);
            return;
        }
        if (typed == 0 && menu_select_number(s->current, digit, nullptr) != 0) {
            EndEntry(1, true);
            return;
        }
        state = 4;
    }
    if (state == 4) {
        s->entry_state = 3;
        s->pending = digit;
        Activate(0, 0, 4);
    }
}

// The 2 s step: a typed number is completed.
void Complete() {
    MenuServer* s = M();
    const std::uint8_t state = s->entry_state & 0x3F;
    if (s->entry_state == 1 || (s->entry_state & 0x40)) {
        if (s->select_typed) EndEntry(0, false);
        return;
    }
    if (state == 2 || state == 4) {
        unsigned index = 0;
        const int found = menu_select_number(s->current, s->typed, &index);
        if (found == 0) {
            s->entry_state = 0;
            s->pending = 255;
            Activate(0, 0, 4);
            EndEntry(0, false);
        } else {
            EndEntry(found == 2 ? 2 : 1, true);
        }
    }
}

// ---- Requests ----

void Reply(void* to, std::uint8_t* m) { ConnLayer_SendResponse(to, M(), m); }

void ErrorReply(void* to, const std::uint8_t* request, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    const std::uint8_t body[8] = {request[0], 0xF0, 0x01, id, 0, static_cast<std::uint8_t>(id == 0xF0 ? request[2] : 0),
                                  0, 0};
    std::memcpy(m, body, 8);
    Reply(to, m);
}

void Acknowledge(void* to, const std::uint8_t* request, std::uint16_t status) {
    std::uint8_t* m = CM_KMFMes_Alloc(6);
    if (!m) return;
    const std::uint8_t body[6] = {request[0], 0x0A, request[2], request[3], static_cast<std::uint8_t>(status),
                                  static_cast<std::uint8_t>(status >> 8)};
    std::memcpy(m, body, 6);
    Reply(to, m);
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
OocWord LeWord(const std::uint8_t* p) {
    OocWord w = 0;
    for (unsigned k = 0; k < sizeof(OocWord); ++k) w |= static_cast<OocWord>(p[k]) << (8 * k);
    return w;
}
bool FromThisDevice(void* sender) {
    return sender && (!CL_IsProxy(sender) || (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN);
}

// A request naming an address in this process that came from another
// device: logged, and nothing is done.
void DroppedForeign(std::uint8_t id) {
    SimTraceWrite(("menu server: request " + std::to_string(id) + " from another device dropped\n").c_str());
    Log("dropped " + std::to_string(id));
}

// Request 0x11: the open with its options, and the refresh of an item.
constexpr std::uint32_t kOpenRequestLength = 12;
constexpr std::uint8_t kRefreshKind = 14;

// Request lengths: the bytes each id reads.
std::uint32_t NeededLength(std::uint8_t id) {
    switch (id) {
        case MENU_REQ_ITEM_VALUE: return offsetof(MENU_ITEM_VALUE_REQ, value_type) + 1;
        // The highlighted item's query and the back step read nothing past
        // the id: their senders send two bytes.
        case 0x0F:
        case 0x13: return 2;
        case 0x05: return 5;
        case 0x0C: return 6;
        case MENU_REQ_TITLE: return MENU_TITLE_REQ_SIZE;
        case 0x11: return 6;  // the refresh form; the open reads 12
        case 0x12: return 4 + sizeof(OocWord);
        case 0x14: return 6;
        case 0x15: return 5;
        case 0x1D: return 4;
        default: return 4;
    }
}

void PanelNotification(const PANEL_MSG_NOTIFY& m);

void ProcessOne(QueueNode* node) {
    MenuServer* s = M();
    s->flags &= static_cast<std::uint8_t>(~kReady);
    std::uint8_t* p = node->payload;
    if (node->key == 0x0E2A) {
        PANEL_MSG_NOTIFY m;
        std::memcpy(&m, p, sizeof m);
        CM_KMFMes_Free(p);
        PanelNotification(m);
        return;
    }
    const std::uint32_t length = kmf_payload_available(p);
    const bool ack = (p[1] & 0x80) != 0;
    const std::uint8_t id = p[1] & 0x7F;
    p[1] = id;
    std::uint8_t request[4] = {p[0], p[1], length > 2 ? p[2] : std::uint8_t{0}, length > 3 ? p[3] : std::uint8_t{0}};
    std::uint16_t status = 0;
    // Besides the open of 12 bytes, request 0x11 comes as the refresh of an
    // item its application has changed: {item id, 14, 0}.
    const bool refused = id == 0x11 && length >= NeededLength(id) && length < kOpenRequestLength &&
                         p[4] != kRefreshKind;
    if (length < NeededLength(id) || refused) {
        // A request shorter than its fields: logged and dropped with the
        // error reply.
        const std::uint8_t full = static_cast<std::uint8_t>(id | (ack ? 0x80 : 0));
        SimTraceWrite(("menu server: request " + std::to_string(full) + " of " + std::to_string(length) +
                       " bytes dropped\n").c_str());
        Log("dropped short " + std::to_string(full));
        ErrorReply(node->sender, request, id);
        CM_KMFMes_Free(p);
        HandlerDone();
        return;
    }
    // 0x87, 0x8B and 0x8F go through the item lookup below and change
    // nothing; 0x86, 0x93 and 0x9D act as without bit 7.
    // 0x00 asks for the phone's main menu (the in-call options' "Menu"),
    // opened as by request 0x11.
    if (id == 0x00) {
        srvms_open_menu_request(MENU_ROOT_MAIN, 0);
        HandlerDone();
        if (ack) Acknowledge(node->sender, request, 0x8000);
        CM_KMFMes_Free(p);
        return;
    }
    const bool direct = id == 0x06 || id == 0x13 || id == 0x1D || ((id == 0x0B || id == 0x0F) && !ack);
    switch (direct ? id : 0) {
        case 0x06:
        case 0x0B:
        case 0x0F:
        case 0x13:
        case 0x1D: {
            if (id == 0x06) {
                Close();
            } else if (id == 0x0B) {
                if (IsShown())
                    for (unsigned k = 0; k < p[2]; ++k) {
                        auto* saved = reinterpret_cast<MENU_STACK*>(srvms_stack_pop_word(s->history));
                        if (!saved) break;
                        srvms_stack_free(&saved);
                    }
            } else if (id == 0x0F) {
                std::uint8_t* m = CM_KMFMes_Alloc(4);
                if (m) {
                    const std::uint16_t h = IsShown() ? HighlightedId() : 0;
                    m[0] = p[0], m[1] = 0x10, m[2] = static_cast<std::uint8_t>(h), m[3] = static_cast<std::uint8_t>(h >> 8);
                    Reply(node->sender, m);
                }
            } else if (id == 0x13) {
                if (IsShown()) Navigate(16, nullptr, 0);
            } else if (IsShown() && p[2] == 12 && p[3] != 0) {
                EndEntry(0, false);
                Navigate(12, nullptr, p[3]);
            }
            HandlerDone();
            if (ack) Acknowledge(node->sender, request, 0x8000);
            CM_KMFMes_Free(p);
            return;
        }
        default: break;
    }
    const std::uint16_t item = Be16(p + 2);
    MENU_STACK* path = srvms_stack_create(kPathDepth);
    MENU_ELEMENT* menu = nullptr;
    if (IsShown() && menu_child_by_id(s->current, item)) {
        menu = menu_find_parent(s->roots, item, path);
        if (menu != s->current) {
            while (srvms_stack_depth(path) > 0) srvms_stack_pop(path);
            menu = menu_find_parent(s->roots, menu_id(s->current), path);
            if (menu && menu != s->current) srvms_stack_push(path, menu_stack_entry(menu_id(menu), 255));
            menu = s->current;
        }
    } else {
        menu = menu_find_parent(s->roots, item, path);
    }
    if (!menu) {
        switch (id) {
            case 0x03:
            case 0x04:
            case 0x05:
            case 0x0C:
            case 0x0D:
            case 0x11:
            case 0x12: status = 0x0008; break;
            case 0x08: status = 0x000A; break;
            case 0x09: status = 0x0048; break;
            default: ErrorReply(node->sender, request, id); break;
        }
    } else {
        MENU_ELEMENT* child = menu_id(menu) == item ? menu : menu_child_by_id(menu, item);
        switch (id) {
            case 0x03:
                // The item's text reference is an address in this process:
                // taken from this device's objects only.
                if (!FromThisDevice(node->sender)) {
                    DroppedForeign(id);
                    break;
                }
                if (child) {
                    const unsigned n = menu_index_of_child(menu, item);
                    menu_update_item(menu, child, p[4], LeWord(p + 8), p[8 + sizeof(OocWord)],
                                     menu_position_of(menu, n));
                }
                status = 0x8000;
                break;
            case 0x04: {
                // An item of a tree other than the one shown (an
                // application's options over its own screens) opens in a
                // panel of its own, in front of what the application showed
                // since the menus it left.
                const auto root_of = [](const MENU_STACK* stack, const MENU_ELEMENT* at) -> std::uint16_t {
                    if (stack && srvms_stack_depth(stack) > 0)
                        return static_cast<std::uint16_t>(srvms_stack_at(stack, 0));
                    return at ? menu_id(at) : 0;
                };
                const bool other_tree = IsShown() && s->current && root_of(s->path, s->current) != root_of(path, menu);
                // A hidden submenu (the countdown's) shows only entered: it
                // has no row of its own to highlight.
                const std::uint8_t type = child && child != menu ? menu_type(child) : 0;
                const bool enter = child && child != menu && child->state &&
                                   (child->state->flags & MENU_STATE_HIDDEN) && (type == 2 || type == 3 || type == 5);
                const auto flags = static_cast<std::uint16_t>((other_tree ? 0x2000 : 0) | (enter ? 0x1000 : 0));
                Open(flags, item, 0, menu, 0, other_tree ? 2 : 0, path);
                path = nullptr;
                status = 0x8000;
                break;
            }
            case 0x05: {
                menu_set_flags(menu, item, p[4]);
                for (unsigned i = 0; i < srvms_stack_depth(s->path); ++i) {
                    const std::uint32_t e = srvms_stack_at(s->path, i);
                    MENU_ELEMENT* parent = menu_find_parent(s->roots, static_cast<std::uint16_t>(e), nullptr);
                    MENU_ELEMENT* level = parent && menu_id(parent) == static_cast<std::uint16_t>(e)
                                              ? parent
                                              : menu_child_by_id(parent, static_cast<std::uint16_t>(e));
                    if (level && menu_child_by_id(level, item)) srvms_stack_set(s->path, i, e | 0xFF0000u);
                }
                if (IsShown() && menu == s->current) {
                    const std::uint16_t keep = Hidden(Highlighted()) ? 0 : HighlightedId();
                    Fill(keep, 0);
                    }
                status = 0x8000;
                break;
            }
            case 0x08: {
                status = menu_runtime_children(child ? child : menu, p, length);
                p = nullptr;  // taken over
                break;
            }
            case 0x09: status = menu_restore_children(child ? child : menu); break;
            case 0x0C: {
                const std::uint16_t sub = Be16(p + 4);
                MENU_ELEMENT* target = menu;
                if (sub) {
                    MENU_ELEMENT* parent = menu_find_parent(s->roots, sub, nullptr);
                    target = parent && menu_id(parent) == sub ? parent : menu_child_by_id(parent, sub);
                }
                if (target && (item == 0 || menu_child_by_id(target, item))) menu_set_current(target, item);
                status = 0;
                break;
            }
            case 0x0D:
            case 0x12: {
                MENU_ELEMENT* target = child && child != menu ? child : menu;
                // Both carry a pointer of this device's memory.
                if (!FromThisDevice(node->sender)) {
                    DroppedForeign(id);
                    break;
                }
                menu_set_value(target, LeWord(p + 4), id == 0x12 ? 1 : 0);
                if (target == s->current && IsShown()) TitleRefresh();
                status = 0x8000;
                break;
            }
            case 0x11: {
                // The refresh of an item shows it again as 0x04 does.
                const bool refresh = length < kOpenRequestLength;
                Open(refresh ? 0 : Be16(p + 4), item, refresh ? 0 : p[6], menu, refresh ? 0 : p[9],
                     refresh ? 0 : p[11], path);
                path = nullptr;
                status = 0x8000;
                break;
            }
            case 0x14: {
                if (child && child != menu) {
                    MENU_SELECTION sel{};
                    sel.mode = 5;
                    sel.slot = p[4];
                    sel.request_flags = p[5];
                    MENU_ELEMENT* shown = s->current;
                    s->current = nullptr;
                    menu_select_item(child, &sel);
                    s->current = shown;
                }
                status = 0x8000;
                break;
            }
            case 0x15: {
                if (child && child != menu && menu_type(child) == MENU_TYPE_SUBMENU && child->state) {
                    const std::uint8_t before = child->state->menu_set;
                    child->state->menu_set = static_cast<std::uint8_t>(p[4] % MENU_SETS);
                    if (child == s->current && IsShown() && (before & 0x0F) != (child->state->menu_set & 0x0F)) {
                        ListEnd();
                        s->current_item = HighlightedId();
                        CloseReopen(0);
                            }
                }
                status = 0x8000;
                break;
            }
            default: break;  // 0x07, 0x0B and 0x0F with bit 7: looked up, nothing changes
        }
    }
    if (p) CM_KMFMes_Free(p);
    if (path) srvms_stack_free(&path);
    HandlerDone();
    if (ack) Acknowledge(node->sender, request, status);
}

void ProcessQueue() {
    MenuServer* s = M();
    while ((s->flags & kReady) && s->queue) {
        QueueNode* node = s->queue;
        s->queue = node->next;
        ProcessOne(node);
        if (node->sender) ooc_send0(node->sender, CL_RELEASE);
        os_block_dealloc(node);
    }
}

void Enqueue(void* sender, std::uint8_t* payload, std::uint16_t key) {
    MenuServer* s = M();
    auto* node = static_cast<QueueNode*>(os_block_alloc(sizeof(QueueNode)));
    if (!node) {
        CM_KMFMes_Free(payload);
        return;
    }
    node->payload = payload;
    node->sender = sender ? reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    node->key = key;
    node->next = nullptr;
    QueueNode** tail = &s->queue;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    ProcessQueue();
}

// ---- Panel notifications (queued) ----

// Whether the idle screen holds a typed text: the select key then opens the
// typed text's menu in place of the main menu.
bool IdleTextTyped() {
    void* editor = EditorApp_object();
    char16_t first[2] = {};
    return editor && ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(first), 1) > 0;
}

void PanelNotificationBody(const PANEL_MSG_NOTIFY& m) {
    MenuServer* s = M();
    const std::uint16_t code = ps_get16(m.code);
    const bool shown = IsShown();
    switch (code) {
        case 181: {
            const auto a2 = static_cast<std::uint8_t>(m.a2);
            if (a2 == 1) {
                if (!shown && IdleTextTyped()) {
                    Open(0, MENU_ROOT_TYPED, 0, nullptr, 0, 0, nullptr);
                    return;
                }
                if (!shown) {
                    Open(0, MENU_ROOT_MAIN, 0, nullptr, 0, 0, nullptr);
                    s->entry_state = 0x40;
                    s->select_typed = 0;
                    return;
                }
                if (s->entry_state == 0x40) {
                    Key(0xE003, 0);
                    return;
                }
                EndEntry(0, false);
                // The item of kind a1 at position a2 (the left soft key's
                // is kind 2, position 1), in mode a3.
                Activate(static_cast<std::uint8_t>(m.a1), a2, static_cast<std::uint8_t>(m.a3));
                return;
            }
            if (!shown) break;
            if (a2 == 2) {
                LongTimerDelete();
                s->long_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 2, s);
                if (s->long_timer) CM_Timer_Start(s->long_timer, 160);
            }
            EndEntry(0, false);
            Activate(static_cast<std::uint8_t>(m.a1), a2, static_cast<std::uint8_t>(m.a3));
            return;
        }
        case 182:
            if (!shown) break;
            {
                const unsigned nav = static_cast<unsigned>(m.a2) & 0x1F;
                if ((nav == 4 || nav == 8) && (s->entry_state & 0x06) && s->entry_state != 1) {
                    Complete();
                    EndEntry(0, false);
                    return;
                }
                if (nav == 4 || nav == 8) EndEntry(0, false);
                Navigate(nav, nullptr, 0);
            }
            return;
        case 183:
            if (!shown) break;
            Key(static_cast<std::uint16_t>(m.a1), static_cast<std::uint8_t>(m.a2));
            return;
        case 184:
        case 185:
            Open(static_cast<std::uint16_t>(m.a1), static_cast<std::uint16_t>(m.a2), static_cast<std::uint8_t>(m.a3),
                 nullptr, 0, 0, nullptr);
            return;
        case 188:
            // The select key: the server is ready for what is queued.
            Log("select");
            break;
        case 189: LongTimerDelete(); break;
        case 191:
            if (shown && s->entry_state == 1) {
                Close();
                if (!IsShown()) return;
            }
            break;
        case 192:
            if (!shown) break;
            if (s->current && s->current->state && s->current->state->menu_set == 4) {
                if (s->entry_state == 1) {
                    Close();
                    return;
                }
                break;
            }
            Key(static_cast<std::uint16_t>(m.a1), static_cast<std::uint8_t>(m.a2));
            return;
        default: break;
    }
}

void PanelNotification(const PANEL_MSG_NOTIFY& m) {
    PanelNotificationBody(m);
    HandlerDone();
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MenuServer* s = M();
    const OocClass* cls = s->base.base.cls;
    std::memset(s, 0, sizeof *s);
    s->base.base.cls = cls;
    ooc_send_super(&MenuServer_Class, o, id, a1, a2, a3);
    if (CM_ComMgr_Instance()) {
        CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), MENU_SERVER_RESOURCE);
        CM_ComMgr_SetReady(o);
    }
    s->entry_state = 1;
    s->pending = 255;
    s->fill_mode = 0x0800;
    s->remembered = 255;
    s->chaining = 1;
    s->roots = g_roots_override ? g_roots_override : g_phone_root_list;
    menu_sets_install(g_sets_override ? g_sets_override : kPhoneSets);
    g_activity = 1;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MenuServer* s = M();
    g_activity = 2;
    s->flags = kReady;
    editor_set_soft_key_label(MENU_SOFT_KEY_LABEL_TEXT);
    OpenIdle();
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) {
        m[0] = 0, m[1] = 0x0E, m[2] = 0, m[3] = 0;
        CM_ComMgr_SendIndWithResource(o, MENU_SERVER_RESOURCE, m);
    }
    return 0;
}

OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MenuServer* s = M();
    CM_ComMgr_StateAck(o, 2);
    g_activity = 3;
    if (IsShown()) {
        s->current && (menu_display(s->current) & 0x02) ? s->current->packed &= ~(0x02u << 24) : 0u;
        Close();
    } else {
        ooc_send0(o, PANELAPP_CLOSE);
    }
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    KeyTimerDelete();
    LongTimerDelete();
    g_activity = 0;
    return ooc_send_super(&MenuServer_Class, o, id, a1, a2, a3);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_send0(o, OOC_FINALIZE); }

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MenuServer* s = M();
    void* sender = reinterpret_cast<void*>(a1);
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!payload) return 0;
    const std::uint32_t length = kmf_payload_available(payload);
    if ((key >> 8) == MENU_SERVER_RESOURCE) {
        if (length < 2) {
            CM_KMFMes_Free(payload);
            return 0;
        }
        const std::uint8_t mid = payload[1] & 0x7F;
        if ((key & 0xFF) == MENU_MSG_FILL) {
            // The fill state carries a pointer: taken only from ourselves.
            const bool own = sender == o || (sender && CL_IsProxy(sender) &&
                                             static_cast<CLProxy*>(sender)->object == MENU_SERVER_OBJECT &&
                                             (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN);
            MENU_FILL fill{};
            const bool whole = length >= sizeof fill;
            if (whole) std::memcpy(&fill, payload, sizeof fill);
            CM_KMFMes_Free(payload);
            if (own && whole && IsShown() && fill.parent == s->current) menu_fill_step(&fill);
            return 0;
        }
        if ((key & 0xFF) == 0xF0) {
            const std::uint8_t sub = length > 2 ? payload[2] : 0;
            if (sub == 2)
                srvms_send_version(sender, payload);
            else if (sub != 1) {
                const std::uint8_t r[4] = {payload[0], 0xF0, sub, 0};
                ErrorReply(sender, r, 0xF0);
            }
            CM_KMFMes_Free(payload);
            return 0;
        }
        if ((mid >= 0x16 && mid <= 0x1C) || mid >= 0x1E) {
            const std::uint8_t r[4] = {payload[0], payload[1], 0, 0};
            ErrorReply(sender, r, payload[1]);
            CM_KMFMes_Free(payload);
            return 0;
        }
        Enqueue(sender, payload, key);
        return 0;
    }
    if (key == 0x0E2A && length >= sizeof(PANEL_MSG_NOTIFY) && FromThisDevice(sender)) {
        const std::uint16_t code = ps_get16(payload + 2);
        if ((code >= 181 && code <= 185) || code == 188 || code == 189 || code == 191 || code == 192) {
            Enqueue(sender, payload, key);
            return 0;
        }
    }
    return ooc_send_super(&MenuServer_Class, o, id, a1, a2, a3);
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MenuServer* s = M();
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
        case 73: s->moved = 0; break;
        case 153: ListFilled(); break;
        case 221:
        case 222: menu_free_list_record(code, static_cast<std::uint16_t>(a2), reinterpret_cast<void*>(a3)); break;
        case 223:
            if (IsShown()) {
                MENU_FILL fill{};
                fill.focus_id = s->current_item;
                fill.parent = s->current;
                fill.focus_index = s->position;
                fill.focus_position = s->index;
                fill.next = static_cast<std::uint8_t>(menu_index_of_visible(s->current, 0));
                fill.count = static_cast<std::uint8_t>(menu_child_count(s->current));
                menu_fill_step(&fill);
            }
            break;
        case 224:
            if (IsShown() && static_cast<std::uint32_t>(a2) == 0x300B) s->remembered = static_cast<std::uint8_t>(a3);
            break;
        default: break;
    }
    return ooc_send_super(&MenuServer_Class, o, id, a1, a2, a3);
}

OocWord Opened(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    MenuServer* s = M();
    if (!IsShown()) {
        s->entry_state = 1;
        TitleRemove();
        Log("idle");
        Settled();
        return 0;
    }
    Fill(s->current_item, s->open_flags);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MenuServer* s = M();
    if (g_activity == 3) {
        CM_ComMgr_StateAck(o, 0);
        ooc_send0(o, OOC_FINALIZE);
        return 0;
    }
    if (IsShown())
        ooc_send(s, PANELAPP_OPEN, ooc_ptr(PanelOf(s->current, Highlighted())), 1, 1);
    else
        OpenIdle();
    return 0;
}

OocWord Expiry(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MenuServer* s = M();
    const auto handle = static_cast<std::uint32_t>(a1);
    if (handle && handle == s->long_timer) {
        LongTimerDelete();
        Command(190);
        PanelServer_post_event(24, 0, 0, 0);
        Close();
        return 0;
    }
    if (!handle || handle != s->key_timer) return 0;
    const std::uint16_t time = kTimerRows[s->timer_step].time;
    while (kTimerRows[s->timer_step].time != 0 && kTimerRows[s->timer_step].time == time) {
        const TimerRow& row = kTimerRows[s->timer_step];
        ++s->timer_step;
        ooc_send(s, row.event, row.a1, row.a2, row.a3);
    }
    if (s->key_timer) KeyTimerSchedule();
    return 0;
}

OocWord CompleteEvent(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (IsShown()) Complete();
    return 0;
}

OocWord ResetEntry(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    MenuServer* s = M();
    Log("reset");
    s->pending = 255;
    if (s->entry_state != 1) {
        s->entry_state = 1;
        SoftKeys();
        TitleRefresh();
    }
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Commands to the menu panel: nothing goes out while no panel is open.
OocWord PanelCommand(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Log("command " + N(a1) + " " + N(a2) + " " + N(a3));
    {
        std::lock_guard<std::mutex> lock(g_log_lock);
        g_commands.push_back({static_cast<std::uint16_t>(a1), a2, a3});
    }
    if (M()->base.handle == 0) return 0;
    return ooc_send_super(&MenuServer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},     {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},      {PANELAPP_OPENED, Opened},
    {CM_TIMER_EXPIRY, Expiry},      {MENU_SERVER_RESET_ENTRY, ResetEntry},
    {MENU_SERVER_STEP_NOTHING, Nothing}, {MENU_SERVER_COMPLETE, CompleteEvent},
    {OOC_DELETE, Delete},           {CL_DEACTIVATE, Deactivate},
    {OOC_FINALIZE, Finalize},       {CL_START, Start},
    {OOC_CONSTRUCT, Construct},     {PANELAPP_COMMAND, PanelCommand},
    {0, nullptr},
};

}  // namespace

const OocClass MenuServer_Class = {&MenuServer_Class, &PanelApp_Class, kEvents, 14, sizeof(MenuServer), "MenuServer"};

// ---- Creation and requests of others ----

void MenuServer_create(std::uint16_t object) {
    if (g_activity != 0) return;
    ooc_new(&MenuServer_Class, &g_server, object, 0);
}

std::uint8_t* MenuServer_item_value_request(std::uint16_t item, std::uint8_t slot, const std::uint16_t* text) {
    auto* m = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    m->id = MENU_REQ_ITEM_VALUE;
    m->item[0] = static_cast<std::uint8_t>(item >> 8);
    m->item[1] = static_cast<std::uint8_t>(item);
    m->slot = slot;
    m->value = ooc_ptr(text);
    m->value_type = 1;
    return reinterpret_cast<std::uint8_t*>(m);
}

MENU_ELEMENT* const* MenuServer_phone_tree() { return g_phone_root_list; }
MENU_ELEMENT* upf_menu_entry() { return &g_upf_menu; }

void MenuServer_tree_use(MENU_ELEMENT* const* roots, const MENU_SET* sets) {
    g_roots_override = roots;
    g_sets_override = sets;
}

void srvms_open_menu_request(std::uint16_t item, std::uint16_t flags) {
    std::uint8_t* m = CM_KMFMes_Alloc(12);
    if (!m) return;
    std::memset(m, 0, 12);
    m[1] = 0x11;
    m[2] = static_cast<std::uint8_t>(item >> 8), m[3] = static_cast<std::uint8_t>(item);
    m[4] = static_cast<std::uint8_t>(flags >> 8), m[5] = static_cast<std::uint8_t>(flags);
    CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, g_activity ? static_cast<void*>(&g_server) : nullptr, m);
}

void srvms_soft_key_pressed(std::uint16_t key) {
    if (key == 0xE004) srvms_open_menu_request(MENU_ROOT_SOFT_KEY, 0);
}

// ---- Operations of the menu modules ----

void* MenuServer_object() { return g_activity ? &g_server : nullptr; }
MENU_ELEMENT* MenuServer_current() { return g_server.current; }
bool MenuServer_open() { return IsShown() && g_server.base.handle != 0; }
std::uint8_t MenuServer_input_state() { return g_server.entry_state == 1 ? 1 : 0; }
std::uint8_t MenuServer_focused_index() { return g_server.position; }
std::uint8_t MenuServer_focused_position() { return g_server.index; }
void MenuServer_focus_move(std::uint8_t index, std::uint8_t position) {
    g_server.position = index;
    g_server.index = position;
}
void MenuServer_timer_stop() {
    if (g_server.key_timer) CM_Timer_Stop(g_server.key_timer);
    g_server.chaining = 0;
}
int MenuServer_handle_element(MENU_ELEMENT* e, std::uint8_t item_flags) {
    if (!IsShown()) return -1;
    Navigate(item_flags & 0x1C, e, 1);
    return 0;
}
void MenuServer_history_push(std::uint32_t entry) {
    MenuServer* s = M();
    if (!s->history) return;
    // Each saved place is a path stack of its own.
    MENU_STACK* saved = srvms_stack_create(kPathDepth);
    if (!saved) return;
    for (unsigned i = 0; i < srvms_stack_depth(s->path); ++i) srvms_stack_push(saved, srvms_stack_at(s->path, i));
    srvms_stack_push(saved, entry);
    if (!srvms_stack_push_word(s->history, ooc_ptr(saved))) srvms_stack_free(&saved);
}
void MenuServer_set_absorb_flags() {
    if (!g_activity) return;
    if (g_server.entry_state != 1) {
        Command(173);
        Command(193);
        return;
    }
    const MENU_ELEMENT* f = Highlighted();
    const bool digits = f && f->state && (f->state->flags & MENU_STATE_DIGITS);
    Command(digits ? 173 : 174);
    Command(194);
}
void MenuServer_last_slot_set(std::uint8_t slot) { g_server.last_slot = slot; }
void MenuServer_rebuild(MENU_ELEMENT*, unsigned index) {
    if (!g_activity) return;
    ListEnd();
    g_server.position = static_cast<std::uint8_t>(index);
    g_server.current_item = HighlightedId();
    CloseReopen(0);
}

// ---- Test view ----

std::vector<std::string> MenuServer_log() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_log;
}
void MenuServer_log_clear() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_log.clear();
    g_commands.clear();
}
std::vector<MenuServerCommand> MenuServer_commands() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_commands;
}
void MenuServer_log_hook_set(void (*hook)()) { g_log_hook = hook; }
std::uint8_t MenuServer_entry_state() { return g_server.entry_state; }
std::uint8_t MenuServer_activity() { return g_activity; }

// ---- Constant data of ours ----

namespace {
// The idle panel takes only the select key, which opens the main menu; every
// other key passes on to the idle screen's other panels.
const PanelActionWord kIdleSelect[] = {pa_head(PA_NOTIFY, 181, PA_LAST | PA_TWO), 2, 1};
const PANEL_MAP_ENTRY kIdleMap[] = {{0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kIdleSelect},
                                    {0, 0, nullptr}};
const PanelActionWord kNoteClose[] = {pa_head(PA_NOTIFY, 65, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kNoteMap[] = {{0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteClose}, {0, 0, nullptr}};
}  // namespace

// The idle panel holds no widgets: its layout loads no zones, so that the
// idle screen's panels keep the screen's shared zone set.
const PANEL_DEFINITION menu_idle_panel = {nullptr, kIdleMap, 0};
const PANEL_DEFINITION menu_note_panels[2] = {{nullptr, kNoteMap, MENU_PANEL_LAYOUT},
                                              {nullptr, kNoteMap, MENU_PANEL_LAYOUT}};
