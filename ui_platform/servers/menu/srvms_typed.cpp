// The typed text's menu (0x089B), a root of its own that the left soft key
// opens in place of the main menu while the idle screen holds a typed text:
// the call selection (2224, owned by the dial front, object 0xB6), which
// dials the text (speed dialling, object 0xBB, hears it selected and dials
// a single digit's location), and the countdown (2227, owned by the countdown timer,
// object 0xA0), which takes the text as the time to count down. Each row
// shows its text and has a "Select" (kind 2, position 1, the default) that
// leaves the menus and reports slot 1 to the row's owner, and a "Back"
// (kind 2, position 2) that leaves the menu; the typed text stays on the
// idle screen.
#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

constexpr std::uint16_t kTextSelect = 2776, kTextBack = 2731;
constexpr std::uint8_t kSelectSlot = 1;
// "Select" reports, then leaves the menus (action code 7); "Back" goes up a
// level, out of the menu from its root (action code 3).
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT | 7 << 2;
constexpr std::uint8_t kBackLevel = 3 << 2;

struct Row {
    std::uint16_t id;
    std::uint16_t owner;
    std::uint16_t text;
};
constexpr Row kRows[] = {
    {MENU_TYPED_CALL, 0xB6, 1496},       // "Call"
    {MENU_TYPED_COUNTDOWN, 0xA0, 1803},  // "Countdown"
};
constexpr unsigned kRowCount = sizeof kRows / sizeof kRows[0];

// Speed dialling hears the call selection taken (event 19).
constexpr std::uint16_t kSpeedDial = 0xBB;
const MENU_OBSERVER kCallTaken[] = {{MENU_TYPED_CALL, 0, MENU_EVENT_SELECTED, kSpeedDial, 0, MENU_OBSERVER_LAST}};

MENU_ELEMENT_STATE g_states[kRowCount + 1];
MENU_ITEM_DATA g_data[kRowCount][3];
MENU_ITEM g_items[kRowCount][3];
MENU_ELEMENT g_rows[kRowCount];
MENU_ELEMENT* g_children[kRowCount + 1];
MENU_ELEMENT g_menu;

const bool g_built = [] {
    for (unsigned k = 0; k < kRowCount; ++k) {
        const Row& r = kRows[k];
        g_data[k][0] = MENU_ITEM_DATA{Text(r.text), r.owner, 0};
        g_data[k][1] = MENU_ITEM_DATA{Text(kTextSelect), r.owner, 0};
        g_data[k][2] = MENU_ITEM_DATA{Text(kTextBack), 0, 0};
        g_items[k][0] = MENU_ITEM{&g_data[k][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)};
        g_items[k][1] = MENU_ITEM{&g_data[k][1], kSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, false),
                                  menu_item_type_byte(0, 1)};
        g_items[k][2] = MENU_ITEM{&g_data[k][2], 2, kBackLevel, menu_item_kind_byte(2, 2, true),
                                  menu_item_type_byte(0, 0)};
        const bool call = r.id == MENU_TYPED_CALL;
        g_rows[k] = MENU_ELEMENT{&g_states[k],
                                 g_items[k],
                                 menu_pack(r.id, MENU_TYPE_ENTRY | (call ? MENU_TYPE_LIST_A : 0), 0),
                                 nullptr,
                                 nullptr,
                                 call ? kCallTaken : nullptr,
                                 nullptr,
                                 0};
        g_children[k] = &g_rows[k];
    }
    g_children[kRowCount] = nullptr;
    g_menu = MENU_ELEMENT{&g_states[kRowCount], nullptr, menu_pack(MENU_ROOT_TYPED, MENU_TYPE_SUBMENU, 0), g_children,
                          nullptr, nullptr, nullptr, 0};
    return true;
}();

}  // namespace

MENU_ELEMENT* typed_menu() {
    (void)g_built;
    return &g_menu;
}
