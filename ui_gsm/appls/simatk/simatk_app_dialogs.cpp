// The dialog commands of the SIM toolkit application (see
// simatk_app_dialogs.h).
#include "simatk_app_dialogs.h"

#include <cstring>

#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "im_multitap.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "simatk_app.h"
#include "simatk_app_commands.h"
#include "srv_atk.h"
#include "text.h"
#include "ui_types.h"
#include "panel.h"
#include "wgt_core.h"
#include "wgt_editbox.h"
#include "wgt_label.h"
#include "wgt_progress.h"
#include "wgt_timer.h"
#include "wgt_text.h"

namespace {

using App = ujx2_simatkApplication;

constexpr std::uint16_t kTimeWait = 60000, kTimeShort = 3000, kTimeHelp = 15000;
constexpr std::uint32_t kNoteText = 0x30040002;
constexpr std::uint16_t kMaxInput = 160;
// Junctions of the dialogs run by the shared machine.
constexpr std::uint16_t kJnDisplayText = 3, kJnEditor = 7, kJnPromptOnly = 21;
// Options list flags: the focus moves reported.
constexpr std::uint32_t kOptionsFlags = 512;
constexpr std::uint16_t kTxtCharPrompt = 2538, kTxtTextPrompt = 2539, kTxtDigitPrompt = 2540,
                        kTxtNumberPrompt = 2541, kTxtRange = 2552, kTxtExactly = 2553, kTxtOne = 2554,
                        kTxtSelectTitle = 2560;
// Outcome selectors of SELECT ITEM and PLAY TONE.
constexpr std::uint16_t kSelBack = 8, kSelHelp = 9, kSelGone = 10, kSelChosen = 11, kSelTerminated = 12,
                        kSelUnable = 13, kSelNoResponse = 29, kSelToneDone = 0, kSelToneUnable = 7;

// The prompt of the editor (the card's text or a text id) and the note
// records (pointer-sized words: count, attribute, text).
const ucs2_char* g_prompt = nullptr;
AttrWord g_remaining[3];
AttrWord g_length_note[3];
ucs2_char* g_note_text = nullptr;
const ucs2_char kEmpty[] = {0};

// The note panel of the input length (below).
extern const PANEL_DEFINITION kLengthNotePanel;

bool EnsureTextBuffer(App* a) {
    if (!a->text_buffer)
        a->text_buffer = static_cast<ucs2_char*>(SM_ZeroedAlloc((SIMATK_TEXT_BUFFER_CHARS + 1) * sizeof(ucs2_char)));
    return a->text_buffer != nullptr;
}

void Finish(App* a) {
    while (a->stack.depth) SM_StatePop(a->stack.stack());
    simatk_app_command_end(a);
}

// Alternating states: the first of the pair when the toggle was clear.
std::uint8_t Alternate(App* a, std::uint8_t first) {
    a->toggle ^= 1;
    return a->toggle ? first : static_cast<std::uint8_t>(first + 1);
}

void Show(App* a, std::uint8_t state) {
    a->state = state;
    simatk_app_panel_request(a, SM_REQUEST_OPEN_ANEW, state);
}

std::uint8_t Result(std::uint8_t outcome, std::uint8_t help_result) {
    switch (outcome) {
    case 0: return SIMATK_GR_PERFORMED;
    case 1: return SIMATK_GR_BACKWARD;
    case 2: return SIMATK_GR_TERMINATED;
    case 4: return help_result;
    case 5: return SIMATK_GR_UNABLE;
    case 6: return SIMATK_GR_NO_RESPONSE;
    default: return SIMATK_GR_PERFORMED;
    }
}

// ---- DISPLAY TEXT ----

void DisplayTextRespond(App* a) {
    std::uint8_t result;
    switch (a->user_outcome) {
    case 4: case 6: result = a->display_time == kTimeWait ? SIMATK_GR_NO_RESPONSE : SIMATK_GR_PERFORMED; break;
    case 3: result = SIMATK_GR_PERFORMED; break;
    default: result = Result(a->user_outcome, SIMATK_GR_PERFORMED); break;
    }
    simatk_app_respond(a, SIMATK_DISPLAY_TEXT_CONS_RESP, result, a->add_info);
    simatk_app_free_display_text(a->display_text);
    SM_Free(a->display_text);
    Finish(a);
}

void DisplayText(App* a) {
    SimatkAppDisplayText* r = a->display_text;
    if (!EnsureTextBuffer(a)) {
        a->user_outcome = 5;
        DisplayTextRespond(a);
        return;
    }
    simatk_app_text_to_buffer(a->text_buffer, r->text, r->count);
    a->display_time = r->wait_for_user ? kTimeWait : kTimeShort;
    a->dialog_kind = 156;
    a->waits_for_user = (a->ds_bits & SIMATK_DS_ASK) ? 0 : 1;
    if (!r->high_priority && !simatk_app_screen_usable(a, 31)) {
        DisplayTextRespond(a);
        return;
    }
    Show(a, Alternate(a, 4));
}

// ---- GET INKEY and GET INPUT ----

bool IsInput(const App* a) { return a->command == SIMATK_CMD_GET_INPUT; }

void SetRemaining(App* a, std::uint32_t length) {
    const std::uint32_t left = a->max_length > length ? a->max_length - length : 0;
    if (!a->number_text) a->number_text = static_cast<ucs2_char*>(SM_ZeroedAlloc(8 * sizeof(ucs2_char)));
    if (a->number_text) text_number_format(left, a->number_text);
    g_remaining[0] = 3;
    g_remaining[1] = kNoteText;
    g_remaining[2] = ooc_ptr(a->number_text ? a->number_text : kEmpty);
    a->remaining_note = g_remaining;
}

void EnterEditor(App* a) {
    const std::uint8_t first = a->alphabet ? 7 : a->hidden ? 9 : 11;
    Show(a, Alternate(a, first));
}

void InputRespond(App* a, std::uint8_t preset = 0xFF) {
    a->remaining_note = nullptr;
    a->length_note = nullptr;
    if (g_note_text) os_block_dealloc(g_note_text);
    g_note_text = nullptr;
    if (IsInput(a)) {
        std::uint8_t extra[1 + 2 * kMaxInput] = {};
        std::uint32_t n = 0;
        std::uint8_t result = preset != 0xFF ? preset : Result(a->user_outcome, SIMATK_GR_HELP);
        if (preset == 0xFF && a->user_outcome == 0 && a->text_buffer && a->max_length > 0) {
            n = ucs2_strlen(a->text_buffer);
            if (n > kMaxInput) n = kMaxInput;
            for (std::uint32_t i = 0; i < n; ++i) {
                extra[1 + 2 * i] = static_cast<std::uint8_t>(a->text_buffer[i] >> 8);
                extra[2 + 2 * i] = static_cast<std::uint8_t>(a->text_buffer[i]);
            }
        }
        extra[0] = static_cast<std::uint8_t>(n);
        simatk_app_respond(a, SIMATK_GET_INPUT_CONS_RESP, result, a->add_info, extra, 1 + 2 * n);
        if (a->get_input) simatk_app_free_get_input(a->get_input);
        SM_Free(a->get_input);
    } else {
        std::uint8_t extra[3] = {};
        const std::uint8_t result = Result(a->user_outcome, SIMATK_GR_HELP);
        if (a->user_outcome == 0 && a->text_buffer) {
            extra[1] = static_cast<std::uint8_t>(a->text_buffer[0] >> 8);
            extra[2] = static_cast<std::uint8_t>(a->text_buffer[0]);
        }
        simatk_app_respond(a, SIMATK_GET_INKEY_CONS_RESP, result, a->add_info, extra, 3);
        if (a->get_inkey) simatk_app_free_get_inkey(a->get_inkey);
        SM_Free(a->get_inkey);
    }
    Finish(a);
}

// After an accepted text: the answer, or the note of the allowed length
// and the editor again.
void LengthCheck(App* a) {
    const std::uint32_t length = a->text_buffer ? ucs2_strlen(a->text_buffer) : 0;
    if (length >= a->min_length && length <= a->max_length) {
        InputRespond(a);
        return;
    }
    const ucs2_char* text;
    if (a->min_length == 1 && a->max_length == 1)
        text = text_get(TEXT_ID(kTxtOne), text_current_language);
    else if (a->min_length == a->max_length)
        text = text_format(text_get(TEXT_ID(kTxtExactly), text_current_language), a->max_length);
    else
        text = text_format(text_get(TEXT_ID(kTxtRange), text_current_language), a->min_length, a->max_length);
    if (g_note_text) os_block_dealloc(g_note_text);
    const std::uint32_t n = text ? ucs2_strlen(text) : 0;
    g_note_text = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (g_note_text) {
        if (n) std::memcpy(g_note_text, text, n * sizeof(ucs2_char));
        g_note_text[n] = 0;
    }
    g_length_note[0] = 3;
    g_length_note[1] = kNoteText;
    g_length_note[2] = ooc_ptr(g_note_text ? g_note_text : kEmpty);
    a->length_note = g_length_note;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kLengthNotePanel), ooc_ptr(g_length_note), 0);
    a->state = 13;
}

