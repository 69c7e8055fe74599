// The calendar launcher: the Organiser menu's calendar and to-do items, the
// day of the month on the calendar item and the time server's class 4
// while that item is focused.
#include "cldr_launch.h"

#include <cstddef>
#include <cstring>

#include "SimTrace.h"
#include "blank_app.h"
#include "cldr_sably.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "sm_runtime.h"
#include "text.h"
#include "todo_sably.h"

namespace {

using L = sably_cldr_launchApplication;

constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint8_t kTimeDateReq = 0x0A, kTimeDateResp = 0x0B, kTimeClassReq = 0x0C, kTimeClassResp = 0x0D,
                       kTimeDateInd = 0x10;
constexpr std::uint8_t kMenuActivated = 0x00, kMenuQuery = 0x01, kMenuState = 0x02;
constexpr std::uint8_t kMenuFocused = 9, kMenuLeft = 6;
constexpr std::uint8_t kClass4 = 4, kRegister = 1, kUnregister = 2;
constexpr std::uint16_t kTerminate = 0x8460;
constexpr std::uint16_t kTodoObject = TODO_OBJECT;
// The to-do list's exit codes the launcher acts on: the calendar asked for,
// the list left.
constexpr std::uint32_t kTodoToCalendar = 1, kTodoListLeft = 2;

L g_instance;
bool g_made = false;
// The calendar item's day number: up to three digits and the terminator.
ucs2_char g_day_text[4];

CldrLaunchCreate g_create_calendar = nullptr;
CldrLaunchCreate g_create_todo = nullptr;

void* CreateCalendar(unsigned long object, void* owner) {
    return g_create_calendar ? g_create_calendar(object, owner) : cldr_sablyApplication_create(object, owner);
}
void* CreateTodo(unsigned long object, void* owner) {
    return g_create_todo ? g_create_todo(object, owner) : todo_sablyApplication_create(object, owner);
}

L* Of(void* o) { return static_cast<L*>(o); }

void Send(L* l, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return;
    if (CM_ComMgr_SendToResource(resource, l, m) != 0)
        SimTraceWritef("CLDR_LAUNCH : no server of resource 0x%02X\n", resource);
}

// ---- The day of the month ----

// The day into the day-number text (the language's digits), and the menu
// server told to show it on the calendar item.
void ShowDay(L* l) {
    std::memset(g_day_text, 0, sizeof g_day_text);
    text_number_format(l->day, g_day_text);
    Send(l, kMenuResource, MenuServer_item_value_request(CLDR_LAUNCH_ITEM_CALENDAR, CLDR_LAUNCH_DAY_SLOT, g_day_text));
}

// The date reply 0x0B: the date-time sub-block's day when the reply is a
// success whose first sub-block is a date-time of a kind with the date;
// else 1.
std::uint8_t DayOfReply(const std::uint8_t* p, std::uint32_t n) {
    if (n >= 12 && p[2] == 1 && p[4] == 1 && p[6] == 1 && (p[7] == 2 || p[7] == 3)) return p[11];
    return 1;
}

void DateStep(L* l, const std::uint8_t* p, std::uint32_t n);

// ---- Time server requests ----

void DateRequest(L* l) {
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (!m) return;
    m[0] = 0;
    m[1] = kTimeDateReq;
    Send(l, kTimeResource, m);
}

void ClassRequest(L* l, std::uint8_t operation) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0;
    m[1] = kTimeClassReq;
    m[2] = kClass4;
    m[3] = operation;
    Send(l, kTimeResource, m);
}

// Focus of the calendar item: the date is asked for.
void Focus(L* l) {
    l->state = CLDR_LAUNCH_S_DATE;
    DateRequest(l);
}

void Unfocus(L* l) {
    if (l->class4_registered) {
        ClassRequest(l, kUnregister);
        l->state = CLDR_LAUNCH_S_UNREGISTERED;
    } else {
        l->state = CLDR_LAUNCH_S_IDLE;
    }
}

void DateStep(L* l, const std::uint8_t* p, std::uint32_t n) {
    l->day = DayOfReply(p, n);
    ShowDay(l);
    if (!l->class4_registered) {
        ClassRequest(l, kRegister);
        l->state = CLDR_LAUNCH_S_REGISTERING;
    } else {
        l->state = CLDR_LAUNCH_S_IDLE;
    }
}

// ---- Launches ----

void BlankDown(L* l) {
    void* blank = l->blank;
    l->blank = nullptr;
    if (blank) ooc_send0(blank, kTerminate);
}

void LaunchOver(L* l) {
    SM_FreeAndClear(reinterpret_cast<void**>(&l->blank_block));
    l->state = CLDR_LAUNCH_S_IDLE;
}

void CalendarEnded(L* l, bool from_step_2);
void TodoEnded(L* l, bool from_step_2);

