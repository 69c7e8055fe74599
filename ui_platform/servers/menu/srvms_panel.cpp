// The menu panels: their children, the event map they share, and the list
// panel the menu server creates in them.
#include "WidgetRIP.h"
#include "layout.h"
#include "panel.h"
#include "pnl_list.h"
#include "srvms.h"
#include "srvms_panel.h"
#include "wgt_misc.h"
#include "wgt_scrollbar.h"

namespace {

// Turns the events a menu panel receives into actions, and describes the panels themselves. A row
// of menu_panel_map pairs an event code and kind with an action list, which commands a child
// widget by id, reports to the menu server, or does both in turn. The five panel definitions share
// that map and differ only in children or layout. Widgets 3, 4, 5, 6, 8 and 9 are addressed by the
// map but are in neither child table, so they must be added to a panel separately; menu_list_entry
// builds such an entry for a list.
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

// ---- Commands to the panel's widgets ----

#define TO(widget, event) const PanelActionWord k##widget##_##event[] = {pa_head(widget, event, PA_LAST | kFromR), 0, 0, 0};
TO(3, 0x7250) TO(3, 0x729A) TO(3, 0x7290) TO(3, 0x7296) TO(3, 0x724F) TO(3, 0x7292) TO(7, 0x724F)
TO(3, 0x724C) TO(6, 0x724F) TO(6, 0x724C) TO(4, 0x724F) TO(4, 0x724C) TO(5, 0x724F) TO(5, 0x724C)
TO(9, 0x724F) TO(9, 0x724C) TO(8, 0x724F) TO(8, 0x724C)
#undef TO
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
// Events 147 and 148 move widget 3 by one step; the cast lets the step of minus one travel in an
// argument word.
const PanelActionWord kListUp[] = {pa_head(3, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kListDown[] = {pa_head(3, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};

// The first word counts the whole list, itself included: 2 here for one attribute, 3 in
// kScrollbarCreation for two, 5 in kListCreation for four. Change it whenever an attribute is
// added or removed.
const AttrWord kAbsorbOn[] = {2, attr_short(ATTR_ABSORB, 1)};
const AttrWord kAbsorbOff[] = {2, attr_short(ATTR_ABSORB, 0)};
// Widgets 1 and 21 are switched separately because digits query widget 1, while star and hash
// query widget 21.
const PanelActionWord kAbsorb1On[] = {pa_head(1, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE), ooc_ptr(kAbsorbOn)};
const PanelActionWord kAbsorb1Off[] = {pa_head(1, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE), ooc_ptr(kAbsorbOff)};
const PanelActionWord kAbsorb21On[] = {pa_head(21, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE), ooc_ptr(kAbsorbOn)};
const PanelActionWord kAbsorb21Off[] = {pa_head(21, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE), ooc_ptr(kAbsorbOff)};

// ---- Reports to the menu server ----

#define REPORT(name, code) const PanelActionWord k##name[] = {pa_head(PA_NOTIFY, code, PA_LAST | kFromR), 0, 0, 0};
REPORT(Report73, 73) REPORT(Report221, 221) REPORT(Report222, 222) REPORT(Report223, 223) REPORT(Report224, 224)
REPORT(Report153, 153)
#undef REPORT
#define REPORT2(name, code, a, b) const PanelActionWord k##name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_TWO), a, b};
REPORT2(Soft1, 181, 2, 1) REPORT2(Soft2, 181, 2, 2) REPORT2(Soft3, 181, 2, 3) REPORT2(Soft4, 181, 2, 4)
REPORT2(Up, 182, 0, 4) REPORT2(Down, 182, 0, 8) REPORT2(Left, 182, 0, 1) REPORT2(Right, 182, 0, 2)
REPORT2(Select, 188, 0, 0)
#undef REPORT2
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, 182, PA_TWO), 0, 0x1C, pa_head(PA_HANDLED_NONE, 0, PA_LAST | PA_NONE)};
// Differs from kBack only in using PA_NOTIFY_0. In lists of two actions PA_LAST belongs on the
// second header alone, and the first header's argument count places the second: PA_TWO puts it at
// index 3.
const PanelActionWord kBackUntaken[] = {pa_head(PA_NOTIFY_0, 182, PA_TWO), 0, 0x1C,
                                        pa_head(PA_HANDLED_NONE, 0, PA_LAST | PA_NONE)};
// The press of this same key, 0xE004, is reported by kSoft2 as 181, so the server hears both ends
// of it under different codes.
const PanelActionWord kRightReleased[] = {pa_head(PA_NOTIFY, 189, PA_TWO), 2, 2,
                                          pa_head(PA_HANDLED_NONE, 0, PA_LAST | PA_NONE)};
const PanelActionWord kToRoot[] = {pa_head(PA_TO_ROOT, 25, PA_LAST | PA_NONE)};
const PanelActionWord kAsk2[] = {pa_head(2, ABSORB_QUERY, PA_LAST | kFromR), 0, 0, 0};
// Reports the same 182, 0, 8 as kDown before querying widget 2; the press of the key, kAsk2, makes
// the query alone.
const PanelActionWord kDownAsk2[] = {pa_head(PA_NOTIFY_0, 182, PA_TWO), 0, 8, pa_head(2, ABSORB_QUERY, PA_LAST | kFromR),
                                     0, 0, 0};

// The character is computed from the digit, so DIGIT(7) reports '0' + 7, which is '7'. The report
// precedes the query, so widget 1's answer cannot hold it back.
#define DIGIT(c)                                                                                               \
    const PanelActionWord kDigit##c[] = {pa_head(PA_NOTIFY_0, 183, PA_ONE), '0' + c,                            \
                                         pa_head(1, ABSORB_QUERY, PA_LAST | kFromR), 0, 0, 0};
DIGIT(0) DIGIT(1) DIGIT(2) DIGIT(3) DIGIT(4) DIGIT(5) DIGIT(6) DIGIT(7) DIGIT(8) DIGIT(9)
#undef DIGIT
const PanelActionWord kStar[] = {pa_head(PA_NOTIFY_0, 192, PA_ONE), 0x2A, pa_head(21, ABSORB_QUERY, PA_LAST | kFromR),
                                 0, 0, 0};
const PanelActionWord kHash[] = {pa_head(PA_NOTIFY_0, 191, PA_ONE), 0x23, pa_head(21, ABSORB_QUERY, PA_LAST | kFromR),
                                 0, 0, 0};

// The kinds fill a row's second field, while kPressed and kReleased are combined into the event
// code in the first. A key therefore needs separate rows for press and release.
constexpr std::uint16_t kCmd = UI_KIND_COMMAND;
constexpr std::uint16_t kAny = UI_KIND_EVENT;
constexpr std::uint16_t kPressed = UI_KEY_PRESS;
constexpr std::uint16_t kReleased = UI_KEY_RELEASE;

}  // namespace

