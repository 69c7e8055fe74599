// The to-do list's options menu (0x089A), a root of its own that only the
// to-do list (object 0xA1, action kind 1) opens, by showing one of its
// items (request 4) after it has hidden the rows that do not belong to the
// list's or the to-do's options (request 5). Each row shows its text and
// has a "Select" (kind 2, position 1, the default; slot 0) and a "Back"
// (kind 2, position 2; slot 1, a choice cancelled) that report to the to-do
// list; the to-do list hears the menu closed (8).
#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

constexpr std::uint16_t kOwner = 0xA1;
constexpr std::uint16_t kTextSelect = 2776, kTextBack = 2731;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;
constexpr std::uint8_t kChosenSlot = 0, kCancelSlot = 1;

struct Row {
    std::uint16_t id;
    const char16_t* text;
};
// In the order both option menus list them.
constexpr Row kRows[] = {
    {408, u"View"},           {457, u"Edit"},         {449, u"New to-do"},        {447, u"Deadline"},
    {1097, u"Priority"},      {455, u"Mark as done"}, {456, u"Mark as not done"}, {410, u"Copy to calendar"},
    {452, u"Delete"},         {454, u"Send"},         {453, u"Delete done"},      {450, u"Sort by deadline"},
    {451, u"Sort by priority"}, {448, u"Go to calendar"},
};
constexpr unsigned kRowCount = sizeof kRows / sizeof kRows[0];

const MENU_OBSERVER kWatch[] = {{0, 0, 8, kOwner, 0, MENU_OBSERVER_LAST}};

MENU_ELEMENT_STATE g_states[kRowCount + 1];
MENU_ITEM_DATA g_data[kRowCount][3];
MENU_ITEM g_items[kRowCount][3];
MENU_ELEMENT g_rows[kRowCount];
MENU_ELEMENT* g_children[kRowCount + 1];
MENU_ELEMENT g_menu;

const bool g_built = [] {
    for (unsigned k = 0; k < kRowCount; ++k) {
        g_data[k][0] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kRows[k].text), kOwner, 0};
        g_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), kOwner, 0};
        g_data[k][2] = MENU_ITEM_DATA{Text(kTextBack), kOwner, 0};
        g_items[k][0] = MENU_ITEM{&g_data[k][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)};
        g_items[k][1] = MENU_ITEM{&g_data[k][1], kChosenSlot, kSelectFlags, menu_item_kind_byte(2, 1, false),
                                  menu_item_type_byte(0, 1)};
        g_items[k][2] = MENU_ITEM{&g_data[k][2], kCancelSlot, MENU_ITEM_REPORT, menu_item_kind_byte(2, 2, true),
                                  menu_item_type_byte(0, 1)};
        g_rows[k] = MENU_ELEMENT{&g_states[k], g_items[k], menu_pack(kRows[k].id, MENU_TYPE_ENTRY, 0),
                                 nullptr,      nullptr,    nullptr,
                                 nullptr,      0};
        g_children[k] = &g_rows[k];
    }
    g_children[kRowCount] = nullptr;
    g_menu = MENU_ELEMENT{&g_states[kRowCount], nullptr,
                          menu_pack(MENU_TODO_OPTIONS, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0), g_children,
                          nullptr, nullptr, kWatch, 0};
    return true;
}();

}  // namespace

MENU_ELEMENT* todo_menu_options() {
    (void)g_built;
    return &g_menu;
}
