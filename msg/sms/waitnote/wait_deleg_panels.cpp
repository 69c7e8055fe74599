// The wait note delegate's panels: the waiting panel, which shows nothing
// and takes the keys, and the note, the text above a blank page.
#include "text.h"
#include "ui_types.h"
#include "wait_deleg.h"
#include "wgt_label.h"

namespace {

// The common dialogs' text layout: the text zone above the soft keys.
constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03;
constexpr std::uint16_t kChildText = 1, kChildPage = 2;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument

const PanelActionWord kKey[] = {pa_head(PA_NOTIFY, WAIT_NTF_KEY, PA_LAST | PA_NONE)};
const PanelActionWord kEndKey[] = {pa_head(PA_NOTIFY, WAIT_NTF_END_KEY, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

// Every key of the keypad, the end key among them, pressed.
const std::uint16_t kKeys[] = {0xE001, 0xE002, 0xE003, 0xE004, 0xE005, 0xE006, 0xE007, 0xE008, 0xE009,
                               0xE00A, 0xE00B, 0xE00C, 0xE00D, 0xE00E, 0xE00F, '0',    '1',    '2',
                               '3',    '4',    '5',    '6',    '7',    '8',    '9',    '*',    '#',    0};

const PANEL_MAP_ENTRY kWaitingMap[] = {
    {WAIT_CMD_PAUSE, UI_KIND_COMMAND, kNothing},
    {WAIT_CMD_RESUME, UI_KIND_COMMAND, kNothing},
    {UI_KEY_PRESS, UI_KIND_CODE_SET, kKeys},
    {0, UI_KIND_EVENT | PANEL_MAP_LAST, kKey},
    {0, 0, nullptr},
};

const PANEL_MAP_ENTRY kNoteMap[] = {
    {WAIT_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {WAIT_CMD_VALUE, UI_KIND_COMMAND, kNothing},
    {WAIT_CMD_SHOW, UI_KIND_COMMAND, kNothing},
    {WAIT_CMD_PAUSE, UI_KIND_COMMAND, kNothing},
    {WAIT_CMD_RESUME, UI_KIND_COMMAND, kNothing},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEndKey},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The page zone holds a blank label: the screen below does not show
// through it.
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION wait_deleg_waiting_panel = {nullptr, kWaitingMap, kLayout};
const PANEL_DEFINITION wait_deleg_note_panel = {kNoteChildren, kNoteMap, kLayout};