// The accepted text (null: the text the editor last reported).
void Accept(App* a, const ucs2_char* text, std::uint32_t count) {
    if (a->text_buffer && text) simatk_app_text_copy(a->text_buffer, text, count, a->max_length);
    a->user_outcome = 0;
    PanelApp_SendPanelCommand0(a, SIMATK_PCMD_PAUSE);
    SM_StatePop(a->stack.stack());  // the editor's junction
    LengthCheck(a);
}

void Editor(App* a) {
    a->default_length = 0;
    a->text_buffer[0] = 0;
    SetRemaining(a, 0);
    if (!simatk_app_screen_usable(a, 32)) {
        InputRespond(a);
        return;
    }
    EnterEditor(a);
}

void GetInkey(App* a, bool accepted) {
    SimatkAppGetInkey* r = a->get_inkey;
    if (!accepted || !EnsureTextBuffer(a)) {
        a->user_outcome = accepted ? 5 : 2;
        InputRespond(a);
        return;
    }
    a->alphabet = r->alphabet;
    a->hidden = 0;
    a->max_length = a->min_length = 1;
    g_prompt = r->count >= 2 && r->text ? r->text : TEXT_ID(r->alphabet ? kTxtCharPrompt : kTxtDigitPrompt);
    a->display_time = r->help_available ? kTimeHelp : 0;
    a->single_key_expected = r->alphabet ? 0 : 1;
    Editor(a);
}

void GetInput(App* a, bool accepted) {
    SimatkAppGetInput* r = a->get_input;
    if (!accepted || !EnsureTextBuffer(a)) {
        a->user_outcome = accepted ? 5 : 2;
        InputRespond(a);
        return;
    }
    if ((r->alphabet && r->hidden) || r->max_length < r->min_length) {
        InputRespond(a, SIMATK_GR_NOT_UNDERSTOOD);
        return;
    }
    a->alphabet = r->alphabet;
    a->hidden = r->hidden;
    a->max_length = r->max_length > kMaxInput ? kMaxInput : r->max_length;
    a->min_length = r->min_length;
    a->single_key_expected = 0;
    g_prompt = r->count >= 2 && r->text ? r->text : TEXT_ID(r->alphabet ? kTxtTextPrompt : kTxtNumberPrompt);
    a->display_time = r->help_available ? kTimeHelp : 0;
    std::uint32_t length = 0;
    if (r->default_count >= 2 && r->default_text) {
        // The count holds the card server's terminating zero.
        length = r->default_count - 1u;
        if (length > kMaxInput) length = kMaxInput;
        if (a->max_length < length) length = a->max_length;
    }
    a->default_length = static_cast<std::uint16_t>(length);
    simatk_app_text_copy(a->text_buffer, r->default_text, length, SIMATK_TEXT_BUFFER_CHARS);
    if (r->max_length == 0) {
        // Only the prompt is shown; every outcome answers an empty text.
        simatk_app_text_to_buffer(a->text_buffer, g_prompt == r->text ? r->text : text_get(g_prompt, text_current_language),
                                  g_prompt == r->text ? r->count : SIMATK_TEXT_BUFFER_CHARS);
        a->dialog_kind = 156;
        Show(a, 14);
        return;
    }
    SetRemaining(a, a->default_length);
    if (!simatk_app_screen_usable(a, 32)) {
        InputRespond(a);
        return;
    }
    EnterEditor(a);
}

