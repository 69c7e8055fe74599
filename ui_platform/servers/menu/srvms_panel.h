// The menu panels' definitions, their shared event map, and the list panel
// the menu server creates in a menu panel.
#pragma once

#include <cstdint>

#include "panel.h"

constexpr std::uint16_t MENU_PANEL_LAYOUT = 0x143;
constexpr std::uint16_t MENU_PANEL_LAYOUT_SET2 = 0x167;
constexpr std::uint16_t MENU_LIST_LAYOUT = 0x104;
constexpr std::uint16_t MENU_LIST_ID = 3;
constexpr std::uint16_t MENU_LIST_ZONE = 30;
constexpr std::uint16_t MENU_SCROLLBAR_ID = 7;
constexpr std::uint16_t MENU_PANEL_SCROLLBAR_ZONE = 33;

extern const PANEL_MAP_ENTRY menu_panel_map[];
// Sets 0 and 1, set 2, sets 3 and 5, set 4, and a fifth like the first.
extern const PANEL_DEFINITION menu_panel_definitions[5];
// The event map of the list entries.
extern const PANEL_MAP_ENTRY menu_entry_map[];
// The creation record of the menu list panel with the given id and zone.
PANEL_CHILD_ENTRY menu_list_entry(std::uint16_t id, std::uint16_t zone);
