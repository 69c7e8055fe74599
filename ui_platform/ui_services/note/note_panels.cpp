/*
 * Five note panels are put together from constant tables: a child list, an event map and a layout
 * number. Internal event 8 starts the timer child. Command 66 puts a text into the first label,
 * and in the headed panel command 144 fills the body. The timer or a key then reports
 * NOTE_FINISHED with the reason as its argument.
 */
#include "note_panels.h"

#include "note_app.h"
#include "wgt_label.h"
#include "wgt_timer.h"

namespace {

// The maps name the timer's id as the kind of its notification row, so these ids must agree
// between the maps and the child lists.
constexpr std::uint16_t kChildText = 1, kChildTimer = 2, kChildBody = 3;
constexpr std::uint16_t kTextZone = 111;
constexpr OocWord kEndKey = 1, kDone = 2;

const ucs2_char kNoText[] = {0};
// The leading 3 counts the words of the list, itself included.
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};

const PanelActionWord kStart[] = {pa_head(kChildTimer, TIMER_START, PA_LAST | PA_NONE)};
// The argument is taken from the command, so the sender's text_param serves directly as the
// label's attribute list.
const PanelActionWord kSetText[] = {pa_head(kChildText, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kByEnd[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_ONE), kEndKey};
const PanelActionWord kFinished[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_ONE), kDone};
const PANEL_MAP_ENTRY kMap[] = {
    {8, UI_KIND_INTERNAL, kStart},
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetText},
    {TIMER_NOTIFY_FIRST, kChildTimer, kFinished},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT, kByEnd},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kFinished},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kFinished},
    {0, 0, nullptr},
};

// The headed notice: the heading in the title zone, the body below it.
constexpr std::uint16_t kHeadedLayout = 0x1C1, kHeadingZone = 0x01, kBodyZone = 0x03;
const PanelActionWord kSetBody[] = {pa_head(kChildBody, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
// Repeats the rows of kMap and adds the body command; a change to how notes end belongs in both
// maps.
const PANEL_MAP_ENTRY kHeadedMap[] = {
    {8, UI_KIND_INTERNAL, kStart},
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetText},
    {NOTE_COMMAND_SECOND, UI_KIND_COMMAND, kSetBody},
    {TIMER_NOTIFY_FIRST, kChildTimer, kFinished},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT, kByEnd},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kFinished},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kFinished},
    {0, 0, nullptr},
};

const AttrWord kWarningTimer[] = {3, attr_long(ATTR_TIMER_FIRST), 3000};
const AttrWord kNoticeTimer[] = {3, attr_long(ATTR_TIMER_FIRST), 1500};
// PANEL_ZONE_LAST marks the final child, so a child added behind the timer has to take it over.
const PANEL_CHILD_ENTRY kWarningChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kTextAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kWarningTimer, nullptr, 0},
};
const PANEL_CHILD_ENTRY kNoticeChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kTextAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kNoticeTimer, nullptr, 0},
};

const PANEL_CHILD_ENTRY kHeadedChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, kHeadingZone, 0, kTextAttrs, nullptr, 0},
    {kChildBody, 0, &LabelWidget_Class.base, kBodyZone, 0, kTextAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kNoticeTimer, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION NOTE_WARNING = {kWarningChildren, kMap, 0x180};
const PANEL_DEFINITION NOTE_NOTICE = {kNoticeChildren, kMap, 0x180};
const PANEL_DEFINITION NOTE_WAIT = {kNoticeChildren, kMap, 0x180};
const PANEL_DEFINITION NOTE_PLAIN = {kNoticeChildren, kMap, 0x180};
const PANEL_DEFINITION NOTE_NOTICE_HEADED = {kHeadedChildren, kHeadedMap, kHeadedLayout};
