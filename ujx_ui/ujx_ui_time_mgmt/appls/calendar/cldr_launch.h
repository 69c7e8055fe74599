// The calendar launcher (sably_cldr_launchApplication, object 0x9A): it
// stands between the menu and the organiser's two applications. When the
// user takes the calendar or the to-do item of the Organiser menu it puts a
// blank screen up, starts the calendar (0x99) or the to-do list (0xA1) and,
// when that one ends, starts the other one when asked to, takes the blank
// screen down and tells the menu server which item to return to.
//
// Besides, it keeps the day of the month shown on the calendar's menu item
// up to date from the time server's date reply and date indication, and
// keeps the time server's class 4 registered while that item is focused.
//
// One static instance, made by the UI task's start table at start-up and
// never ended. Everything runs in the UI task.
#pragma once

#include <cstdint>

#include "cldr_sably.h"
#include "ooc.h"
#include "panel_app.h"

constexpr std::uint16_t CLDR_LAUNCH_OBJECT = 0x9A;

// The Organiser menu's items the launcher owns.
constexpr std::uint16_t CLDR_LAUNCH_ITEM_CALENDAR = 379;
constexpr std::uint16_t CLDR_LAUNCH_ITEM_TODO = 1151;
constexpr std::uint16_t CLDR_LAUNCH_ITEM_NOTES = 302;
// The calendar item's slot that shows the day of the month.
constexpr std::uint8_t CLDR_LAUNCH_DAY_SLOT = 5;
// The selection byte of a menu shortcut.
constexpr std::uint8_t CLDR_LAUNCH_SHORTCUT = 15;

// Events the launcher sends itself.
constexpr std::uint16_t CLDR_LAUNCH_MENU_QUERY = 0x8462;   // (item id, message): menu message 1
constexpr std::uint16_t CLDR_LAUNCH_MENU_STATE = 0x8463;   // (item id, message): menu message 2
constexpr std::uint16_t CLDR_LAUNCH_DATE_IND = 0x8464;     // (message): the time server's indication 0x10

// Events of the applications it starts.
constexpr std::uint16_t CLDR_LAUNCH_BLANK_ENDED = 0x9079;  // the blank screen has ended
constexpr std::uint16_t CLDR_LAUNCH_TODO_START = 0x8700;   // to the to-do list, no argument
constexpr std::uint16_t CLDR_LAUNCH_TODO_EXIT = 0x8701;    // from it: (const std::uint32_t* exit code)

// States.
enum : std::uint8_t {
    CLDR_LAUNCH_S_CONSTRUCTED = 0,
    CLDR_LAUNCH_S_DATE = 1,         // the date reply 0x0B awaited
    CLDR_LAUNCH_S_IDLE = 2,
    CLDR_LAUNCH_S_REGISTERING = 3,  // the registration reply 0x0D awaited
    CLDR_LAUNCH_S_UNREGISTERED = 4, // the unregistration sent; its reply is not awaited
    CLDR_LAUNCH_S_CALENDAR = 5,     // the calendar runs
    CLDR_LAUNCH_S_TODO = 6,         // the to-do list runs
};
constexpr std::uint8_t CLDR_LAUNCH_STARTED = 2;  // the started mark once started

struct sably_cldr_launchApplication {
    PanelApp base;
    std::uint8_t stack_depth;
    std::uint8_t stack_capacity;  // 2
    std::uint16_t stack[2];
    std::uint16_t spare;
    OocWord panel_words[2];       // of the panel requests; no panel is requested
    void* blank;                  // the blank screen delegate
    void* calendar;
    void* todo;
    std::uint8_t* message;        // the time server message being read, or the request being built
    std::uint8_t* blank_block;    // the blank screen's start record, while a launch lasts
    std::uint8_t day;             // shown on the calendar item (1 when the date gives none)
    CldrSablyStart calendar_start;  // shortcut 1 when the activation's selection byte was 15
    std::uint32_t calendar_exit;
    std::uint32_t todo_exit;
    std::uint8_t selection;       // of the last activation
    std::uint16_t item;           // of the last activation
    std::uint8_t class4_registered;
    std::uint8_t blank_closed;
    std::uint8_t state;
    std::uint8_t spare2[2];
    std::uint8_t started;         // 0, then CLDR_LAUNCH_STARTED
};

// Start-table creation (object 0x9A): the one static instance.
void sably_cldr_launchApplication_create(std::uint16_t object);
extern const OocClass sably_cldr_launchApplication_Class;

// The creations of the two applications it starts: (object number, owner),
// null when none can be made. The calendar's and the to-do list's own
// unless a test puts others in (null restores them).
using CldrLaunchCreate = void* (*)(unsigned long object, void* owner);
void cldr_launch_creators_use(CldrLaunchCreate calendar, CldrLaunchCreate todo);

// ---- Test view ----
// The instance once created, else null.
sably_cldr_launchApplication* cldr_launch_instance();
// The day-number text the calendar item shows (4 UCS-2 characters).
const std::uint16_t* cldr_launch_day_text();
