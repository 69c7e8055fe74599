// The confirmation query's four panels. The plain query: the prompt
// wrapped in the text zone of the dialogs' text layout. The queries with
// items and the note query: the prompt and one or two item lines (the
// note's two texts) in the three lines of the dialogs' line layout. All of
// them: key A's label on the left soft key, key B's on the right, each
// hidden until its label comes; the style commands, the mark and the icons
// are taken without a change. Key A notifies 0xFE, key B 0x102, the End key
// and the clear key 0xF4; the other keys of the keypad are swallowed.
#include "confq_deleg.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

constexpr std::uint16_t kTextLayout = 0x1C1, kLineLayout = 0x1C0;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03;
constexpr std::uint16_t kLine1 = 0x01, kLine2 = 0x02, kLine3 = 0x03;
constexpr std::uint16_t kLeftZone = 21, kRightZone = 25;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kKeyA, CONFQ_NTF_KEY_A)
NOTIFY(kKeyB, CONFQ_NTF_KEY_B)
NOTIFY(kEnd, CONFQ_NTF_END)
#undef NOTIFY
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSetPromptText[] = {
    pa_head(CONFQ_CHILD_PROMPT, TEXTWIDGET_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
#define SET_LABEL(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT};
SET_LABEL(kSetPromptLine, CONFQ_CHILD_PROMPT)
SET_LABEL(kSetItem1, CONFQ_CHILD_ITEM_1)
SET_LABEL(kSetItem2, CONFQ_CHILD_ITEM_2)
#undef SET_LABEL
#define SOFT_KEY(name, child)                                                                                   \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT, \
                                    pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
SOFT_KEY(kLeftLabel, CONFQ_CHILD_KEY_A)
SOFT_KEY(kRightLabel, CONFQ_CHILD_KEY_B)
#undef SOFT_KEY

#define COMMAND(code, action) {code, UI_KIND_COMMAND, action}
#define SWALLOW(c) {static_cast<std::uint16_t>((c) | UI_KEY_PRESS), UI_KIND_EVENT, kSwallow}
// The commands every panel takes the same way, and its keys.
#define COMMON_ENTRIES                                                                                             \
    COMMAND(CONFQ_CMD_KEY_A, kLeftLabel), COMMAND(CONFQ_CMD_KEY_B, kRightLabel),                                   \
        COMMAND(CONFQ_CMD_NO_KEY_A, kNothing), COMMAND(CONFQ_CMD_NO_KEY_B, kNothing),                              \
        COMMAND(CONFQ_CMD_MARK, kNothing), COMMAND(CONFQ_CMD_STYLE_11F, kNothing),                                 \
        COMMAND(CONFQ_CMD_STYLE_120, kNothing), COMMAND(CONFQ_CMD_STYLE_126, kNothing),                            \
        COMMAND(CONFQ_CMD_STYLE_133, kNothing), COMMAND(CONFQ_CMD_STYLE_134, kNothing),                            \
        COMMAND(CONFQ_CMD_STYLE_135, kNothing), COMMAND(CONFQ_CMD_STYLE_136, kNothing),                            \
        COMMAND(CONFQ_CMD_STYLE_137, kNothing), COMMAND(CONFQ_CMD_STYLE_138, kNothing),                            \
        COMMAND(CONFQ_CMD_ICON_1, kNothing), COMMAND(CONFQ_CMD_ICON_2, kNothing),                                  \
        COMMAND(CONFQ_CMD_ICON_3, kNothing), {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kKeyA},                        \
        {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kKeyB}, {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kEnd},             \
        {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kEnd}, SWALLOW(0xE005), SWALLOW(0xE00C), SWALLOW('0'), SWALLOW('1'), \
        SWALLOW('2'), SWALLOW('3'), SWALLOW('4'), SWALLOW('5'), SWALLOW('6'), SWALLOW('7'), SWALLOW('8'),           \
        SWALLOW('9'), SWALLOW('*'), {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kSwallow}

const PANEL_MAP_ENTRY kPlainMap[] = {
    COMMAND(CONFQ_CMD_PROMPT, kSetPromptText),
    COMMAND(CONFQ_CMD_ITEM_1, kNothing),
    COMMAND(CONFQ_CMD_ITEM_2, kNothing),
    COMMON_ENTRIES,
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kLinesMap[] = {
    COMMAND(CONFQ_CMD_PROMPT, kSetPromptLine),
    COMMAND(CONFQ_CMD_ITEM_1, kSetItem1),
    COMMAND(CONFQ_CMD_ITEM_2, kSetItem2),
    COMMON_ENTRIES,
    {0, 0, nullptr},
};
#undef COMMON_ENTRIES
#undef SWALLOW
#undef COMMAND

const ucs2_char kEmpty[] = {0};
const TEXTWIDGET_FONT kTextFont = {nullptr, 0};
const AttrWord kKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 0)};
const AttrWord kLineAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// The text layout's page zone holds a blank label: the screen below does
// not show through it.
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};

const PANEL_CHILD_ENTRY kPlainChildren[] = {
    {CONFQ_CHILD_PAGE, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    textwidget_entry(CONFQ_CHILD_PROMPT, kTextZone, nullptr, 1, &kTextFont),
    {CONFQ_CHILD_KEY_A, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {CONFQ_CHILD_KEY_B, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};
// The prompt and two lines: with one item the third line stays blank.
const PANEL_CHILD_ENTRY kLinesChildren[] = {
    {CONFQ_CHILD_PROMPT, 0, &LabelWidget_Class.base, kLine1, 0, kLineAttrs, nullptr, 0},
    {CONFQ_CHILD_ITEM_1, 0, &LabelWidget_Class.base, kLine2, 0, kLineAttrs, nullptr, 0},
    {CONFQ_CHILD_ITEM_2, 0, &LabelWidget_Class.base, kLine3, 0, kLineAttrs, nullptr, 0},
    {CONFQ_CHILD_KEY_A, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {CONFQ_CHILD_KEY_B, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION confq_plain_panel = {kPlainChildren, kPlainMap, kTextLayout};
const PANEL_DEFINITION confq_one_item_panel = {kLinesChildren, kLinesMap, kLineLayout};
const PANEL_DEFINITION confq_two_items_panel = {kLinesChildren, kLinesMap, kLineLayout};
const PANEL_DEFINITION confq_note_panel = {kLinesChildren, kLinesMap, kLineLayout};
