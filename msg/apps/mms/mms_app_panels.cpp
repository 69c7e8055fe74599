// The MMS application's panels: the wait panel of a retrieval, its own
// panel while one of its soft notifications is up, and its three soft
// notifications (new messages, a notification, a send failure), whose
// label shows the text handed with the request (command 153), select (the
// navigation key's press or the PC keyboard's select key) reporting 0x3D,
// the left and right soft keys 0x3C and 0x3E.
#include "mms_app.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

// The common dialogs' text layout: the text zone above the soft keys.
constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03, kRightZone = 25;
constexpr std::uint16_t kChildText = 1, kChildCancel = 2, kChildPage = 3;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument

const PanelActionWord kCancel[] = {pa_head(PA_NOTIFY, MMSAPP_NTF_END, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
const PanelActionWord kShowCancel[] = {pa_head(kChildCancel, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kWaitMap[] = {
    {MMSAPP_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {MMSAPP_CMD_MODE, UI_KIND_COMMAND, kNothing},
    {MMSAPP_CMD_VALUE, UI_KIND_COMMAND, kNothing},
    {MMSAPP_CMD_STYLE, UI_KIND_COMMAND, kNothing},
    {MMSAPP_CMD_CANCEL_KEY, UI_KIND_COMMAND, kShowCancel},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kCancel},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kCancel},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The page zone holds a blank label: the screen below does not show
// through it.
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kCancelAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(&text_id_table[2733]), attr_short(ATTR_SHOWN, 0)};
const PANEL_CHILD_ENTRY kWaitChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kTextAttrs, nullptr, 0},
    {kChildCancel, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kCancelAttrs, nullptr, 0},
};

constexpr std::uint16_t kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeySelect = 0xE009, kKeyPcSelect = 0xE00C;
constexpr std::uint16_t kSoftText = 1, kSoftZone = 111;
const PanelActionWord kSoftSetText[] = {pa_head(kSoftText, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kSoftNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSoftOpen[] = {pa_head(PA_NOTIFY, MMSAPP_NTF_SOFT_OPEN, PA_LAST | PA_NONE)};
const PanelActionWord kSoftLeft[] = {pa_head(PA_NOTIFY, MMSAPP_NTF_SOFT_LEFT, PA_LAST | PA_NONE)};
const PanelActionWord kSoftRight[] = {pa_head(PA_NOTIFY, MMSAPP_NTF_SOFT_RIGHT, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kSoftMap[] = {
    {153, UI_KIND_COMMAND, kSoftSetText},
    {157, UI_KIND_COMMAND, kSoftNothing},
    {158, UI_KIND_COMMAND, kSoftNothing},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT, kSoftOpen},
    {kKeyPcSelect | UI_KEY_PRESS, UI_KIND_EVENT, kSoftOpen},
    {kKeyLeft | UI_KEY_PRESS, UI_KIND_EVENT, kSoftLeft},
    {kKeyRight | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSoftRight},
    {0, 0, nullptr},
};
const AttrWord kSoftAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, 4),
                               attr_short(ATTR_TEXT_BOTTOM_ALIGN, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kSoftChildren[] = {
    {kSoftText, 0, &LabelWidget_Class.base, kSoftZone | PANEL_ZONE_LAST, 0, kSoftAttrs, nullptr, 0},
};
constexpr std::uint16_t kSoftLayout = 0x180;
const PANEL_DEFINITION kSoftPanels[3] = {{kSoftChildren, kSoftMap, kSoftLayout},
                                         {kSoftChildren, kSoftMap, kSoftLayout},
                                         {kSoftChildren, kSoftMap, kSoftLayout}};

}  // namespace

const PANEL_DEFINITION* mms_app_soft_descriptor(std::uint8_t priority) {
    switch (priority) {
    case MMSAPP_SOFT_NEW: return &kSoftPanels[0];
    case MMSAPP_SOFT_NOTIFICATION: return &kSoftPanels[1];
    case MMSAPP_SOFT_SEND_FAILED: return &kSoftPanels[2];
    default: return nullptr;
    }
}

const PANEL_DEFINITION mms_app_wait_panel = {kWaitChildren, kWaitMap, kLayout};
// No widgets, no commands and no layout (as the end key's panel): nothing
// drawn, the soft notification stays in view.
const PANEL_DEFINITION mms_app_own_panel = {nullptr, nullptr, 0};
