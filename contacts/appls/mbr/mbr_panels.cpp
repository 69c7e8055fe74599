// The browser's panels: the waiting (cover) panel and the three list panels
// on layout 557 (heading, five rows, search text, soft key). The list
// panels report ready (162) once opened and ask for all rows (166) on each
// refresh; their keys become the browser's notifications.
#include "mbr_browser.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

// All four definitions at the end use this layout, the empty waiting panel included, so the zone
// numbers in kListChildren have to exist in it.
constexpr std::uint16_t kLayout = 557;
constexpr std::uint16_t kSelectText = 2731;

// Builds a one-step action that sets the text of one child. The trailing 0 only holds the place of
// the value: PA_FROM_B takes it from the command's second argument, so a constant action serves
// whatever text the browser sends.
#define SET_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
// Row n is child n + 2, because the heading is child 1. Command 203, for example, is
// MBR_CMD_ROW_TEXT + 3, runs kRow3 and sets child 5. Five rows fill 200 to 204, and 205 is already
// the heading's command, so a sixth row could not simply take the next number.
SET_FROM_B(kRow0, 2)
SET_FROM_B(kRow1, 3)
SET_FROM_B(kRow2, 4)
SET_FROM_B(kRow3, 5)
SET_FROM_B(kRow4, 6)
SET_FROM_B(kHeading, 1)
SET_FROM_B(kSearch, 7)
#undef SET_FROM_B
#define FOCUS_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_LABEL_FOCUS, 0};
FOCUS_FROM_B(kFocus0, 2)
FOCUS_FROM_B(kFocus1, 3)
FOCUS_FROM_B(kFocus2, 4)
FOCUS_FROM_B(kFocus3, 5)
FOCUS_FROM_B(kFocus4, 6)
#undef FOCUS_FROM_B

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kReady, MBR_NTF_READY)
NOTIFY(kRows, MBR_NTF_ROWS)
NOTIFY(kUp, MBR_NTF_UP)
NOTIFY(kDown, MBR_NTF_DOWN)
NOTIFY(kSelect, MBR_NTF_SELECT)
NOTIFY(kCall, MBR_NTF_CALL)
NOTIFY(kBack, MBR_NTF_BACK)
NOTIFY(kClear, MBR_NTF_CLEAR)
NOTIFY(kHash, MBR_NTF_HASH)
NOTIFY(kStar, MBR_NTF_STAR)
#undef NOTIFY

const PANEL_MAP_ENTRY kListMap[] = {
    {MBR_CMD_OPENED, UI_KIND_COMMAND, kReady},
    {MBR_CMD_REFRESH, UI_KIND_COMMAND, kRows},
    {MBR_CMD_ROW_TEXT + 0, UI_KIND_COMMAND, kRow0},
    {MBR_CMD_ROW_TEXT + 1, UI_KIND_COMMAND, kRow1},
    {MBR_CMD_ROW_TEXT + 2, UI_KIND_COMMAND, kRow2},
    {MBR_CMD_ROW_TEXT + 3, UI_KIND_COMMAND, kRow3},
    {MBR_CMD_ROW_TEXT + 4, UI_KIND_COMMAND, kRow4},
    {MBR_CMD_ROW_FOCUS + 0, UI_KIND_COMMAND, kFocus0},
    {MBR_CMD_ROW_FOCUS + 1, UI_KIND_COMMAND, kFocus1},
    {MBR_CMD_ROW_FOCUS + 2, UI_KIND_COMMAND, kFocus2},
    {MBR_CMD_ROW_FOCUS + 3, UI_KIND_COMMAND, kFocus3},
    {MBR_CMD_ROW_FOCUS + 4, UI_KIND_COMMAND, kFocus4},
    {MBR_CMD_HEADING_TEXT, UI_KIND_COMMAND, kHeading},
    {MBR_CMD_SEARCH_TEXT, UI_KIND_COMMAND, kSearch},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kDown},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kCall},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClear},
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT, kHash},
    {'*' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kStar},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
// Shared by the heading, the rows and the search text, which therefore start blank and show
// something only once their commands have run.
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The array is static so that the pointer stored in kListChildren remains valid after the call. No
// kListMap entry addresses child 8, so this text stays as set here, unlike the labels.
const AttrWord* SoftKeyAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kSelectText)), attr_short(ATTR_SHOWN, 1)};
    return a;
}

// The first column is the child id that the actions above address, so renumbering a child means
// changing its SET_FROM_B and FOCUS_FROM_B lines too. PANEL_ZONE_LAST marks the final entry in
// place of a terminating row, so it has to move when a child is appended.
const PANEL_CHILD_ENTRY kListChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kRowAttrs, nullptr, 0},
    {3, 0, &LabelWidget_Class.base, 0x03, 0, kRowAttrs, nullptr, 0},
    {4, 0, &LabelWidget_Class.base, 0x04, 0, kRowAttrs, nullptr, 0},
    {5, 0, &LabelWidget_Class.base, 0x05, 0, kRowAttrs, nullptr, 0},
    {6, 0, &LabelWidget_Class.base, 0x06, 0, kRowAttrs, nullptr, 0},
    {7, 0, &LabelWidget_Class.base, 0x07, 0, kRowAttrs, nullptr, 0},
    {8, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, SoftKeyAttrs(), nullptr, 0},
};

}  // namespace

// With neither children nor a map, this panel has no action that could report ready, ask for rows
// or pass on a key.
const PANEL_DEFINITION mbr_wait_panel = {nullptr, nullptr, kLayout};
// The list, search and memory panels are separate definitions over the same two tables, so an edit
// to kListChildren or kListMap changes all three.
const PANEL_DEFINITION mbr_list_panel = {kListChildren, kListMap, kLayout};
const PANEL_DEFINITION mbr_search_panel = {kListChildren, kListMap, kLayout};
const PANEL_DEFINITION mbr_memory_panel = {kListChildren, kListMap, kLayout};
