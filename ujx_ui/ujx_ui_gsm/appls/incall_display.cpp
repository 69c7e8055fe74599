// The in-call application's display: the view chosen from the call list and
// the modes, the panel of the view, the call lines and their graphics.
#include <cstring>
#include <utility>

#include "incall_app_local.h"
#include "incall_menu.h"
#include "indicator_app.h"
#include "soft_ind_appl.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

// ---- The panels ----

// Layout 0x1C2: three call lines, each with its call's state graphic
// before it (with one call the second line names the call's state); the
// options key on the left soft key, the default operation on the right one.
constexpr std::uint16_t kLayout = 0x1C2;
constexpr std::uint16_t kLeftSoftKey = 3, kRightSoftKey = 4;
constexpr std::uint16_t kZoneLeftSoftKey = 21, kZoneRightSoftKey = 25;
constexpr std::uint16_t kLeft = 1;
constexpr OocWord kCallScreens = 11;
// The right soft key's text: the default operation's (0x99), or ending the
// emergency call's while the phone is not ready for more (0x9B).
constexpr std::uint16_t kCmdSoftKey = 0x99, kCmdSoftKeyEnd = 0x9B;

#define SET_TEXT(item) {pa_head(item, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT}
#define SET_GRAPHIC(item) {pa_head(item, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_ANIM_ID}
const PanelActionWord kSetLine[3][3] = {SET_TEXT(INCALL_ITEM_LINE), SET_TEXT(INCALL_ITEM_LINE + 1),
                                        SET_TEXT(INCALL_ITEM_LINE + 2)};
const PanelActionWord kSetGraphic[3][3] = {SET_GRAPHIC(INCALL_ITEM_GRAPHIC), SET_GRAPHIC(INCALL_ITEM_GRAPHIC + 1),
                                           SET_GRAPHIC(INCALL_ITEM_GRAPHIC + 2)};
const PanelActionWord kSetSoftKey[] = SET_TEXT(kRightSoftKey);
#undef SET_TEXT
#undef SET_GRAPHIC

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_TWO), code, 0};
NOTIFY(kSendKey, 161)
NOTIFY(kOptions, 164)
NOTIFY(kDefaultOp, 165)
#undef NOTIFY
// The end key: notification 160 with argument 0 (release).
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, 160, PA_LAST | PA_ONE), 0};
const PanelActionWord kDigitUp[] = {pa_head(PA_NOTIFY, 16, PA_LAST | PA_NONE)};
constexpr std::uint16_t kRelease = UI_KEY_RELEASE;
const std::uint16_t kDigitKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#', 0};
// A digit key's press starts its DTMF tone (15) and types it (162); its
// release stops the tone (16).
#define DIGIT(name, c) \
    const PanelActionWord kDigit##name[] = {pa_head(PA_NOTIFY, 15, PA_ONE), c, pa_head(PA_NOTIFY, 162, PA_LAST | PA_ONE), c};
DIGIT(0, '0') DIGIT(1, '1') DIGIT(2, '2') DIGIT(3, '3') DIGIT(4, '4') DIGIT(5, '5') DIGIT(6, '6') DIGIT(7, '7')
DIGIT(8, '8') DIGIT(9, '9') DIGIT(Star, '*') DIGIT(Hash, '#')
#undef DIGIT

constexpr std::uint16_t kPress = UI_KEY_PRESS;
#define KEY(c, name) {static_cast<std::uint16_t>((c) | kPress), UI_KIND_EVENT, kDigit##name}
#define LINE(n) {INCALL_CMD_LINE + (n), UI_KIND_COMMAND, kSetLine[n]}, \
    {INCALL_CMD_GRAPHIC + (n), UI_KIND_COMMAND, kSetGraphic[n]}
const PANEL_MAP_ENTRY kMap[] = {
    LINE(0), LINE(1), LINE(2),
    {kCmdSoftKey, UI_KIND_COMMAND, kSetSoftKey},
    {kCmdSoftKeyEnd, UI_KIND_COMMAND, kSetSoftKey},
    {0xE001 | kPress, UI_KIND_EVENT, kEnd},
    {0xE005 | kPress, UI_KIND_EVENT, kSendKey},
    {0xE003 | kPress, UI_KIND_EVENT, kOptions},
    {0xE004 | kPress, UI_KIND_EVENT, kDefaultOp},
    KEY('0', 0), KEY('1', 1), KEY('2', 2), KEY('3', 3), KEY('4', 4), KEY('5', 5), KEY('6', 6), KEY('7', 7),
    KEY('8', 8), KEY('9', 9), KEY('*', Star), KEY('#', Hash),
    {kRelease, UI_KIND_CODE_SET, kDigitKeys},
    {0, UI_KIND_EVENT | PANEL_MAP_LAST, kDigitUp},
    {0, 0, nullptr},
};
#undef KEY
#undef LINE

