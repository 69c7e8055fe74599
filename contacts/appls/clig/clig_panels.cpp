// The caller groups' panels: the list panel (heading, six rows, soft key)
// on the phonebook lists' layout, whose keys become the application's
// notifications, and the logo's picture panel.
#include "blank_app.h"
#include "clig.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// Both panel definitions name this layout, so a zone number means the same place in either: the
// picture takes zone 0x02, which is the first row's zone in the list, and both buttons take zone
// 25.
constexpr std::uint16_t kLayout = 557;

// The first argument must match a child's number in kListChildren. The heading is child 1, so row
// n is child n + 2: CLIG_CMD_ROW_TEXT + 3 runs kRow3, which sets the text of child 5.
#define SET_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
SET_FROM_B(kHeading, 1)
SET_FROM_B(kRow0, 2)
SET_FROM_B(kRow1, 3)
SET_FROM_B(kRow2, 4)
SET_FROM_B(kRow3, 5)
SET_FROM_B(kRow4, 6)
SET_FROM_B(kRow5, 7)
#undef SET_FROM_B
const PanelActionWord kPicture[] = {pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kUp, CLIG_NTF_UP)
NOTIFY(kDown, CLIG_NTF_DOWN)
NOTIFY(kSelect, CLIG_NTF_SELECT)
NOTIFY(kBack, CLIG_NTF_BACK)
NOTIFY(kExit, CLIG_NTF_EXIT)
NOTIFY(kPictureBack, CLIG_NTF_PICTURE_BACK)
NOTIFY(kPictureExit, CLIG_NTF_PICTURE_EXIT)
#undef NOTIFY

const PANEL_MAP_ENTRY kListMap[] = {
    {CLIG_CMD_HEADING, UI_KIND_COMMAND, kHeading},
    {CLIG_CMD_ROW_TEXT + 0, UI_KIND_COMMAND, kRow0},
    {CLIG_CMD_ROW_TEXT + 1, UI_KIND_COMMAND, kRow1},
    {CLIG_CMD_ROW_TEXT + 2, UI_KIND_COMMAND, kRow2},
    {CLIG_CMD_ROW_TEXT + 3, UI_KIND_COMMAND, kRow3},
    {CLIG_CMD_ROW_TEXT + 4, UI_KIND_COMMAND, kRow4},
    {CLIG_CMD_ROW_TEXT + 5, UI_KIND_COMMAND, kRow5},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kDown},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kExit},
    {0, 0, nullptr},
};
// Back and exit use the list's keys but have their own notification codes, so the application can
// tell which panel was left. PANEL_MAP_LAST must stay on the final real entry when keys are added.
const PANEL_MAP_ENTRY kPictureMap[] = {
    {CLIG_CMD_PICTURE, UI_KIND_COMMAND, kPicture},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kPictureBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kPictureBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kPictureExit},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The array is static because the child table keeps its address; an automatic array would be gone
// by the time the panel is built.
const AttrWord* SoftKeyAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(CLIG_TXT_SOFT_SELECT)),
                                 attr_short(ATTR_SHOWN, 1)};
    return a;
}
const AttrWord* BackKeyAttrs() {
    static const AttrWord a[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(CLIG_TXT_SOFT_BACK)),
                                 attr_short(ATTR_SHOWN, 1)};
    return a;
}

// The heading and rows start blank and get their texts through the commands in kListMap.
// PANEL_ZONE_LAST marks the end of the table, so new children go before the button.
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
// The picture child starts without attributes. CLIG_CMD_PICTURE brings both the attribute and its
// value, which is why both operand words of kPicture are 0.
const PANEL_CHILD_ENTRY kPictureChildren[] = {
    {1, 0, &AnimationWidget_Class.base, 0x02, 0, nullptr, nullptr, 0},
    {2, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, BackKeyAttrs(), nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION clig_list_panel = {kListChildren, kListMap, kLayout};
const PANEL_DEFINITION clig_picture_panel = {kPictureChildren, kPictureMap, kLayout};
