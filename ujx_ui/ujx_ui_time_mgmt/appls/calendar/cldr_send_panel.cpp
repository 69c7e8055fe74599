// The note sending's wait panel: the note's icon (command 301) beside the
// wait text (282), the button under its text (257). The button's soft key
// gives 254; the clear key's press and the end key's release give 244.
#include "cldr_send.h"

#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

// Layout and zones fix where the three children stand. The child numbers are a separate matter:
// the action words address the children by them, so a renumbered child needs its action changed
// too.
constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kButtonZone = 25, kTextZone = 30, kIconZone = 31;
constexpr std::uint16_t kChildText = 1, kChildIcon = 2, kChildButton = 3;

// The setters carry no value of their own. The text, icon or button text comes in with the
// command, which lets one constant table serve every note.
const PanelActionWord kSetText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kSetIcon[] = {
    pa_head(kChildIcon, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_ANIM_ID};
const PanelActionWord kSetButton[] = {
    pa_head(kChildButton, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PanelActionWord kButton[] = {pa_head(PA_NOTIFY, CLDR_SEND_NTF_BUTTON, PA_LAST | PA_NONE)};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, CLDR_SEND_NTF_LEAVE, PA_LAST | PA_NONE)};

// The clear key acts on its press and the end key on its release, but both run kLeave, so the
// owner cannot tell them apart. PANEL_MAP_LAST has to stay on the last real entry when rows are
// added.
const PANEL_MAP_ENTRY kMap[] = {
    {CLDR_SEND_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {CLDR_SEND_CMD_ICON, UI_KIND_COMMAND, kSetIcon},
    {CLDR_SEND_CMD_BUTTON, UI_KIND_COMMAND, kSetButton},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kButton},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kLeave},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};

// Gives both text children a valid, empty string to start with, until commands 282 and 257 bring
// the real ones.
const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kIconAttrs[] = {3, attr_long(ATTR_ANIM_ID), 0};
const AttrWord kButtonAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// PANEL_ZONE_LAST belongs to the final row and must move with it.
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildIcon, 0, &AnimationWidget_Class.base, kIconZone, 0, kIconAttrs, nullptr, 0},
    {kChildButton, 0, &ButtonWidget_Class.base, kButtonZone, 0, kButtonAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION cldr_send_wait_panel = {kChildren, kMap, kLayout};