// Codes 201 to 218 run in threes, one group per widget in the order 3, 6, 4, 5, 9, 8: the first
// sends 0x724F, the second 0x724C, the third nothing. Code 208, for example, sends 0x724C to
// widget 4. Key 0xE001 has two release rows, told apart by kind. A row added at the end must take
// over PANEL_MAP_LAST.
const PANEL_MAP_ENTRY menu_panel_map[] = {
    {196, kCmd, k3_0x7250}, {197, kCmd, k3_0x729A}, {198, kCmd, k3_0x7290}, {199, kCmd, k3_0x7296},
    {200, kCmd, k3_0x724F}, {220, kAny, k3_0x7292}, {147, kAny, kListUp},    {148, kAny, kListDown},
    {177, kAny, k7_0x724F},
    {201, kCmd, k3_0x724F}, {202, kCmd, k3_0x724C}, {203, kCmd, kNothing},
    {204, kCmd, k6_0x724F}, {205, kCmd, k6_0x724C}, {206, kCmd, kNothing},
    {207, kCmd, k4_0x724F}, {208, kCmd, k4_0x724C}, {209, kCmd, kNothing},
    {210, kCmd, k5_0x724F}, {211, kCmd, k5_0x724C}, {212, kCmd, kNothing},
    {213, kCmd, k9_0x724F}, {214, kCmd, k9_0x724C}, {215, kCmd, kNothing},
    {216, kCmd, k8_0x724F}, {217, kCmd, k8_0x724C}, {218, kCmd, kNothing},
    {173, kAny, kAbsorb1On}, {174, kAny, kAbsorb1Off}, {193, kAny, kAbsorb21On}, {194, kAny, kAbsorb21Off},
    {LIST_CODE_FOCUS, kAny, kReport73}, {LIST_CODE_DONE, kAny, kReport221}, {LIST_CODE_RELEASED, kAny, kReport222},
    {LIST_CODE_NEED, kAny, kReport223}, {LIST_CODE_ATTRIBUTE, kAny, kReport224}, {153, kAny, kReport153},
    {0xE003 | kPressed, kAny, kSoft1}, {0xE004 | kPressed, kAny, kSoft2}, {0xE009 | kPressed, kAny, kSoft3},
    {0xE001 | kReleased, UI_KIND_KEY_LONG, kSoft4},
    {0xE007 | kPressed, kAny, kUp}, {0xE008 | kPressed, kAny, kDown}, {0xE00D | kPressed, kAny, kLeft},
    {0xE00E | kPressed, kAny, kRight},
    {0xE006 | kPressed, kAny, kBack}, {0xE04D | kPressed, kAny, kBack}, {0xE002 | kReleased, kAny, kBackUntaken},
    {0xE005 | kPressed, kAny, kSelect}, {0xE004 | kReleased, kAny, kRightReleased}, {190, kAny, kToRoot},
    {'0' | kPressed, kAny, kDigit0}, {'1' | kPressed, kAny, kDigit1}, {'2' | kPressed, kAny, kDigit2},
    {'3' | kPressed, kAny, kDigit3}, {'4' | kPressed, kAny, kDigit4}, {'5' | kPressed, kAny, kDigit5},
    {'6' | kPressed, kAny, kDigit6}, {'7' | kPressed, kAny, kDigit7}, {'8' | kPressed, kAny, kDigit8},
    {'9' | kPressed, kAny, kDigit9}, {'*' | kPressed, kAny, kStar}, {'#' | kPressed, kAny, kHash},
    {0xE001 | kPressed, kAny, kAsk2},
    {0xE001 | kReleased, kAny | PANEL_MAP_LAST, kDownAsk2},
    {0, 0, nullptr},
};

