// The number entry panel: as the code entry, with the number shown as
// typed and its own commands (query_entry_field.cpp).
#include "query_number_panel.h"

#include "query_entry_field.h"
#include "query_panel_map.h"

namespace {

// Describes the number entry panel as constant data: its children, their starting attributes, and
// a map from commands and keys to actions. The typed number and the flags live in the entry field,
// so nothing here changes while the panel is open. The field's class in the child table is what
// selects the number behaviour.
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kCentred = 4;

// A command needs both an action here and a row in kMap that names it.
QUERY_FIELD_COMMAND_ACTION(kMaxLength, QUERY_NUMBER_CMD_MAX_LENGTH)
QUERY_FIELD_COMMAND_ACTION(kPrompt, QUERY_NUMBER_CMD_PROMPT)
QUERY_FIELD_COMMAND_ACTION(kText, QUERY_NUMBER_CMD_TEXT)
QUERY_FIELD_COMMAND_ACTION(kLeftFlags, QUERY_NUMBER_CMD_LEFT_FLAGS)
QUERY_FIELD_COMMAND_ACTION(kRightFlags, QUERY_NUMBER_CMD_RIGHT_FLAGS)
QUERY_FIELD_COMMAND_ACTION(kLeftText, QUERY_NUMBER_CMD_LEFT_TEXT)
QUERY_FIELD_COMMAND_ACTION(kTones, QUERY_NUMBER_CMD_TONES)

const PANEL_MAP_ENTRY kMap[] = {
    {QUERY_NUMBER_CMD_MAX_LENGTH, UI_KIND_COMMAND, kMaxLength},
    {QUERY_NUMBER_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {QUERY_NUMBER_CMD_TEXT, UI_KIND_COMMAND, kText},
    {QUERY_NUMBER_CMD_LEFT_FLAGS, UI_KIND_COMMAND, kLeftFlags},
    {QUERY_NUMBER_CMD_RIGHT_FLAGS, UI_KIND_COMMAND, kRightFlags},
    {QUERY_NUMBER_CMD_LEFT_TEXT, UI_KIND_COMMAND, kLeftText},
    {QUERY_NUMBER_CMD_TONES, UI_KIND_COMMAND, kTones},
    {QUERY_NUMBER_CMD_RIGHT_TEXT, UI_KIND_COMMAND, query_panel::kSwallow},
    {QUERY_NUMBER_CMD_MODE, UI_KIND_COMMAND, query_panel::kSwallow},
    QUERY_KEY_ENTRIES,
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
// The first word is the length of the list counting itself: 4 here, 3 for the soft keys, which set
// no alignment.
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
// Only a starting text: the field points this attribute at its own buffer when constructed and
// again after a reload.
const AttrWord kFieldAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
// "OK" and "Back" until the entry field sets them.
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(2774))};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(2731))};

// The entry field finds the prompt and soft keys by these ids. PANEL_ZONE_LAST marks the final
// entry, so it must move if a child is added after it.
const PANEL_CHILD_ENTRY kChildren[] = {
    {QUERY_NUMBER_CHILD_PROMPT, 0, &LabelWidget_Class.base, 0x01, 0, kPromptAttrs, nullptr, 0},
    {QUERY_NUMBER_CHILD_FIELD, 0, &QueryNumberField_Class.base, 0x02, 0, kFieldAttrs, nullptr, 0},
    {QUERY_NUMBER_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, kLeftAttrs, nullptr, 0},
    {QUERY_NUMBER_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kRightAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION QUERY_NUMBER_PANEL = {kChildren, kMap, kLayout};