// Code 171: the editor's text after a change.
void InputChanged(App* a, std::uint32_t length, const ucs2_char* text) {
    if (!text) length = 0;
    if (a->text_buffer) simatk_app_text_copy(a->text_buffer, text, length, a->max_length);
    if (a->single_key_expected && length == 1 && text && text[0] != '*' && text[0] != '+') {
        Accept(a, text, 1);
        return;
    }
    SetRemaining(a, length);
    PanelApp_SendPanelCommand2(a, SIMATK_PCMD_REMAINING, 0, ooc_ptr(a->remaining_note));
    PanelApp_SendPanelCommand0(a, SIMATK_PCMD_PAUSE);
    PanelApp_SendPanelCommand0(a, SIMATK_PCMD_ACTIVE);
}

// ---- PLAY TONE ----

void ToneRespond(App* a) {
    std::uint8_t result = SIMATK_GR_UNABLE;
    if (a->outcome_selector == kSelToneDone)
        result = a->user_outcome == 2 ? SIMATK_GR_TERMINATED : SIMATK_GR_PERFORMED;
    simatk_app_respond(a, SIMATK_PLAY_TONE_CONS_RESP, result, a->add_info);
    if (a->play_tone) simatk_app_free_play_tone(a->play_tone);
    SM_Free(a->play_tone);
    Finish(a);
}

void TonePlay(App* a) {
    a->dialog_mark = 1;
    const SimatkAppPlayTone* r = a->play_tone;
    const std::uint8_t card_tone = r->bytes[3];
    a->tone_ticks = simatk_dlg_tone_ticks(r->bytes[4], r->bytes[5]);
    TonePlayReq req{};
    req.tone_id = simatk_dlg_tone_id(card_tone);
    req.repeat = card_tone == 4 || card_tone == 5 ? 0 : 0xFF;
    req.volume = 0xFF;
    req.note_value = card_tone == 1 ? 14 : 0;
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&req)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
    simatk_app_enter(a, 17);
}

void ToneStop(App* a, std::uint8_t outcome) {
    a->user_outcome = outcome;
    const std::uint16_t handle = simatk_dlg_tone_id(a->play_tone ? a->play_tone->bytes[3] : 0);
    if (std::uint8_t* m = srvtone_kmf_tone_stop_req_pack(0, handle, 0)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
    a->outcome_selector = kSelToneDone;
    ToneRespond(a);
}

void PlayTone(App* a) {
    SimatkAppPlayTone* r = a->play_tone;
    a->waits_for_user = 0;
    if (!EnsureTextBuffer(a)) {
        a->outcome_selector = kSelToneUnable;
        ToneRespond(a);
        return;
    }
    if (r->count >= 2 && r->alpha) {
        simatk_app_text_to_buffer(a->text_buffer, r->alpha, r->count);
        a->dialog_kind = 158;
        a->display_time = 0;
        Show(a, Alternate(a, SIMATK_ST_TEXT_DIALOG_A));
        return;
    }
    Show(a, 47);
}

// ---- SELECT ITEM ----

void SelectRespond(App* a) {
    const SimatkAppItemList* r = a->select_item;
    std::uint8_t info = a->add_info;
    if (a->outcome_selector != kSelUnable)
        info = r && r->items && a->add_info < r->item_count ? r->items[a->add_info].identifier : 0;
    std::uint8_t result;
    switch (a->outcome_selector) {
    case kSelBack: result = SIMATK_GR_BACKWARD; a->user_outcome = 1; break;
    case kSelHelp: result = SIMATK_GR_HELP; break;
    case kSelChosen: result = SIMATK_GR_PERFORMED; break;
    case kSelTerminated: result = SIMATK_GR_TERMINATED; a->user_outcome = 2; break;
    case kSelNoResponse: result = SIMATK_GR_NO_RESPONSE; break;
    default: result = SIMATK_GR_UNABLE; break;
    }
    simatk_app_respond(a, SIMATK_SELECT_ITEM_CONS_RESP, result, info);
    // The list that answered (or was withdrawn) still reports its end
    // (0x9055) once it is freed, perhaps while the next list is open.
    if (a->options_list && a->options_lists_ending < 0xFF) ++a->options_lists_ending;
    a->options_list = nullptr;
    if (a->select_item) simatk_app_free_item_list(a->select_item);
    SM_Free(a->select_item);
    SM_Free(a->options_params);
    Finish(a);
}

void SelectEnter(App* a) { simatk_app_enter(a, a->display_time == kTimeHelp ? 51 : 52); }

void SelectItem(App* a, bool accepted) {
    SimatkAppItemList* r = a->select_item;
    if (!accepted) {
        a->outcome_selector = kSelTerminated;
        SelectRespond(a);
        return;
    }
    if (!simatk_app_screen_usable(a, 31)) {
        a->outcome_selector = kSelUnable;
        SelectRespond(a);
        return;
    }
    auto* p = static_cast<OptListDelegStart*>(SM_ZeroedAlloc(sizeof(OptListDelegStart)));
    a->options_params = p;
    const std::uint32_t n = r->item_count < SIMATK_SELECT_ITEM_MAX ? r->item_count : SIMATK_SELECT_ITEM_MAX;
    if (!p || n == 0) {
        a->outcome_selector = kSelUnable;
        SelectRespond(a);
        return;
    }
    std::uint8_t selected = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        p->icons[i] = 1;
        p->items[i] = r->items[i].text ? r->items[i].text : kEmpty;
        if (r->items[i].identifier == r->default_item) selected = static_cast<std::uint8_t>(i);
    }
    p->title = r->alpha_count >= 2 && r->alpha ? r->alpha : TEXT_ID(kTxtSelectTitle);
    p->texts[0] = TEXT_ID(SIMATK_TXT_ITEM_SELECT);
    p->texts[1] = TEXT_ID(SIMATK_TXT_ITEM_BACK);
    p->flags = kOptionsFlags;
    p->count = static_cast<std::uint8_t>(n);
    p->selected = selected;
    a->add_info = selected;
    a->display_time = r->help_available ? kTimeHelp : kTimeWait;
    void* dialog = opt_delegApplication_create(0, a);
    if (!dialog) {
        a->outcome_selector = kSelUnable;
        SelectRespond(a);
        return;
    }
    a->options_list = dialog;
    ooc_send(dialog, OPT_DELEG_START, ooc_ptr(p), 0, 0);
    SelectEnter(a);
}

void SelectTimeOut(App* a, std::uint16_t selector) {
    if (a->options_list) ooc_send0(a->options_list, OPT_DELEG_WITHDRAW);
    a->outcome_selector = selector;
    SelectRespond(a);
}

// ---- REFRESH ----