namespace {

// Absorbing starts off; for widgets 1 and 21, events 173 and 193 turn it on.
const AttrWord kAbsorbCreation[] = {2, attr_short(ATTR_ABSORB, 0)};
const AttrWord kScrollbarCreation[] = {3, attr_short(ATTR_SCROLL_MINIMUM, 0), attr_short(ATTR_SCROLL_POSITION, 0)};

// PANEL_ZONE_LAST sits in the zone field of the final child, so it must move if another child is
// appended.
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &AbsorbWidget_Class.base, 0, 0, kAbsorbCreation, nullptr, 0},
    {21, 0, &AbsorbWidget_Class.base, 0, 0, kAbsorbCreation, nullptr, 0},
    {20, 0, &WidgetRIP_Class.base, 0, 0, nullptr, nullptr, 0},
    {7, 0, &ScrollbarWidget_Class.base, MENU_PANEL_SCROLLBAR_ZONE | PANEL_ZONE_LAST, 0, kScrollbarCreation, nullptr, 0},
};
// Adds child 2, the widget that the 0xE001 rows query.
const PANEL_CHILD_ENTRY kChildrenSet4[] = {
    {1, 0, &AbsorbWidget_Class.base, 0, 0, kAbsorbCreation, nullptr, 0},
    {21, 0, &AbsorbWidget_Class.base, 0, 0, kAbsorbCreation, nullptr, 0},
    {2, 0, &AbsorbWidget_Class.base, 0, 0, kAbsorbCreation, nullptr, 0},
    {20, 0, &WidgetRIP_Class.base, 0, 0, nullptr, nullptr, 0},
    {7, 0, &ScrollbarWidget_Class.base, MENU_PANEL_SCROLLBAR_ZONE | PANEL_ZONE_LAST, 0, kScrollbarCreation, nullptr, 0},
};

const AttrWord kListCreation[] = {5, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_CACHE_SIZE, 0),
                                  attr_short(LIST_ATTR_WINDOWED, 0), attr_short(LIST_ATTR_VARIABLE, 1)};
const PANEL_DEFINITION kListDefinition = {nullptr, nullptr, MENU_LIST_LAYOUT};

}  // namespace

// The index is not the set number: set 2 is at index 1, sets 3 and 5 at index 2, and set 4 at
// index 3.
const PANEL_DEFINITION menu_panel_definitions[5] = {
    {kChildren, menu_panel_map, MENU_PANEL_LAYOUT},       // sets 0 and 1
    {kChildren, menu_panel_map, MENU_PANEL_LAYOUT_SET2},  // set 2
    {kChildren, menu_panel_map, MENU_PANEL_LAYOUT},       // sets 3 and 5
    {kChildrenSet4, menu_panel_map, MENU_PANEL_LAYOUT},   // set 4
    {kChildren, menu_panel_map, MENU_PANEL_LAYOUT},
};

// The entry is returned by value but points to static attributes and a static definition, so
// copies stay valid. The zone is stored as given: a caller placing this entry last in a table must
// include PANEL_ZONE_LAST itself. The id decides which map rows reach the list; with 3, events 147
// and 148 move it.
PANEL_CHILD_ENTRY menu_list_entry(std::uint16_t id, std::uint16_t zone) {
    return PANEL_CHILD_ENTRY{id, 0, &ListPanel_Class.base, zone, 0, kListCreation, &kListDefinition, 0};
}
