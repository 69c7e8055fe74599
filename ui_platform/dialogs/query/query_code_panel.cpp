// The code entry panel: the prompt, the masked entry and the soft keys, on
// the common dialogs' prompt and value layout. What it does with keys and
// commands is its entry field's (query_entry_field.cpp).
#include "query_code_panel.h"

#include "query_entry_field.h"
#include "query_panel_map.h"

namespace {

// The prompt in zone 0x01, the entry on the value line 0x02, the soft keys
// in zones 21 and 25.
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kCentred = 4;

QUERY_FIELD_COMMAND_ACTION(kMaxLength, QUERY_CODE_CMD_MAX_LENGTH)
QUERY_FIELD_COMMAND_ACTION(kPrompt, QUERY_CODE_CMD_PROMPT)
QUERY_FIELD_COMMAND_ACTION(kClear, QUERY_CODE_CMD_CLEAR)
QUERY_FIELD_COMMAND_ACTION(kSendKey, QUERY_CODE_CMD_SEND_KEY)
QUERY_FIELD_COMMAND_ACTION(kNoBack, QUERY_CODE_CMD_NO_BACK)
QUERY_FIELD_COMMAND_ACTION(kNoLeave, QUERY_CODE_CMD_NO_LEAVE)

const PANEL_MAP_ENTRY kMap[] = {
    {QUERY_CODE_CMD_MAX_LENGTH, UI_KIND_COMMAND, kMaxLength},
    {QUERY_CODE_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {QUERY_CODE_CMD_CLEAR, UI_KIND_COMMAND, kClear},
    {QUERY_CODE_CMD_SEND_KEY, UI_KIND_COMMAND, kSendKey},
    {QUERY_CODE_CMD_NO_BACK, UI_KIND_COMMAND, kNoBack},
    {QUERY_CODE_CMD_NO_LEAVE, UI_KIND_COMMAND, kNoLeave},
    {QUERY_CODE_CMD_RESERVED, UI_KIND_COMMAND, query_panel::kSwallow},
    {QUERY_CODE_CMD_RESERVED_2, UI_KIND_COMMAND, query_panel::kSwallow},
    QUERY_KEY_ENTRIES,
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kFieldAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
// "OK" and "Back" until the entry field sets them.
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(2774))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(2731))};

const PANEL_CHILD_ENTRY kChildren[] = {
    {QUERY_CODE_CHILD_PROMPT, 0, &LabelWidget_Class.base, 0x01, 0, kPromptAttrs, nullptr, 0},
    {QUERY_CODE_CHILD_FIELD, 0, &QueryCodeField_Class.base, 0x02, 0, kFieldAttrs, nullptr, 0},
    {QUERY_CODE_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kLeftAttrs, nullptr, 0},
    {QUERY_CODE_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kRightAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION QUERY_CODE_PANEL = {kChildren, kMap, kLayout};