constexpr std::uint8_t kStRefresh = 18;
constexpr std::uint16_t kSelRefreshOn = 0, kSelRefreshRefused = 7;

// Byte 3 says whether the refresh may go on; refused, byte 4 is 1.
void RefreshRespond(App* a) {
    const bool on = a->outcome_selector == kSelRefreshOn;
    simatk_app_respond(a, SIMATK_REFRESH_CONS_RESP, on ? 1 : 0, on ? 0 : 1);
    if (a->refresh) simatk_app_free_refresh(a->refresh);
    SM_Free(a->refresh);
    Finish(a);
}

// The screen busy check, then the refresh panel. A card reset was asked
// for before (`accepted` false: refused). The panel opens on the display's
// root like the application's other panels: no panel holds slot 3 here.
void Refresh(App* a, bool accepted) {
    if (!accepted || !simatk_app_screen_usable(a, 33)) {
        a->outcome_selector = kSelRefreshRefused;
        RefreshRespond(a);
        return;
    }
    Show(a, kStRefresh);
}

// The refresh panel shown: the menu given back and the answer; the panel
// stays up (dialog mark 2) until the session ends or the next command
// takes it down.
void RefreshShown(App* a) {
    simatk_app_menu_give_back(a);
    a->dialog_mark = 2;
    a->outcome_selector = kSelRefreshOn;
    RefreshRespond(a);
}

// ---- Panels ----

constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kTextZone = 0x03, kPromptZone = 0x01;
constexpr std::uint16_t kChildText = 1, kChildPrompt = 2;

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kAccept, 145)
NOTIFY(kBack, 163)
NOTIFY(kEnd, 146)
NOTIFY(kShown, 165)
#undef NOTIFY
const PanelActionWord kSetText[] = {pa_head(kChildText, TEXTWIDGET_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
const PanelActionWord kSetPrompt[] = {pa_head(kChildPrompt, TEXTWIDGET_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};

// The time-out of the dialog panels (the text display panel, the editor):
// their timer child, started by the dialog's timing commands (151: 1 s,
// 153: 15 s, 154: 60 s, 155: 3 s; a start while the timer runs is ignored,
// so the first of two commands decides: 153 then 154 is 15 s, 151 then 155
// is 1 s), reports the time run out as code 169. 147 (the dialog paused or
// over) stops it: a dialog without the display has no time-out of its own,
// and none is left to report after the outcome. Keys leave it running.
constexpr std::uint16_t kChildTimer = SIMATK_CHILD_TIMEOUT_TIMER;
const AttrWord kTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), 3000};
const AttrWord kTime1s[] = {3, attr_long(ATTR_TIMER_FIRST), 1000};
const AttrWord kTime3s[] = {3, attr_long(ATTR_TIMER_FIRST), 3000};
const AttrWord kTime15s[] = {3, attr_long(ATTR_TIMER_FIRST), 15000};
const AttrWord kTime60s[] = {3, attr_long(ATTR_TIMER_FIRST), 60000};
#define TIME_OUT(name, attrs)                                                                   \
    const PanelActionWord name[] = {pa_head(kChildTimer, WGT_SET_ATTRIBUTES, PA_ONE), ooc_ptr(attrs), \
                                    pa_head(kChildTimer, TIMER_START, PA_LAST | PA_NONE)};
TIME_OUT(kTimeOut1s, kTime1s)
TIME_OUT(kTimeOut3s, kTime3s)
TIME_OUT(kTimeOut15s, kTime15s)
TIME_OUT(kTimeOut60s, kTime60s)
#undef TIME_OUT
const PanelActionWord kTimeOutStop[] = {pa_head(kChildTimer, TIMER_STOP, PA_LAST | PA_NONE)};
const PanelActionWord kTimedOut[] = {pa_head(PA_NOTIFY, 169, PA_LAST | PA_NONE)};
#define SIMATK_TIMEOUT_ENTRIES                                                                 \
    {SIMATK_PCMD_TIMEOUT_1S, UI_KIND_COMMAND, kTimeOut1s},                                     \
        {SIMATK_PCMD_TIMEOUT_15S, UI_KIND_COMMAND, kTimeOut15s},                               \
        {SIMATK_PCMD_TIMEOUT_60S, UI_KIND_COMMAND, kTimeOut60s},                               \
        {SIMATK_PCMD_TIMEOUT_3S, UI_KIND_COMMAND, kTimeOut3s},                                 \
        {SIMATK_PCMD_PAUSE, UI_KIND_COMMAND, kTimeOutStop}, {TIMER_NOTIFY_FIRST, kChildTimer, kTimedOut}
#define SIMATK_TIMEOUT_CHILD {kChildTimer, 0, &TimerWidget_Class.base, 0, 0, kTimerAttrs, nullptr, 0}

// Every panel reports itself shown (code 165) once it is built.
const PANEL_MAP_ENTRY kTextMap[] = {
    {8, UI_KIND_INTERNAL, kShown},
    SIMATK_TIMEOUT_ENTRIES,
    {SIMATK_PCMD_TEXT, UI_KIND_COMMAND, kSetText},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kAccept},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kToneMap[] = {
    {8, UI_KIND_INTERNAL, kShown},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kAccept},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const TEXTWIDGET_FONT kFont = {nullptr, 0};
// The soft keys: OK on the left, Back on the right.
constexpr std::uint16_t kChildLeft = 3, kChildRight = 4, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kTxtOk = 2774;
const AttrWord kOkAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtOk)), attr_short(ATTR_SHOWN, 1)};
const AttrWord kBackAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(SIMATK_TXT_ITEM_BACK)),
                               attr_short(ATTR_SHOWN, 1)};
