// The notifier's alert panel: "New message" on the first line of the
// dialogs' line layout, over the screen for the length of the alert. It
// takes no commands; the soft keys, the End key and the clear key end the
// alert (notification 0x156), the other keys of the keypad are swallowed.
#include "smssn.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLineLayout = 0x1C0;
constexpr std::uint16_t kLine1 = 0x01;
constexpr std::uint16_t kChildText = 1;

const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, SMSSN_NTF_ALERT, PA_LAST | PA_NONE)};
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};

#define SWALLOW(c) {static_cast<std::uint16_t>((c) | UI_KEY_PRESS), UI_KIND_EVENT, kSwallow}
const PANEL_MAP_ENTRY kMap[] = {
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kEnd},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kEnd},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kEnd},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kEnd},
    SWALLOW(0xE005), SWALLOW(0xE00C), SWALLOW('0'), SWALLOW('1'), SWALLOW('2'), SWALLOW('3'), SWALLOW('4'),
    SWALLOW('5'), SWALLOW('6'), SWALLOW('7'), SWALLOW('8'), SWALLOW('9'), SWALLOW('*'),
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow},
    {0, 0, nullptr},
};
#undef SWALLOW

const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSN_TXT_NEW_MESSAGE))};

const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, kLine1 | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

// The soft notifications A and B: their label shows the text handed with
// the request (command 153); select (the navigation key's press or the PC
// keyboard's select key) reports 0x3D, the left and right soft keys 0x3C
// and 0x3E.
constexpr std::uint16_t kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeySelect = 0xE009, kKeyPcSelect = 0xE00C;
constexpr std::uint16_t kSoftText = 1, kSoftZone = 111;
constexpr std::uint16_t kSoftLayout = 0x180;
const PanelActionWord kSoftSetText[] = {pa_head(kSoftText, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kSoftNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSoftOpen[] = {pa_head(PA_NOTIFY, SMSSN_NTF_OPEN, PA_LAST | PA_NONE)};
const PanelActionWord kSoftWait[] = {pa_head(PA_NOTIFY, SMSSN_NTF_WAIT, PA_LAST | PA_NONE)};
const PanelActionWord kSoftDismiss[] = {pa_head(PA_NOTIFY, SMSSN_NTF_DISMISSED, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kSoftMap[] = {
    {153, UI_KIND_COMMAND, kSoftSetText},
    {157, UI_KIND_COMMAND, kSoftNothing},
    {158, UI_KIND_COMMAND, kSoftNothing},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT, kSoftOpen},
    {kKeyPcSelect | UI_KEY_PRESS, UI_KIND_EVENT, kSoftOpen},
    {kKeyLeft | UI_KEY_PRESS, UI_KIND_EVENT, kSoftWait},
    {kKeyRight | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSoftDismiss},
    {0, 0, nullptr},
};
const ucs2_char kSoftEmpty[] = {0};
const AttrWord kSoftAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kSoftEmpty), attr_short(ATTR_TEXT_ALIGN, 4),
                               attr_short(ATTR_TEXT_BOTTOM_ALIGN, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kSoftChildren[] = {
    {kSoftText, 0, &LabelWidget_Class.base, kSoftZone | PANEL_ZONE_LAST, 0, kSoftAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION smssn_alert_panel = {kChildren, kMap, kLineLayout};
const PANEL_DEFINITION smssn_soft_a = {kSoftChildren, kSoftMap, kSoftLayout};
const PANEL_DEFINITION smssn_soft_b = {kSoftChildren, kSoftMap, kSoftLayout};
