// The volume application's key panels and the volume bar's panel.
//
// Key panels A and B: no widgets, nothing drawn; the volume keys' presses
// give 146 (up, 0xE00A) and 145 (down, 0xE00B). The application opens them
// under the default parent (argument 0: during calls in the 0x4A mode and
// while media players listen) or the fixed panel of slot 9 (argument 9).
// The volume panel (layout 0x1DA, opened under slot 8): the volume's icon
// (command 230 with the icon descriptor and the icon reference) beside a
// framed bar of ten steps
// (command 231 with the display level, 1 to 10); the volume keys give 233
// with the key (3 up, 1 down), the end key closes (232).
#include "text.h"
#include "ui_types.h"
#include "vvol_objects.h"
#include "wgt_anim.h"
#include "wgt_progress.h"

namespace {

constexpr std::uint16_t kKeyUp = 0xE00A, kKeyDown = 0xE00B, kKeyEnd = 0xE006;

const PanelActionWord kUp[] = {pa_head(PA_NOTIFY, VVOL_NTF_UP, PA_LAST | PA_NONE)};
const PanelActionWord kDown[] = {pa_head(PA_NOTIFY, VVOL_NTF_DOWN, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kKeyMap[] = {
    {kKeyUp | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {kKeyDown | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kDown},
    {0, 0, nullptr},
};

constexpr std::uint16_t kLayout = 0x1DA;
constexpr std::uint16_t kIconZone = 0x01, kBarZone = 0x02;

const PanelActionWord kBarUp[] = {pa_head(PA_NOTIFY, VDEL_NTF_KEY, PA_LAST | PA_ONE), VVOL_KEY_UP};
const PanelActionWord kBarDown[] = {pa_head(PA_NOTIFY, VDEL_NTF_KEY, PA_LAST | PA_ONE), VVOL_KEY_DOWN};
const PanelActionWord kBarClose[] = {pa_head(PA_NOTIFY, VDEL_NTF_CLOSE, PA_LAST | PA_NONE)};
// Command 230 (0, icon descriptor): the descriptor is the icon's attribute
// list.
// The icon reference comes as the third argument too: the widget takes it
// as its animation.
const PanelActionWord kSetIcon[] = {
    pa_head(VDEL_CHILD_ICON, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_C | 0x080), ATTR_ANIM_ID, 0};
// Command 231 (display level): the bar's value.
const PanelActionWord kSetLevel[] = {
    pa_head(VDEL_CHILD_BAR, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_PROGRESS_VALUE};
const PANEL_MAP_ENTRY kVolumeMap[] = {
    {VDEL_CMD_ICON, UI_KIND_COMMAND, kSetIcon},
    {VDEL_CMD_LEVEL, UI_KIND_COMMAND, kSetLevel},
    {kKeyUp | UI_KEY_PRESS, UI_KIND_EVENT, kBarUp},
    {kKeyDown | UI_KEY_PRESS, UI_KIND_EVENT, kBarDown},
    {kKeyEnd | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kBarClose},
    {0, 0, nullptr},
};

const AttrWord kIconAttrs[] = {3, attr_long(ATTR_ANIM_ID), 0};
const AttrWord kBarAttrs[] = {6, attr_short(ATTR_PROGRESS_VALUE, 0), attr_short(ATTR_PROGRESS_MAX, 10),
                              attr_short(ATTR_PROGRESS_STEP, 1), attr_short(ATTR_PROGRESS_HORIZONTAL, 1),
                              attr_short(ATTR_PROGRESS_FRAME, 1)};
const PANEL_CHILD_ENTRY kVolumeChildren[] = {
    {VDEL_CHILD_ICON, 0, &AnimationWidget_Class.base, kIconZone, 0, kIconAttrs, nullptr, 0},
    {VDEL_CHILD_BAR, 0, &ProgressbarWidget_Class.base, kBarZone | PANEL_ZONE_LAST, 0, kBarAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION vvol_key_panel_a = {nullptr, kKeyMap, 0};
const PANEL_DEFINITION vvol_key_panel_b = {nullptr, kKeyMap, 0};
const PANEL_DEFINITION vvol_volume_panel = {kVolumeChildren, kVolumeMap, kLayout};
