// The cell broadcast application's soft notifications and idle-screen
// indication.
#include "cb_app_panels.h"

#include "panel.h"
#include "soft_ind_appl.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// Select is the navigation key's press, or the PC keyboard's select key.
constexpr std::uint16_t kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeySelect = 0xE009, kKeyPcSelect = 0xE00C;
constexpr std::uint16_t kTextChild = 1, kTextZone = 111;

// Command 153 runs this list, which gives the label (child 1) its attributes; this is how the
// record's text gets onto the panel.
const PanelActionWord kSetText[] = {pa_head(kTextChild, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSelect[] = {pa_head(PA_NOTIFY, 0x3D, PA_LAST | PA_NONE)};
const PanelActionWord kLeft[] = {pa_head(PA_NOTIFY, 0x3C, PA_LAST | PA_NONE)};
const PanelActionWord kRight[] = {pa_head(PA_NOTIFY, 0x3E, PA_LAST | PA_NONE)};
// Both select keys run the same list, so a press of either reports 0x3D. The right-key entry
// carries PANEL_MAP_LAST; an entry added behind it has to take that flag over.
const PANEL_MAP_ENTRY kSoftMap[] = {
    {153, UI_KIND_COMMAND, kSetText},
    {157, UI_KIND_COMMAND, kNothing},
    {158, UI_KIND_COMMAND, kNothing},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {kKeyPcSelect | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {kKeyLeft | UI_KEY_PRESS, UI_KIND_EVENT, kLeft},
    {kKeyRight | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kRight},
    {0, 0, nullptr},
};
const ucs2_char kNoText[] = {0};
// The label starts out with the static kNoText, so it has a text pointer even before command 153
// has run.
const AttrWord kTextAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kNoText), attr_short(ATTR_TEXT_ALIGN, 4),
                               attr_short(ATTR_TEXT_BOTTOM_ALIGN, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kSoftChildren[] = {
    {kTextChild, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
constexpr std::uint16_t kSoftLayout = 0x180;
// The two definitions share children, map and layout, so a change to one of those tables alters
// both notifications. Their addresses differ, which lets a definition pointer tell them apart.
const PANEL_DEFINITION kNew = {kSoftChildren, kSoftMap, kSoftLayout};
const PANEL_DEFINITION kClass0 = {kSoftChildren, kSoftMap, kSoftLayout};

// The idle-screen text: the soft indication of item 124.
constexpr std::uint16_t kIndicationItem = 124;

}  // namespace

const PANEL_DEFINITION* cb_app_new_panel() { return &kNew; }
const PANEL_DEFINITION* cb_app_class0_panel() { return &kClass0; }
// Unlike the two panels, this entry is not built from the tables here but looked up by its item
// number.
const PANEL_CHILD_ENTRY* cb_app_indicator() { return soft_ind_definition(kIndicationItem); }
