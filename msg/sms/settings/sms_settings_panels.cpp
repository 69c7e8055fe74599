// The settings application's panels: the wait panel, which shows nothing
// and takes the end key, and the number and name editors: the prompt
// above the text, the two soft keys. OK gives 0xFF, back 0xFE, the end
// key 0xF4; the editor commands set the prompt, the text and the soft key
// labels.
#include "sms_settings.h"

#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kRightZone = 25, kHeaderZone = 30;
constexpr std::uint16_t kChildBackground = 1, kChildPrompt = 2, kChildText = 3, kChildLeft = 4, kChildRight = 5;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument

#define SET_TEXT(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
SET_TEXT(kSetPrompt, kChildPrompt)
SET_TEXT(kSetText, kChildText)
SET_TEXT(kSetLeft, kChildLeft)
#undef SET_TEXT
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kOk[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_OK, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_END_KEY, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kWaitMap[] = {
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNumberMap[] = {
    {SMSSETT_CMD_LIMIT, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_NUMBER, UI_KIND_COMMAND, kSetText},
    {SMSSETT_CMD_PROMPT, UI_KIND_COMMAND, kSetPrompt},
    {SMSSETT_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetLeft},
    {SMSSETT_CMD_SECOND_KEY, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_SEARCH, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_ATTRIBUTES, UI_KIND_COMMAND, kNothing},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOk},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNameMap[] = {
    {SMSSETT_CMD_LIMIT, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_PROMPT, UI_KIND_COMMAND, kSetPrompt},
    {SMSSETT_CMD_NAME, UI_KIND_COMMAND, kSetText},
    {SMSSETT_CMD_ATTRIBUTES, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetLeft},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOk},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kBackgroundAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kPromptAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSETT_TXT_OK))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSETT_TXT_BACK))};
const PANEL_CHILD_ENTRY kEditorChildren[] = {
    {kChildBackground, 0, &LabelWidget_Class.base, 0, 0, kBackgroundAttrs, nullptr, 0},
    {kChildPrompt, 0, &LabelWidget_Class.base, kHeaderZone, 0, kPromptAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, 0, 0, kTextAttrs, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kRightAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION smssett_wait_panel = {nullptr, kWaitMap, 0x1C1};
const PANEL_DEFINITION smssett_number_panel = {kEditorChildren, kNumberMap, kLayout};
const PANEL_DEFINITION smssett_name_panel = {kEditorChildren, kNameMap, kLayout};