const PANEL_CHILD_ENTRY kTextChildren[] = {
    textwidget_entry(kChildText, kTextZone, nullptr, 1, &kFont),
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kOkAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone, 0, kBackAttrs, nullptr, 0},
    {kChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kTimerAttrs, nullptr, 0},
};
// The waiting panel: nothing of its own but the report that it is shown
// and the end key.
const PANEL_MAP_ENTRY kWaitMap[] = {
    {8, UI_KIND_INTERNAL, kShown},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_CHILD_ENTRY kToneChildren[] = {
    textwidget_entry(kChildText, kTextZone | PANEL_ZONE_LAST, nullptr, 1, &kFont),
};

// The editor: the prompt above the input field. The field (an edit box)
// takes the character keys; each change of its text redraws the field's
// view and goes to the application as code 171 with the length and the
// text; the left soft key accepts the text (170), the clear key deletes,
// the right soft key goes back.
constexpr std::uint16_t kChildField = 5, kChildFieldView = 6, kFieldZone = kTextZone;
constexpr std::uint16_t kFieldModeEvent = 0x70A0;  // to the field: (input mode)
constexpr std::uint32_t kFromAll = PA_FROM_A | PA_FROM_B | PA_FROM_C;
constexpr std::uint32_t kOrderBA = 0x100;
const PanelActionWord kSetField[] = {pa_head(kChildField, EDITBOX_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
const PanelActionWord kFieldLimit[] = {
    pa_head(kChildField, EDITBOX_SET_LIMIT, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B | kOrderBA), 0, 0};
const PanelActionWord kFieldHidden[] = {pa_head(kChildField, EDITBOX_MASKED_ON, PA_LAST | PA_NONE)};
const PanelActionWord kFieldMode[] = {pa_head(kChildField, kFieldModeEvent, PA_LAST | PA_TWO | PA_FROM_A), 0, 0};
const PanelActionWord kDeleteChar[] = {pa_head(kChildField, EDITBOX_DELETE_CHAR, PA_LAST | kFromAll), 0, 0, 0};
const PanelActionWord kFieldChanged[] = {pa_head(kChildFieldView, WGT_SET_DIRTY, PA_ONE), 1,
                                         pa_head(PA_NOTIFY, 171, PA_LAST | kFromAll), 0, 0, 0};
const PanelActionWord kTextAccepted[] = {pa_head(PA_NOTIFY, 170, PA_LAST | PA_NONE)};
const PanelActionWord kIgnored[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
const std::uint16_t kControlKeys[] = {0xE001, 0xE005, 0xE007, 0xE008, 0xE009, 0xE00A, 0xE00B,
                                      0xE00C, 0xE00D, 0xE00E, 0xE00F, 0xE088, 0};
const PANEL_MAP_ENTRY kEditorMap[] = {
    {8, UI_KIND_INTERNAL, kShown},
    SIMATK_TIMEOUT_ENTRIES,
    {SIMATK_PCMD_TEXT, UI_KIND_COMMAND, kSetField},
    {SIMATK_PCMD_PROMPT, UI_KIND_COMMAND, kSetPrompt},
    {SIMATK_PCMD_MAX_LENGTH, UI_KIND_COMMAND, kFieldLimit},
    {SIMATK_PCMD_HIDDEN, UI_KIND_COMMAND, kFieldHidden},
    {SIMATK_PCMD_INPUT_MODE, UI_KIND_COMMAND, kFieldMode},
    {6, kChildField, kFieldChanged},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kTextAccepted},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kDeleteChar},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kEnd},
    {UI_KEY_PRESS, UI_KIND_CODE_SET, kControlKeys}, {0, UI_KIND_EVENT | PANEL_MAP_LAST, kIgnored},
    {0, 0, nullptr},
};

// The edit box draws itself into the rectangle of a drawable view that
// holds the field's zone.
OocWord FieldViewDraw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* panel = static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent);
    void* field = panel ? panel_child_by_id(panel, kChildField) : nullptr;
    if (!field || !a1) return ooc_ptr(&widget_rect_none);
    return ooc_send(field, WGT_DRAW, a1, a2, a3);
}
extern const WidgetClass SimatkFieldView_Class;
OocWord FieldViewConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    return DrawableWidget_ConstructFrom(&SimatkFieldView_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                        reinterpret_cast<const PANEL_CREATION*>(a3));
}
const OocEvent kFieldViewEvents[] = {{OOC_CONSTRUCT, FieldViewConstruct}, {WGT_DRAW, FieldViewDraw}, {0, nullptr}};
const WidgetClass SimatkFieldView_Class = {
    {&SimatkFieldView_Class.base, &DrawableWidget_Class.base, kFieldViewEvents, 2, sizeof(DrawableWidget),
     "SimatkFieldView"},
    nullptr, FieldViewDraw, 0, 4, DrawableWidget_styles};

// The input field: the edit box, which types the character of a key, with
// the keypad's letters on top when the card asks for an alphabet text
// (input mode 10). Then the digit keys write multi-tap the way the phone's
// letter editors do: the first press of a key types the first letter of the
// key's group ("abc2" on key 2), each further press of the same key within
// the key time-out replaces it with the next one; the time-out, another key
// or the clear key ends the letter. A long press types the key's digit.
// The other modes (digits, hidden digits) leave the edit box as it is.
constexpr std::uint8_t kFieldKeyTimerUser = 2;
constexpr std::uint16_t kFieldKeyTicks = 1000 / 5;  // 1 s of 5 ms ticks
struct SimatkField {
    EditBoxWidget box;
    std::uint32_t key_timer;
    std::uint16_t composing;  // the key of the letter being chosen, 0 none
    std::uint16_t tap;        // its position in the key's group
    std::uint8_t letters;
};
SimatkField* F(void* o) { return static_cast<SimatkField*>(o); }
extern const WidgetClass SimatkField_Class;

void FieldEndLetter(SimatkField* f) {
    if (f->composing && f->key_timer) CM_Timer_Stop(f->key_timer);
    f->composing = 0;
    f->tap = 0;
}

OocWord FieldBoxKey(void* o, std::uint8_t replace, std::uint16_t code, OocWord a2, OocWord type) {
    IM_KEY_RECORD r{replace, 0, code};
    return ooc_send_super(&SimatkField_Class.base, o, WGT_KEY, ooc_ptr(&r), a2, type);
}

OocWord FieldKey(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SimatkField* f = F(o);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    if (!f->letters || !r) return ooc_send_super(&SimatkField_Class.base, o, id, a1, a2, a3);
    const auto type = static_cast<std::uint8_t>(a3);
    std::uint16_t group[32];
    const int n = r->code >= '0' && r->code <= '9'
                      ? key_sequence(roman_letters_common, r->code, false, group, 32, text_current_language)
                      : 0;
    if (n == 0) {
        // Not a letter key: the letter being chosen is ended, the edit
        // box takes the key (the clear key deletes).
        if (type != KEY_EV_RELEASE) FieldEndLetter(f);
        return ooc_send_super(&SimatkField_Class.base, o, id, a1, a2, a3);
    }
    switch (type) {
    case KEY_EV_PRESS: {
        const bool again = f->composing == r->code;
        if (!again) FieldEndLetter(f);
        f->tap = again ? static_cast<std::uint16_t>((f->tap + 1) % n) : 0;
        const std::uint16_t before = f->box.length;
        FieldBoxKey(o, again ? 1 : 0, group[f->tap], a2, a3);
        // A full field takes no new letter: nothing is being chosen then.
        f->composing = again || f->box.length > before ? r->code : 0;
        if (f->composing && f->key_timer) CM_Timer_Start(f->key_timer, kFieldKeyTicks);
        return 1;
    }
    case KEY_EV_LONG: {
        // The digit in place of the letter the press typed.
        const bool replace = f->composing == r->code;
        FieldEndLetter(f);
        FieldBoxKey(o, replace ? 1 : 0, r->code, a2, KEY_EV_PRESS);
        return 1;
    }
    default: return 1;
    }
}

