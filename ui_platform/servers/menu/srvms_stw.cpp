// The stopwatch's entry under Organiser: item 0x05AD, its text and a
// "Select" (kind 2, position 1, the default; slot 3) that reports the
// selection to the stopwatch (object 0xA3, action kind 1), which shows its
// own menus from there.
#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

constexpr std::uint16_t kOwner = 0xA3;
constexpr std::uint16_t kEntry = 0x05AD;
constexpr std::uint16_t kTextStopwatch = 2840, kTextSelect = 2776;
constexpr std::uint8_t kSelectSlot = 3;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;

MENU_ITEM_DATA g_data[2] = {{Text(kTextStopwatch), kOwner, 0}, {Text(kTextSelect), kOwner, 0}};
MENU_ITEM g_items[] = {
    {&g_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_data[1], kSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}};
MENU_ELEMENT_STATE g_state = {};
MENU_ELEMENT g_entry = {&g_state, g_items, menu_pack(kEntry, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0};

}  // namespace

MENU_ELEMENT* stw_menu_entry() { return &g_entry; }
