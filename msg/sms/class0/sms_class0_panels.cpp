// The class-0 application's panels: its own panel, shown while a message is
// announced, which holds nothing to draw and reports the end and clear keys
// as 342 (the alert tone is stopped); and its soft notification, whose label
// shows the announcement (the value handed with the request, which command
// 153 gives the label), select (the navigation key's press or the PC
// keyboard's select key) reporting 61, the left and right soft keys 60 and
// 62.
#include "panel.h"
#include "sms_class0.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// Select is the navigation key's press, or the PC keyboard's select key.
constexpr std::uint16_t kKeyEnd = 0xE002, kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeyClear = 0xE006,
                        kKeySelect = 0xE009, kKeyPcSelect = 0xE00C;

const PanelActionWord kStopTone[] = {pa_head(PA_NOTIFY, SMSCLASS0_NTF_STOP_TONE, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kPanelMap[] = {
    {kKeyEnd | UI_KEY_PRESS, UI_KIND_EVENT, kStopTone},
    {kKeyClear | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kStopTone},
    {0, 0, nullptr},
};

constexpr std::uint16_t kTextChild = 1;
constexpr std::uint16_t kTextZone = 111;
const PanelActionWord kSetText[] = {pa_head(kTextChild, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSelect[] = {pa_head(PA_NOTIFY, SMSCLASS0_NTF_SELECT, PA_LAST | PA_NONE)};
const PanelActionWord kLeft[] = {pa_head(PA_NOTIFY, SMSCLASS0_NTF_LEFT, PA_LAST | PA_NONE)};
const PanelActionWord kRight[] = {pa_head(PA_NOTIFY, SMSCLASS0_NTF_RIGHT, PA_LAST | PA_NONE)};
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
const AttrWord kTextAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kNoText), attr_short(ATTR_TEXT_ALIGN, 4),
                               attr_short(ATTR_TEXT_BOTTOM_ALIGN, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kSoftChildren[] = {
    {kTextChild, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
constexpr std::uint16_t kSoftLayout = 0x180;

}  // namespace

const PANEL_DEFINITION smsclass0_panel = {nullptr, kPanelMap, 0};
const PANEL_DEFINITION smsclass0_soft_notification = {kSoftChildren, kSoftMap, kSoftLayout};