const ucs2_char kEmpty[] = {0};
const AttrWord kLineAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kLeft)};
const AttrWord kOptionsAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(INCALL_MENU_TXT_TITLE))};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {INCALL_ITEM_LINE, 0, &LabelWidget_Class.base, 0x01, 0, kLineAttrs, nullptr, 0},
    {INCALL_ITEM_GRAPHIC, 0, &AnimationWidget_Class.base, 0x11, 0, nullptr, nullptr, 0},
    {INCALL_ITEM_LINE + 1, 0, &LabelWidget_Class.base, 0x02, 0, kLineAttrs, nullptr, 0},
    {INCALL_ITEM_GRAPHIC + 1, 0, &AnimationWidget_Class.base, 0x12, 0, nullptr, nullptr, 0},
    {INCALL_ITEM_LINE + 2, 0, &LabelWidget_Class.base, 0x03, 0, kLineAttrs, nullptr, 0},
    {INCALL_ITEM_GRAPHIC + 2, 0, &AnimationWidget_Class.base, 0x13, 0, nullptr, nullptr, 0},
    {kLeftSoftKey, 0, &LabelWidget_Class.base, kZoneLeftSoftKey, 0, kOptionsAttrs, nullptr, 0},
    {kRightSoftKey, 0, &LabelWidget_Class.base, kZoneRightSoftKey | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};

// The states a single call's second line names.
const ucs2_char kHeld[] = {'O', 'n', ' ', 'h', 'o', 'l', 'd', 0};
const ucs2_char kWaiting[] = {'W', 'a', 'i', 't', 'i', 'n', 'g', 0};

void Copy(ucs2_char* out, const ucs2_char* src, unsigned capacity) {
    unsigned n = 0;
    for (; src && src[n] && n < capacity; ++n) out[n] = src[n];
    out[n] = 0;
}

// ---- Soft indicators and the call indicator ----

// The soft indications of the call lines (one per line with several calls,
// one for a single call and one for a single call of kind 11: a graphic
// and a text each) and the muted mark, by the first item of their
// definitions.
constexpr std::uint16_t kSoftIndLines[3] = {50, 52, 54};
constexpr std::uint16_t kSoftIndSingle = 56, kSoftIndSingleKind11 = 58, kSoftIndMuted = 134;
constexpr std::uint16_t kCallIndicator = 2;
constexpr std::uint16_t kTxtMuted = 2277;

const AttrWord kMutedParam[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtMuted))};

void SoftShow(InCallApp* a, std::uint16_t item, const AttrWord* param) {
    if (const PANEL_CHILD_ENTRY* d = soft_ind_definition(item))
        ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(d), ooc_ptr(param), 0);
}
void SoftRemove(InCallApp* a, std::uint16_t item) {
    if (const PANEL_CHILD_ENTRY* d = soft_ind_definition(item)) ooc_send1(a, PANELAPP_SOFT_IND_3, ooc_ptr(d));
}

// ---- Lines ----

constexpr std::uint32_t kGraphic[8][3] = {
    {}, {0x80000047, 0x8000004B, 0x8000004E}, {}, {0x80000046, 0x8000004A, 0x8000004D}, {},
    {0x80000046, 0x8000004A, 0x8000004D}, {0x80000049, 0x80000049, 0x80000049},
    {0x80000048, 0x8000004C, 0x8000004F}};

std::uint8_t LineKind(std::uint8_t status) {
    switch (status) {
        case 1: case 3: case 6: case 7: return status;
        default: return 5;
    }
}
std::uint8_t LineMode(std::uint8_t kind) {
    if (kind == 1 || kind == 3) return 1;
    if (kind == 8 || kind == 9) return 2;
    return 0;
}

// A line's graphic: the multi-call table, or the single-call one, where a
// held data call has none.
std::uint32_t LineGraphic(const InCallLine& line, bool several) {
    if (line.kind >= 8 || line.mode >= 3) return 0;
    if (line.kind == 6 && line.mode != 0 && !several) return 0;
    return kGraphic[line.kind][line.mode];
}

const std::uint8_t* Rec(const InCallApp* a, std::uint8_t slot) {
    return slot < INCALL_SLOTS && a->calls.used[slot] ? a->calls.record[slot] : nullptr;
}

bool AnyCall(const InCallApp* a) {
    for (std::uint8_t u : a->calls.used)
        if (u) return true;
    return false;
}