OocWord FieldMode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SimatkField* f = F(o);
    FieldEndLetter(f);
    f->letters = a1 == 10 ? 1 : 0;
    return 0;
}

OocWord FieldExpiry(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SimatkField* f = F(o);
    if (a2 != kFieldKeyTimerUser) return ooc_send_super(&SimatkField_Class.base, o, id, a1, a2, a3);
    f->composing = 0;
    f->tap = 0;
    return 0;
}

OocWord FieldConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord result = ooc_send_super(&SimatkField_Class.base, o, id, a1, a2, a3);
    SimatkField* f = F(o);
    f->key_timer = CM_Timer_Create(CM_TIMER_ONESHOT, kFieldKeyTimerUser, o);
    f->composing = f->tap = 0;
    f->letters = 0;
    return result;
}

OocWord FieldFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SimatkField* f = F(o);
    if (f->key_timer) {
        CM_Timer_Stop(f->key_timer);
        CM_Timer_Delete(f->key_timer);
        f->key_timer = 0;
    }
    return ooc_send_super(&SimatkField_Class.base, o, id, a1, a2, a3);
}

const OocEvent kFieldEvents[] = {{OOC_CONSTRUCT, FieldConstruct}, {OOC_FINALIZE, FieldFinalize},
                                 {WGT_KEY, FieldKey},             {kFieldModeEvent, FieldMode},
                                 {CM_TIMER_EXPIRY, FieldExpiry},  {0, nullptr}};
const WidgetClass SimatkField_Class = {
    {&SimatkField_Class.base, &EditBoxWidget_Class.base, kFieldEvents, 5, sizeof(SimatkField), "SimatkField"},
    nullptr, nullptr, 0, 0, nullptr};

PANEL_CHILD_ENTRY FieldEntry() {
    PANEL_CHILD_ENTRY e = editbox_entry(kChildField, 0, kMaxInput, 0);
    e.cls = &SimatkField_Class.base;
    return e;
}

const PANEL_CHILD_ENTRY kEditorChildren[] = {
    SIMATK_TIMEOUT_CHILD,
    textwidget_entry(kChildPrompt, kPromptZone, nullptr, 1, &kFont),
    FieldEntry(),
    {kChildFieldView, 0, &SimatkFieldView_Class.base, kFieldZone, 0, nullptr, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kOkAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kBackAttrs, nullptr, 0},
};

// The note of the input length, shown by the note service: the note
// record's text in a label, ended after 3 s or by the right soft key
// (code 65 to the note service, which then tells the application).
constexpr std::uint16_t kChildNoteText = 7, kChildNoteTimer = 8;
constexpr AttrWord kNoteMs = 3000;
const AttrWord kNoteTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), kNoteMs};
const PanelActionWord kNoteStart[] = {pa_head(kChildNoteTimer, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kNoteSet[] = {pa_head(kChildNoteText, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PanelActionWord kNoteEnd[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {8, UI_KIND_INTERNAL, kNoteStart},
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kNoteSet},
    {TIMER_NOTIFY_FIRST, kChildNoteTimer, kNoteEnd},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteEnd},
    {0, 0, nullptr},
};
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {kChildNoteText, 0, &LabelWidget_Class.base, kTextZone, 0, nullptr, nullptr, 0},
    {kChildNoteTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kNoteTimerAttrs, nullptr, 0},
};
const PANEL_DEFINITION kLengthNotePanel = {kNoteChildren, kNoteMap, kLayout};
// The same note ended after 1.5 s.
constexpr AttrWord kShortNoteMs = 1500;
const AttrWord kShortNoteTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), kShortNoteMs};
const PANEL_CHILD_ENTRY kShortNoteChildren[] = {
    {kChildNoteText, 0, &LabelWidget_Class.base, kTextZone, 0, nullptr, nullptr, 0},
    {kChildNoteTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kShortNoteTimerAttrs, nullptr, 0},
};

const PANEL_DEFINITION kTextPanel = {kTextChildren, kTextMap, kLayout};
const PANEL_DEFINITION kEditorPanel = {kEditorChildren, kEditorMap, kLayout};
const PANEL_DEFINITION kTonePanel = {kToneChildren, kToneMap, kLayout};
const PANEL_DEFINITION kWaitPanel = {kToneChildren, kWaitMap, kLayout};

// The refresh panel: "Please wait" while the card refreshes its files.
constexpr std::uint16_t kTxtPleaseWait = 0x00AF;
constexpr std::uint16_t kChildLabel = 9;
const AttrWord kPleaseWaitAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtPleaseWait))};
const PANEL_CHILD_ENTRY kRefreshChildren[] = {
    {kChildLabel, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kPleaseWaitAttrs, nullptr, 0},
};
const PANEL_MAP_ENTRY kRefreshMap[] = {
    {8, UI_KIND_INTERNAL | PANEL_MAP_LAST, kShown},
    {0, 0, nullptr},
};
const PANEL_DEFINITION kRefreshPanel = {kRefreshChildren, kRefreshMap, kLayout};

// The redial panel: "Calling" above a bar of 100 steps that the
// application moves on (panel command 172) at each step of the wait; the
// right soft key goes back (163), the end key ends the session (146).
// Layout 0x1C0: the prompt's zone, the value line below it for the bar.
constexpr std::uint16_t kChildBar = 10, kBarLayout = 0x1C0, kBarZone = 0x02;
constexpr std::uint16_t kTxtCalling = 1992;
const AttrWord kCallingAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtCalling))};
const AttrWord kBarAttrs[] = {6, attr_short(ATTR_PROGRESS_VALUE, 0), attr_short(ATTR_PROGRESS_MAX, 100),
                              attr_short(ATTR_PROGRESS_STEP, 1), attr_short(ATTR_PROGRESS_HORIZONTAL, 1),
                              attr_short(ATTR_PROGRESS_FRAME, 1)};
