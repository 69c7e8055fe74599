// The countdown timer's entry under Organiser, owned by the countdown
// (object 0xA0, action kind 1): the countdown item (1606), two lines, its
// label (slot 1) over the remaining time (slot 2), both set by the
// countdown, which hears the item made (4); its "Select" reports to the
// countdown, which then opens one of its hidden submenus by request 4: the
// running countdown's (1607: change 1608, stop 1609, single countdown 1611,
// interval timer 1612, auto-continue 1625) or the idle one's (1610: 1611,
// 1612, 1625). The auto-continue entry is two lines over the current
// choice (slot 2, set by the countdown) and enters its choices off (1626)
// and on (1627). The set submenu (1613: start 1614, view 1615, rename 1616,
// new set 1617, delete 1618) and the timer submenu (1619: change 1620, add
// 1621, delete 1622, start from it 1623) are opened the same way. Each
// command's "Select" (kind 2, position 1, the default) reports to the
// countdown, its "Back" (kind 2, position 2) too, with slot 4, but for the
// auto-continue choices, whose "Back" returns to their entry; the submenus
// report their closing (8).
#include <initializer_list>

#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

constexpr std::uint16_t kOwner = 0xA0;
constexpr std::uint16_t kCountdown = 1606, kRunningMenu = 1607, kIdleMenu = 1610, kSetMenu = 1613,
                        kTimerMenu = 1619, kAuto = 1625;
constexpr std::uint16_t kTextSelect = 2776, kTextCountdown = 1803, kTextNotRunning = 1804, kTextAutoOff = 490,
                        kTextSets = 475, kTextTimer = 476;
constexpr std::uint8_t kSelectSlot = 3, kBackSlot = 4;
constexpr std::uint16_t kTextBack = 2731;
constexpr std::uint8_t kBackLevel = 3 << 2;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;
constexpr std::uint8_t kEnter = 6 << 2;
constexpr std::uint8_t kMenuClosed = 8;

// The command rows: {item, text}.
struct Row {
    std::uint16_t id;
    const char16_t* text;
};
const Row kRows[] = {
    {1608, u"Change time"}, {1609, u"Stop"},       {1611, u"Single countdown"}, {1612, u"Interval timer"},
    {1626, u"Off"},         {1627, u"On"},         {1614, u"Start"},            {1615, u"View timers"},
    {1616, u"Rename"},      {1617, u"New set"},    {1618, u"Delete set"},       {1620, u"Change"},
    {1621, u"Add timer"},   {1622, u"Delete"},     {1623, u"Start from here"},
};
OocWord Literal(const char16_t* t) { return reinterpret_cast<OocWord>(t); }
constexpr unsigned kRowCount = sizeof kRows / sizeof kRows[0];

MENU_ITEM_DATA g_row_data[kRowCount][3];
MENU_ITEM g_row_items[kRowCount][3];
MENU_ELEMENT_STATE g_row_states[kRowCount];
MENU_ELEMENT g_rows[kRowCount];

MENU_ELEMENT* RowOf(std::uint16_t id) {
    for (unsigned i = 0; i < kRowCount; ++i)
        if (kRows[i].id == id) return &g_rows[i];
    return nullptr;
}

// The auto-continue entry: label, current choice, enter.
MENU_ITEM_DATA g_auto_data[3];
MENU_ITEM g_auto_items[3];
MENU_ELEMENT* g_auto_children[3];
MENU_ELEMENT_STATE g_auto_state = {1, 0, 1626, 0, 0, 0};
MENU_ELEMENT g_auto;

// A hidden submenu: its title and its children.
struct Sub {
    MENU_ITEM_DATA data[1];
    MENU_ITEM items[1];
    MENU_ELEMENT* children[6];
    MENU_ELEMENT_STATE state;
    MENU_OBSERVER closed[1];
    MENU_ELEMENT element;
};
Sub g_subs[4];

// The countdown item.
MENU_ITEM_DATA g_countdown_data[3];
MENU_ITEM g_countdown_items[3];
MENU_ELEMENT* g_countdown_children[5];
MENU_ELEMENT_STATE g_countdown_state = {1, 0, 0, 0, 0, 0};
const MENU_OBSERVER kCountdownMade[] = {{kCountdown, 0, MENU_EVENT_ITEMS_CREATED, kOwner, 0, MENU_OBSERVER_LAST}};
MENU_ELEMENT g_countdown;

void MakeSub(Sub& s, std::uint16_t id, std::uint16_t title, std::initializer_list<MENU_ELEMENT*> children) {
    s.data[0] = MENU_ITEM_DATA{Text(title), kOwner, 0};
    s.items[0] = MENU_ITEM{&s.data[0], 0, 0, menu_item_kind_byte(1, 1, true), menu_item_type_byte(0, 0)};
    unsigned n = 0;
    for (MENU_ELEMENT* c : children) s.children[n++] = c;
    s.children[n] = nullptr;
    s.state = MENU_ELEMENT_STATE{0, MENU_STATE_HIDDEN, 0, 0, 0, 0};
    s.closed[0] = MENU_OBSERVER{id, 0, kMenuClosed, kOwner, 0, MENU_OBSERVER_LAST};
    s.element = MENU_ELEMENT{&s.state, s.items, menu_pack(id, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_A, 0), s.children,
                             nullptr, s.closed, nullptr, 0};
}