// The to-do list, started with 0x8700; true when it runs.
bool StartTodo(L* l) {
    l->todo = CreateTodo(kTodoObject, l);
    if (l->todo) {
        l->state = CLDR_LAUNCH_S_TODO;
        ooc_send0(l->todo, CLDR_LAUNCH_TODO_START);
        return true;
    }
    // One lives already: as if it had ended at once.
    l->todo_exit = kTodoListLeft;
    BlankDown(l);
    TodoEnded(l, true);
    return false;
}

// The calendar, started with 0x89C1 and the start block; true when it runs.
bool StartCalendar(L* l) {
    l->calendar = CreateCalendar(CLDR_SABLY_START_ID, l);
    if (l->calendar) {
        l->state = CLDR_LAUNCH_S_CALENDAR;
        ooc_send1(l->calendar, CLDR_SABLY_START, ooc_ptr(&l->calendar_start));
        return true;
    }
    l->calendar_exit = CLDR_SABLY_EXIT_BACK;
    BlankDown(l);
    CalendarEnded(l, true);
    return false;
}

void CalendarEnded(L* l, bool from_step_2) {
    const std::uint32_t code = l->calendar_exit;
    if (!from_step_2 && !l->blank_closed && code != CLDR_SABLY_EXIT_TODO) BlankDown(l);
    if (code == CLDR_SABLY_EXIT_TODO) {
        // The to-do list on the blank screen still up; when it cannot be
        // made its own end has finished the launch.
        StartTodo(l);
        return;
    }
    if (code == CLDR_SABLY_EXIT_BACK && l->selection != CLDR_LAUNCH_SHORTCUT)
        SM_MenuNotify(l, l->item == CLDR_LAUNCH_ITEM_NOTES ? CLDR_LAUNCH_ITEM_NOTES : CLDR_LAUNCH_ITEM_CALENDAR);
    LaunchOver(l);
}

void TodoEnded(L* l, bool from_step_2) {
    const std::uint32_t code = l->todo_exit;
    if (!from_step_2 && !l->blank_closed && code != kTodoToCalendar) BlankDown(l);
    if (code == kTodoToCalendar) {
        StartCalendar(l);
        return;
    }
    if (code == kTodoListLeft) SM_MenuNotify(l, CLDR_LAUNCH_ITEM_TODO);
    LaunchOver(l);
}

void Launch(L* l) {
    // A blank screen still up from a launch under way reads its record:
    // it goes before the record does.
    BlankDown(l);
    SM_FreeAndClear(reinterpret_cast<void**>(&l->blank_block));
    auto* block = static_cast<std::uint8_t*>(
        *SM_LazyAlloc(reinterpret_cast<void**>(&l->blank_block), sizeof(BLANK_START_RECORD)));
    std::memset(block, 0, sizeof(BLANK_START_RECORD));
    auto* record = reinterpret_cast<BLANK_START_RECORD*>(block);
    record->keep_on_end_key = 1;
    record->digit_key = 1;
    l->blank_closed = 0;
    l->blank = blank_delegApplication_create(0, l);
    if (l->blank) ooc_send1(l->blank, BLANK_DELEG_START_RECORD, ooc_ptr(block));
    l->calendar_start.shortcut = l->selection == CLDR_LAUNCH_SHORTCUT ? 1 : 0;
    l->calendar_start.spare = 0;
    if (l->item == CLDR_LAUNCH_ITEM_TODO) StartTodo(l);
    else StartCalendar(l);
}

// ---- Handlers ----

const OocClass& Cls() { return sably_cldr_launchApplication_Class; }

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    L* l = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) {
        const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
        const std::uint8_t msg = static_cast<std::uint8_t>(key);
        if (resource == kMenuResource) {
            const std::uint16_t item = n >= 4 ? static_cast<std::uint16_t>(p[2] << 8 | p[3]) : 0;
            if (msg == kMenuActivated) {
                if (l->started == CLDR_LAUNCH_STARTED && n >= 5) {
                    l->item = item;
                    l->selection = p[4];
                    Launch(l);
                } else if (n < 5) {
                    SimTraceWrite("CLDR_LAUNCH : short menu activation dropped\n");
                }
            } else if (msg == kMenuQuery) {
                if (n >= 6 && p[5] == 1) ooc_send2(l, CLDR_LAUNCH_MENU_QUERY, item, ooc_ptr(p));
            } else if (msg == kMenuState) {
                ooc_send2(l, CLDR_LAUNCH_MENU_STATE, item, ooc_ptr(p));
            }
        } else if (resource == kTimeResource) {
            if (msg == kTimeDateResp) {
                if (l->state == CLDR_LAUNCH_S_DATE) {
                    l->message = p;
                    DateStep(l, p, n);
                    l->message = nullptr;
                }
            } else if (msg == kTimeClassResp) {
                if (l->state == CLDR_LAUNCH_S_REGISTERING) {
                    if (n >= 3 && p[2] == 1) l->class4_registered = 1;
                    l->state = CLDR_LAUNCH_S_IDLE;
                }
            } else if (msg == kTimeDateInd) {
                ooc_send1(l, CLDR_LAUNCH_DATE_IND, ooc_ptr(p));
            }
        }
    }
    return ooc_send_super(&Cls(), o, id, a1, a2, a3);
}