const PANEL_CHILD_ENTRY kRedialChildren[] = {
    {kChildLabel, 0, &LabelWidget_Class.base, kPromptZone, 0, kCallingAttrs, nullptr, 0},
    {kChildBar, 0, &ProgressbarWidget_Class.base, kBarZone, 0, kBarAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kBackAttrs, nullptr, 0},
};
const PanelActionWord kBarStep[] = {pa_head(kChildBar, PROGRESS_STEP_UP, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kRedialMap[] = {
    {8, UI_KIND_INTERNAL, kShown},
    {SIMATK_PCMD_REDIAL_STEP, UI_KIND_COMMAND, kBarStep},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_DEFINITION kRedialPanel = {kRedialChildren, kRedialMap, kBarLayout};

// SET UP CALL's number editor: the number with its wild digits shown as
// '*' in an edit box the digit keys type into; up and down move the
// cursor, the clear key deletes, the left soft key hands the text over
// (code 145, the text as the third argument), the right soft key goes back
// (163), the end key ends the session (146).
constexpr std::uint16_t kNumberMax = 100;  // the characters of a toolkit number
const AttrWord kNumberPromptAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtNumberPrompt))};
const PanelActionWord kSetNumber[] = {
    pa_head(kChildField, EDITBOX_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B | kOrderBA), 0, 0};
const PanelActionWord kNumberDirty[] = {pa_head(kChildFieldView, WGT_SET_DIRTY, PA_LAST | PA_ONE), 1};
const PanelActionWord kNumberSubmit[] = {pa_head(kChildField, EDITBOX_SUBMIT, PA_LAST | PA_NONE)};
// The edit box's submit {5, text}: the text goes on as the third argument.
const PanelActionWord kNumberDone[] = {pa_head(PA_NOTIFY, 145, PA_LAST | PA_FROM_A | PA_FROM_B | kOrderBA), 0, 0, 0};
const PanelActionWord kCursorLeft[] = {pa_head(kChildField, EDITBOX_CURSOR_LEFT, PA_NONE),
                                       pa_head(kChildFieldView, WGT_SET_DIRTY, PA_LAST | PA_ONE), 1};
const PanelActionWord kCursorRight[] = {pa_head(kChildField, EDITBOX_CURSOR_RIGHT, PA_NONE),
                                        pa_head(kChildFieldView, WGT_SET_DIRTY, PA_LAST | PA_ONE), 1};
const PANEL_MAP_ENTRY kNumberMap[] = {
    {SIMATK_PCMD_TEXT, UI_KIND_COMMAND, kSetNumber},
    {6, kChildField, kNumberDirty},
    {5, kChildField, kNumberDone},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kNumberSubmit},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kDeleteChar},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kCursorLeft},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kCursorRight},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kEnd},
    {UI_KEY_PRESS, UI_KIND_CODE_SET, kControlKeys}, {0, UI_KIND_EVENT | PANEL_MAP_LAST, kIgnored},
    {0, 0, nullptr},
};
const PANEL_CHILD_ENTRY kNumberChildren[] = {
    {kChildLabel, 0, &LabelWidget_Class.base, kPromptZone, 0, kNumberPromptAttrs, nullptr, 0},
    editbox_entry(kChildField, 0, kNumberMax, 0),
    {kChildFieldView, 0, &SimatkFieldView_Class.base, kFieldZone, 0, nullptr, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kOkAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kBackAttrs, nullptr, 0},
};
const PANEL_DEFINITION kNumberPanel = {kNumberChildren, kNumberMap, kLayout};

// The notes of the flows: image 0x800000B8, 3 s (the length note's panel).
AttrWord g_flow_note[3];

}  // namespace

const PANEL_DEFINITION simatk_note_panel_short = {kShortNoteChildren, kNoteMap, kLayout};
const PANEL_DEFINITION simatk_note_panel_long = {kNoteChildren, kNoteMap, kLayout};

std::uint16_t simatk_dlg_tone_id(std::uint8_t card_tone) {
    switch (card_tone) {
    case 0x01: return 46;
    case 0x02: return 48;
    case 0x03: return 49;
    case 0x04: return 53;
    case 0x05: return 50;
    case 0x06: return 51;
    case 0x07: return 55;
    case 0x08: return 54;
    case 0x10: return 13;
    case 0x11: return 16;
    default: return 12;
    }
}

std::uint16_t simatk_dlg_tone_ticks(std::uint8_t unit, std::uint8_t interval) {
    if (interval == 0) return 600;
    std::uint32_t ms;
    switch (unit) {
    case 0: ms = interval * 60000u; break;
    case 1: ms = interval * 1000u; break;
    case 2: ms = interval * 100u; break;
    default: return 600;
    }
    const std::uint32_t ticks = ms / 5;
    return static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks);
}

bool simatk_dlg_run(App* a, std::uint8_t command, bool accepted) {
    a->user_outcome = 0;
    a->outcome_selector = 0;
    switch (command) {
    case SIMATK_CMD_DISPLAY_TEXT: if (!a->display_text) return false; DisplayText(a); return true;
    case SIMATK_CMD_GET_INKEY: if (!a->get_inkey) return false; GetInkey(a, accepted); return true;
    case SIMATK_CMD_GET_INPUT: if (!a->get_input) return false; GetInput(a, accepted); return true;
    case SIMATK_CMD_PLAY_TONE: if (!a->play_tone) return false; PlayTone(a); return true;
    case SIMATK_CMD_SELECT_ITEM: if (!a->select_item) return false; SelectItem(a, accepted); return true;
    case SIMATK_CMD_REFRESH: if (!a->refresh) return false; Refresh(a, accepted); return true;
    default: return false;
    }
}

