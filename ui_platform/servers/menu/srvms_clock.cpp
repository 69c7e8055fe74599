// The clock's menu under Settings: item 142, entered and left heard by the
// clock (object 0xA2, list B: 1 entered, 6 left), which then keeps the
// time row's text up to date. Its rows, each owned by the clock (action
// kind 1): the time (107) and the date (108), two lines each, a label over
// the text the clock gives (slot 9); the clock display switch (779) and the
// date display switch (785), whose labels (slot 0, "Show ..." or
// "Hide ...") the clock sets; setting the time (780), the clock format
// (781), setting the date (786), the date order (787) and the date
// separator (793). Every row but the time and the date has a "Select"
// (kind 2, position 1, the default) that reports the row to the clock.
#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }
OocWord Words(const char16_t* s) { return reinterpret_cast<OocWord>(s); }

constexpr std::uint16_t kOwner = 0xA2;
constexpr std::uint16_t kMenu = 142, kTimeRow = 107, kDateRow = 108, kClockSwitch = 779, kSetTime = 780,
                        kClockFormat = 781, kDateSwitch = 785, kSetDate = 786, kDateOrder = 787,
                        kDateSeparator = 793;
constexpr std::uint16_t kTextShowClock = 2429, kTextShowDate = 440, kTextTimeFormat = 2107,
                        kTextDateFormat = 2011, kTextDateSeparator = 2017, kTextSelect = 2776;
constexpr std::uint8_t kValueSlot = 9, kSelectSlot = 1;
constexpr std::uint8_t kEnter = 6 << 2;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;

const MENU_OBSERVER kMenuWatch[] = {{kMenu, 0, 1, kOwner, 0, 0}, {kMenu, 0, 6, kOwner, 0, MENU_OBSERVER_LAST}};

// The clock's texts of the time and the date rows until it gives its own.
const char16_t kNoText[] = u"";

MENU_ITEM_DATA g_menu_data[2] = {{Words(u"Clock"), 0, 0}, {Text(kTextSelect), 0, 0}};
MENU_ITEM g_menu_items[] = {
    {&g_menu_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_menu_data[1], 1, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 0)}};

// The two-line rows: the label and the clock's text.
MENU_ITEM_DATA g_value_data[2][2] = {{{Words(u"Time"), kOwner, 0}, {Words(kNoText), kOwner, 0}},
                                     {{Words(u"Date"), kOwner, 0}, {Words(kNoText), kOwner, 0}}};
#define CLOCK_VALUE_ROW(r)                                                                                      \
    {{&g_value_data[r][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},                  \
     {&g_value_data[r][1], kValueSlot, 0, menu_item_kind_byte(1, 2, true), menu_item_type_byte(4, 1)}}
MENU_ITEM g_value_items[2][2] = {CLOCK_VALUE_ROW(0), CLOCK_VALUE_ROW(1)};
#undef CLOCK_VALUE_ROW

// The one-line rows in their order: the switches' labels are the clock's
// (text references, type 4), the others fixed.
enum { kRowClockSwitch, kRowSetTime, kRowClockFormat, kRowDateSwitch, kRowSetDate, kRowDateOrder, kRowSeparator,
       kRows };
MENU_ITEM_DATA g_row_data[kRows][2] = {
    {{Text(kTextShowClock), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Words(u"Set time"), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Text(kTextTimeFormat), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Text(kTextShowDate), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Words(u"Set date"), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Text(kTextDateFormat), kOwner, 0}, {Text(kTextSelect), kOwner, 0}},
    {{Text(kTextDateSeparator), kOwner, 0}, {Text(kTextSelect), kOwner, 0}}};
#define CLOCK_ROW(r, type)                                                                                      \
    {{&g_row_data[r][0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(type, 1)},                 \
     {&g_row_data[r][1], kSelectSlot, kSelectFlags, menu_item_kind_byte(2, 1, true), menu_item_type_byte(0, 1)}}
MENU_ITEM g_row_items[kRows][2] = {CLOCK_ROW(kRowClockSwitch, 4), CLOCK_ROW(kRowSetTime, 0),
                                   CLOCK_ROW(kRowClockFormat, 0), CLOCK_ROW(kRowDateSwitch, 4),
                                   CLOCK_ROW(kRowSetDate, 0),     CLOCK_ROW(kRowDateOrder, 0),
                                   CLOCK_ROW(kRowSeparator, 0)};
#undef CLOCK_ROW

// The time and the date rows are two lines (definition 1).
MENU_ELEMENT_STATE g_states[2 + kRows + 1] = {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
constexpr std::uint16_t kRowIds[kRows] = {kClockSwitch, kSetTime,  kClockFormat,  kDateSwitch,
                                          kSetDate,     kDateOrder, kDateSeparator};
#define CLOCK_ENTRY(r) \
    {&g_states[2 + (r)], g_row_items[r], menu_pack(kRowIds[r], MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0}
MENU_ELEMENT g_value_rows[2] = {
    {&g_states[0], g_value_items[0], menu_pack(kTimeRow, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0},
    {&g_states[1], g_value_items[1], menu_pack(kDateRow, MENU_TYPE_ENTRY, 0), nullptr, nullptr, nullptr, nullptr, 0}};
MENU_ELEMENT g_rows[kRows] = {CLOCK_ENTRY(kRowClockSwitch), CLOCK_ENTRY(kRowSetTime),  CLOCK_ENTRY(kRowClockFormat),
                              CLOCK_ENTRY(kRowDateSwitch),  CLOCK_ENTRY(kRowSetDate),  CLOCK_ENTRY(kRowDateOrder),
                              CLOCK_ENTRY(kRowSeparator)};
#undef CLOCK_ENTRY
MENU_ELEMENT* g_children[] = {&g_value_rows[0],         &g_rows[kRowClockSwitch], &g_rows[kRowSetTime],
                              &g_rows[kRowClockFormat], &g_value_rows[1],         &g_rows[kRowDateSwitch],
                              &g_rows[kRowSetDate],     &g_rows[kRowDateOrder],   &g_rows[kRowSeparator],
                              nullptr};
MENU_ELEMENT g_menu = {&g_states[2 + kRows], g_menu_items, menu_pack(kMenu, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0),
                       g_children, nullptr, nullptr, kMenuWatch, 0};

}  // namespace

MENU_ELEMENT* clock_menu_entry() { return &g_menu; }