// The date indication 0x10: applied while idle.
OocWord DateInd(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    L* l = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (l->state != CLDR_LAUNCH_S_IDLE || !p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 8 || p[6] != 1) return 0;
    l->day = (p[7] == 2 || p[7] == 3) && n >= 12 ? p[11] : 1;
    ShowDay(l);
    l->state = CLDR_LAUNCH_S_IDLE;
    return 0;
}

OocWord MenuState(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    L* l = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (l->started != CLDR_LAUNCH_STARTED || static_cast<std::uint16_t>(a1) != CLDR_LAUNCH_ITEM_CALENDAR || !p ||
        kmf_payload_available(p) < 6)
        return 0;
    // While an application runs (the calendar closes the menus when the
    // user leaves with the exit key) the launch keeps its state: a focus
    // waits for the next one, a release goes out at once.
    const bool running = l->state == CLDR_LAUNCH_S_CALENDAR || l->state == CLDR_LAUNCH_S_TODO;
    if (p[5] == kMenuFocused) {
        if (!running) Focus(l);
    } else if (p[5] == kMenuLeft) {
        if (!running) Unfocus(l);
        else if (l->class4_registered) ClassRequest(l, kUnregister);
    }
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    L* l = Of(o);
    if (l->state == CLDR_LAUNCH_S_CALENDAR || l->state == CLDR_LAUNCH_S_TODO) {
        l->blank_closed = 1;
        l->blank = nullptr;
    }
    return 0;
}

OocWord CalendarExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    L* l = Of(o);
    if (l->state != CLDR_LAUNCH_S_CALENDAR) return 0;
    const auto* code = ooc_as<const std::uint32_t>(a1);
    l->calendar_exit = code ? *code : CLDR_SABLY_EXIT_END;
    l->calendar = nullptr;
    CalendarEnded(l, false);
    return 0;
}

OocWord TodoExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    L* l = Of(o);
    if (l->state != CLDR_LAUNCH_S_TODO) return 0;
    const auto* code = ooc_as<const std::uint32_t>(a1);
    l->todo_exit = code ? *code : 0;
    l->todo = nullptr;
    TodoEnded(l, false);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Cls(), o, id, a1, a2, a3);
    L* l = Of(o);
    std::memset(reinterpret_cast<std::uint8_t*>(l) + sizeof(PanelApp), 0, sizeof(L) - sizeof(PanelApp));
    l->state = CLDR_LAUNCH_S_CONSTRUCTED;
    l->stack_capacity = 2;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kEvents[] = {0};
    static const std::uint16_t kIndications[] = {0xFFFF, kTimeResource << 8 | kTimeDateInd, 0};
    static const std::uint16_t* const kLists[] = {kEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kLists);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    L* l = Of(o);
    l->class4_registered = 0;
    l->state = CLDR_LAUNCH_S_IDLE;
    l->started = CLDR_LAUNCH_STARTED;
    return ooc_send_super(&Cls(), o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},          {CLDR_LAUNCH_DATE_IND, DateInd},   {CLDR_LAUNCH_BLANK_ENDED, BlankEnded},
    {CLDR_SABLY_EXIT, CalendarExit},     {CLDR_LAUNCH_TODO_EXIT, TodoExit}, {OOC_CONSTRUCT, Construct},
    {CL_START, Start},                   {CLDR_LAUNCH_MENU_QUERY, Nothing}, {CLDR_LAUNCH_MENU_STATE, MenuState},
    // The blank screen's other ends (its soft keys and back, when no
    // application's screen is over it): it has gone all the same.
    {BLANK_DELEG_LEFT, BlankEnded},      {BLANK_DELEG_RIGHT, BlankEnded},   {BLANK_DELEG_BACK, BlankEnded},
    {0, nullptr}};

}  // namespace

const OocClass sably_cldr_launchApplication_Class = {
    &sably_cldr_launchApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
    sizeof(sably_cldr_launchApplication), "sably_cldr_launchApplication"};

// Each phone start makes the instance anew.
void sably_cldr_launchApplication_create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_instance), 0, sizeof g_instance);
    g_instance.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_made = true;
    ooc_new(&sably_cldr_launchApplication_Class, &g_instance, object, 0);
}

void cldr_launch_creators_use(CldrLaunchCreate calendar, CldrLaunchCreate todo) {
    g_create_calendar = calendar;
    g_create_todo = todo;
}

sably_cldr_launchApplication* cldr_launch_instance() { return g_made ? &g_instance : nullptr; }
const std::uint16_t* cldr_launch_day_text() { return reinterpret_cast<const std::uint16_t*>(g_day_text); }
