// The ringing panel and the snooze panel, and their keys.
//
// Ringing: the alarm's time and text (command 149) above the stop button;
// the button's soft key stops (144), select snoozes (150), the clear key
// gives 146, the end key 145, the digit keys 295 and the star and hash keys 297.
// Snooze: the snooze's time and text (command 148) above the off
// button; the button's soft key switches the snooze off (152), select
// starts the emergency call (151).
#include "ack_snz.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kButtonZone = 25, kTextZone = 30, kIconZone = 31;
constexpr std::uint16_t kChildText = 1, kChildIcon = 2, kChildButton = 3;
constexpr std::uint16_t kTxtStop = 1463, kTxtOff = 1468;
constexpr std::uint16_t kKeySelect = 0xE003, kKeySoft = 0xE004, kKeyEnd = 0xE002, kKeyClear = 0xE006, kKeyStar = '*', kKeyHash = '#';

const PanelActionWord kSetText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kStop, ACK_NTF_STOP)
NOTIFY(kEnd, ACK_NTF_END)
NOTIFY(kClear, ACK_NTF_CLEAR)
NOTIFY(kSnooze, ACK_NTF_SNOOZE)
NOTIFY(kOtherKey, ACK_NTF_OTHER_KEY)
NOTIFY(kSideKey, ACK_NTF_SIDE_KEY)
NOTIFY(kEmergency, ACK_NTF_EMERGENCY)
NOTIFY(kOff, ACK_NTF_OFF)
#undef NOTIFY

#define DIGIT(k) {static_cast<std::uint16_t>(('0' + (k)) | UI_KEY_PRESS), UI_KIND_EVENT, kOtherKey},
const PANEL_MAP_ENTRY kRingingMap[] = {
    {ACK_CMD_RINGING_TEXT, UI_KIND_COMMAND, kSetText},
    {kKeySoft | UI_KEY_PRESS, UI_KIND_EVENT, kStop},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT, kSnooze},
    {kKeyClear | UI_KEY_PRESS, UI_KIND_EVENT, kClear},
    {kKeyStar | UI_KEY_PRESS, UI_KIND_EVENT, kSideKey},
    {kKeyHash | UI_KEY_PRESS, UI_KIND_EVENT, kSideKey},
    DIGIT(0) DIGIT(1) DIGIT(2) DIGIT(3) DIGIT(4) DIGIT(5) DIGIT(6) DIGIT(7) DIGIT(8) DIGIT(9)
    {kKeyEnd | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
#undef DIGIT
const PANEL_MAP_ENTRY kSnoozeMap[] = {
    {ACK_CMD_SNOOZE_TEXT, UI_KIND_COMMAND, kSetText},
    {kKeySoft | UI_KEY_PRESS, UI_KIND_EVENT, kOff},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kEmergency},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kRingingIcon[] = {3, attr_long(ATTR_ANIM_ID), 0};
const AttrWord kStopButton[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtStop))};
const AttrWord kOffButton[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtOff))};

const PANEL_CHILD_ENTRY kRingingChildren[] = {
    {kChildIcon, 0, &AnimationWidget_Class.base, kIconZone, 0, kRingingIcon, nullptr, 0},
    {kChildButton, 0, &ButtonWidget_Class.base, kButtonZone, 0, kStopButton, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kSnoozeChildren[] = {
    {kChildIcon, 0, &AnimationWidget_Class.base, kIconZone, 0, kRingingIcon, nullptr, 0},
    {kChildButton, 0, &ButtonWidget_Class.base, kButtonZone, 0, kOffButton, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION ack_ringing_panel = {kRingingChildren, kRingingMap, kLayout};
const PANEL_DEFINITION ack_snooze_panel = {kSnoozeChildren, kSnoozeMap, kLayout};