bool simatk_dlg_transition(App* a, std::uint16_t id, OocWord, OocWord x2, OocWord x3) {
    switch (id) {
    case 6:    // DISPLAY TEXT shown
        SM_StatePush(a->stack.stack(), kJnDisplayText);
        simatk_app_run_dialog(a);
        return true;
    case 37:   // the editor shown
        SM_StatePush(a->stack.stack(), kJnEditor);
        simatk_app_run_dialog(a);
        return true;
    case 113:  // GET INPUT's prompt alone shown
        a->display_time = 0;
        SM_StatePush(a->stack.stack(), kJnPromptOnly);
        simatk_app_run_dialog(a);
        return true;
    case 544:  // the editor's text accepted
        if (a->command != SIMATK_CMD_GET_INKEY && a->command != SIMATK_CMD_GET_INPUT) return true;
        if (a->command == SIMATK_CMD_GET_INPUT && a->get_input && a->get_input->max_length == 0) {
            a->user_outcome = 0;
            InputRespond(a);
            return true;
        }
        {
            const auto* t = ooc_as<const ucs2_char>(x3);
            Accept(a, t, t ? ucs2_strlen(t) : 0);
        }
        return true;
    case 540:  // the editor's text changed
        if (a->command == SIMATK_CMD_GET_INKEY || a->command == SIMATK_CMD_GET_INPUT)
            InputChanged(a, static_cast<std::uint32_t>(x2), ooc_as<const ucs2_char>(x3));
        return true;
    case 58:  // the length note ended: the editor again
        if (g_note_text) os_block_dealloc(g_note_text);
        g_note_text = nullptr;
        a->length_note = nullptr;
        EnterEditor(a);
        return true;
    case 581:  // the tone panel shown
        TonePlay(a);
        return true;
    case 176: ToneStop(a, 0); return true;
    case 177: ToneStop(a, 2); return true;
    case 629:  // the options list's focus moved
        SelectEnter(a);
        return true;
    case 630:
        // A list gone without a result reports nothing more.
        if (a->outcome_selector == kSelGone) a->options_list = nullptr;
        SelectRespond(a);
        return true;
    case 187:  // the refresh panel shown
        if (a->command == SIMATK_CMD_REFRESH && a->refresh) RefreshShown(a);
        return true;
    case 625: SelectTimeOut(a, kSelNoResponse); return true;
    case 626: SelectTimeOut(a, kSelHelp); return true;
    default: return false;
    }
}

bool simatk_dlg_dialog_done(App* a) {
    switch (a->command) {
    case SIMATK_CMD_DISPLAY_TEXT:
        if (!a->display_text) return false;
        DisplayTextRespond(a);
        return true;
    case SIMATK_CMD_GET_INKEY:
    case SIMATK_CMD_GET_INPUT:
        // Outcomes other than an accepted text (GET INPUT without input
        // answers them all with an empty text).
        if (!a->get_inkey && !a->get_input) return false;
        InputRespond(a);
        return true;
    case SIMATK_CMD_PLAY_TONE:
        if (!a->play_tone) return false;
        TonePlay(a);
        return true;
    default: return false;
    }
}

const PANEL_DEFINITION* simatk_dlg_panel(std::uint8_t state) {
    switch (state) {
    case 4: case 5: case 14: case SIMATK_ST_TEXT_DIALOG_A: case SIMATK_ST_TEXT_DIALOG_B: return &kTextPanel;
    case 7: case 8: case 9: case 10: case 11: case 12: return &kEditorPanel;
    case 47: return &kTonePanel;
    case SIMATK_ST_WAIT_NEXT_PANEL: case 20: case 21: case 23: case 30: return &kWaitPanel;
    case kStRefresh: return &kRefreshPanel;
    case 27: return &kNumberPanel;
    case 29: return &kRedialPanel;
    default: return nullptr;
    }
}

bool simatk_dlg_panel_fill(App* a, std::uint8_t state) {
    switch (state) {
    case 4: case 5: case 14:
        PanelApp_SendPanelCommand2(a, 156, 0, 0);
        PanelApp_SendPanelCommand1(a, SIMATK_PCMD_TEXT, ooc_ptr(a->text_buffer ? a->text_buffer : kEmpty));
        return true;
    case 7: case 8: case 9: case 10: case 11: case 12: {
        const OocWord mode = state <= 8 ? 10 : state <= 10 ? 25 : 18;
        PanelApp_SendPanelCommand2(a, SIMATK_PCMD_INPUT_MODE, mode, 0);
        if (mode == 25) PanelApp_SendPanelCommand0(a, SIMATK_PCMD_HIDDEN);
        PanelApp_SendPanelCommand2(a, SIMATK_PCMD_MAX_LENGTH, 0, a->max_length);
        PanelApp_SendPanelCommand2(a, SIMATK_PCMD_REMAINING, 0, ooc_ptr(a->remaining_note));
        PanelApp_SendPanelCommand1(a, SIMATK_PCMD_PROMPT, ooc_ptr(g_prompt ? g_prompt : kEmpty));
        PanelApp_SendPanelCommand1(a, SIMATK_PCMD_TEXT, ooc_ptr(a->text_buffer ? a->text_buffer : kEmpty));
        return true;
    }
    case SIMATK_ST_TEXT_DIALOG_A: case SIMATK_ST_TEXT_DIALOG_B:
        PanelApp_SendPanelCommand2(a, a->dialog_kind, 0, 0);
        PanelApp_SendPanelCommand1(a, SIMATK_PCMD_TEXT, ooc_ptr(a->text_buffer ? a->text_buffer : kEmpty));
        return true;
    case 27: {
        // The number (as edited so far) in the edit box.
        const ucs2_char* number = a->edited_number ? a->edited_number : a->call_number;
        PanelApp_SendPanelCommand2(a, SIMATK_PCMD_TEXT, 12301, ooc_ptr(number ? number : kEmpty));
        return true;
    }
    case 47: case kStRefresh: case 20: case 21: case 29: case 30: return true;
    default: return false;
    }
}

void simatk_dlg_note(App* a, std::uint16_t text) {
    g_flow_note[0] = 3;
    g_flow_note[1] = kNoteText;
    g_flow_note[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kLengthNotePanel), ooc_ptr(g_flow_note), 0);
}

bool simatk_dlg_list_event_is_current(App* a, std::uint16_t event) {
    if (event != OPT_DELEG_GONE || a->options_lists_ending == 0) return true;
    // The lists are freed in the order they answered: the oldest one that
    // answered is the one gone.
    --a->options_lists_ending;
    return false;
}

void* simatk_dlg_timeout_timer(App* a) {
    auto* panel = a && a->base.handle ? static_cast<Panel*>(PanelServer_look_up(a->base.handle)) : nullptr;
    if (!panel) return nullptr;
    auto* t = static_cast<TimerWidget*>(panel_child_by_id(panel, kChildTimer));
    return t && ooc_class_of(t) == &TimerWidget_Class.base && t->running ? t : nullptr;
}
