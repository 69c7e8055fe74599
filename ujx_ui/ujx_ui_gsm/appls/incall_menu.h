// The in-call options menu: offers the in-call operations that apply to the
// current call situation and reports the chosen item's code to its
// requester (the in-call application).
#pragma once

#include <cstdint>

#include "incall_app.h"
#include "opt_app.h"
#include "panel_app.h"

// Null while an instance exists; the object number is not used.
void* InCallMenuApp_create(std::uint16_t object, void* requester);

constexpr std::uint16_t InCallMenu_Open = 0x9320;   // (const InCallMenuOpenArg*)
constexpr std::uint16_t InCallMenu_Close = 0x9321;
struct InCallMenuOpenArg {
    std::uint8_t preselect;           // item code to preselect
    std::uint8_t move_first_to_end;   // 1: the first item goes to the end
};

constexpr std::uint8_t INCALL_MENU_NO_ITEM = 0x20;
// The first offered item code of the current situation (INCALL_MENU_NO_ITEM
// when none), and whether a code is offered; both take a fresh snapshot of
// the in-call state from the in-call application.
std::uint8_t incall_menu_default_item();
bool incall_menu_item_offered(std::uint8_t code);

// The text ids of an item code (0 to 31): the one the list shows and the
// one the in-call screen puts on its soft key; 0 for any other code.
std::uint16_t incall_menu_item_text(std::uint8_t code);
std::uint16_t incall_menu_item_softkey_text(std::uint8_t code);

// ---- The instance (tests and the in-call application's view of it) ----

constexpr unsigned INCALL_MENU_ITEMS_MAX = 30;

enum : std::uint8_t {
    INCALL_MENU_IDLE = 0,
    INCALL_MENU_ENDING = 1,
    INCALL_MENU_SHOWN = 2,
    INCALL_MENU_ANSWERED = 3,
};

struct InCallMenuApp {
    PanelApp base;
    void* requester;
    std::uint8_t codes[INCALL_MENU_ITEMS_MAX];  // shown, in list order
    std::uint8_t count;
    void* options;                    // the options-list delegate
    OptListDelegStart options_record;
    std::uint32_t end_timer;          // 0 none
    std::uint16_t pending_report;
    std::uint8_t state;               // INCALL_MENU_*
};

extern const OocClass InCallMenuApp_Class;

// The instance while one exists, else null.
InCallMenuApp* incall_menu_instance();

// The stored on/off setting of items 30 and 31: permanent memory group 0x21,
// record 1, one byte.
constexpr std::uint8_t INCALL_MENU_SETTING_GROUP = 0x21;
constexpr std::uint16_t INCALL_MENU_SETTING_RECORD = 1;

// The list's title and soft key texts.
constexpr std::uint16_t INCALL_MENU_TXT_TITLE = 2060;
constexpr std::uint16_t INCALL_MENU_TXT_SELECT = 2776;
constexpr std::uint16_t INCALL_MENU_TXT_EXIT = 2746;
