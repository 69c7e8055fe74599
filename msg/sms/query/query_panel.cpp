// The query panel: the header above the editor, the two soft keys, the two
// search choices (shown while an empty text may be fetched from the
// phonebook), the character counter and a background that takes what the
// others leave. The editor is added as a child on the first open.
#include "query_deleg.h"

#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kRightZone = 25, kHeaderZone = 30, kCounterZone = 15;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument
constexpr std::uint16_t kTxtSearch = 0x0AD8;

#define SET_TEXT(name, child)                                                                          \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, \
                                    ATTR_TEXT};
SET_TEXT(kSetHeader, QUERY_CHILD_HEADER)
SET_TEXT(kSetSecondLabel, QUERY_CHILD_RIGHT)
#undef SET_TEXT
const PanelActionWord kSetCounter[] = {pa_head(QUERY_CHILD_COUNTER, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
#define SHOWN(name, child, value) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, value};
SHOWN(kShowLeft, QUERY_CHILD_LEFT, 1)
SHOWN(kHideLeft, QUERY_CHILD_LEFT, 0)
#undef SHOWN
const PanelActionWord kHideSearch[] = {
    pa_head(QUERY_CHILD_SEARCH_1, WGT_SET_ATTRIBUTE, PA_TWO), ATTR_SHOWN, 0,
    pa_head(QUERY_CHILD_SEARCH_2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 0};
const PanelActionWord kShowSearch[] = {
    pa_head(QUERY_CHILD_SEARCH_1, WGT_SET_ATTRIBUTE, PA_TWO), ATTR_SHOWN, 1,
    pa_head(QUERY_CHILD_SEARCH_2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, QUERY_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, QUERY_NTF_LEFT, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {QUERY_CMD_HEADER, UI_KIND_COMMAND, kSetHeader},
    {QUERY_CMD_SECOND_LABEL, UI_KIND_COMMAND, kSetSecondLabel},
    {QUERY_CMD_COUNTER, UI_KIND_COMMAND, kSetCounter},
    {QUERY_CMD_TEXT_PRESENT, UI_KIND_COMMAND, kShowLeft},
    {QUERY_CMD_TEXT_EMPTY, UI_KIND_COMMAND, kHideLeft},
    {QUERY_CMD_HIDE_SEARCH, UI_KIND_COMMAND, kHideSearch},
    {QUERY_CMD_SHOW_SEARCH, UI_KIND_COMMAND, kShowSearch},
    {QUERY_CMD_TEXT, UI_KIND_COMMAND, kNothing},
    {QUERY_CMD_THIRD, UI_KIND_COMMAND, kNothing},
    // The right soft key goes back, the end key leaves.
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kHeaderAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kLeftAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtSearch)), attr_short(ATTR_SHOWN, 0)};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSearchAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtSearch)), attr_short(ATTR_SHOWN, 0)};
const AttrWord kCounterAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kBackgroundAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {QUERY_CHILD_BACKGROUND, 0, &LabelWidget_Class.base, 0, 0, kBackgroundAttrs, nullptr, 0},
    {QUERY_CHILD_HEADER, 0, &LabelWidget_Class.base, kHeaderZone, 0, kHeaderAttrs, nullptr, 0},
    {QUERY_CHILD_LEFT, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {QUERY_CHILD_SEARCH_1, 0, &ButtonWidget_Class.base, kLeftZone, 0, kSearchAttrs, nullptr, 0},
    {QUERY_CHILD_SEARCH_2, 0, &ButtonWidget_Class.base, kLeftZone, 0, kSearchAttrs, nullptr, 0},
    {QUERY_CHILD_COUNTER, 0, &LabelWidget_Class.base, kCounterZone, 0, kCounterAttrs, nullptr, 0},
    {QUERY_CHILD_RIGHT, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kRightAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION query_deleg_panel = {kChildren, kMap, kLayout};
