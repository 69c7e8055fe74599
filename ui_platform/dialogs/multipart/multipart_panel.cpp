// The multipart dialog's editor panel and warning note: a prompt, the value
// line (a multi-number input line that reports its text to the dialog), a
// hint text and the soft keys; keys become the notifications the dialog
// takes, its commands become operations of the line and the labels.
#include "multipart_deleg.h"
#include "multipart_panel.h"

#include "panel.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_mulnum.h"

namespace {

// Keys and commands meet in one panel map: each row names an action, and the action either
// notifies the dialog or sends an event to a child widget. Arrow keys only notify. The value line
// changes when the dialog answers with a command such as MP_CMD_INCREASE. Digits take the short
// way, going to the line first and then raising MP_NTF_EDITED. The line is a small subclass of the
// number input, so Report can finish pending typing before the dialog gets the text.
constexpr std::uint16_t kLayout = 0x1C0;
constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;
constexpr std::uint16_t kTextOk = 2776, kTextBack = 2731;

// ---- The value line ----

OocWord Report(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The cast holds because multipart_line_class sets its instance size to
    // sizeof(MultiNumInputWidget) and adds no fields of its own.
    auto* w = static_cast<MultiNumInputWidget*>(o);
    // Digits being typed go into the value first; an untouched empty
    // field stays empty.
    if (w->typing) ooc_send0(o, MULNUM_COMMIT);
    // The line reaches the dialog through its parent panel. The text goes out as a pointer to the
    // widget's own value, which is why the commit has to come first.
    auto* panel = static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent);
    panel_notify_owner(panel, MP_NTF_TEXT, 0, ooc_ptr(w->value_text), 0);
    // Taken: the key that asked for the report goes no further.
    return 1;
}

// Sets the whole value through the attribute path of the base class, then marks the line dirty.
// The text pointer arrives in a1.
OocWord Replace(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The first word of an attribute list counts all its words, itself included: here the count,
    // the attribute tag and the value make 3. An attr_short entry packs tag and value into one
    // word.
    AttrWord list[] = {3, attr_long(ATTR_MULNUM_VALUE), a1};
    ooc_send1(o, WGT_SET_ATTRIBUTES, ooc_ptr(list));
    CoreWidget_SetDirty(o, 1);
    return 0;
}

// The class below states the number of handlers, 2, without the closing zero row. Adding a handler
// means raising that number too.
const OocEvent kLineEvents[] = {{MP_LINE_REPORT, Report}, {MP_LINE_REPLACE, Replace}, {0, nullptr}};

// ---- The panel's map ----

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
// Two keys in the map, 0xE004 and 0xE006, share kBack, so the dialog can't tell them apart.
NOTIFY(kBack, MP_NTF_BACK)
NOTIFY(kExit, MP_NTF_EXIT)
#undef NOTIFY
#define ARROW(name, direction) \
    const PanelActionWord name[] = {pa_head(PA_NOTIFY, MP_NTF_ARROW, PA_LAST | PA_ONE), direction};
ARROW(kDecrease, 1)
ARROW(kIncrease, 2)
ARROW(kPrevious, 3)
ARROW(kNext, 4)
#undef ARROW
#define LINE(name, event) const PanelActionWord name[] = {pa_head(MP_CHILD_LINE, event, PA_LAST | PA_NONE)};
LINE(kReport, MP_LINE_REPORT)
LINE(kToPrevious, MULNUM_PREV)
LINE(kToNext, MULNUM_NEXT)
LINE(kUp, MULNUM_INCREMENT)
LINE(kDown, MULNUM_DECREMENT)
#undef LINE
#define DIGIT_ACTION(c)                                                                  \
    const PanelActionWord kDigit##c[] = {pa_head(MP_CHILD_LINE, MULNUM_DIGIT, PA_ONE), '0' + (c), \
                                         pa_head(PA_NOTIFY, MP_NTF_EDITED, PA_LAST | PA_NONE)};
