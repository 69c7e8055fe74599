// The voice message indications' panels: the application's own panel,
// open while the idle display shows, which holds nothing to draw and
// reports the long press of key 1 as 144; and the twelve soft
// notifications (two for voice, four each for fax and e-mail, two for
// other messages), whose label shows the text handed with the request
// (command 153), select (the navigation key's press or the PC keyboard's
// select key) reporting 61, the left and right soft keys 60 and 62. The
// application tells them apart by their addresses.
#include "panel.h"
#include "sms_vmbx.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeySelect = 0xE009, kKeyPcSelect = 0xE00C;

const PanelActionWord kLongKey[] = {pa_head(PA_NOTIFY, SMSVMBX_NTF_LONG_KEY, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kPanelMap[] = {
    {static_cast<std::uint16_t>('1' | UI_KEY_PRESS), UI_KIND_KEY_LONG | PANEL_MAP_LAST, kLongKey},
    {0, 0, nullptr},
};

constexpr std::uint16_t kTextChild = 1;
constexpr std::uint16_t kTextZone = 111;
const PanelActionWord kSetText[] = {pa_head(kTextChild, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSelect[] = {pa_head(PA_NOTIFY, SMSVMBX_NTF_SELECT, PA_LAST | PA_NONE)};
const PanelActionWord kLeft[] = {pa_head(PA_NOTIFY, SMSVMBX_NTF_LEFT, PA_LAST | PA_NONE)};
const PanelActionWord kRight[] = {pa_head(PA_NOTIFY, SMSVMBX_NTF_RIGHT, PA_LAST | PA_NONE)};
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

const PANEL_DEFINITION smsvmbx_panel = {nullptr, kPanelMap, 0};

#define SMSVMBX_SOFT PANEL_DEFINITION{kSoftChildren, kSoftMap, kSoftLayout}
const PANEL_DEFINITION smsvmbx_soft_notifications[SMSVMBX_SN_COUNT] = {
    SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT,
    SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT, SMSVMBX_SOFT,
};
#undef SMSVMBX_SOFT

std::uint8_t smsvmbx_soft_index(const PANEL_DEFINITION* descriptor) {
    for (std::uint8_t i = 0; i < SMSVMBX_SN_COUNT; ++i)
        if (descriptor == &smsvmbx_soft_notifications[i]) return i;
    return SMSVMBX_SN_COUNT;
}
