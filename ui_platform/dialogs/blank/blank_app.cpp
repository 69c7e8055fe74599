// The blank screen dialog.
#include "blank_app.h"

#include "blank_deleg.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

blank_delegApplication* B(DialogFrame* d) { return reinterpret_cast<blank_delegApplication*>(d); }

// ---- The blank panel ----

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kRightZone = 25, kMiddleZone = 30;
constexpr std::uint16_t kPressed = UI_KEY_PRESS, kReleased = UI_KEY_RELEASE;

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kEndKey, BLANK_NTF_END_KEY)
NOTIFY(kLeft, BLANK_NTF_LEFT)
NOTIFY(kRight, BLANK_NTF_RIGHT)
NOTIFY(kBack, BLANK_NTF_BACK)
NOTIFY(kDigit, BLANK_NTF_DIGIT)
#undef NOTIFY
// A command's first value becomes a widget's text.
#define SET_TEXT(name, child)                                                                              \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, \
                                    ATTR_TEXT};
SET_TEXT(kLeftText, BLANK_CHILD_LEFT)
SET_TEXT(kRightText, BLANK_CHILD_RIGHT)
#undef SET_TEXT
const PanelActionWord kShowExtra[] = {pa_head(BLANK_CHILD_EXTRA, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN,
                                      1};

#define DIGIT(c) {static_cast<std::uint16_t>((c) | kPressed), UI_KIND_EVENT, kDigit}
const PANEL_MAP_ENTRY kMap[] = {
    {BLANK_CMD_LEFT_TEXT, UI_KIND_COMMAND, kLeftText},
    {BLANK_CMD_RIGHT_TEXT, UI_KIND_COMMAND, kRightText},
    {BLANK_CMD_EXTRA, UI_KIND_COMMAND, kShowExtra},
    {0xE002 | kReleased, UI_KIND_EVENT, kEndKey},
    {0xE003 | kPressed, UI_KIND_EVENT, kLeft},
    {0xE004 | kPressed, UI_KIND_EVENT, kRight},
    {0xE006 | kPressed, UI_KIND_EVENT, kBack},
    DIGIT('0'), DIGIT('1'), DIGIT('2'), DIGIT('3'), DIGIT('4'), DIGIT('5'), DIGIT('6'), DIGIT('7'), DIGIT('8'),
    DIGIT('9'), DIGIT('*'),
    {'#' | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kDigit},
    {0, 0, nullptr},
};
#undef DIGIT

const ucs2_char kEmpty[] = {0};
const ucs2_char kExtraMark[] = {'.', '.', '.', 0};
const AttrWord kLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kExtraAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kExtraMark), attr_short(ATTR_SHOWN, 0)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {BLANK_CHILD_LEFT, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {BLANK_CHILD_RIGHT, 0, &ButtonWidget_Class.base, kRightZone, 0, kRightAttrs, nullptr, 0},
    {BLANK_CHILD_EXTRA, 0, &LabelWidget_Class.base, kMiddleZone | PANEL_ZONE_LAST, 0, kExtraAttrs, nullptr, 0},
};

// ---- Dispatcher ----

enum : std::uint16_t { kStart = 0, kRequest = 1, kResult = 2 };

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    blank_delegApplication* b = B(d);
    switch (event) {
        case kStart: d->state = BLANK_STATE_WAITING; break;
        case kRequest:
            blank_deleg_TakeStartRecord(b);
            d->state = BLANK_STATE_SHOWN;
            if (d->wanted != BLANK_STATE_SHOWN)
                DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, BLANK_STATE_SHOWN, &blank_deleg_panel, 0);
            break;
        case kResult:
            DialogFrame_Report(d, static_cast<std::uint16_t>(a1));
            DialogFrame_ReleasePanel(d);
            DialogFrame_End(d);
            break;
        default: break;
    }
}

void Configure(DialogFrame* d, std::uint8_t) {
    blank_delegApplication* b = B(d);
    if (b->first != 0) ooc_send(d, PANELAPP_COMMAND, BLANK_CMD_LEFT_TEXT, b->first, 0);
    if (b->second != 0) ooc_send(d, PANELAPP_COMMAND, BLANK_CMD_RIGHT_TEXT, b->second, 0);
    if (blank_deleg_DigitKeyEnds(b) == BLANK_DELEG_YES) ooc_send(d, PANELAPP_COMMAND, BLANK_CMD_EXTRA, 0, 0);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord, OocWord) {
    blank_delegApplication* b = B(d);
    const bool shown = d->state == BLANK_STATE_SHOWN;
    std::uint16_t result = 0;
    switch (code) {
        case BLANK_NTF_END_KEY:
            if (shown && blank_deleg_EndKeyEnds(b) == BLANK_DELEG_YES) result = BLANK_DELEG_KEY;
            break;
        case BLANK_NTF_LEFT:
            if (shown) result = BLANK_DELEG_LEFT;
            break;
        case BLANK_NTF_RIGHT:
            if (shown) result = BLANK_DELEG_RIGHT;
            break;
        case BLANK_NTF_BACK:
            if (d->wanted == BLANK_STATE_SHOWN) result = BLANK_DELEG_BACK;
            break;
        case BLANK_NTF_DIGIT:
            if (shown && blank_deleg_DigitKeyEnds(b) == BLANK_DELEG_YES) result = BLANK_DELEG_KEY;
            break;
        default: break;
    }
    if (result != 0) Dispatch(d, kResult, result, 0, 0);
}

const DialogTraits kTraits = {
    /*stack_capacity=*/0,
    /*timer=*/false,
    /*panel_states=*/1u << BLANK_STATE_SHOWN,
    /*start_event=*/kStart,
    Dispatch,
    Configure,
    Notified,
    /*timer_expired=*/nullptr,
    /*cleanup=*/nullptr,
    /*resource=*/0,
    /*subscriptions=*/nullptr,
};

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    blank_delegApplication* b = static_cast<blank_delegApplication*>(o);
    b->first = b->second = 0;
    b->start = nullptr;
    b->keep_on_end_key = 0;
    return DialogFrame_Construct(o, &kTraits, &blank_delegApplication_Class, a1, a2, a3);
}

OocWord StartRecord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (d->state != BLANK_STATE_WAITING) return 0;
    B(d)->start = ooc_as<const BLANK_START_RECORD>(a1);
    Dispatch(d, kRequest, 0, 0, 0);
    return 1;
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    DialogFrame* d = DialogFrame_Of(o);
    if (d->state != BLANK_STATE_WAITING) return 0;
    blank_delegApplication* b = B(d);
    b->start = nullptr;
    b->first = a1;
    b->second = a2;
    b->keep_on_end_key = static_cast<std::uint8_t>(a3);
    Dispatch(d, kRequest, 0, 0, 0);
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {BLANK_DELEG_START_RECORD, StartRecord},
    {BLANK_DELEG_START, Start},
    {0, nullptr},
};

}  // namespace

const PANEL_DEFINITION blank_deleg_panel = {kChildren, kMap, kLayout};

const OocClass blank_delegApplication_Class = {&blank_delegApplication_Class, &PanelApp_Class, kEvents, 7,
                                               sizeof(blank_delegApplication), "blank_delegApplication"};

void* blank_delegApplication_create(OocWord, void* caller) {
    return DialogFrame_Create(&blank_delegApplication_Class, 0, caller);
}