DIGIT_ACTION(0) DIGIT_ACTION(1) DIGIT_ACTION(2) DIGIT_ACTION(3) DIGIT_ACTION(4)
DIGIT_ACTION(5) DIGIT_ACTION(6) DIGIT_ACTION(7) DIGIT_ACTION(8) DIGIT_ACTION(9)
#undef DIGIT_ACTION
// Commands: the attribute lists go to the line and the prompt, texts to
// the hint and the soft keys.
const PanelActionWord kAttributes[] = {pa_head(MP_CHILD_LINE, WGT_SET_ATTRIBUTES, PA_LAST | PA_FROM_A | PA_NONE)};
// Takes its list from the command's B value, while kAttributes above takes it from A. The sender
// must therefore put the prompt list in the second argument.
const PanelActionWord kPrompt[] = {pa_head(MP_CHILD_PROMPT, WGT_SET_ATTRIBUTES, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};
// ATTR_TEXT stays fixed and the 0 after it is the slot for the text, filled from the command's B
// value. The two soft key actions below work the same way.
const PanelActionWord kHint[] = {pa_head(MP_CHILD_HINT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kLeftText[] = {pa_head(MP_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT,
                                     0};
const PanelActionWord kRightText[] = {pa_head(MP_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B),
                                      ATTR_TEXT, 0};
// The new text travels as the command's B value and ends up in Replace, which hands it on as
// MULNUM_VALUE.
const PanelActionWord kReplace[] = {pa_head(MP_CHILD_LINE, MP_LINE_REPLACE, PA_LAST | PA_FROM_B | 0x100 | PA_NONE)};

// The event code is the character with the press flag added, so DIGIT(5) matches '5' | kPressed
// and runs kDigit5.
#define DIGIT(c) {static_cast<std::uint16_t>(('0' + (c)) | kPressed), UI_KIND_EVENT, kDigit##c}
// Rows for keys match on the press, except 0xE002, which acts on the release. The '9' row carries
// PANEL_MAP_LAST and so ends the map; new rows belong above it.
const PANEL_MAP_ENTRY kMap[] = {
    {MP_CMD_ATTRIBUTES, UI_KIND_COMMAND, kAttributes},
    {MP_CMD_PROMPT, UI_KIND_COMMAND, kPrompt},
    {MP_CMD_TEXT0, UI_KIND_COMMAND, kHint},
    {MP_CMD_TEXT2, UI_KIND_COMMAND, kLeftText},
    {MP_CMD_TEXT3, UI_KIND_COMMAND, kRightText},
    {MP_CMD_PREVIOUS_PART, UI_KIND_COMMAND, kToPrevious},
    {MP_CMD_NEXT_PART, UI_KIND_COMMAND, kToNext},
    {MP_CMD_INCREASE, UI_KIND_COMMAND, kUp},
    {MP_CMD_DECREASE, UI_KIND_COMMAND, kDown},
    {MP_CMD_REPORT_TEXT, UI_KIND_COMMAND, kReport},
    {MP_CMD_REPLACE_TEXT, UI_KIND_COMMAND, kReplace},
    {0xE003 | kPressed, UI_KIND_EVENT, kReport},
    {0xE004 | kPressed, UI_KIND_EVENT, kBack},
    {0xE006 | kPressed, UI_KIND_EVENT, kBack},
    {0xE002 | kReleased, UI_KIND_EVENT, kExit},
    {0xE007 | kPressed, UI_KIND_EVENT, kIncrease},
    {0xE008 | kPressed, UI_KIND_EVENT, kDecrease},
    {0xE00D | kPressed, UI_KIND_EVENT, kPrevious},
    {0xE00E | kPressed, UI_KIND_EVENT, kNext},
    DIGIT(0), DIGIT(1), DIGIT(2), DIGIT(3), DIGIT(4), DIGIT(5), DIGIT(6), DIGIT(7), DIGIT(8),
    {'9' | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kDigit9},
    {0, 0, nullptr},
};
#undef DIGIT

// Gives the labels a valid, zero-length text until the dialog's commands supply the real ones.
const ucs2_char kEmpty[] = {0};
const AttrWord kPromptAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC031, 3)};
const AttrWord kHintAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(0xC031, 3)};
const AttrWord kLineAttrs[] = {2, attr_short(ATTR_MULNUM_HIGHLIGHT, 1)};
// The list is a static inside the function, so it is built on the first call and the pointer
// stored in kChildren stays valid afterwards.
const AttrWord* LeftAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTextOk))};
    return a;
}
const AttrWord* RightAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTextBack))};
    return a;
}
// The ids here are the targets named in the actions above. The end of the table is marked by
// PANEL_ZONE_LAST in the zone of the last child, so a child added at the end must take that flag
// over.
const PANEL_CHILD_ENTRY kChildren[] = {
    {MP_CHILD_PROMPT, 0, &LabelWidget_Class.base, 0x01, 0, kPromptAttrs, nullptr, 0},
    {MP_CHILD_LINE, 0, &multipart_line_class.base, 0x02, 0, kLineAttrs, nullptr, 0},
    {MP_CHILD_HINT, 0, &LabelWidget_Class.base, 0x03, 0, kHintAttrs, nullptr, 0},
    {MP_CHILD_LEFT, 0, &ButtonWidget_Class.base, 21, 0, LeftAttrs(), nullptr, 0},
    {MP_CHILD_RIGHT, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, RightAttrs(), nullptr, 0},
};

// ---- The warning note ----

const PanelActionWord kNoteClosed[] = {pa_head(PA_NOTIFY, MP_NTF_NOTE_CLOSED, PA_LAST | PA_NONE)};
// Both keys close the note with the same notification, and no other key has a row.
const PANEL_MAP_ENTRY kNoteMap[] = {
    {0xE006 | kPressed, UI_KIND_EVENT, kNoteClosed},
    {0xE004 | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteClosed},
    {0, 0, nullptr},
};
const AttrWord kNoteLabel[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
// As the only child, the label also carries the end mark of the table.
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {1, 0, &LabelWidget_Class.base, 111 | PANEL_ZONE_LAST, 0, kNoteLabel, nullptr, 0},
};

}  // namespace

// Drawn as the number input it extends: the screen draws a widget through
// its own class's drawing routine.
const WidgetClass multipart_line_class = {
    {&multipart_line_class.base, &MultiNumInputWidget_Class.base, kLineEvents, 2, sizeof(MultiNumInputWidget),
     "MultipartLine"},
    MultiNumInputWidget_Class.defaults, MultiNumInputWidget_Class.draw, MultiNumInputWidget_Class.flags,
    MultiNumInputWidget_Class.style_count, MultiNumInputWidget_Class.styles};

const PANEL_DEFINITION multipart_editor_panel = {kChildren, kMap, kLayout};
// "NOTE_WARNING"
const PANEL_DEFINITION multipart_note_warning = {kNoteChildren, kNoteMap, 0x180};
