// The calendar launcher on a running UI task: the menu server's messages
// sent to it as the menu server sends them (from a recording stand-in of
// resource 0x18), a scripted time server (resource 0x19), the real blank
// screen, the to-do list's stand-in and a scripted calendar whose end the
// test chooses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "blank_app.h"
#include "cldr_launch.h"
#include "cldr_sably.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "todo_sably.h"
#include "ui_scenario.h"

namespace cldr_launch_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kTimeObject = 0x1D, kMenuObject = 0x3F;
constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;

// ---- The scripted time server ----
//
// It answers the date read 0x0A with the bytes the test chose and the class
// registration 0x0C with the status the test chose; it records both.
StandinServer g_time;
Bytes g_date_reply;
std::uint8_t g_class_status = 1;
bool g_answer_class = true;
std::vector<Bytes> g_time_requests;

Bytes DateReply(std::uint8_t day, std::uint8_t kind = 3, std::uint8_t status = 1) {
    return {0, 0x0B, status, 2, 1, 12, 1, kind, 0x07, 0xD3, 5, day, 10, 0, 0, 0, 4, 4, 1, 0};
}

void Answer(StandinServer* server, void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(server, sender, m);
}

std::uint16_t TimeHandle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    g_time_requests.emplace_back(p, p + n);
    if (key == (kTimeResource << 8 | 0x0A)) {
        Bytes reply = g_date_reply;
        if (!reply.empty()) reply[0] = p[0];
        if (!reply.empty()) Answer(self, sender, reply);
    } else if (key == (kTimeResource << 8 | 0x0C) && g_answer_class) {
        Answer(self, sender, {p[0], 0x0D, g_class_status, 0});
    }
    return 0;
}

// The date indication 0x10 to its subscribers.
void DateIndication(const Bytes& bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        CM_ComMgr_SendInd(&g_time, m);
    });
}
Bytes IndicationOf(std::uint8_t day, std::uint8_t type = 1, std::uint8_t kind = 2) {
    return {1, 0x10, 0, 2, type, 12, type == 1 ? std::uint8_t{1} : std::uint8_t{0}, kind, 0x07, 0xD3, 5, day,
            10, 0, 0, 0, 4, 4, 1, 0};
}

// The class registrations asked for: {class, operation} each.
std::vector<std::pair<int, int>> Registrations() {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : g_time_requests)
        if (b[1] == 0x0C && b.size() >= 4) out.push_back({b[2], b[3]});
    return out;
}
unsigned DateReads() {
    unsigned n = 0;
    for (const Bytes& b : g_time_requests) n += b[1] == 0x0A;
    return n;
}

// ---- The menu server's side ----
//
// The stand-in records what the launcher sends it: the day texts of
// request 3 (as text) and the items of request 4.
StandinServer g_menu;
std::vector<std::u16string> g_day_texts;
std::vector<std::uint16_t> g_returns;
std::vector<Bytes> g_menu_other;

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (key == (kMenuResource << 8 | MENU_REQ_ITEM_VALUE) && n >= sizeof(MENU_ITEM_VALUE_REQ)) {
        MENU_ITEM_VALUE_REQ r;
        std::memcpy(&r, p, sizeof r);
        EXPECT_EQ(r.item[0] << 8 | r.item[1], 379);
        EXPECT_EQ(r.slot, 5);
        EXPECT_EQ(r.value_type, 1);
        g_day_texts.emplace_back(reinterpret_cast<const char16_t*>(r.value));
    } else if (key == (kMenuResource << 8 | 0x04) && n >= 4) {
        g_returns.push_back(static_cast<std::uint16_t>(p[2] << 8 | p[3]));
    } else {
        g_menu_other.emplace_back(p, p + n);
    }
    return 0;
}