MENU_ELEMENT* Build() {
    for (unsigned i = 0; i < kRowCount; ++i) {
        g_row_data[i][0] = MENU_ITEM_DATA{Literal(kRows[i].text), kOwner, 0};
        g_row_data[i][1] = MENU_ITEM_DATA{Text(kTextSelect), kOwner, 0};
        g_row_items[i][0] = MENU_ITEM{&g_row_data[i][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                      menu_item_type_byte(0, 0)};
        g_row_items[i][1] = MENU_ITEM{&g_row_data[i][1], kSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, false),
                                      menu_item_type_byte(0, 1)};
        // "Back": the auto-continue choices go back to their entry by
        // themselves; the other rows report it to the countdown (slot 4),
        // which takes the menus back.
        const bool choice = kRows[i].id == 1626 || kRows[i].id == 1627;
        g_row_data[i][2] = MENU_ITEM_DATA{Text(kTextBack), choice ? std::uint16_t{0} : kOwner, 0};
        g_row_items[i][2] = MENU_ITEM{&g_row_data[i][2], kBackSlot, choice ? kBackLevel : MENU_ITEM_REPORT,
                                      menu_item_kind_byte(2, 2, true), menu_item_type_byte(0, choice ? 0 : 1)};
        g_row_states[i] = MENU_ELEMENT_STATE{};
        g_rows[i] = MENU_ELEMENT{&g_row_states[i], g_row_items[i], menu_pack(kRows[i].id, MENU_TYPE_ENTRY, 0),
                                 nullptr, nullptr, nullptr, nullptr, 0};
    }
    g_auto_data[0] = MENU_ITEM_DATA{Literal(u"Auto-continue"), kOwner, 0};
    g_auto_data[1] = MENU_ITEM_DATA{Text(kTextAutoOff), kOwner, 0};
    g_auto_data[2] = MENU_ITEM_DATA{Text(kTextSelect), 0, 0};
    g_auto_items[0] = MENU_ITEM{&g_auto_data[0], 1, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)};
    g_auto_items[1] = MENU_ITEM{&g_auto_data[1], 2, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(4, 1)};
    g_auto_items[2] = MENU_ITEM{&g_auto_data[2], kSelectSlot, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true),
                                menu_item_type_byte(0, 0)};
    g_auto_children[0] = RowOf(1626);
    g_auto_children[1] = RowOf(1627);
    g_auto_children[2] = nullptr;
    g_auto = MENU_ELEMENT{&g_auto_state, g_auto_items, menu_pack(kAuto, MENU_TYPE_SUBMENU, 0), g_auto_children,
                          nullptr, nullptr, nullptr, 0};
    MakeSub(g_subs[0], kRunningMenu, kTextCountdown, {RowOf(1608), RowOf(1609), RowOf(1611), RowOf(1612), &g_auto});
    MakeSub(g_subs[1], kIdleMenu, kTextCountdown, {RowOf(1611), RowOf(1612), &g_auto});
    MakeSub(g_subs[2], kSetMenu, kTextSets, {RowOf(1614), RowOf(1615), RowOf(1616), RowOf(1617), RowOf(1618)});
    MakeSub(g_subs[3], kTimerMenu, kTextTimer, {RowOf(1620), RowOf(1621), RowOf(1622), RowOf(1623)});
    g_countdown_data[0] = MENU_ITEM_DATA{Text(kTextCountdown), kOwner, 0};
    g_countdown_data[1] = MENU_ITEM_DATA{Text(kTextNotRunning), kOwner, 0};
    g_countdown_data[2] = MENU_ITEM_DATA{Text(kTextSelect), kOwner, 0};
    g_countdown_items[0] = MENU_ITEM{&g_countdown_data[0], 1, 0, menu_item_kind_byte(1, 1, false),
                                     menu_item_type_byte(0, 0)};
    g_countdown_items[1] = MENU_ITEM{&g_countdown_data[1], 2, 0, menu_item_kind_byte(1, 2, false),
                                     menu_item_type_byte(4, 1)};
    g_countdown_items[2] = MENU_ITEM{&g_countdown_data[2], kSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, true),
                                     menu_item_type_byte(0, 1)};
    for (unsigned i = 0; i < 4; ++i) g_countdown_children[i] = &g_subs[i].element;
    g_countdown_children[4] = nullptr;
    g_countdown = MENU_ELEMENT{&g_countdown_state, g_countdown_items,
                               menu_pack(kCountdown, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_A, 0), g_countdown_children,
                               nullptr, kCountdownMade, nullptr, 0};
    return &g_countdown;
}

}  // namespace

MENU_ELEMENT* cdtimer_menu_entry() {
    static MENU_ELEMENT* const entry = Build();
    return entry;
}
