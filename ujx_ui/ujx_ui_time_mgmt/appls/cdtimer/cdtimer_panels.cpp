// The countdown's alarm panel: the alarm text (the soft notification's
// text) above an OK button; the soft key, select and the end key release
// the panel (notification 166), the notification and its time-out stay.
#include "cdtimer_app.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kButtonZone = 25, kTextZone = 30, kIconZone = 31;
constexpr std::uint16_t kChildText = 1, kChildIcon = 2, kChildButton = 3;
constexpr std::uint16_t kKeySelect = 0xE003, kKeySoft = 0xE004, kKeyEnd = 0xE002;

const PanelActionWord kRelease[] = {pa_head(PA_NOTIFY, CDT_NTF_ALARM, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {kKeySoft | UI_KEY_PRESS, UI_KIND_EVENT, kRelease},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT, kRelease},
    {kKeyEnd | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kRelease},
    {0, 0, nullptr},
};

const AttrWord kIcon[] = {3, attr_long(ATTR_ANIM_ID), 0};
const AttrWord kButton[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(CDT_TXT_OK))};

struct TextAttrs {
    AttrWord words[3];
};
// The label shows the soft notification's text (a static buffer).
TextAttrs MakeText() { return TextAttrs{{3, attr_long(ATTR_TEXT), ooc_ptr(cdtimer_sn_text())}}; }
const TextAttrs kText = MakeText();

const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildIcon, 0, &AnimationWidget_Class.base, kIconZone, 0, kIcon, nullptr, 0},
    {kChildButton, 0, &ButtonWidget_Class.base, kButtonZone, 0, kButton, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kText.words, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION cdtimer_alarm_panel = {kChildren, kMap, kLayout};
