// The memory status panel: the memory's name as its title, the used share
// (or count) over the free one with their figures, the back soft key. Back
// and clear notify 144, the end key 145.
#include "mstat_app.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// The panel's zones: a layout of its own (the layout value the application
// keeps, 557 or 565, goes to the panel as a value only).
constexpr std::uint16_t kLayout = 560;
constexpr std::uint16_t kZoneTitle = 0x01, kZoneUsed = 0x02, kZoneFree = 0x03, kZoneUsedCount = 0x04,
                        kZoneFreeCount = 0x05, kZoneBack = 25;
constexpr std::uint16_t kChildUsedCount = 5, kChildFreeCount = 6;
constexpr std::uint16_t kBackText = 2731;

// Command values: the first word to one widget's text, the second to
// another's.
const PanelActionWord kTexts[] = {
    pa_head(MSTAT_CHILD_FREE, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT,
    pa_head(MSTAT_CHILD_USED, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kCounts[] = {
    pa_head(kChildFreeCount, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT,
    pa_head(kChildUsedCount, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
// The second word, an attribute list, to the title.
const PanelActionWord kTitle[] = {pa_head(MSTAT_CHILD_TITLE, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_B | 0x100), 0};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, MSTAT_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kExit[] = {pa_head(PA_NOTIFY, MSTAT_NTF_EXIT, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {MSTAT_CMD_TEXTS, UI_KIND_COMMAND, kTexts},
    {MSTAT_CMD_COUNTS, UI_KIND_COMMAND, kCounts},
    {MSTAT_CMD_TITLE, UI_KIND_COMMAND, kTitle},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kExit},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kLineAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kTitleAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, 4)};
const AttrWord* BackAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kBackText)), attr_short(ATTR_SHOWN, 1)};
    return a;
}

const PANEL_CHILD_ENTRY kChildren[] = {
    {MSTAT_CHILD_TITLE, 0, &LabelWidget_Class.base, kZoneTitle, 0, kTitleAttrs, nullptr, 0},
    {MSTAT_CHILD_USED, 0, &LabelWidget_Class.base, kZoneUsed, 0, kLineAttrs, nullptr, 0},
    {kChildUsedCount, 0, &LabelWidget_Class.base, kZoneUsedCount, 0, kLineAttrs, nullptr, 0},
    {MSTAT_CHILD_FREE, 0, &LabelWidget_Class.base, kZoneFree, 0, kLineAttrs, nullptr, 0},
    {kChildFreeCount, 0, &LabelWidget_Class.base, kZoneFreeCount, 0, kLineAttrs, nullptr, 0},
    {MSTAT_CHILD_BACK, 0, &ButtonWidget_Class.base, kZoneBack | PANEL_ZONE_LAST, 0, BackAttrs(), nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION mstat_panel = {kChildren, kMap, kLayout};
