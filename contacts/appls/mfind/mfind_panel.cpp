// The find application's search panel on layout 557: the prompt in the
// heading, the hint over the search text, the soft key. Its keys: select
// (0xE009, 0xE003) takes the text, back (0xE004) and the end key leave.
#include "mfind.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 557;

#define SET_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
SET_FROM_B(kPrompt, 1)
SET_FROM_B(kHint, 2)
SET_FROM_B(kSearch, 7)
SET_FROM_B(kSoftKey, 8)
#undef SET_FROM_B

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kDone, MFIND_NTF_DONE)
NOTIFY(kBack, MFIND_NTF_BACK)
NOTIFY(kEnd, MFIND_NTF_END)
#undef NOTIFY

const PANEL_MAP_ENTRY kMap[] = {
    {245, UI_KIND_COMMAND, kPrompt},
    {246, UI_KIND_COMMAND, kHint},
    {252, UI_KIND_COMMAND, kSearch},
    {257, UI_KIND_COMMAND, kSoftKey},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kDone},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kDone},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kLabelAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSoftKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 1)};

const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kLabelAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kLabelAttrs, nullptr, 0},
    {7, 0, &LabelWidget_Class.base, 0x07, 0, kLabelAttrs, nullptr, 0},
    {8, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION mfind_search_panel = {kChildren, kMap, kLayout};