void Open(InCallApp* a) {
    const bool calls = AnyCall(a);
    const PANEL_DEFINITION* panel = nullptr;
    if (a->view <= 15) panel = &incall_panel;
    else if (a->view == 20 || a->view == 22) panel = &incall_entry_panel;
    else if (calls && a->view != INCALL_NO_VIEW) panel = &incall_second_panel;
    if (!panel) {
        a->panel_state = 0;
        return;
    }
    a->panel_state = 0xFFFFFFFFu;
    // At the front of the call screens' panel (handle 11 of the default
    // parent), behind the panels opened in the default parent itself: the
    // outgoing call screen shows over it while a call is set up.
    ooc_send(a, PANELAPP_OPEN, ooc_ptr(panel), 1, kCallScreens);
}

void Fill(InCallApp* a) {
    const InCallLine& l1 = a->lines[0];
    const InCallLine& l2 = a->lines[1];
    const ucs2_char* second = l2.text;
    if (!l2.text[0]) {
        switch (l1.kind) {
            case 1: second = kWaiting; break;
            case 3: second = TEXT_ID(1992); break;
            case 6: second = kHeld; break;
            case 7: second = TEXT_ID(1992); break;
            default: second = TEXT_ID(1784); break;
        }
        // An outgoing call still being set up is "Calling".
        const std::uint8_t o = a->calls.role[INCALL_OUTGOING];
        if (o != INCALL_NONE && a->lines[0].kind == 5 && Rec(a, o)) second = TEXT_ID(1992);
    }
    // Each line with a call shows its text and its state's graphic; with
    // one call the second line names its state, without a graphic.
    for (unsigned n = 0; n < 3; ++n) {
        const InCallLine& l = a->lines[n];
        const ucs2_char* text = n == 1 ? second : l.text;
        const OocWord graphic = l.text[0] ? static_cast<OocWord>(l.param[2]) : 0;
        ooc_send(a, PANELAPP_COMMAND, INCALL_CMD_LINE + n, ooc_ptr(text), 0);
        ooc_send(a, PANELAPP_COMMAND, INCALL_CMD_GRAPHIC + n, graphic, 0);
    }
}

// Each line with a text gets the graphic of its kind and mode and shows its
// soft indication: the line's own with several calls, the single call's
// (its kind-11 variant for an active call of kind 11) with one.
void LineIndicators(InCallApp* a, bool kind11) {
    const bool several = a->calls.call_count >= 2;
    for (unsigned n = 0; n < 3; ++n) {
        InCallLine& line = a->lines[n];
        if (!line.text[0]) continue;
        line.param[2] = LineGraphic(line, several);
        const std::uint16_t item = several ? kSoftIndLines[n] : kind11 ? kSoftIndSingleKind11 : kSoftIndSingle;
        SoftShow(a, item, line.param);
    }
}

}  // namespace

const PANEL_DEFINITION incall_panel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION incall_second_panel = {kChildren, kMap, kLayout};

// The call server fills the first text with the caller's name only; a call
// without one shows its number, the second text.
void incall_call_text(const std::uint8_t* r, ucs2_char* out, unsigned capacity) {
    for (const auto& [length, at] : {std::pair<unsigned, unsigned>{r[INCALL_REC_TEXT_LENGTH], INCALL_REC_TEXT},
                                     std::pair<unsigned, unsigned>{r[INCALL_REC_TEXT2_LENGTH], INCALL_REC_TEXT2}}) {
        if (length == 0) continue;
        unsigned i = 0;
        for (; i < length && i < capacity; ++i) std::memcpy(&out[i], r + at + 2 * i, 2);
        out[i] = 0;
        return;
    }
    const ucs2_char* t = text_format(text_get(TEXT_ID(1675), text_current_language), r[INCALL_REC_NUMBER]);
    Copy(out, t, capacity);
}

void incall_view_recompute(InCallApp* a) {
    const std::uint8_t before = a->view;
    (void)before;
    std::uint8_t base = incall_call_list_view(&a->calls);
    if (base == INCALL_NO_VIEW) {
        a->view = INCALL_NO_VIEW;
        if (!a->end_key_suspended) incall_end_key_service(a, 2);
        return;
    }
    bool skip = false;
    const std::uint8_t o = a->calls.role[INCALL_OUTGOING];
    if (o != INCALL_NONE && a->calls.record[o][INCALL_REC_STATUS] == 2) skip = true;
    const std::uint8_t c = a->calls.role[INCALL_CHANGING];
    if (!skip && a->call_setup_pending && c != INCALL_NONE && a->calls.record[c][INCALL_REC_TARGET] == 2) {
        a->call_setup_pending = 0;
        skip = true;
    }
    if (!skip) {
        unsigned typed = 0;
        while (typed < INCALL_TYPED_MAX && a->typed[typed]) ++typed;
        const std::uint8_t overrides[] = {a->dtmf_view, a->number_entry_view,
                                          static_cast<std::uint8_t>(typed ? 15 : INCALL_NO_VIEW), a->delegate_view,
                                          static_cast<std::uint8_t>(a->muted ? 14 : INCALL_NO_VIEW)};
        for (std::uint8_t v : overrides)
            if (v != INCALL_NO_VIEW) {
                a->view = v;
                return;
            }
    }
    a->view = base;
}

