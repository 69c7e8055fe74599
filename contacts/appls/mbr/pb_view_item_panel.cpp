// The item view's panel: the name and the text centred on two lines, the
// number type's icon and the mark icon below them, the back soft key. Its
// four commands set the values; back, clear and the end key notify close.
#include "pb_view_item_deleg.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

constexpr std::uint16_t kLayout = 565;
constexpr std::uint16_t kZoneName = 0x01, kZoneText = 0x02, kZoneIcon = 0x03, kZoneMark = 0x04, kZoneBack = 25;
constexpr std::uint16_t kBackText = 2731;
constexpr std::uint16_t kCentred = 4;

// The command's value (its second word) as the attribute's value.
#define SET_FROM_B(name, child, attribute) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), attribute, 0};
SET_FROM_B(kSetName, PB_VIEW_ITEM_CHILD_NAME, ATTR_TEXT)
SET_FROM_B(kSetText, PB_VIEW_ITEM_CHILD_TEXT, ATTR_TEXT)
SET_FROM_B(kSetIcon, PB_VIEW_ITEM_CHILD_ICON, ATTR_ANIM_ID)
SET_FROM_B(kSetMark, PB_VIEW_ITEM_CHILD_MARK, ATTR_ANIM_ID)
#undef SET_FROM_B
const PanelActionWord kClose[] = {pa_head(PA_NOTIFY, PB_VIEW_ITEM_NTF_CLOSE, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {PB_VIEW_ITEM_CMD_NAME, UI_KIND_COMMAND, kSetName},
    {PB_VIEW_ITEM_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {PB_VIEW_ITEM_CMD_ICON, UI_KIND_COMMAND, kSetIcon},
    {PB_VIEW_ITEM_CMD_MARK, UI_KIND_COMMAND, kSetMark},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kClose},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClose},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kClose},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kLineAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord* BackAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kBackText)), attr_short(ATTR_SHOWN, 1)};
    return a;
}

const PANEL_CHILD_ENTRY kChildren[] = {
    {PB_VIEW_ITEM_CHILD_NAME, 0, &LabelWidget_Class.base, kZoneName, 0, kLineAttrs, nullptr, 0},
    {PB_VIEW_ITEM_CHILD_TEXT, 0, &LabelWidget_Class.base, kZoneText, 0, kLineAttrs, nullptr, 0},
    {PB_VIEW_ITEM_CHILD_ICON, 0, &AnimationWidget_Class.base, kZoneIcon, 0, nullptr, nullptr, 0},
    {PB_VIEW_ITEM_CHILD_MARK, 0, &AnimationWidget_Class.base, kZoneMark, 0, nullptr, nullptr, 0},
    {PB_VIEW_ITEM_CHILD_BACK, 0, &ButtonWidget_Class.base, kZoneBack | PANEL_ZONE_LAST, 0, BackAttrs(), nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION pb_view_item_panel = {kChildren, kMap, kLayout};
