// Stand-in for the menu server (MenuServer, object 0x3F, resource 0x18) until
// its own issue lands: a PanelApp that opens the menu panel of a sub-menu's
// definition row with its list panel, serves its fill message 0x07 with
// menu_fill_step, records the menu panel's reports, and gives the
// operations the menu modules call, recording them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "srvms.h"

constexpr std::uint16_t MENU_SERVER_OBJECT = 0x3F;
constexpr std::uint8_t MENU_SERVER_RESOURCE = 0x18;
// Event of the menu server: the number-entry state back to idle.
constexpr std::uint16_t MENU_SERVER_RESET_ENTRY = 0x87EE;

// ---- Operations the menu modules call ----
void* MenuServer_object();
// The sub-menu whose children are shown, or null.
MENU_ELEMENT* MenuServer_current();
// Whether the menu panel is open.
bool MenuServer_open();
// 1 while no number is being typed.
std::uint8_t MenuServer_input_state();
// The focused child's index (1-based) and list position.
std::uint8_t MenuServer_focused_index();
std::uint8_t MenuServer_focused_position();
void MenuServer_focus_move(std::uint8_t index, std::uint8_t position);
// Stops the menu timer and clears its restart flag.
void MenuServer_timer_stop();
// Performs an item's action code on an element; a negative answer keeps the
// selection's result byte.
int MenuServer_handle_element(MENU_ELEMENT* e, std::uint8_t item_flags);
void MenuServer_history_push(std::uint32_t entry);
// Sets the absorb flags of the menu panel's widgets 1 and 21.
void MenuServer_set_absorb_flags();
void MenuServer_last_slot_set(std::uint8_t slot);
// Rebuilds the menu of the current sub-menu with the child as its focus.
void MenuServer_rebuild(MENU_ELEMENT* parent, unsigned index);

// ---- Test view ----
// Creates the stand-in in the running task (object 0x3F, resource 0x18)
// over the roots and menu sets of a test.
void* menu_server_standin_create(MENU_ELEMENT* const* roots, const MENU_SET* sets);
// Opens the sub-menu with that id (its children as a list), focused on the
// child at `focus` (1-based).
void menu_server_standin_show(std::uint16_t id, unsigned focus);
// Operations and reports in order: "reset", "focus I P", "timer stop",
// "element F", "history E", "absorb", "slot S", "rebuild I",
// "report C a b", "fill".
std::vector<std::string> menu_server_standin_calls();
// The panel commands sent, in order: {code, a, b}.
struct MenuServerCommand {
    std::uint16_t code;
    OocWord a, b;
};
std::vector<MenuServerCommand> menu_server_standin_commands();
void menu_server_standin_reset();
void menu_server_standin_input_state_set(std::uint8_t state);
