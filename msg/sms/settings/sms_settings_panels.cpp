// The settings application's panels: the wait panel, which shows nothing
// and takes the end key, and the number and name editors: the prompt
// above the text the user types, the two soft keys.
//
// An editor panel holds the text editor panel (text model, input mode
// manager, the input method of the editor type) and an invisible widget
// that takes the application's commands for it: the limit (0xFD) and the
// prompt (0xF6) wait until the attribute command (0x154) starts the text
// editor panel with the editor type (11 numbers: digits, and '*' and '#'
// stepping through '*', '+', 'p', 'w' and '#'; 2 letters by multi-tap),
// the maximum, the prompt and the case mode; the text (0x106 or 0xF9) is
// put into the input method, at once when it runs, else once it has
// started. The keys the map leaves go to the input method.
//
// Its reports: the left soft key gives OK with the text typed (0xFF, the
// UCS-2 text, which lives as long as the panel); the right soft key back
// (0xFE); the clear key takes the character before the cursor back; the
// end key 0xF4; in the number editor up and down the two
// searches (0x124, 0x125), and the text's length (0x100) after each
// change, which the application asks for (SMSSETT_CMD_SYNC) when the input
// method reports one.
#include "im_editor_panel.h"
#include "im_line_editor.h"
#include "panel.h"
#include "sms_settings.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

// The one-line editors' layout: the prompt and the text centred one above
// the other, the two soft keys.
constexpr std::uint16_t kLayout = 0x1C5;
constexpr std::uint16_t kPromptZone = 0x02, kTextZone = 0x03, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kCentred = 4;
constexpr std::uint16_t kChildText = LINE_EDITOR_TEXT;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

// The editor types and case modes of the two editors.
constexpr std::uint16_t kNumberType = 11, kNameType = 2;
constexpr std::uint16_t kNumberCase = 0, kNameCase = 2;  // the name in sentence case

// ---- The maps ----

constexpr std::uint16_t kChildBackground = 1, kChildPrompt = 2, kChildLeft = 4, kChildRight = 5;
constexpr std::uint16_t kChildKeys = SMSSETT_CHILD_KEYS;

#define SET_TEXT(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
SET_TEXT(kSetLeft, kChildLeft)
#undef SET_TEXT
#define TO_KEYS(name, event) const PanelActionWord name[] = {pa_head(kChildKeys, event, PA_LAST | kFromR), 0, 0, 0};
TO_KEYS(kLimit, LINE_EDITOR_LIMIT)
TO_KEYS(kText, LINE_EDITOR_SET_TEXT)
TO_KEYS(kClearKey, LINE_EDITOR_CLEAR)
#undef TO_KEYS
const PanelActionWord kOkKey[] = {pa_head(kChildKeys, LINE_EDITOR_OK, PA_LAST | PA_ONE), SMSSETT_NTF_OK};
const PanelActionWord kSync[] = {pa_head(kChildKeys, LINE_EDITOR_SYNC, PA_LAST | PA_ONE), SMSSETT_NTF_VALUE};
// The prompt: the label above the text shows it, the editor keeps it for
// its start.
const PanelActionWord kPrompt[] = {
    pa_head(kChildPrompt, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT,
    pa_head(kChildKeys, LINE_EDITOR_PROMPT, PA_LAST | kFromR), 0, 0, 0,
};
const PanelActionWord kStartNumber[] = {pa_head(kChildKeys, LINE_EDITOR_START, PA_LAST | PA_TWO), kNumberType, kNumberCase};
const PanelActionWord kStartName[] = {pa_head(kChildKeys, LINE_EDITOR_START, PA_LAST | PA_TWO), kNameType, kNameCase};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_END_KEY, PA_LAST | PA_NONE)};
const PanelActionWord kSearch1[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_SEARCH_1, PA_LAST | PA_NONE)};
const PanelActionWord kSearch2[] = {pa_head(PA_NOTIFY, SMSSETT_NTF_SEARCH_2, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kWaitMap[] = {
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNumberMap[] = {
    {SMSSETT_CMD_LIMIT, UI_KIND_COMMAND, kLimit},
    {SMSSETT_CMD_NUMBER, UI_KIND_COMMAND, kText},
    {SMSSETT_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {SMSSETT_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetLeft},
    {SMSSETT_CMD_SECOND_KEY, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_SEARCH, UI_KIND_COMMAND, kNothing},
    {SMSSETT_CMD_ATTRIBUTES, UI_KIND_COMMAND, kStartNumber},
    {SMSSETT_CMD_SYNC, UI_KIND_COMMAND, kSync},
    {PANEL_MAP_NESTED, 0, line_editor_mode_map},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOkKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClearKey},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kSearch1},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kSearch2},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNameMap[] = {
    {SMSSETT_CMD_LIMIT, UI_KIND_COMMAND, kLimit},
    {SMSSETT_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {SMSSETT_CMD_NAME, UI_KIND_COMMAND, kText},
    {SMSSETT_CMD_ATTRIBUTES, UI_KIND_COMMAND, kStartName},
    {SMSSETT_CMD_SOFT_KEY, UI_KIND_COMMAND, kSetLeft},
    {SMSSETT_CMD_SYNC, UI_KIND_COMMAND, kSync},
    {PANEL_MAP_NESTED, 0, line_editor_mode_map},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOkKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClearKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kBackgroundAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kTextAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSETT_TXT_OPTIONS))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SMSSETT_TXT_BACK))};
// The text editor panel takes no zone of its own; the label under the
// prompt shows what it holds.
const PANEL_CHILD_ENTRY kEditorChildren[] = {
    {kChildBackground, 0, &LabelWidget_Class.base, 0, 0, kBackgroundAttrs, nullptr, 0},
    {kChildPrompt, 0, &LabelWidget_Class.base, kPromptZone, 0, kPromptAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kTextAttrs, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone, 0, kRightAttrs, nullptr, 0},
    {SMSSETT_CHILD_EDITOR, 0, &Panel_Class.base, 0, 0, nullptr, &text_editor_panel, 0},
    {kChildKeys, 0, &LineEditorKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION smssett_wait_panel = {nullptr, kWaitMap, 0x1C1};
const PANEL_DEFINITION smssett_number_panel = {kEditorChildren, kNumberMap, kLayout};
const PANEL_DEFINITION smssett_name_panel = {kEditorChildren, kNameMap, kLayout};
