// The business card's sending panel: the text (command 282) over the
// sending animation (command 301); the back soft key cancels the send
// (254), the end key leaves the panel while the send goes on (244).
#include "bcard.h"

#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kTextZone = 30, kAnimationZone = 31;
constexpr std::uint16_t kChildText = 1, kChildAnimation = 2;

const PanelActionWord kSetText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kSetAnimation[] = {
    pa_head(kChildAnimation, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_ANIM_ID};
const PanelActionWord kCancel[] = {pa_head(PA_NOTIFY, BCARD_NTF_CANCEL, PA_LAST | PA_NONE)};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, BCARD_NTF_LEAVE, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {BCARD_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {BCARD_CMD_ANIMATION, UI_KIND_COMMAND, kSetAnimation},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kCancel},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kAnimationAttrs[] = {3, attr_long(ATTR_ANIM_ID), 0};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildAnimation, 0, &AnimationWidget_Class.base, kAnimationZone, 0, kAnimationAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION bcard_sending_panel = {kChildren, kMap, kLayout};