// A message of the menu server to the launcher, as the menu server sends
// its owners one: {0, id, item, slot, type, value}.
void MenuSays(std::uint8_t id, std::uint16_t item, std::uint8_t byte4, std::uint8_t byte5 = 0) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t bytes[8] = {0, id, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                                       byte4, byte5, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, CLDR_LAUNCH_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
    Settle();
}
void Activate(std::uint16_t item, std::uint8_t selection = 3) { MenuSays(0x00, item, selection); }
void Focused() { MenuSays(0x02, 379, 0, 9); }
void Left() { MenuSays(0x02, 379, 0, 6); }

// ---- The scripted calendar ----
//
// A calendar the launcher creates through its hook: it records its start
// block and stays until the test ends it with an exit code; it may refuse
// to be made, as while one lives.
struct FakeCalendar {
    const OocClass* cls;
    void* owner;
    std::uint32_t code;
};
FakeCalendar g_calendar;
bool g_calendar_living = false;
bool g_calendar_refused = false;
std::vector<CldrSablyStart> g_calendar_starts;
unsigned g_calendar_creates = 0;

OocWord CalendarStart(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g_calendar_starts.push_back(*ooc_as<const CldrSablyStart>(a1));
    return 0;
}
const OocEvent kCalendarEvents[] = {{CLDR_SABLY_START, CalendarStart}, {0, nullptr}};
const OocClass kCalendarClass = {&kCalendarClass, &Object_Class, kCalendarEvents, 1, sizeof(FakeCalendar),
                                 "cldr_sablyApplication"};
void* CalendarCreate(unsigned long object, void* owner) {
    EXPECT_EQ(object, 0x99u);
    ++g_calendar_creates;
    if (g_calendar_living || g_calendar_refused) return nullptr;
    g_calendar = FakeCalendar{&kCalendarClass, owner, 0};
    g_calendar_living = true;
    return &g_calendar;
}
// The calendar ends with `code`.
void CalendarEnds(std::uint32_t code) {
    InUi([code] {
        ASSERT_TRUE(g_calendar_living);
        g_calendar_living = false;
        g_calendar.code = code;
        ooc_send1(g_calendar.owner, CLDR_SABLY_EXIT, ooc_ptr(&g_calendar.code));
    });
    Settle();
}

// ---- The scripted to-do list ----
//
// A to-do list the launcher creates through its hook: it counts its start
// events and ends at once with the exit code the test set (2 by default),
// or holds until the test ends it; it may refuse to be made, as while one
// lives.
struct FakeTodo {
    const OocClass* cls;
    void* owner;
    std::uint32_t code;
};
FakeTodo g_todo;
bool g_todo_living = false;
bool g_todo_hold = false;
bool g_todo_refused = false;
std::uint32_t g_todo_code = TODO_EXIT_LIST_BACK;
unsigned g_todo_starts = 0;

void TodoFinish() {
    g_todo_living = false;
    g_todo.code = g_todo_code;
    ooc_send1(g_todo.owner, TODO_EXIT, ooc_ptr(&g_todo.code));
}
OocWord TodoStart(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_todo_starts;
    if (!g_todo_hold) TodoFinish();
    return 0;
}
const OocEvent kTodoEvents[] = {{TODO_START, TodoStart}, {0, nullptr}};
const OocClass kTodoClass = {&kTodoClass, &Object_Class, kTodoEvents, 1, sizeof(FakeTodo), "todo_sablyApplication"};
void* TodoCreate(unsigned long object, void* owner) {
    EXPECT_EQ(object, TODO_OBJECT);
    if (g_todo_living || g_todo_refused) return nullptr;
    g_todo = FakeTodo{&kTodoClass, owner, 0};
    g_todo_living = true;
    return &g_todo;
}
void todo_fake_exit_code(std::uint32_t code) { g_todo_code = code; }
void todo_fake_hold(bool hold) { g_todo_hold = hold; }
void todo_fake_refuse(bool refuse) { g_todo_refused = refuse; }
// Ends the holding list with the code set; false without one.
bool todo_fake_end() {
    if (!g_todo_living) return false;
    TodoFinish();
    return true;
}
unsigned todo_fake_starts() { return g_todo_starts; }
void todo_fake_reset() {
    g_todo_code = TODO_EXIT_LIST_BACK;
    g_todo_hold = false;
    g_todo_refused = false;
    g_todo_starts = 0;
}

