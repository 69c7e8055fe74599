// The profile name editor: the title in the header, the profile's name as
// it reads now above the text the user types, OK on the left soft key and
// on the right Back, or Clear while there is text.
//
// The application fills it when it has opened, in this order: the title
// (246), the prompt label's attribute list (340), the editor type (247),
// the maximum length (253), the left soft key's text (245), the name (249)
// and the case mode (248), which starts the typing (the line editor's keeper,
// im_line_editor.h). Its reports: OK gives 255 with the text typed; Back
// 254; the end key 244; the text's length (256) when the application asks
// for it again (UPF_NAME_EDITOR_SYNC) after the input method reported a
// change, which also shows the new text.
#include "im_editor_panel.h"
#include "im_line_editor.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "upf_app.h"
#include "wgt_label.h"

namespace {

// The query panel's layout: header, prompt, text, the two soft keys.
constexpr std::uint16_t kLayout = 0x1C5;
constexpr std::uint16_t kHeaderZone = 0x01, kPromptZone = 0x02, kTextZone = 0x03, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kCentred = 4;
constexpr std::uint16_t kChildHeader = 1, kChildPrompt = 2, kChildLeft = 4;
constexpr std::uint16_t kChildText = LINE_EDITOR_TEXT, kChildRight = LINE_EDITOR_RIGHT;
constexpr std::uint16_t kChildEditor = LINE_EDITOR_PANEL, kChildKeys = LINE_EDITOR_KEYS;
constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument
constexpr std::uint16_t kTextOk = 0x0A83, kTextBack = 0x0AAB, kTextClear = 2734;

const PanelActionWord kTitle[] = {
    pa_head(kChildHeader, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
const PanelActionWord kPromptAttributes[] = {pa_head(kChildPrompt, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
#define TO_KEYS(name, event) const PanelActionWord name[] = {pa_head(kChildKeys, event, PA_LAST | kFromR), 0, 0, 0};
TO_KEYS(kType, LINE_EDITOR_TYPE)
TO_KEYS(kLimit, LINE_EDITOR_LIMIT)
TO_KEYS(kText, LINE_EDITOR_SET_TEXT)
TO_KEYS(kClearKey, LINE_EDITOR_CLEAR)
#undef TO_KEYS
const PanelActionWord kSoftKey[] = {
    pa_head(kChildLeft, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
// The start: the right soft key follows the text from now on.
const PanelActionWord kStart[] = {
    pa_head(kChildKeys, LINE_EDITOR_CLEAR_LABEL, PA_TWO), ooc_ptr(TEXT_ID(kTextClear)), ooc_ptr(TEXT_ID(kTextBack)),
    pa_head(kChildKeys, LINE_EDITOR_START_CASE, PA_LAST | kFromR), 0, 0, 0};
const PanelActionWord kSync[] = {pa_head(kChildKeys, LINE_EDITOR_SYNC, PA_LAST | PA_ONE), UPF_NAME_EDITOR_LENGTH};
const PanelActionWord kOk[] = {pa_head(kChildKeys, LINE_EDITOR_OK, PA_LAST | PA_ONE), UPF_NAME_EDITOR_OK};
const PanelActionWord kRight[] = {pa_head(kChildKeys, LINE_EDITOR_CLEAR_OR_BACK, PA_LAST | PA_ONE), UPF_NAME_EDITOR_BACK};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, UPF_NAME_EDITOR_LEFT, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {246, UI_KIND_COMMAND, kTitle},
    {340, UI_KIND_COMMAND, kPromptAttributes},
    {247, UI_KIND_COMMAND, kType},
    {253, UI_KIND_COMMAND, kLimit},
    {245, UI_KIND_COMMAND, kSoftKey},
    {249, UI_KIND_COMMAND, kText},
    {248, UI_KIND_COMMAND, kStart},
    {UPF_NAME_EDITOR_SYNC, UI_KIND_COMMAND, kSync},
    {PANEL_MAP_NESTED, 0, line_editor_mode_map},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOk},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kRight},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kClearKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kBackgroundAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kCentredAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTextOk))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTextBack))};
constexpr std::uint16_t kChildBackground = 8;
// The text editor panel takes no zone of its own; the label under the
// prompt shows what it holds.
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildBackground, 0, &LabelWidget_Class.base, 0, 0, kBackgroundAttrs, nullptr, 0},
    {kChildHeader, 0, &LabelWidget_Class.base, kHeaderZone, 0, kCentredAttrs, nullptr, 0},
    {kChildPrompt, 0, &LabelWidget_Class.base, kPromptZone, 0, kCentredAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kCentredAttrs, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone, 0, kRightAttrs, nullptr, 0},
    {kChildEditor, 0, &Panel_Class.base, 0, 0, nullptr, &text_editor_panel, 0},
    {kChildKeys, 0, &LineEditorKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION upf_name_editor_panel = {kChildren, kMap, kLayout};
