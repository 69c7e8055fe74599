// The speed dials' panels on the phonebook lists' layout: the list (a
// heading, eight rows, the soft key), the number entry and the number view
// (a heading and a text line); their keys become the application's
// notifications. The number entry's digits, '*' and '#' are typed into the
// application's number, which its text line shows.
#include "spdmem.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

constexpr std::uint16_t kLayout = 557;

#define SET_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
SET_FROM_B(kHeading, 1)
SET_FROM_B(kRow0, 2)
SET_FROM_B(kRow1, 3)
SET_FROM_B(kRow2, 4)
SET_FROM_B(kRow3, 5)
SET_FROM_B(kRow4, 6)
SET_FROM_B(kRow5, 7)
SET_FROM_B(kRow6, 8)
SET_FROM_B(kRow7, 9)
SET_FROM_B(kSoftKey, 10)
SET_FROM_B(kText, 2)
SET_FROM_B(kSoftKeyShort, 3)
#undef SET_FROM_B

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kUp, SPDMEM_NTF_UP)
NOTIFY(kDown, SPDMEM_NTF_DOWN)
NOTIFY(kSelect, SPDMEM_NTF_SELECT)
NOTIFY(kSelectUp, SPDMEM_NTF_SELECT_UP)
NOTIFY(kBack, SPDMEM_NTF_BACK)
NOTIFY(kOptions, SPDMEM_NTF_OPTIONS)
NOTIFY(kEnd, SPDMEM_NTF_END)
NOTIFY(kCall, SPDMEM_NTF_CALL)
NOTIFY(kEntryOk, SPDMEM_NTF_ENTRY_OK)
NOTIFY(kEntryDelete, SPDMEM_NTF_ENTRY_DELETE)
NOTIFY(kViewBack, SPDMEM_NTF_VIEW_BACK)
NOTIFY(kViewCall, SPDMEM_NTF_VIEW_CALL)
#undef NOTIFY
#define CHARACTER(name, c) \
    const PanelActionWord name[] = {pa_head(PA_NOTIFY, SPDMEM_NTF_CHARACTER, PA_LAST | PA_TWO), 0, c};
CHARACTER(kC0, '0')
CHARACTER(kC1, '1')
CHARACTER(kC2, '2')
CHARACTER(kC3, '3')
CHARACTER(kC4, '4')
CHARACTER(kC5, '5')
CHARACTER(kC6, '6')
CHARACTER(kC7, '7')
CHARACTER(kC8, '8')
CHARACTER(kC9, '9')
CHARACTER(kCStar, '*')
CHARACTER(kCHash, '#')
#undef CHARACTER

// The dial pad's keys, each its character's handler (list and entry).
#define SPDMEM_DIAL_KEYS                                                                              \
    {'0' | UI_KEY_PRESS, UI_KIND_EVENT, kC0}, {'1' | UI_KEY_PRESS, UI_KIND_EVENT, kC1},               \
        {'2' | UI_KEY_PRESS, UI_KIND_EVENT, kC2}, {'3' | UI_KEY_PRESS, UI_KIND_EVENT, kC3},           \
        {'4' | UI_KEY_PRESS, UI_KIND_EVENT, kC4}, {'5' | UI_KEY_PRESS, UI_KIND_EVENT, kC5},           \
        {'6' | UI_KEY_PRESS, UI_KIND_EVENT, kC6}, {'7' | UI_KEY_PRESS, UI_KIND_EVENT, kC7},           \
        {'8' | UI_KEY_PRESS, UI_KIND_EVENT, kC8}, {'9' | UI_KEY_PRESS, UI_KIND_EVENT, kC9},           \
        {'*' | UI_KEY_PRESS, UI_KIND_EVENT, kCStar}, {'#' | UI_KEY_PRESS, UI_KIND_EVENT, kCHash},

const PANEL_MAP_ENTRY kListMap[] = {
    {SPDMEM_CMD_HEADING, UI_KIND_COMMAND, kHeading},
    {SPDMEM_CMD_ROW + 0, UI_KIND_COMMAND, kRow0},
    {SPDMEM_CMD_ROW + 1, UI_KIND_COMMAND, kRow1},
    {SPDMEM_CMD_ROW + 2, UI_KIND_COMMAND, kRow2},
    {SPDMEM_CMD_ROW + 3, UI_KIND_COMMAND, kRow3},
    {SPDMEM_CMD_ROW + 4, UI_KIND_COMMAND, kRow4},
    {SPDMEM_CMD_ROW + 5, UI_KIND_COMMAND, kRow5},
    {SPDMEM_CMD_ROW + 6, UI_KIND_COMMAND, kRow6},
    {SPDMEM_CMD_ROW + 7, UI_KIND_COMMAND, kRow7},
    {SPDMEM_CMD_SOFTKEY, UI_KIND_COMMAND, kSoftKey},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kDown},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOptions},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kCall},
    {0xE009 | UI_KEY_RELEASE, UI_KIND_EVENT, kSelectUp},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    SPDMEM_DIAL_KEYS
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kEntryMap[] = {
    {SPDMEM_CMD_HEADING, UI_KIND_COMMAND, kHeading},
    {SPDMEM_CMD_TEXT, UI_KIND_COMMAND, kText},
    {SPDMEM_CMD_SOFTKEY, UI_KIND_COMMAND, kSoftKeyShort},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kEntryOk},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kEntryDelete},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kEntryDelete},
    SPDMEM_DIAL_KEYS
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kViewMap[] = {
    {SPDMEM_CMD_HEADING, UI_KIND_COMMAND, kHeading},
    {SPDMEM_CMD_TEXT, UI_KIND_COMMAND, kText},
    {SPDMEM_CMD_SOFTKEY, UI_KIND_COMMAND, kSoftKeyShort},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kViewCall},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kViewBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kViewBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord* SoftKeyAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SPDMEM_TXT_SOFT_SELECT)),
                                 attr_short(ATTR_SHOWN, 1)};
    return a;
}

const PANEL_CHILD_ENTRY kListChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kRowAttrs, nullptr, 0},
    {3, 0, &LabelWidget_Class.base, 0x03, 0, kRowAttrs, nullptr, 0},
    {4, 0, &LabelWidget_Class.base, 0x04, 0, kRowAttrs, nullptr, 0},
    {5, 0, &LabelWidget_Class.base, 0x05, 0, kRowAttrs, nullptr, 0},
    {6, 0, &LabelWidget_Class.base, 0x06, 0, kRowAttrs, nullptr, 0},
    {7, 0, &LabelWidget_Class.base, 0x07, 0, kRowAttrs, nullptr, 0},
    {8, 0, &LabelWidget_Class.base, 0x08, 0, kRowAttrs, nullptr, 0},
    {9, 0, &LabelWidget_Class.base, 0x09, 0, kRowAttrs, nullptr, 0},
    {10, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, SoftKeyAttrs(), nullptr, 0},
};
const PANEL_CHILD_ENTRY kTextChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kRowAttrs, nullptr, 0},
    {3, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, SoftKeyAttrs(), nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION spdmem_list_panel = {kListChildren, kListMap, kLayout};
const PANEL_DEFINITION spdmem_entry_panel = {kTextChildren, kEntryMap, kLayout};
const PANEL_DEFINITION spdmem_view_panel = {kTextChildren, kViewMap, kLayout};