// ---- The launcher's view ----

sably_cldr_launchApplication* L() { return cldr_launch_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = L()->state; });
    return s;
}
bool BlankUp() {
    bool up = false;
    InUi([&] { up = DialogOfClass(&blank_delegApplication_Class) != nullptr; });
    return up;
}

void Fresh() {
    InUi([] {
        g_time_requests.clear();
        g_day_texts.clear();
        g_returns.clear();
        g_menu_other.clear();
        g_calendar_starts.clear();
        g_calendar_creates = 0;
        g_calendar_refused = false;
        g_date_reply = DateReply(17);
        g_class_status = 1;
        g_answer_class = true;
        todo_fake_reset();
    });
}

// ---- Cases ----

void StartedIdle() {
    InUi([] {
        ASSERT_NE(L(), nullptr);
        EXPECT_EQ(L()->started, CLDR_LAUNCH_STARTED);
        EXPECT_EQ(L()->state, CLDR_LAUNCH_S_IDLE);
        EXPECT_EQ(L()->stack_capacity, 2);
        EXPECT_EQ(L()->class4_registered, 0);
    });
}

// The calendar's end, by its code and the activation: the blank screen, the
// to-do list started or not, the item the menu returns to.
struct EndCase {
    const char* name;
    std::uint16_t item;
    std::uint8_t selection;
    std::uint32_t code;
    bool todo_started;
    std::vector<std::uint16_t> returns;
};

