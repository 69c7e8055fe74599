// wutapplApplication: the two-choice setting of the menu. It shows the
// stored choice under menu item 0x0681 (item 0x0682 the first choice, 0x0683
// the second), and a pick of the other item stores it and confirms it with
// a note. The setting itself (one byte, default 1 for the first choice), the
// menu item update and the item text are its companions' share.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "ui_types.h"

constexpr std::uint16_t WUTAPPL_OBJECT = 0x92;

// Menu items.
constexpr std::uint16_t WUTAPPL_ITEM_LIST = 0x0681;
constexpr std::uint16_t WUTAPPL_ITEM_FIRST = 0x0682;
constexpr std::uint16_t WUTAPPL_ITEM_SECOND = 0x0683;

// Events to itself.
constexpr std::uint16_t WUTAPPL_MENU_REQUEST = 0x8462;  // send the item's text to the menu
constexpr std::uint16_t WUTAPPL_MENU_CLOSED = 0x8463;
constexpr std::uint16_t WUTAPPL_REFRESH = 0x8464;       // the stored value changed

// The choices (the application's `choice`).
constexpr std::uint16_t WUTAPPL_CHOICE_FIRST = 0;
constexpr std::uint16_t WUTAPPL_CHOICE_SECOND = 1;

struct wutapplApplication {
    PanelApp base;
    SM_StateStackN<2> stack;    // return points
    std::uint16_t choice;       // the last choice made
    const std::uint16_t* text;  // the current item's text
    std::uint8_t menuActive;    // the menu item was built once
    std::uint8_t running;
    AttrWord note[4];           // the note's parameter block
};

extern const OocClass wutapplApplication_Class;

void wutapplApplication_create(std::uint16_t object);
wutapplApplication* wutapplApplication_get();
