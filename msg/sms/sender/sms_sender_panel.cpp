// The sender's one panel, the sending animation: the text of what is being
// sent above a blank page; the end key leaves it (notification 244) and the
// send goes on in the background.
#include "sms_sender.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03;
constexpr std::uint16_t kChildText = 1, kChildPage = 2;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument

const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, SMSSEND_NTF_LEAVE, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {SMSSEND_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {SMSSEND_CMD_ANIMATION, UI_KIND_COMMAND, kNothing},
    {SMSSEND_CMD_START, UI_KIND_COMMAND, kNothing},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION smssend_sending_panel = {kChildren, kMap, kLayout};
