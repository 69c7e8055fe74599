// The mode trees: one input panel per input method, with the timers, the
// sound widget and the event map that ties the method to them and to the
// editor panel around it.
#include "im_modes.h"

#include "im_abstr.h"
#include "im_form.h"
#include "im_manager.h"
#include "im_multitap.h"
#include "im_numeric.h"
#include "im_roman.h"
#include "im_special.h"
#include "im_stdnum.h"
#include "im_t9.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_scrollbar.h"
#include "wgt_soundlight.h"
#include "wgt_timer.h"

namespace {

// Input methods of the modes keep the cursor at the ends of the text (0xC058
// 0) or wrap it round (1); writable for im_modes_set_cursor_wrap.
AttrWord kMethodAttributes[] = {2, attr_short(0xC058, 0)};

// ---- Timers ----

// The one-shot period of each timer widget (attribute 0x3021); the lists
// stay writable so that im_modes_set_timer_period reaches the panels made
// afterwards.
AttrWord kTimer9[] = {3, attr_long(ATTR_TIMER_FIRST), 1000};
AttrWord kTimer10[] = {3, attr_long(ATTR_TIMER_FIRST), 1000};
AttrWord kTimer20[] = {3, attr_long(ATTR_TIMER_FIRST), 1500};
AttrWord kTimer21[] = {3, attr_long(ATTR_TIMER_FIRST), 500};
AttrWord kTimer22[] = {3, attr_long(ATTR_TIMER_FIRST), 100};
AttrWord kTimer27[] = {3, attr_long(ATTR_TIMER_FIRST), 1000};
AttrWord kTimer14[] = {3, attr_long(ATTR_TIMER_FIRST), 1500};

AttrWord* TimerList(std::uint16_t timer) {
    switch (timer) {
        case MT_TIMER_KEY: return kTimer9;
        case MT_TIMER_CLEAR: return kTimer10;
        case MT_TIMER_HASH: return kTimer20;
        case MT_TIMER_BLINK: return kTimer21;
        case MT_TIMER_REPEAT: return kTimer22;
        case MT_TIMER_ACCEL: return kTimer27;
        case T9_TIMER_HASH: return kTimer14;
        default: return nullptr;
    }
}

#define TIMER(id, list) {id, 0, &TimerWidget_Class.base, 0, 0, list, nullptr, 0}
#define TIMERS                                                                                            \
    TIMER(MT_TIMER_CLEAR, kTimer10), TIMER(MT_TIMER_KEY, kTimer9), TIMER(MT_TIMER_HASH, kTimer20),      \
        TIMER(MT_TIMER_BLINK, kTimer21), TIMER(MT_TIMER_REPEAT, kTimer22), TIMER(MT_TIMER_ACCEL, kTimer27), \
        {IM_SOUND_ID, 0, &SoundWidget_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0}
#define METHOD(cls) \
    {IM_WIDGET_ID, 0, &cls.base, IM_ZONE, 0, kMethodAttributes, nullptr, ooc_ptr(&imm_layout_value)}

// ---- The input panels' event map ----

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
constexpr std::uint16_t kClearKey = 0xE004, kLeftSoftKey = 0xE003;

// To the method, to a timer, to the application (through the editor panel).
#define TO_METHOD(name, event) const PanelActionWord name[] = {pa_head(IM_WIDGET_ID, event, PA_LAST | kFromR), 0, 0, 0};
#define START(name, timer) const PanelActionWord name[] = {pa_head(timer, TIMER_START, PA_LAST | PA_NONE)};
#define STOP(name, timer) const PanelActionWord name[] = {pa_head(timer, TIMER_STOP, PA_LAST | PA_NONE)};
#define COMMAND(name, timer) const PanelActionWord name[] = {pa_head(IM_WIDGET_ID, IM_COMMAND, PA_LAST | PA_ONE), timer};
#define PASS(name, code) const PanelActionWord name[] = {pa_head(PA_PARENT_OR_NOTIFY, code, PA_LAST | kFromR), 0, 0, 0};

// The panel's creation event (8) starts the method: the panel is shown
// with the mode.
const PanelActionWord kActivate[] = {pa_head(IM_WIDGET_ID, IM_ACTIVATE, PA_LAST | PA_NONE)};
START(kStart9, MT_TIMER_KEY) STOP(kStop9, MT_TIMER_KEY)
START(kStart10, MT_TIMER_CLEAR) STOP(kStop10, MT_TIMER_CLEAR)
START(kStart20, MT_TIMER_HASH) STOP(kStop20, MT_TIMER_HASH)
START(kStart21, MT_TIMER_BLINK) STOP(kStop21, MT_TIMER_BLINK)
START(kStart22, MT_TIMER_REPEAT) STOP(kStop22, MT_TIMER_REPEAT)
START(kStart27, MT_TIMER_ACCEL) STOP(kStop27, MT_TIMER_ACCEL)
const PanelActionWord kStopAll[] = {pa_head(MT_TIMER_CLEAR, TIMER_STOP, PA_NONE),
                                    pa_head(MT_TIMER_HASH, TIMER_STOP, PA_NONE),
                                    pa_head(MT_TIMER_KEY, TIMER_STOP, PA_LAST | PA_NONE)};
COMMAND(kCommand9, MT_TIMER_KEY) COMMAND(kCommand20, MT_TIMER_HASH) COMMAND(kCommand21, MT_TIMER_BLINK)
COMMAND(kCommand22, MT_TIMER_REPEAT) COMMAND(kCommand27, MT_TIMER_ACCEL)
const PanelActionWord kCommand10[] = {pa_head(IM_WIDGET_ID, IM_COMMAND, PA_ONE), MT_TIMER_CLEAR,
                                      pa_head(IM_SOUND_ID, SOUND_PLAY, PA_LAST | PA_NONE)};

// The clear key: its press is offered to the children, where the clear
// soft key (widget 4, shown while there is text) takes it and reports it;
// that report and the key's release go to the method.
const PanelActionWord kSoftPressed[] = {pa_head(IM_WIDGET_ID, IM_SOFT_KEY, PA_LAST | PA_TWO), kClearKey, KEY_EV_PRESS};
const PanelActionWord kSoftReleased[] = {pa_head(IM_WIDGET_ID, IM_SOFT_KEY, PA_LAST | PA_TWO), kClearKey,
                                         KEY_EV_RELEASE};
const PanelActionWord kMultiPressed[] = {pa_head(IM_WIDGET_ID, MT_CLEAR_KEY, PA_LAST | PA_TWO), kClearKey,
                                         KEY_EV_PRESS};
const PanelActionWord kMultiReleased[] = {pa_head(IM_WIDGET_ID, MT_CLEAR_KEY, PA_LAST | PA_TWO), kClearKey,
                                          KEY_EV_RELEASE};

// The application's commands to the method.
TO_METHOD(kSetText, IM_SET_TEXT) TO_METHOD(kSubmit, IM_SUBMIT) TO_METHOD(kClearText, IM_CLEAR)
TO_METHOD(kExchange, IM_EXCHANGE) TO_METHOD(kLabel, IM_3603) TO_METHOD(kAsk185, IM_ASK_185)
TO_METHOD(kFont, MT_FONT) TO_METHOD(kCase, 0x3607) TO_METHOD(kOption, MT_OPTION)
TO_METHOD(kSetCursor, IM_SET_CURSOR) TO_METHOD(kDeleteRange, IM_DELETE_RANGE) TO_METHOD(k3613, 0x3613)
TO_METHOD(k3614, 0x3614) TO_METHOD(k3616, 0x3616) TO_METHOD(kPredictive, MT_PREDICTIVE_ON)

// The requests that change the mode replace this panel and its method:
// they reach the editor panel through the panel server's queue, after the
// method's event has ended. Renamed on the way: 185, 187, 189 and 191 as
// 184, 186, 188 and 190.
#define QUEUE(name, code) const PanelActionWord name[] = {pa_head(PA_QUEUE, code, PA_LAST | kFromR), 0, 0, 0};
QUEUE(kAs184, 184) QUEUE(kAs186, 186) QUEUE(kAs188, 188) QUEUE(kAs190, 190)
QUEUE(kPassCode98, 98) QUEUE(kPassCode100, 100) QUEUE(kPassCode194, 194)
PASS(kAs91, 91) PASS(kAs90, 90)

#define ON(code, actions) {code, UI_KIND_EVENT, actions}
#define EXPIRY(timer, actions) {TIMER_NOTIFY_FIRST, timer, actions}
#define UNCHANGED(code) {code, UI_KIND_EVENT, kPassCode##code}

// PASS with the record's own code: one list per code.
#define PASS_SAME(code) PASS(kPassCode##code, code)
PASS_SAME(5) PASS_SAME(6) PASS_SAME(96) PASS_SAME(97) PASS_SAME(99) PASS_SAME(103) PASS_SAME(137) PASS_SAME(180)
PASS_SAME(182) PASS_SAME(243) PASS_SAME(261)

#define SHARED_ENTRIES                                                                                            \
    {8, UI_KIND_INTERNAL, kActivate}, ON(MT_KEY_TIMER_START, kStart9), ON(MT_KEY_TIMER_STOP, kStop9),                          \
        ON(ROMAN_KEY_TIMER_START, kStart9), ON(ROMAN_KEY_TIMER_STOP, kStop9), ON(MT_CLEAR_TIMER_START, kStart10), \
        ON(MT_CLEAR_TIMER_STOP, kStop10), ON(ROMAN_HASH_TIMER_START, kStart20), ON(ROMAN_HASH_TIMER_STOP, kStop20), \
        ON(MT_BLINK_START, kStart21), ON(229, kStop21), ON(MT_REPEAT_START, kStart22), ON(MT_REPEAT_STOP, kStop22), \
        ON(MT_ACCEL_START, kStart27), ON(MT_ACCEL_STOP, kStop27), ON(ROMAN_TIMERS_STOP, kStopAll),                \
        EXPIRY(MT_TIMER_KEY, kCommand9), EXPIRY(MT_TIMER_CLEAR, kCommand10), EXPIRY(MT_TIMER_HASH, kCommand20),  \
        EXPIRY(MT_TIMER_BLINK, kCommand21), EXPIRY(MT_TIMER_REPEAT, kCommand22),                                 \
        EXPIRY(MT_TIMER_ACCEL, kCommand27), ON(174, kSetText), ON(175, kSubmit), ON(176, kClearText), \
        ON(179, kExchange), ON(181, kLabel), ON(183, kAsk185), ON(195, kFont), ON(196, kCase), ON(197, kOption),  \
        ON(248, kSetCursor), ON(249, kDeleteRange), ON(264, k3613), ON(265, k3614), ON(266, k3616),               \
        ON(225, kPredictive), ON(185, kAs184), ON(187, kAs186), ON(189, kAs188), ON(191, kAs190),                 \
        ON(MT_SOFT_KEY_SHOWN, kAs91), ON(MT_SOFT_KEY_REMOVED, kAs90), UNCHANGED(5), UNCHANGED(6), UNCHANGED(96),  \
        UNCHANGED(97), UNCHANGED(98), UNCHANGED(99), UNCHANGED(100), UNCHANGED(103), UNCHANGED(137),              \
        UNCHANGED(180), UNCHANGED(182), UNCHANGED(194), UNCHANGED(243), UNCHANGED(261)

// The clear key's press and release reach the method as 0x3602, the
// multi-tap method's as 0x9020.
const PANEL_MAP_ENTRY kInputMap[] = {
    SHARED_ENTRIES,
    {SOFTBUTTON_NOTIFY_PRESS, MT_CLEAR_SOFT_KEY_ID, kSoftPressed},
    {kClearKey | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kSoftReleased},
    {0, 0, nullptr},
};
// The predictive method starts its own key and hash timers (timer 14 is
// its hash window) and has two more soft keys: previous (6) on the clear
// key and spell or symbols (7) on the left soft key.
START(kStart14, T9_TIMER_HASH) STOP(kStop14, T9_TIMER_HASH) COMMAND(kCommand14, T9_TIMER_HASH)
const PanelActionWord kLeftSoftPressed[] = {pa_head(IM_WIDGET_ID, IM_SOFT_KEY, PA_LAST | PA_TWO), kLeftSoftKey,
                                            KEY_EV_PRESS};
const PANEL_MAP_ENTRY kT9Map[] = {
    SHARED_ENTRIES,
    ON(T9_NOTE_KEY_TIMER_START, kStart9), ON(T9_NOTE_KEY_TIMER_STOP, kStop9),
    ON(T9_NOTE_HASH_TIMER_START, kStart14), ON(T9_NOTE_HASH_TIMER_STOP, kStop14),
    EXPIRY(T9_TIMER_HASH, kCommand14),
    {SOFTBUTTON_NOTIFY_PRESS, MT_CLEAR_SOFT_KEY_ID, kSoftPressed},
    {SOFTBUTTON_NOTIFY_PRESS, T9_SOFT_PREVIOUS_ID, kSoftPressed},
    {SOFTBUTTON_NOTIFY_PRESS, T9_SOFT_SPELL_ID, kLeftSoftPressed},
    {kClearKey | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kSoftReleased},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kMultiMap[] = {
    SHARED_ENTRIES,
    {SOFTBUTTON_NOTIFY_PRESS, MT_CLEAR_SOFT_KEY_ID, kMultiPressed},
    {kClearKey | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kMultiReleased},
    {0, 0, nullptr},
};

const PANEL_CHILD_ENTRY kMulti[] = {METHOD(MULTILIM_Class), TIMERS};
const PANEL_CHILD_ENTRY kRoman[] = {METHOD(RomanIM_Class), TIMERS};
const PANEL_CHILD_ENTRY kNalvo[] = {METHOD(NalvoNumericIM_Class), TIMERS};
const PANEL_CHILD_ENTRY kT9[] = {METHOD(PT9IM_Class), TIMER(T9_TIMER_HASH, kTimer14), TIMERS};
const PANEL_CHILD_ENTRY kStdNum[] = {METHOD(StandNumericIM_Class), TIMERS};
const PANEL_CHILD_ENTRY kForm[] = {METHOD(InpFormIM_Class), TIMERS};

// The special characters: the table with the select and back soft keys,
// and the scroll bar that follows the table's rows (drawn after the table,
// which tells it the rows and the selection's row as it draws).
const PANEL_CHILD_ENTRY kSpecial[] = {
    softbutton_entry(3, 21, TEXT_ID(2752), 0xE003),
    softbutton_entry(5, 25, TEXT_ID(2731), KEY_CLEAR),
    {IM_WIDGET_ID, 0, &SpecialCharIM_Class.base, IM_ZONE, 0, kMethodAttributes, nullptr, ooc_ptr(&imm_layout_value)},
    {IM_SPECIAL_SCROLLBAR_ID, 0, &ScrollbarWidget_Class.base, PANEL_ZONE_LAST | IM_SPECIAL_SCROLLBAR_ZONE, 0, nullptr,
     nullptr, 0},
};
// The table's report (attribute, value) is set on the scroll bar.
const PanelActionWord kToScrollbar[] = {
    pa_head(IM_SPECIAL_SCROLLBAR_ID, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PANEL_MAP_ENTRY kSpecialMap[] = {
    {8, UI_KIND_INTERNAL, kActivate},
    {TABLE_NOTE_SCROLL, UI_KIND_EVENT, kToScrollbar},
    UNCHANGED(97), UNCHANGED(98), UNCHANGED(6), UNCHANGED(103),
    {187, UI_KIND_EVENT, kAs186}, {189, UI_KIND_EVENT, kAs188},
    {191, UI_KIND_EVENT | PANEL_MAP_LAST, kAs190},
    {0, 0, nullptr},
};

}  // namespace

const PANEL_DEFINITION im_tree_special = {kSpecial, kSpecialMap, 0};
const PANEL_DEFINITION im_tree_form = {kForm, kInputMap, 0};
const PANEL_DEFINITION im_tree_stdnum = {kStdNum, kInputMap, 0};
const PANEL_DEFINITION im_tree_t9 = {kT9, kT9Map, 0};
const PANEL_DEFINITION im_tree_roman = {kRoman, kInputMap, 0};
const PANEL_DEFINITION im_tree_multi = {kMulti, kMultiMap, 0};
const PANEL_DEFINITION im_tree_nalvo = {kNalvo, kInputMap, 0};

void im_modes_set_cursor_wrap(bool wrap) { kMethodAttributes[1] = attr_short(0xC058, wrap ? 1 : 0); }

bool im_modes_cursor_wrap() { return kMethodAttributes[1] == attr_short(0xC058, 1); }

void im_modes_set_timer_period(std::uint16_t timer, std::uint32_t ms) {
    if (AttrWord* list = TimerList(timer)) list[2] = ms;
}

std::uint32_t im_modes_timer_period(std::uint16_t timer) {
    const AttrWord* list = TimerList(timer);
    return list ? static_cast<std::uint32_t>(list[2]) : 0;
}
