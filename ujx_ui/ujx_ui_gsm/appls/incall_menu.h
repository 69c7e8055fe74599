// The in-call options menu: offers the in-call operations that apply to the
// current call situation and reports the chosen item's code to its
// requester (the in-call application).
#pragma once

#include <cstdint>

#include "incall_app.h"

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
