// The network time's entry under Settings: item 1628, two lines (its label
// over the current choice's text, slot 9, which the application sets) and a
// "Select" that enters its list of the three choices, automatic (1629), ask
// first (1630) and off (1631). Each choice shows its text and has a
// "Select" (kind 2, position 1, the default) that reports the choice to the
// application (object 0x9F, action kind 1); the application hears the
// entry's items made (4) and marks the current choice (request 12).
#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

constexpr std::uint16_t kOwner = 0x9F;
constexpr std::uint16_t kEntry = 1628, kAutomatic = 1629, kAsk = 1630, kOff = 1631;
constexpr std::uint16_t kTextTitle = 2289, kTextAutomatic = 2292, kTextAsk = 2291, kTextOff = 2293;
constexpr std::uint16_t kTextSelect = 2776;
constexpr std::uint8_t kChoiceTextSlot = 9, kChoiceSelectSlot = 1;
constexpr std::uint8_t kEnter = 6 << 2;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;

const MENU_OBSERVER kEntryWatch[] = {{kEntry, 0, 4, kOwner, 0, MENU_OBSERVER_LAST}};

MENU_ITEM_DATA g_entry_data[3] = {
    {Text(kTextTitle), 0, 0}, {Text(kTextOff), kOwner, 0}, {Text(kTextSelect), 0, 0}};
MENU_ITEM g_entry_items[] = {
    {&g_entry_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_entry_data[1], kChoiceTextSlot, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)},
    {&g_entry_data[2], 2, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};

MENU_ITEM_DATA g_choice_data[3][2] = {
    {{Text(kTextAutomatic), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Text(kTextAsk), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Text(kTextOff), kOwner, 0}, {Text(kTextSelect), kOwner, 0}}};
#define NITZ_CHOICE(r)                                                                                         \
    {{&g_choice_data[r][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},                \
     {&g_choice_data[r][1], kChoiceSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, true),                  \
      menu_item_type_byte(0, 1)}}
MENU_ITEM g_choice_items[3][2] = {NITZ_CHOICE(0), NITZ_CHOICE(1), NITZ_CHOICE(2)};
#undef NITZ_CHOICE

// The entry is two lines (definition 1); the choices one.
MENU_ELEMENT_STATE g_states[4] = {{1, 0, kOff, 0, 0, 0}, {}, {}, {}};
MENU_ELEMENT g_choices[3] = {
    {&g_states[1], g_choice_items[0], menu_pack(kAutomatic, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr,
     0},
    {&g_states[2], g_choice_items[1], menu_pack(kAsk, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[3], g_choice_items[2], menu_pack(kOff, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0}};
MENU_ELEMENT* g_choice_children[] = {&g_choices[0], &g_choices[1], &g_choices[2], nullptr};
MENU_ELEMENT g_entry = {&g_states[0], g_entry_items, menu_pack(kEntry, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_A, 0),
                        g_choice_children, nullptr, kEntryWatch, nullptr, 0};

}  // namespace

MENU_ELEMENT* nitz_menu_entry() { return &g_entry; }