void CalendarEnds() {
    const EndCase cases[] = {
        {"back from the month view", 379, 3, 0, false, {379}},
        {"back, started from the notes item", 302, 3, 0, false, {302}},
        {"back, started from the shortcut", 379, 15, 0, false, {}},
        {"the exit key", 379, 3, 1, false, {}},
        {"the to-do list chosen: it runs, its end returns to it", 379, 3, 2, true, {1151}},
        {"an unknown code", 379, 3, 7, false, {}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const unsigned blocks = LiveBlocks();
        Activate(c.item, c.selection);
        ASSERT_EQ(g_calendar_starts.size(), 1u);
        EXPECT_EQ(g_calendar_starts[0].shortcut, c.selection == 15 ? 1u : 0u);
        EXPECT_EQ(g_calendar_starts[0].spare, 0u);
        EXPECT_EQ(State(), CLDR_LAUNCH_S_CALENDAR);
        EXPECT_TRUE(BlankUp());
        CalendarEnds(c.code);
        EXPECT_EQ(todo_fake_starts(), c.todo_started ? 1u : 0u);
        EXPECT_EQ(g_returns, c.returns);
        EXPECT_FALSE(BlankUp());
        EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
        EXPECT_EQ(LiveBlocks(), blocks) << "the blank screen's record is freed";
    }
}

// The to-do list: its exit code 2 (its list left) returns to its item, 1
// starts the calendar with the same start block on the blank screen still
// up, 0 returns nowhere.
void TodoEnds() {
    struct Case {
        const char* name;
        std::uint32_t code;
        std::uint8_t selection;
        bool calendar;
        std::vector<std::uint16_t> returns;
    };
    const Case cases[] = {
        {"its list left", 2, 3, false, {1151}},
        {"left otherwise", 0, 3, false, {}},
        {"the calendar asked for", 1, 3, true, {379}},
        {"the calendar asked for, shortcut", 1, 15, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const unsigned blocks = LiveBlocks();
        InUi([&] {
            todo_fake_hold(true);
            todo_fake_exit_code(c.code);
        });
        Activate(1151, c.selection);
        EXPECT_EQ(todo_fake_starts(), 1u);
        EXPECT_EQ(State(), CLDR_LAUNCH_S_TODO);
        EXPECT_TRUE(BlankUp());
        EXPECT_TRUE(g_calendar_starts.empty());
        InUi([] { EXPECT_TRUE(todo_fake_end()); });
        Settle();
        if (c.calendar) {
            ASSERT_EQ(g_calendar_starts.size(), 1u);
            EXPECT_EQ(g_calendar_starts[0].shortcut, c.selection == 15 ? 1u : 0u);
            EXPECT_TRUE(BlankUp()) << "the blank screen stays up for the calendar";
            EXPECT_EQ(State(), CLDR_LAUNCH_S_CALENDAR);
            CalendarEnds(0);
        }
        EXPECT_EQ(g_returns, c.returns);
        EXPECT_FALSE(BlankUp());
        EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// An application that cannot be made ends at once: the calendar with 0,
// the to-do list with 2; the calendar ending with 2 when no to-do list can
// be made returns to the to-do item.
void NotCreated() {
    Fresh();
    const unsigned blocks = LiveBlocks();
    g_calendar_refused = true;
    Activate(379);
    EXPECT_EQ(g_calendar_creates, 1u);
    EXPECT_EQ(g_returns, (std::vector<std::uint16_t>{379}));
    EXPECT_FALSE(BlankUp());
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);

    Fresh();
    InUi([] { todo_fake_refuse(true); });
    Activate(1151);
    EXPECT_EQ(todo_fake_starts(), 0u);
    EXPECT_EQ(g_returns, (std::vector<std::uint16_t>{1151}));
    EXPECT_FALSE(BlankUp());

    Fresh();
    InUi([] { todo_fake_refuse(true); });
    Activate(379);
    CalendarEnds(2);
    EXPECT_EQ(g_returns, (std::vector<std::uint16_t>{1151}));
    EXPECT_FALSE(BlankUp());
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The blank screen ended by its key while the calendar runs: it is not
// taken down again at the calendar's end.
void BlankEndedByItsKey() {
    // The first keys leave the servers' own records: the memory in use is
    // counted after them.
    for (const std::uint16_t key : {0xE002, 0x35, 0xE003, 0xE004}) Key(key);
    // Its soft keys end it as well.
    for (const std::uint16_t key : {std::uint16_t{0xE003}, std::uint16_t{0xE004}}) {
        Fresh();
        const unsigned blocks = LiveBlocks();
        Activate(379);
        ASSERT_TRUE(BlankUp());
        Key(key);
        EXPECT_FALSE(BlankUp());
        InUi([] { EXPECT_EQ(L()->blank_closed, 1); });
        CalendarEnds(0);
        EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
    for (int round = 0; round < 2; ++round) {
        Fresh();
        const unsigned blocks = LiveBlocks();
        Activate(379);
        ASSERT_TRUE(BlankUp());
        Key(0xE002);  // the end key, which the blank screen keeps; a digit ends it
        EXPECT_TRUE(BlankUp());
        Key('5');
        InUi([] { EXPECT_EQ(L()->blank_closed, 1); });
        EXPECT_FALSE(BlankUp());
        CalendarEnds(0);
        EXPECT_EQ(g_returns, (std::vector<std::uint16_t>{379}));
        EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
        // The first digit on a panel that takes digits leaves the servers'
        // own records: the second round counts.
        if (round == 1) EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// A second activation while the to-do list runs: the first blank screen
// goes before its record does, and the one blank screen left goes at the
// calendar's end.
void ActivationWhileRunning() {
    Fresh();
    const unsigned blocks = LiveBlocks();
    InUi([] { todo_fake_hold(true); });
    Activate(1151);
    ASSERT_TRUE(BlankUp());
    Activate(379);
    EXPECT_EQ(g_calendar_starts.size(), 1u);
    unsigned blanks = 0;
    InUi([&] { blanks = DialogOfClass(&blank_delegApplication_Class) ? 1 : 0; });
    EXPECT_EQ(blanks, 1u);
    CalendarEnds(0);
    EXPECT_FALSE(BlankUp());
    // The to-do list's late end finds the launcher idle: ignored.
    InUi([] { EXPECT_TRUE(todo_fake_end()); });
    Settle();
    EXPECT_EQ(g_returns, (std::vector<std::uint16_t>{379}));
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The day on the calendar item: from the date reply at the focus, then from
// the date indications while idle; a reply without a usable date gives 1.
void DayNumber() {
    struct Case {
        const char* name;
        Bytes reply;
        std::u16string day;
    };
    Bytes short_reply = DateReply(17);
    short_reply.resize(11);
    const Case cases[] = {
        {"the date and time", DateReply(17), u"17"},
        {"the date only", DateReply(5, 2), u"5"},
        {"the time only", DateReply(17, 1), u"1"},
        {"kind 4", DateReply(17, 4), u"1"},
        {"a failure", DateReply(17, 3, 0), u"1"},
        {"cut before the day", short_reply, u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_date_reply = c.reply;
        Focused();
        EXPECT_EQ(DateReads(), 1u);
        ASSERT_EQ(g_day_texts.size(), 1u);
        EXPECT_EQ(g_day_texts[0], c.day);
        Left();
    }

    Fresh();
    Focused();
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
    DateIndication(IndicationOf(18));
    DateIndication(IndicationOf(19, 1, 3));
    DateIndication(IndicationOf(20, 1, 1));  // no date: 1
    DateIndication(IndicationOf(21, 4));     // not a date-time: kept
    Bytes cut = IndicationOf(22);
    cut.resize(7);
    DateIndication(cut);                     // too short: kept
    EXPECT_EQ(g_day_texts, (std::vector<std::u16string>{u"17", u"18", u"19", u"1"}));

    // While an application runs the indications change nothing.
    g_day_texts.clear();
    InUi([] { todo_fake_hold(true); });
    Activate(1151);
    DateIndication(IndicationOf(23));
    EXPECT_TRUE(g_day_texts.empty());
    InUi([] { todo_fake_end(); });
    Settle();
    Activate(379);
    DateIndication(IndicationOf(24));
    EXPECT_TRUE(g_day_texts.empty());
    CalendarEnds(1);
    DateIndication(IndicationOf(25));
    EXPECT_EQ(g_day_texts, (std::vector<std::u16string>{u"25"}));
    Left();
}

// Class 4 while the calendar item is focused: registered once, released
// when left; a refused registration is asked again at the next focus; after
// the release the launcher waits in state 4 without taking indications.
void ClassFour() {
    Fresh();
    Focused();
    EXPECT_EQ(Registrations(), (std::vector<std::pair<int, int>>{{4, 1}}));
    InUi([] { EXPECT_EQ(L()->class4_registered, 1); });
    Focused();  // focused again: the date again, no second registration
    EXPECT_EQ(DateReads(), 2u);
    EXPECT_EQ(Registrations().size(), 1u);
    Left();
    EXPECT_EQ(Registrations(), (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}}));
    EXPECT_EQ(State(), CLDR_LAUNCH_S_UNREGISTERED);
    DateIndication(IndicationOf(9));
    EXPECT_EQ(g_day_texts.size(), 2u) << "no indication taken in state 4";
    // The flag stays set after the release: the next focus registers not.
    Focused();
    EXPECT_EQ(Registrations().size(), 2u);
    Left();

    // Another item's state, or another state, is no focus.
    Fresh();
    MenuSays(0x02, 1151, 0, 9);
    MenuSays(0x02, 379, 0, 4);
    EXPECT_TRUE(g_time_requests.empty());
}

// The menus closed while an application runs (the calendar's exit key
// closes them): class 4 is released at once, the launch goes on and ends as
// the application's end says; a focus then is not taken.
void MenusClosedWhileRunning() {
    Fresh();
    Focused();
    EXPECT_EQ(Registrations(), (std::vector<std::pair<int, int>>{{4, 1}}));
    Activate(379);
    EXPECT_EQ(State(), CLDR_LAUNCH_S_CALENDAR);
    Focused();
    EXPECT_EQ(DateReads(), 1u) << "no focus taken while the calendar runs";
    Left();
    EXPECT_EQ(Registrations(), (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}}));
    EXPECT_EQ(State(), CLDR_LAUNCH_S_CALENDAR);
    CalendarEnds(0);
    EXPECT_EQ(g_returns, (std::vector<std::uint16_t>{379}));
    EXPECT_FALSE(BlankUp());
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
    Left();
}

void RefusedRegistration() {
    Fresh();
    g_class_status = 3;
    Focused();
    EXPECT_EQ(Registrations(), (std::vector<std::pair<int, int>>{{4, 1}}));
    InUi([] { EXPECT_EQ(L()->class4_registered, 0); });
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
    Left();  // not registered: nothing to release
    EXPECT_EQ(Registrations().size(), 1u);
    g_class_status = 1;
    Focused();
    EXPECT_EQ(Registrations(), (std::vector<std::pair<int, int>>{{4, 1}, {4, 1}}));
    Left();
}

// Menu message 1 asking for a text, and menus messages the launcher does
// not take, change nothing.
void OtherMenuMessages() {
    Fresh();
    MenuSays(0x01, 379, 0, 1);
    MenuSays(0x05, 379, 0, 0);
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);  // an activation without its selection byte
        const std::uint8_t bytes[4] = {0, 0, 0x01, 0x7B};
        std::memcpy(m, bytes, 4);
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, CLDR_LAUNCH_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
    Settle();
    EXPECT_TRUE(g_time_requests.empty());
    EXPECT_EQ(g_calendar_creates, 0u);
    EXPECT_EQ(State(), CLDR_LAUNCH_S_IDLE);
}

void RunPhone(void (*scenario)()) {
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    extras.routes = {{kTimeObject, ui_scenario::kUi},
                     {kMenuObject, ui_scenario::kUi},
                     {CLDR_LAUNCH_OBJECT, ui_scenario::kUi},
                     {TODO_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        InUi([] {
            cldr_launch_creators_use(CalendarCreate, TodoCreate);
            g_calendar_living = false;
            g_todo_living = false;
            standin_server_create(&g_time, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time);
            standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
            CM_ComMgr_SetReady(&g_menu);
            // As the UI task's start table makes it and starts it.
            sably_cldr_launchApplication_create(CLDR_LAUNCH_OBJECT);
            EXPECT_EQ(L()->state, CLDR_LAUNCH_S_CONSTRUCTED);
            EXPECT_EQ(L()->started, 0);
            ooc_send0(L(), CL_START);
        });
        Settle();
        g_scenario();
        InUi([] {
            cldr_launch_creators_use(nullptr, nullptr);
            todo_fake_reset();
        });
    });
}

TEST(CldrLaunch, StartsIdle) { RunPhone(StartedIdle); }
TEST(CldrLaunch, CalendarEndsTable) { RunPhone(CalendarEnds); }
TEST(CldrLaunch, TodoListEndsTable) { RunPhone(TodoEnds); }
TEST(CldrLaunch, ApplicationsThatCannotBeMade) { RunPhone(NotCreated); }
TEST(CldrLaunch, BlankScreenEndedByItsKey) { RunPhone(BlankEndedByItsKey); }
TEST(CldrLaunch, ActivationWhileAnApplicationRuns) { RunPhone(ActivationWhileRunning); }
TEST(CldrLaunch, DayNumberFromReplyAndIndication) { RunPhone(DayNumber); }
TEST(CldrLaunch, ClassFourWhileTheCalendarItemIsFocused) { RunPhone(ClassFour); }
TEST(CldrLaunch, MenusClosedWhileAnApplicationRuns) { RunPhone(MenusClosedWhileRunning); }
TEST(CldrLaunch, RefusedRegistrationAskedAgain) { RunPhone(RefusedRegistration); }
TEST(CldrLaunch, OtherMenuMessages) { RunPhone(OtherMenuMessages); }

}  // namespace
}  // namespace cldr_launch_test