void incall_lines_build(InCallApp* a) {
    std::memset(a->lines, 0, sizeof a->lines);
    unsigned count = 0;
    bool conference_shown = false;
    const bool several = a->calls.call_count >= 2;
    for (std::uint8_t id : a->calls.display_order) {
        if (id == INCALL_NONE || count >= 3) continue;
        const std::uint8_t s = incall_call_list_find_id(&a->calls, id);
        if (s == INCALL_NONE) continue;
        const std::uint8_t* r = a->calls.record[s];
        InCallLine& line = a->lines[count];
        if (r[INCALL_REC_MPTY] == 1) {
            if (conference_shown) continue;
            conference_shown = true;
            Copy(line.text, text_get(TEXT_ID(1788), text_current_language), INCALL_LINE_MAX);
        } else {
            incall_call_text(r, line.text, INCALL_LINE_MAX);
        }
        line.kind = LineKind(r[INCALL_REC_STATUS]);
        line.mode = LineMode(r[INCALL_REC_KIND]);
        line.param[0] = 5;
        line.param[1] = attr_long(ATTR_ANIM_ID);
        line.param[2] = LineGraphic(line, several);
        line.param[3] = attr_long(ATTR_TEXT);
        line.param[4] = ooc_ptr(line.text);
        ++count;
    }
}

void incall_redraw(InCallApp* a) {
    if (a->call_setup_pending && a->number_entry_view >= 20 && a->number_entry_view <= 23) {
        a->call_setup_pending = 0;
        return;
    }
    if (a->panel_state == 0) {
        Open(a);
    } else if (a->panel_state == 0xFFFFFFFFu) {
        a->redraw_pending = 1;
    } else {
        ooc_send0(a, PANELAPP_CLOSE);
    }
}

void incall_panel_opened(InCallApp* a, std::uint32_t handle) {
    a->panel_state = handle ? handle : 1;
    if (a->redraw_pending) {
        a->redraw_pending = 0;
        incall_redraw(a);
        return;
    }
    const bool calls = AnyCall(a);
    if (calls && a->view != INCALL_NO_VIEW && !a->end_key_suspended) incall_end_key_service(a, 1);
    if (a->view == 20 || a->view == 22) {
        incall_entry_fill(a);
        return;
    }
    if (a->view <= 15 || calls) {
        if (a->view == 14) SoftShow(a, kSoftIndMuted, kMutedParam);
        if (a->view <= 14) {
            const bool ready = a->service_ready == 3;
            const std::uint8_t act = a->calls.role[INCALL_ACTIVE];
            const bool kind11 = act != INCALL_NONE && a->calls.record[act][INCALL_REC_KIND] == 11;
            // The right soft key runs the operation the options menu would
            // offer first; none leaves it blank.
            std::uint16_t command = kCmdSoftKey;
            if (ready || !kind11) {
                a->default_operation = a->muted ? 7 : incall_menu_default_item();
            } else {
                a->default_operation = 11;
                command = kCmdSoftKeyEnd;
            }
            const std::uint16_t text = incall_menu_item_softkey_text(a->default_operation);
            a->softkey_text = text;
            ooc_send(a, PANELAPP_COMMAND, command, text ? ooc_ptr(TEXT_ID(text)) : ooc_ptr(kEmpty), 0);
            if (calls) LineIndicators(a, kind11);
        }
        Fill(a);
        incall_menu_start_pending(a);
        return;
    }
    ooc_send0(a, PANELAPP_CLOSE);
}

void incall_panel_closed(InCallApp* a) {
    a->panel_state = 0;
    if (a->view != INCALL_NO_VIEW && AnyCall(a)) Open(a);
}

void incall_line_indicators_remove(InCallApp* a) {
    for (std::uint16_t item : kSoftIndLines) SoftRemove(a, item);
    SoftRemove(a, kSoftIndSingle);
    SoftRemove(a, kSoftIndSingleKind11);
}

void incall_muted_indicator_remove(InCallApp* a) { SoftRemove(a, kSoftIndMuted); }

void incall_call_indicator(InCallApp* a, bool shown) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(kCallIndicator);
    if (shown) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(d), 0, 0);
    else ooc_send1(a, PANELAPP_INDICATOR_3, ooc_ptr(d));
}
