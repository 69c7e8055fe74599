// GSM Incoming call: the state machine, the caller lookup, ringing and the
// answers. Messages of other tasks are read within their payload length;
// a short one is logged and dropped.
#include "incoming_app.h"

#include <cstring>

#include "SimTrace.h"
#include "srvtone.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "fs.h"
#include "indicator_app.h"
#include "incall_app.h"
#include "incoming_parse.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "note_panels.h"
#include "opt_app.h"
#include "outgoing_call.h"
#include "os_mem.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_soundlight.h"
#include "zn_mctrl.h"

namespace {

// The one instance, in static storage. gsm_incoming_call_create zeroes and constructs it again
// unless it is still registered, so pointers to it stay valid while its contents may start afresh.
IncomingCallApp g_app;
// Set once registration has succeeded. Until then gsm_incoming_call_instance gives null, although
// g_app itself already exists.
bool g_created = false;

IncomingCallApp* A(void* o) { return static_cast<IncomingCallApp*>(o); }

// ---- Resources and message ids ----
constexpr std::uint8_t kPhonebook = 0x03;
constexpr std::uint8_t kMenu = 0x18;
constexpr std::uint8_t kTime = 0x19;
constexpr std::uint8_t kAccessory = 0x1C;
constexpr std::uint8_t kTone = 0x1F;
constexpr std::uint8_t kProfile = 0x39;
constexpr std::uint8_t kLight = 0x3A;
constexpr std::uint8_t kSettings = 0x7A;
constexpr std::uint8_t kStateControl = 0x15;
constexpr std::uint8_t kMediaControl = 0xD7;
constexpr std::uint8_t kInfrared = 0x14;
constexpr std::uint16_t kInfraredIndicator = 9;

// Packs a resource and a message id into the 16-bit key that Dispatch switches on: resource 0x39
// with id 0x0B gives 0x390B. Handled shifts the key right by 8 to get the resource back.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// Both exceed one byte, so they travel as two, high byte first: 299 is 0x012B and goes out as
// 0x01, 0x2B. Dispatch joins the same two bytes again when the menu reports a choice.
constexpr std::uint16_t kAnyKeyOn = 299, kAnyKeyOff = 300;  // menu items
constexpr std::uint8_t kCauseReject = 0x98;
constexpr std::uint8_t kTunePlayResp = 0x1C;
constexpr std::uint16_t kSourceFile = 1, kSourceToneId = 7;  // tune sources
constexpr std::uint8_t kRingingToneType = 1;

// Panel commands of the call panels.
constexpr std::uint16_t kCmdStopRing = 160, kCmdLight = 174, kCmdRingParam = 147, kCmdRing = 143;
constexpr std::uint16_t kCmdRingDone = 173, kCmdSilent = 161, kCmdLine = 164, kCmdLineNext = 165;
constexpr std::uint16_t kCmdLineNumber = 168, kCmdGraphic = 154, kCmdPicture = 155, kCmdPrompt = 156;
constexpr std::uint16_t kCmdSoftKey = 166;
constexpr std::uint16_t kAttrLayout = 0xC010, kAttrGraphic = 0x3018, kAttrPicture = 0x301A;

// Kinds 1, 3, 8 and 9 can be answered only while acc_link is set or ir_state is 2; Answer refuses
// them otherwise. Digit keys and the accessory's 0x15 message do not answer them at all.
bool DataKind(std::uint8_t k) { return k == 8 || k == 1 || k == 3 || k == 9; }
// The data kinds plus 2, 4 and 10. StartRinging gives them tone byte 5 instead of a caller's tone,
// and the soft key in Notified passes the same 5 when it stops the sound.
bool SilentKind(std::uint8_t k) { return DataKind(k) || k == 4 || k == 2 || k == 10; }
// Kinds 5 to 7 get phonebook lookups and may be answered automatically. With SilentKind this
// splits 1 to 10 into two sets without overlap, so a new kind has to be placed in one of them on
// purpose; 0 is in neither.
bool LookedUpKind(std::uint8_t k) { return k == 5 || k == 6 || k == 7; }

// ---- Sending ----

void SendBytes(IncomingCallApp* a, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    // Without a block the message is dropped and the caller is not told, so a step that waits for
    // the answer does not come. In the messages built here byte 0 is 0 and byte 1 the message id.
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(resource, a, m);
}
// Taking the array by reference lets the compiler count the braced bytes, so the length cannot
// drift from the contents when a message is edited.
template <std::size_t N>
void Send(IncomingCallApp* a, std::uint8_t resource, const std::uint8_t (&bytes)[N]) {
    SendBytes(a, resource, bytes, N);
}

void AskStatus(IncomingCallApp* a) { Send(a, CALL_RESOURCE, {0, CALL_STATUS_REQ}); }
void AskTime(IncomingCallApp* a) { Send(a, kTime, {0, 0x0A, 0, 0}); }
// Keeps audio_on in step with the last request sent. It does not compare with the old value, so a
// repeated call sends the message again.
void AccessoryAudio(IncomingCallApp* a, bool on) {
    a->audio_on = on ? 1 : 0;
    Send(a, kAccessory, {0, 0x16, static_cast<std::uint8_t>(on ? 1 : 0)});
}

// Tells the menu the current any-key choice in two messages, one for the marked item and one for
// the second text. AnyKeySet calls it after changing any_key, since both are derived from that
// field.
void AnyKeyMenu(IncomingCallApp* a) {
    // The choice list's mark and the item's text.
    const std::uint16_t item = a->any_key ? kAnyKeyOn : kAnyKeyOff;
    Send(a, kMenu, {0, 0x0C, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1, 42, 0, 0});
    // The item's second text as a text id (32-bit, big-endian).
    const std::uint16_t text = a->any_key ? 1489 : 1488;
    // Thirteen values are given and the remaining three bytes are zero, but all 16 are sent. The
    // text id fills bytes 8 to 11: 1489 is 0x05D1, giving 00 00 05 D1.
    std::uint8_t m[16] = {0, 3, 1, 42, 2, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(text >> 8),
                          static_cast<std::uint8_t>(text), 1};
    SendBytes(a, kMenu, m, sizeof m);
}

// ---- Timers ----

void TimerStart(IncomingCallApp* a, std::uint32_t* slot, std::uint8_t user, std::uint16_t ticks) {
    // The timer is created on first use and kept in the slot, so a later start reuses the handle.
    // The user byte comes back in TimerIn and tells which timer expired. If creation yields 0,
    // nothing is started.
    if (*slot == 0) *slot = CM_Timer_Create(0, user, a);
    if (*slot != 0) CM_Timer_Start(*slot, ticks);
}
// A slot of 0 means no timer, so deleting twice does no harm and callers need not test first.
// Clearing the slot also matters because Present and StateControlEnd read waiting_timer as a sign
// that a waiting call is shown.
void TimerDelete(std::uint32_t* slot) {
    if (*slot != 0) CM_Timer_Delete(*slot);
    *slot = 0;
}

// ---- Texts ----

ucs2_char* Ucs2Copy(const ucs2_char* s, std::uint32_t n) {
    // n counts characters without the terminator. With n of 0 the source is not touched and may be
    // null; the result is then an empty text. The caller owns the block.
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, s, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// A counted big-endian UCS-2 text of the message, as a new block.
ucs2_char* Ucs2FromWire(const std::uint8_t* p, std::uint32_t n) {
    // The caller must have made sure that 2 * n bytes can be read. Each pair is joined high byte
    // first, whatever the processor's byte order: 00 41 becomes 0x0041. The copy is needed because
    // MessageIn frees the message after dispatch.
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<ucs2_char>(p[2 * i] << 8 | p[2 * i + 1]);
    out[n] = 0;
    return out;
}

void Free(void* p) {
    if (p) os_block_dealloc(p);
}

// The caller's picture as the picture widget draws it (the display's
// one-bit vertical format); it names the pixels of the presented call's
// picture, and none once that call is gone.
ANIM_STATIC_PIXMAP g_shown_picture{};

// Releases the record with the four blocks it owns. r->second is not among them, as it holds a
// text id and no allocated text.
void RecordFree(IncomingCallApp* a) {
    IncomingCallRecord* r = a->call;
    if (!r) return;
    // Cleared before r->image is freed, since it points to those pixels and would otherwise
    // outlive them.
    g_shown_picture = ANIM_STATIC_PIXMAP{};
    Free(r->number);
    Free(r->name);
    Free(r->shown);
    Free(r->image);
    os_block_dealloc(r);
    a->call = nullptr;
}

// ---- The indicator of the line ----

const PANEL_CHILD_ENTRY kLineIndicator = {4, 0, &LabelWidget_Class.base, 4, 0, nullptr, nullptr, 0};
const PANEL_CHILD_ENTRY kLineImageIndicator = {4, 1, &LabelWidget_Class.base, 4, 0, nullptr, nullptr, 0};
constexpr OocWord kLineImage = 0x80000016;

// Whether presenting the call switches the line indicator.
bool LineSwitches(const IncomingCallApp* a) {
    // Switches for a kind 6 call while setting0 is 0, and for another kind while setting0 is 1.
    // Kind 5 with setting0 at 0 therefore leaves the indicator alone.
    if (!a->call) return false;
    return (a->call->kind == 6 && a->setting0 == 0) || (a->call->kind != 6 && a->setting0 == 1);
}

void LineIndicatorPresent(IncomingCallApp* a) {
    // StartRinging comes here whenever a panel has opened, so a nonzero indicator_form stops the
    // exchange from being sent twice.
    if (!LineSwitches(a) || a->indicator_form) return;
    if (a->call->kind == 6) {
        ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(&kLineIndicator), 0, 0);
        ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(&kLineImageIndicator), 0, 0);
        a->indicator_form = 1;
    } else {
        ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(&kLineIndicator), 0, 0);
        if (a->setting17) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(&kLineImageIndicator), kLineImage, 0);
        // Form 1 stands for the exchange made for kind 6, form 2 for the one made for other kinds,
        // and 0 for none. LineIndicatorBack needs the distinction to send the opposite requests.
        a->indicator_form = 2;
    }
}

// Back to the form of the selected line.
void LineIndicatorBack(IncomingCallApp* a) {
    // Works from indicator_form and not from the call, so it undoes what was really done even if
    // setting0 has changed since. With form 0 it sends nothing, which lets several closing paths
    // call it one after another.
    if (!a->indicator_form) return;
    if (a->indicator_form == 1) {
        ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(&kLineIndicator), 0, 0);
        if (a->setting17) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(&kLineImageIndicator), kLineImage, 0);
    } else {
        ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(&kLineImageIndicator), 0, 0);
        ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(&kLineIndicator), 0, 0);
    }
    a->indicator_form = 0;
}

// ---- The panel ----

void Command(IncomingCallApp* a, std::uint16_t code, OocWord x = 0, OocWord y = 0) {
    // The code selects a row of kMap, and x and y become the two parameters of that row's action.
    // Most rows set an attribute, with x as the attribute and y as its value.
    ooc_send(a, PANELAPP_COMMAND, code, x, y);
}

// True from the moment OpenPanel asks for the panel, before it has opened. ClosePanel makes it
// false at once, so code that tests it before stopping the ringing has to do so before closing.
bool PanelUp(const IncomingCallApp* a) {
    return a->panel_state == INCOMING_PANEL_OPEN || a->panel_state == INCOMING_PANEL_REPLACED;
}

// Asks the panel to close; one still opening closes as soon as it has
// opened.
void ClosePanel(IncomingCallApp* a) {
    if (!PanelUp(a)) return;
    a->panel_state = INCOMING_PANEL_CLOSE;
    // A handle of 0 means the panel has not opened yet. The state set above is then enough: Opened
    // finds INCOMING_PANEL_CLOSE and sends the close itself.
    if (a->base.handle != 0) ooc_send0(a, PANELAPP_CLOSE);
}

// The sound has two possible sources. A personal tone plays in the tone server and is stopped by
// handle and type; other sounds belong to the panel's sound widget and are stopped by a panel
// command. tune_playing tells which one applies.
void StopRinging(IncomingCallApp* a) {
    if (a->tune_playing) {
        if (std::uint8_t* m = srvtone_kmf_tune_stop_req_pack(0, a->tune_handle, a->tune_type)) CM_ComMgr_SendToResource(kTone, a, m);
        a->tune_playing = 0;
        Command(a, kCmdLight);
    } else {
        Command(a, kCmdStopRing);
        Command(a, kCmdLight);
    }
}

void NoticeEmpty(IncomingCallApp* a, int request) {
    // Static because the note request gets its address, which must remain valid after this
    // function returns.
    static const text_param kEmpty = text_param_make(nullptr);
    if (request == 1) ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(&kEmpty), 0);
    else ooc_send(a, PANELAPP_NOTE_3, ooc_ptr(&NOTE_NOTICE), 0, 0);
}

// Kept outside Note because the panel request carries its address. A later Note overwrites it, so
// it holds the text of the latest note.
text_param g_note_text;
void Note(IncomingCallApp* a, const PANEL_DEFINITION* note, std::uint16_t text) {
    g_note_text = text_param_make(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(&g_note_text), 0);
}

// Marks the panel open before asking for it, so that Opened finds a state that lets it fill and
// ring. Callers returning from the options change the state to INCOMING_PANEL_REPLACED afterwards,
// since this function would overwrite an earlier value.
void OpenPanel(IncomingCallApp* a, bool waiting) {
    a->panel_state = INCOMING_PANEL_OPEN;
    ooc_send(a, PANELAPP_OPEN, ooc_ptr(waiting ? &incoming_waiting_panel : &incoming_call_panel), 1,
             waiting ? 3 : 6);
}

// ---- Answer and reject ----

void Reject(IncomingCallApp* a) {
    // A call_id of 0 means there is no call to release. The state is left as it is; ReleaseResp or
    // CallEnd moves it on when the call task replies.
    if (!a->call_id) return;
    Send(a, CALL_RESOURCE, {0, CALL_RELEASE_REQ, a->call_id, kCauseReject});
}

void Answer(IncomingCallApp* a, bool from_options) {
    // Sends the answer request and leaves the state alone; AnswerResp closes the presentation once
    // the call task confirms. Callers pass from_options when the list is showing, because the
    // ringing was already stopped when the list was opened.
    if (!a->call) return;
    if (DataKind(a->call->kind) && !a->acc_link && a->ir_state != 2) {
        // The call keeps ringing. From the options the list comes back when
        // it has ended; the ringing panel stays open (and its keys and the
        // call's end close it).
        if (from_options) a->panel_state = INCOMING_PANEL_REFUSED;
        // The caller of a data kind is kept ringing at this point. With from_options the state
        // just set makes OptionGone show the list again.
        Note(a, &NOTE_WARNING, 2408);
        return;
    }
    if (!from_options) StopRinging(a);
    Send(a, CALL_RESOURCE, {0, CALL_ANSWER_REQ, a->call_id, 0});
}

// Covers the time from the first indication through the options list. INCOMING_WAITING is left
// out, so automatic and accessory answers do not touch a waiting call; DigitIn adds that state
// itself.
bool Ringing(const IncomingCallApp* a) {
    return a->state == INCOMING_RINGING || a->state == INCOMING_LOOKING_UP || a->state == INCOMING_OPTIONS;
}

// ---- Options ----

void OptionsShow(IncomingCallApp* a) {
    a->state = INCOMING_OPTIONS;
    auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!r) return;
    // The zeroing gives every field not filled below, including unused item slots, a defined
    // value.
    std::memset(r, 0, sizeof *r);
    std::uint8_t n = 0;
    // Without a record the call is treated as kind 5, as StartRinging does, which gives the
    // non-data list.
    const std::uint8_t kind = a->call ? a->call->kind : 5;
    // option_kinds runs parallel to the items, so OptionChosen can turn a list index into an
    // action even though the first entry varies. A data kind gives 2, 0, 1. Other kinds give 3, 0,
    // 1, or just 0, 1 when acc_bit2 is set, and index 0 then means answer.
    if (DataKind(kind)) {
        a->option_kinds[n] = 2;
        r->items[n++] = TEXT_ID(621);
    } else if (!a->acc_bit2) {
        a->option_kinds[n] = 3;
        r->items[n++] = TEXT_ID(715);
    }
    a->option_kinds[n] = 0;
    r->items[n++] = TEXT_ID(1484);
    a->option_kinds[n] = 1;
    r->items[n++] = TEXT_ID(2438);
    r->count = n;
    r->flags = 0x1408;
    r->title = a->call && a->call->shown ? a->call->shown : TEXT_ID(1660);
    r->texts[0] = TEXT_ID(2776);
    r->texts[1] = TEXT_ID(2731);
    for (std::uint8_t i = 0; i < n; ++i) r->icons[i] = 1;
    void* d = opt_delegApplication_create(0, a);
    if (!d) {
        // Back to the ringing panel.
        os_block_dealloc(r);
        // The list could not be created, so the request block was freed here and the call goes
        // back to ringing. The panel is marked as replaced, just as OptionsReturn does, so its
        // soft key rejects from the first press.
        a->state = INCOMING_RINGING;
        NoticeEmpty(a, 1);
        OpenPanel(a, false);
        a->panel_state = INCOMING_PANEL_REPLACED;
        return;
    }
    a->options = d;
    // The block stays with the application while the list runs. OptionGone frees it.
    a->options_request = r;
    ooc_send(d, OPT_DELEG_START, ooc_ptr(r), 0, 0);
}

// Leaves the list for the ringing panel. The state test drops a late return after the call has
// already moved on, which would otherwise bring the panel back for an ended call. Opened then
// fills the panel and rings again.
void OptionsReturn(IncomingCallApp* a) {
    if (a->state != INCOMING_OPTIONS) return;
    a->state = INCOMING_RINGING;
    NoticeEmpty(a, 1);
    OpenPanel(a, false);
    a->panel_state = INCOMING_PANEL_REPLACED;
}

// Only asks the list to withdraw. a->options stays set until OptionGone arrives, and until then
// Closed will not start a second list.
void OptionsClose(IncomingCallApp* a) {
    if (a->options) ooc_send0(a->options, OPT_DELEG_WITHDRAW);
}

// ---- Ringing ----

bool AlertAllowed(const IncomingCallApp* a) {
    // alert_groups is a bit mask with group 1 in bit 0. The value 5 (binary 101) admits groups 1
    // and 3: for group 2 the test is 5 & 2, which is 0. A caller without a group passes only when
    // the mask is 255, and a mask of 0 admits nobody.
    if (a->alert_groups == 0) return false;
    const std::uint8_t g = a->call ? a->call->group : 0;
    if (g == 0) return a->alert_groups == 255;
    return (a->alert_groups & (1u << (g - 1))) != 0;
}

// The personal tone: a file, or with type 7 a tone id.
void TunePlay(IncomingCallApp* a) {
    TunePlayReq r{};
    // tone_file holds either a file or a tone id, and tone_type decides how the number is read.
    // LookupAnswer follows the same rule and checks readability only when the type is not 7.
    r.source_category = a->tone_type == 7 ? kSourceToneId : kSourceFile;
    r.source_number = a->tone_file;
    r.tone_type = kRingingToneType;
    r.repeat = 1;
    // The ringing type's volume: volume 0 is a silent request, which the
    // tone server refuses for a note sequence.
    r.volume = SRVTONE_VOLUME_DEFAULT;
    a->tune_type = kRingingToneType;
    if (std::uint8_t* m = srvtone_kmf_tune_play_req_pack(&r)) CM_ComMgr_SendToResource(kTone, a, m);
    // StopRinging relies on this flag to choose the tone server over the sound widget. The handle
    // it needs arrives later, in the play response that Dispatch handles.
    a->tune_playing = 1;
}

// Runs from Opened, after Fill. It picks the sound in a fixed order: tone byte 5 for the silent
// kinds, then the personal tone, then the panel sound with ring_tone. A caller outside the alert
// groups gets tone 0. Afterwards it starts the timers that suit the state.
void StartRinging(IncomingCallApp* a) {
    const std::uint8_t kind = a->call ? a->call->kind : 5;
    if (a->state == INCOMING_RINGING) {
        if (AlertAllowed(a)) {
            if (SilentKind(kind)) {
                Command(a, kCmdRingParam, ATTR_TONE_BYTE, 5);
                Command(a, kCmdRing);
            } else if (a->tone_file) {
                TunePlay(a);
            } else {
                // The parameters go to the sound widget before kCmdRing, because the play action
                // carries none of its own and uses what was set.
                Command(a, kCmdRingParam, ATTR_TONE, a->ring_tone);
                Command(a, kCmdRingParam, ATTR_TONE_BYTE, 1);
                Command(a, kCmdRing);
            }
            Command(a, kCmdRingDone);
        } else {
            Command(a, kCmdRingParam, ATTR_TONE, 0);
            Command(a, kCmdRingParam, ATTR_TONE_BYTE, 0);
            Command(a, kCmdRing);
            Command(a, kCmdRingDone);
            Command(a, kCmdSilent);
        }
        // Ringing type 5 is silenced as well, except after a return from the options list.
        if (a->ringing_type == 5 && a->panel_state != INCOMING_PANEL_REPLACED) Command(a, kCmdSilent);
    } else if (a->state == INCOMING_WAITING) {
        Command(a, kCmdRingParam, ATTR_TONE, INCOMING_WAITING_TONE);
        Command(a, kCmdRing, 0, 13);
        Command(a, kCmdRingDone);
    }
    NoticeEmpty(a, 3);
    LineIndicatorPresent(a);
    // Automatic answering needs kind 5 to 7, auto_answer equal to 1, a ringing type other than 3
    // and 5, an admitted caller and an accessory: either acc_present, or acc_bit7 together with
    // acc_hook. The timer leaves time for another answer or a rejection; TimerIn checks that the
    // call is still ringing.
    if (a->state == INCOMING_RINGING && LookedUpKind(kind) && a->auto_answer == 1 && a->ringing_type != 3 &&
        a->ringing_type != 5 && AlertAllowed(a) && (a->acc_present || (a->acc_bit7 && a->acc_hook)))
        TimerStart(a, &a->auto_timer, INCOMING_TIMER_AUTO, INCOMING_AUTO_TICKS);
    // Digits are not accepted as an answer until this timer has run out, so a key pressed just as
    // the panel appears does not pick up the call.
    if (a->any_key) {
        a->guard_running = 1;
        TimerStart(a, &a->guard_timer, INCOMING_TIMER_GUARD, INCOMING_GUARD_TICKS);
    }
    // Limits how long the waiting panel stays up. The nonzero slot also tells Present that this
    // panel has really started.
    if (a->state == INCOMING_WAITING) TimerStart(a, &a->waiting_timer, INCOMING_TIMER_WAITING, INCOMING_WAITING_TICKS);
}

// ---- Filling the panel ----

std::uint16_t SecondLine(const IncomingCallApp* a) {
    const IncomingCallRecord* r = a->call;
    const std::uint8_t kind = r ? r->kind : 0;
    const std::uint8_t p = r ? r->presentation : 0;
    // A withheld or missing number is described before the kind is considered. A kind 8 call gives
    // 1883 with nothing to present but 2150 with a number. INCOMING_PRESENT_UNAVAILABLE counts as
    // something to present, so kind 5 then gives 2146.
    if (a->state == INCOMING_RINGING || a->state == INCOMING_OPTIONS) {
        if (p == INCOMING_PRESENT_MARKED) return 1859;
        if (p == INCOMING_PRESENT_NOTHING) {
            if (kind == 1) return 1835;
            if (kind >= 2 && kind <= 4) return 1834;
            if (kind == 8) return 1883;
            if (kind == 9 || kind == 10) return 1882;
            return 1660;
        }
        if (kind == 1 || kind == 4) return 2149;
        if (kind == 2 || kind == 3) return 2151;
        if (kind == 8) return 2150;
        if (kind == 9 || kind == 10) return 2152;
        return 2146;
    }
    // Depends on r->shown, which is why Fill builds that text before asking for the second line.
    if (a->state == INCOMING_WAITING) return r && r->shown ? 2147 : 2980;
    return 1660;
}

OocWord KindGraphic(const IncomingCallRecord* r) {
    // The kind takes precedence over the number type. Kind 3 with number type 2 gives 0x8000004A
    // and not 0x80000050; the type decides only for the remaining kinds.
    if (r->kind >= 1 && r->kind <= 4) return 0x8000004A;
    if (r->kind >= 8 && r->kind <= 10) return 0x8000004D;
    switch (r->number_type) {
        case 2: return 0x80000050;
        case 3: return 0x80000051;
        case 4: return 0x80000055;
        case 5: return 0x80000052;
        case 6: return 0x80000054;
        default: return 0x80000053;
    }
}

// Indexed by group minus 1, so group 2 gives 0x8000005A. The values are not in numeric order and
// there are five, which is why Fill checks the range 1 to 5 first.
constexpr OocWord kGroupGraphics[] = {0x80000057, 0x8000005A, 0x80000058, 0x80000056, 0x80000059};

// Joins the chosen name or number with the suffix in a new block. The number 123 with the suffix >
// needs 3 + 1 + 1 units, or 10 bytes. The old text is freed first because the panel can be filled
// again after the options list.
void ShownTextMake(IncomingCallRecord* r) {
    Free(r->shown);
    r->shown = nullptr;
    const ucs2_char* base = nullptr;
    if (r->presentation == INCOMING_PRESENT_NAME) base = r->name;
    else if (r->presentation == INCOMING_PRESENT_NUMBER || r->presentation == INCOMING_PRESENT_UNAVAILABLE)
        base = r->number;
    // With nothing to present, or when copying the text had failed, shown stays null and Fill puts
    // the second text on the first line.
    if (!base) return;
    const std::uint32_t n = ucs2_strlen(base), s = ucs2_strlen(r->suffix);
    r->shown = static_cast<ucs2_char*>(os_block_alloc((n + s + 1) * sizeof(ucs2_char)));
    if (!r->shown) return;
    std::memcpy(r->shown, base, n * sizeof(ucs2_char));
    std::memcpy(r->shown + n, r->suffix, s * sizeof(ucs2_char));
    r->shown[n + s] = 0;
}

// Sends the call's data to an open panel through commands, so it has to run from Opened. It also
// sets soft_mode, which decides what the soft key does in Notified.
void Fill(IncomingCallApp* a) {
    IncomingCallRecord* r = a->call;
    if (!r) return;
    if (a->state == INCOMING_RINGING || a->state == INCOMING_WAITING) ShownTextMake(r);
    const std::uint16_t second = SecondLine(a);
    r->second = TEXT_ID(second);
    Command(a, kCmdLine, kAttrLayout, 2);
    if (r->shown) {
        Command(a, kCmdLine, ATTR_TEXT, ooc_ptr(r->shown));
        if (a->name_layout && r->presentation == INCOMING_PRESENT_NAME && r->number)
            Command(a, kCmdLineNumber, ATTR_TEXT, ooc_ptr(r->number));
        Command(a, kCmdLineNext, ATTR_TEXT, ooc_ptr(r->second));
    } else {
        Command(a, kCmdLine, ATTR_TEXT, ooc_ptr(r->second));
    }
    Command(a, kCmdGraphic, kAttrGraphic, KindGraphic(r));
    // A picture from the phonebook wins over the group's graphic. The pixmap is a global because
    // the widget receives its address.
    if (r->picture.bits) {
        g_shown_picture = ANIM_STATIC_PIXMAP{r->picture.bits, 0, static_cast<std::uint8_t>(r->picture.width),
                                             static_cast<std::uint8_t>(r->picture.height)};
        Command(a, kCmdPicture, kAttrPicture, ooc_ptr(&g_shown_picture));
    }
    else if (r->group_graphic && r->group >= 1 && r->group <= 5)
        Command(a, kCmdPicture, kAttrGraphic, kGroupGraphics[r->group - 1]);
    // The prompt is left out for a waiting call, which has no options list.
    if (a->state == INCOMING_RINGING) Command(a, kCmdPrompt, ATTR_TEXT, ooc_ptr(TEXT_ID(2767)));
    // Mode 1 means the first press silences the ringing and moves to mode 2, in which a press
    // rejects. Ringing types 3 and 5 and a panel reopened after the options start directly in mode
    // 2.
    if (a->ringing_type == 5 || a->ringing_type == 3 || a->panel_state == INCOMING_PANEL_REPLACED) {
        a->soft_mode = 2;
        a->soft_text = 2772;
    } else {
        a->soft_mode = 1;
        a->soft_text = 2779;
    }
    Command(a, kCmdSoftKey, ATTR_TEXT, ooc_ptr(TEXT_ID(a->soft_text)));
}

// ---- Reading the call ----

bool ReadCall(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    IncomingCallWire w{};
    // Turns the indication into a new record. On a short message or lack of memory it returns
    // false with a->call unchanged, and IncomingIn goes back to idle.
    if (!incoming_call_wire_read(p, len, &w)) return false;
    auto* r = static_cast<IncomingCallRecord*>(os_block_alloc(sizeof(IncomingCallRecord)));
    if (!r) return false;
    // Zeroing makes the text and picture pointers null, so RecordFree can run on a record that was
    // only partly filled.
    std::memset(r, 0, sizeof *r);
    r->kind = w.kind;
    r->number_type = w.number_type;
    r->group = w.group;
    std::memcpy(r->keys, w.keys, 3);
    // Later steps overrule earlier ones: marker, then number or unavailable, then name. Marker 1
    // with a number and a name ends as INCOMING_PRESENT_NAME; marker 1 alone stays
    // INCOMING_PRESENT_MARKED. Number type 1 without a number or marker stays
    // INCOMING_PRESENT_NOTHING.
    std::uint8_t presentation = INCOMING_PRESENT_NOTHING;
    if (w.marker == 1) presentation = INCOMING_PRESENT_MARKED;
    if (w.number_length) {
        r->number = Ucs2FromWire(w.number, w.number_length);
        presentation = INCOMING_PRESENT_NUMBER;
    } else if (w.marker != 1 && w.number_type != 1) {
        // No number, not withheld: unavailable.
        const ucs2_char* t = text_get(TEXT_ID(1773), text_current_language);
        r->number = Ucs2Copy(t, t ? ucs2_strlen(t) : 0);
        presentation = INCOMING_PRESENT_UNAVAILABLE;
    }
    if (w.name_length) {
        r->name = Ucs2FromWire(w.name, w.name_length);
        presentation = INCOMING_PRESENT_NAME;
    }
    r->presentation = presentation;
    // 0x3E is the character >. It goes after the text, so it is set only when there is a number or
    // name to follow.
    if (w.marker == 1 && (r->number || r->name)) r->suffix[0] = 0x3E;
    // The application owns the record from here. Overwriting the pointer loses nothing, because
    // indications are accepted only in the idle state and RegisterWrite frees the old record
    // before returning to it.
    a->call = r;
    a->call_id = w.call_id;
    return true;
}

// Asks the phonebook for one entry by three key bytes. The tid comes back as byte 0 of the answer:
// 1 for the caller's entry, 0 for the group's.
void LookupSend(IncomingCallApp* a, std::uint8_t tid, std::uint8_t k0, std::uint8_t k1, std::uint8_t k2) {
    kmf_msg_node* msg = kmf_msg_node_new(0x07);
    kmf_sb_node* sb = kmf_sb_new(7);
    if (!msg || !sb) {
        if (msg) kmf_msg_node_free(msg);
        if (sb) kmf_sb_free(sb);
        return;
    }
    msg->header[0] = tid;
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[4] = 1;
    b[5] = 4;  // the four bytes after it
    b[6] = k0, b[7] = k1, b[8] = k2;
    b[9] = 2;
    // The message owns the sub-block after this, so freeing the message below is enough.
    kmf_sb_append(msg, sb);
    std::uint8_t* out = nullptr;
    if (kmf_msg_build(msg, &out) == 1 && out) {
        // Only a lookup that was really sent is counted. If none goes out, the count stays 0 and
        // IncomingIn asks for the call status without waiting for an answer.
        if (CM_ComMgr_SendToResource(kPhonebook, a, out) >= 0) ++a->pending_lookups;
    }
    kmf_msg_node_free(msg);
}

// First step of a call: read it, start the lookups, then ask for the call list, whose answer opens
// the panel. With keys and a group two lookups are pending and LookupAnswer asks for the list
// after the second; with none pending it is asked for here.
void IncomingIn(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    a->state = INCOMING_LOOKING_UP;
    if (!ReadCall(a, p, len)) {
        SimTraceWrite("GSM Incoming call: incoming call indication dropped (short)\n");
        a->state = INCOMING_IDLE;
        return;
    }
    IncomingCallRecord* r = a->call;
    // These fields describe the previous call. A leftover tone_file or ring_tone would make the
    // new caller ring with the old caller's tone.
    a->tone_file = 0, a->tone_type = 0, a->ring_tone = 0, a->tune_playing = 0;
    a->pending_lookups = 0, a->answered = 0, a->call_ended = 0, a->key_count = 0;
    if (LookedUpKind(r->kind)) {
        if (r->keys[0] || r->keys[1] || r->keys[2]) LookupSend(a, 1, r->keys[0], r->keys[1], r->keys[2]);
        if (r->group) LookupSend(a, 0, 255, 16, r->group);
    }
    if (a->pending_lookups == 0) AskStatus(a);
    // Covers kinds 2, 4, 5, 6, 7 and 10, which are the kinds 1 to 10 that DataKind does not
    // contain.
    if (LookedUpKind(r->kind) || r->kind == 4 || r->kind == 2 || r->kind == 10) AccessoryAudio(a, true);
}

// ---- The phonebook's answers ----

void PictureSet(IncomingCallApp* a, const std::uint8_t* sb, std::uint16_t size) {
    IncomingCallRecord* r = a->call;
    std::uint8_t w = 0, h = 0;
    const std::uint8_t* rows = nullptr;
    // An unreadable picture leaves the earlier one in place, as nothing has been released yet.
    if (!incoming_picture_read(sb, size, &w, &h, &rows)) return;
    Free(r->image);
    r->image = nullptr;
    r->picture = GDI_PICTURE{};
    g_shown_picture = ANIM_STATIC_PIXMAP{};
    // r->image keeps the allocated block for RecordFree, while r->picture describes the converted
    // pixels for Fill.
    r->image = bitmap_hor_to_ver_1bit(&r->picture, rows, w, h);
}

void LookupAnswer(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    if (!a->call || a->pending_lookups == 0) return;
    // Counted before parsing, so an answer that cannot be read still brings the call closer to
    // being shown.
    --a->pending_lookups;
    const std::uint8_t tid = p[0];
    kmf_msg_node* msg = nullptr;
    if (kmf_msg_parse(p, &msg) == 1 && msg) {
        if (kmf_sb_node* seq = kmf_sb_find(msg, KMF_SB_SEQUENCE, nullptr)) {
            kmf_sb_node* tone = kmf_sb_seq_find(seq, 55);
            std::uint32_t file = 0;
            std::uint16_t type = 0;
            if (tone) {
                // Copied byte by byte because the value may not be aligned for its type inside the
                // sub-block.
                std::memcpy(&file, kmf_sb_bytes(tone) + 4, 4);
                std::memcpy(&type, kmf_sb_bytes(tone) + 8, 2);
            }
            // The caller's own tone replaces whatever is there, while the group's tone fills only
            // an empty place. If the group's file 9 arrives first and the caller's file 12 second,
            // 12 remains; in the other order 9 is ignored.
            if (tone && file && (tid == 1 || a->tone_file == 0)) {
                a->tone_file = file;
                a->tone_type = type;
                if (type != 7) {
                    void* block = nullptr;
                    std::uint32_t size = 0;
                    // The record's content is not used. Reading it shows whether the file can be
                    // used at all; if not, the choice is withdrawn and StartRinging falls back to
                    // ring_tone.
                    if (fs_record_read(file, 1, &block, &size) != 1) a->tone_file = 0, a->tone_type = 0;
                    Free(block);
                }
            } else if (kmf_sb_node* id = kmf_sb_seq_find(seq, 12)) {
                std::uint16_t t = 0;
                std::memcpy(&t, kmf_sb_bytes(id) + 4, 2);
                if (tid == 1 || a->ring_tone == 0) a->ring_tone = t;
            }
            if (kmf_sb_node* flag = kmf_sb_seq_find(seq, 28); flag && kmf_sb_bytes(flag)[4] == 1) {
                std::uint16_t size = 0;
                // The parameter tree keeps only the picture's head: the rows
                // are read in the message itself.
                if (const std::uint8_t* pic = incoming_picture_find(p, len, &size)) PictureSet(a, pic, size);
                // The group's graphic is the fallback when an answer announces a picture but no
                // pixels could be taken from it.
                if (!a->call->picture.bits) a->call->group_graphic = 1;
            }
        }
    }
    if (msg) kmf_msg_node_free(msg);
    // The last answer leads on to the call list. Asking earlier could open the panel before the
    // tone and picture are known.
    if (a->pending_lookups == 0) AskStatus(a);
}

// ---- The call list ----

void StatusIn(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    IncomingCallList l{};
    if (!incoming_call_list_read(p, len, &l)) return;
    // These counts are what Present decides by, so they are stored before it is triggered. The
    // accessory audio is switched off when the list holds no voice call, even in the idle state.
    a->call_count = l.listed;
    a->status4_call = l.incoming;
    a->status1_call = l.waiting;
    if (!l.voice) AccessoryAudio(a, false);
    if (a->state != INCOMING_IDLE) ooc_send0(a, INCOMING_PRESENT);
}

// Chooses the panel from the latest call list. A single incoming call rings; a call beside others
// is shown as waiting. The state tests make a repeated status answer harmless once a panel has
// been opened.
void Present(IncomingCallApp* a) {
    if (!a->call) return;
    if (a->call_count == 1 && a->status4_call == 1) {
        if (a->state == INCOMING_WAITING && a->waiting_timer) {
            // The other call has ended, so the waiting call must now ring. The waiting panel is
            // closed first; Closed then asks for the status again, and its answer comes back here
            // in this state and opens the ringing panel.
            a->state = INCOMING_WAITING_CLOSING;
            TimerDelete(&a->waiting_timer);
            StopRinging(a);
            ClosePanel(a);
            return;
        }
        if (a->state != INCOMING_LOOKING_UP && a->state != INCOMING_WAITING_CLOSING) return;
        a->state = INCOMING_RINGING;
        NoticeEmpty(a, 1);
        OpenPanel(a, false);
    } else if (a->call_count > 1 && a->status1_call >= 1 && a->state == INCOMING_LOOKING_UP) {
        a->state = INCOMING_WAITING;
        NoticeEmpty(a, 1);
        OpenPanel(a, true);
    }
}

// ---- The end of a presentation ----

void PresentationEnd(IncomingCallApp* a) {
    TimerDelete(&a->guard_timer);
    TimerDelete(&a->auto_timer);
    TimerDelete(&a->deferred_timer);
    if (a->state == INCOMING_OPTIONS) {
        OptionsClose(a);
    } else {
        // Has to come before ClosePanel, which makes PanelUp false; in the other order the ringing
        // would go on.
        if (PanelUp(a)) StopRinging(a);
        ClosePanel(a);
    }
    LineIndicatorBack(a);
}

void AnswerResp(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    // An id of 0 is accepted as well as the call's own. The length is tested first because p[2] is
    // the third byte.
    if (len < 3 || !a->call || (p[2] != a->call_id && p[2] != 0)) return;
    const bool waiting = a->state == INCOMING_WAITING;
    if (waiting) TimerDelete(&a->waiting_timer);
    PresentationEnd(a);
    a->state = INCOMING_ANSWERED;
    // The time answer triggers RegisterWrite, which writes the entry, frees the record and returns
    // to idle. Without this request the next call would not be accepted.
    AskTime(a);
}

void ReleaseResp(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    if (len < 4) return;
    if (a->state == INCOMING_IDLE) return;
    if (a->call && p[2] == a->call_id) {
        if (a->state == INCOMING_WAITING) TimerDelete(&a->waiting_timer);
        PresentationEnd(a);
        // The answered flag, set by Dispatch on CALL_RELEASE_IND, decides whether the register
        // entry is of the received or the missed kind.
        a->state = a->answered ? INCOMING_ANSWERED : INCOMING_ENDED;
        a->call_id = 0;
        AskTime(a);
        return;
    }
    // The response concerns another call, so the call list may have changed and is read again.
    AskStatus(a);
}

void CallEnd(IncomingCallApp* a, std::uint16_t key, const std::uint8_t* p, std::uint32_t len) {
    if (len < 3) return;
    // Recognises the end caused by Reject: the cause byte is the one that Reject sent. The call
    // list is then read again, and the clean-up below still runs if the call is ours.
    const bool own_reject = key == Key(CALL_RESOURCE, CALL_TERMINATED_RESP) && len >= 5 && p[3] == 100 &&
                            p[4] == kCauseReject;
    const bool ours = a->call && a->call_id && p[2] == a->call_id;
    if (key == Key(CALL_RESOURCE, CALL_RELEASING_IND) && ours) a->state = INCOMING_RELEASED;
    if (!ours || own_reject) {
        if (a->state != INCOMING_IDLE) AskStatus(a);
        if (!ours) return;
    }
    const bool waiting = a->state == INCOMING_WAITING;
    TimerDelete(&a->waiting_timer);
    // A waiting call exists beside another one, so the accessory audio is left on for that call.
    if (!waiting) AccessoryAudio(a, false);
    PresentationEnd(a);
    if (waiting) Send(a, kLight, {0, 5, 3, 1, 0, 0, 0, 0});
    // CALL_RELEASING_IND ends only the presentation. The record is kept until the terminated
    // response arrives, which sets the state RegisterWrite requires.
    if (key == Key(CALL_RESOURCE, CALL_TERMINATED_RESP)) {
        a->state = INCOMING_ENDED;
        AskTime(a);
    }
}

// ---- The call register ----

void RegisterWrite(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    // Other time answers may arrive too, so only the two final states are accepted. This is the
    // last step of a call.
    if (!a->call || (a->state != INCOMING_ANSWERED && a->state != INCOMING_ENDED)) return;
    IncomingCallRecord* r = a->call;
    kmf_msg_node* msg = kmf_msg_node_new(0x0B);
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (msg && seq) {
        // The record's memory byte is the register kind: 3 received, 2
        // missed.
        std::uint8_t* s = kmf_sb_bytes(seq);
        s[5] = a->state == INCOMING_ANSWERED ? 3 : 2;
        s[6] = 0xFF, s[7] = 0xFF;
        // For an unavailable number r->number holds a display text, which must not be stored as
        // something to dial.
        if (r->presentation != INCOMING_PRESENT_UNAVAILABLE && r->number) {
            if (kmf_sb_node* nb = kmf_sb_new(11)) {
                // {.., id, number type, .., text length (from the text), text}
                std::uint8_t* b = kmf_sb_bytes(nb);
                b[4] = 1;
                b[5] = r->number_type;
                const std::uint32_t n = ucs2_strlen(r->number);
                // Limits the copy to the room used for the text: a number of 60 characters is cut
                // to 48, which is 96 bytes from offset 10. Names are cut at 50 in the same way.
                const std::uint32_t units = n < 48 ? n : 48;
                std::memcpy(b + 10, r->number, units * 2);
                kmf_sb_seq_append(seq, nb);
            }
        }
        if (r->name) {
            if (kmf_sb_node* nm = kmf_sb_new(7)) {
                std::uint8_t* b = kmf_sb_bytes(nm);
                const std::uint32_t n = ucs2_strlen(r->name);
                const std::uint32_t units = n < 50 ? n : 50;
                std::memcpy(b + 6, r->name, units * 2);
                kmf_sb_seq_append(seq, nm);
            }
        }
        // The date and time as the outgoing call's entry has them.
        OutgoingDateTime t{};
        // If the time cannot be read, the entry is still written, just without a date.
        if (outgoing_time_answer_read(p, len, &t)) {
            if (kmf_sb_node* dt = kmf_sb_new(19)) {
                std::uint8_t* b = kmf_sb_bytes(dt);
                std::memcpy(b + 4, &t.year, sizeof t.year);
                b[6] = t.month, b[7] = t.day, b[8] = t.hour, b[9] = t.minute, b[10] = t.second;
                kmf_sb_seq_append(seq, dt);
            }
        }
        kmf_sb_append(msg, seq);
        // The message owns the sequence now. Clearing the pointer keeps the clean-up below from
        // freeing it a second time.
        seq = nullptr;
        std::uint8_t* out = nullptr;
        if (kmf_msg_build(msg, &out) == 1 && out) CM_ComMgr_SendToResource(kPhonebook, a, out);
    }
    if (seq) kmf_sb_seq_free(seq);
    if (msg) kmf_msg_node_free(msg);
    // Done even when the entry could not be built, so a lack of memory costs the register entry
    // but does not block later calls.
    RecordFree(a);
    a->state = INCOMING_IDLE;
    a->call_id = 0;
    a->panel_state = a->base.handle ? a->panel_state : INCOMING_PANEL_NONE;
    Send(a, kTone, {0, 4, 0, INCOMING_WAITING_TONE, 1});
}

// ---- Settings ----

void AnyKeySet(IncomingCallApp* a, std::uint8_t value, bool write) {
    const std::uint8_t v = value ? 1 : 0;
    // An unchanged value ends here, with no menu update and nothing written. The write flag is set
    // for a choice made in the menu and not for a value that came from the settings, which would
    // otherwise be sent straight back.
    if (v == a->any_key) return;
    a->any_key = v;
    if (write) Send(a, kSettings, {0, 0x04, 5, v});
    AnyKeyMenu(a);
}

// Settings 9, 2 and 8 are the three that Lifecycle asks for. Both the answer to that request and
// later change messages come through here, so other settings have to be ignored.
void ProfileSetting(IncomingCallApp* a, std::uint8_t setting, std::uint8_t value) {
    switch (setting) {
        case 9: a->auto_answer = value; break;
        case 2: a->ringing_type = value; break;
        case 8: a->alert_groups = value; break;
        default: break;
    }
}

void ProfileAnswer(IncomingCallApp* a, const std::uint8_t* p, std::uint32_t len) {
    incoming_profile_read(p, len, a, [](void* c, std::uint8_t setting, std::uint8_t value) {
        ProfileSetting(static_cast<IncomingCallApp*>(c), setting, value);
    });
}

void RecordIn(IncomingCallApp* a, std::uint8_t record, const std::uint8_t* value, std::uint32_t n) {
    // The value may be empty, and the cases below read its first byte.
    if (n < 1) return;
    switch (record) {
        case 5: AnyKeySet(a, value[0], false); break;
        case 0: a->setting0 = value[0]; break;
        case 17: a->setting17 = value[0] == 1 ? 1 : 0; break;
        case 6: a->setting6 = value[0]; break;
        default: break;
    }
}

// ---- Accessory ----

void AccessoryMode(IncomingCallApp* a, std::uint8_t mode) {
    // Splits the mode byte into flags. Mode 0x48 sets acc_link (bit 3) and acc_present (bit 6 lies
    // within 0x70) and clears the other two.
    a->acc_bit2 = (mode >> 2) & 1;
    a->acc_link = (mode >> 3) & 1;
    a->acc_present = (mode & 0x70) ? 1 : 0;
    a->acc_bit7 = (mode >> 7) & 1;
}

void HookIn(IncomingCallApp* a, std::uint8_t b) {
    if (a->hook_valid) {
        a->acc_hook = (b >> 1) & 1;
        if (a->state == INCOMING_RINGING || a->state == INCOMING_LOOKING_UP) {
            // Acts on changes of bits 5 and 6, not on their level. From 0x20 to 0x00 the changed
            // bit is now clear, so the call is answered; from 0x00 to 0x40 it is set, so the call
            // is rejected. From 0x20 to 0x40 both changed and one is set, which also rejects.
            const std::uint8_t changed = static_cast<std::uint8_t>((b ^ a->last_hook) & 0x60);
            if (changed) {
                if ((b & changed) == 0) Answer(a, false);
                else Reject(a);
            }
        }
    }
    a->last_hook = b;
    // The first report after a mode change only sets the reference value. Comparing it with an
    // older byte could answer or reject a call without any key press.
    a->hook_valid = 1;
}

// ---- Media control ----

void InfraredActivate(IncomingCallApp* a) {
    zn_mctrl_activate(a, 0, kInfrared, 0);
    // Lets InfraredState show the indicator and Dispatch react to the activation response. It is
    // cleared when the link is reported as disconnected.
    a->ir_requested = 1;
}

// The link's state: the infrared indicator (9) shows it while this
// application has asked for the link: 2 connecting, 3 connected.
void InfraredState(IncomingCallApp* a, std::uint8_t state) {
    const PANEL_CHILD_ENTRY* indicator = indicator_descriptor(kInfraredIndicator);
    switch (state) {
        case ZN_MEDIA_IND_CONNECTING:
            // ir_state follows the link even when this application did not ask for it, because
            // Answer accepts a data call on any connected link.
            a->ir_state = 1;
            if (a->ir_requested) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator), 2, 0);
            break;
        case ZN_MEDIA_IND_CONNECTED:
            a->ir_state = 2;
            if (a->ir_requested) {
                ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator), 0, 0);
                ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator), 3, 0);
            }
            break;
        case ZN_MEDIA_IND_DISCONNECTED:
            a->ir_state = 0;
            if (a->ir_requested) ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator), 0, 0);
            a->ir_requested = 0;
            break;
        default: break;
    }
}

// ---- Dispatch ----

void StateControlEnd(IncomingCallApp* a) {
    if (a->state == INCOMING_IDLE) return;
    if (a->waiting_timer) TimerDelete(&a->waiting_timer);
    else AccessoryAudio(a, false);
    if (PanelUp(a)) StopRinging(a);
    ClosePanel(a);
    if (a->state == INCOMING_OPTIONS) OptionsClose(a);
    a->state = INCOMING_ENDED;
    a->call_id = 0;
    a->call_ended = 1;
    AskTime(a);
}

// Routes a message by its key. MessageIn guarantees two bytes; a case that reads further tests the
// length itself or passes it on to a reader.
void Dispatch(IncomingCallApp* a, std::uint16_t key, const std::uint8_t* p, std::uint32_t len) {
    switch (key) {
        case Key(CALL_RESOURCE, CALL_INCOMING_IND):
            // While a call is being handled a further indication is ignored. ReadCall would
            // otherwise overwrite the record pointer and leak the record.
            if (a->state == INCOMING_IDLE) IncomingIn(a, p, len);
            break;
        case Key(CALL_RESOURCE, CALL_STATUS_RESP): StatusIn(a, p, len); break;
        case Key(CALL_RESOURCE, CALL_ANSWER_RESP): AnswerResp(a, p, len); break;
        case Key(CALL_RESOURCE, CALL_RELEASE_RESP): ReleaseResp(a, p, len); break;
        case Key(CALL_RESOURCE, CALL_TERMINATED_RESP):
        case Key(CALL_RESOURCE, CALL_RELEASING_IND): CallEnd(a, key, p, len); break;
        case Key(CALL_RESOURCE, CALL_RELEASE_IND):
            // The test for a nonzero call_id keeps an id of 0 from matching when no call is held.
            if (len >= 3 && p[2] == a->call_id && a->call_id) a->answered = 1;
            break;
        case Key(kPhonebook, 0x08):
            if (a->state != INCOMING_IDLE) LookupAnswer(a, p, len);
            break;
        case Key(kTime, 0x0B): RegisterWrite(a, p, len); break;
        case Key(kMenu, 0x00): {
            if (len < 4) break;
            const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            if (item == kAnyKeyOn) {
                Note(a, &NOTE_WAIT, 1487);
                AnyKeySet(a, 1, true);
            } else if (item == kAnyKeyOff) {
                Note(a, &NOTE_WAIT, 1486);
                AnyKeySet(a, 0, true);
            }
            break;
        }
        case Key(kProfile, 0x02): ProfileAnswer(a, p, len); break;
        case Key(kProfile, 0x0B):
            if (len >= 9) ProfileSetting(a, p[3], p[8]);
            break;
        case Key(kTone, kTunePlayResp): {
            TunePlayResp r{};
            if (srvtone_kmf_resp_unpack(p, &r)) a->tune_handle = r.value, a->tune_type = r.byte4;
            break;
        }
        case Key(kSettings, 0x01):
            if (len >= 4) RecordIn(a, p[2], p + 3, len - 3);
            break;
        case Key(kSettings, 0x03):
            // Unlike id 0x01 this message has a byte at p[3] that must be 0, so the value starts
            // one byte later.
            if (len >= 5 && p[3] == 0) RecordIn(a, p[2], p + 4, len - 4);
            break;
        case Key(kAccessory, 0x11):
        case Key(kAccessory, 0x12):
            if (len >= 3) AccessoryMode(a, p[2]);
            // Message 0x12 makes the last hook byte stale, so HookIn has to take a new reference
            // first.
            if (key == Key(kAccessory, 0x12)) a->hook_valid = 0;
            break;
        case Key(kAccessory, 0x19):
            if (len >= 4) a->acc_hook = p[3];
            break;
        case Key(kAccessory, 0x15):
            // Bit 0 asks for an answer. Data kinds are excluded here, so for them the request has
            // no effect and no warning note appears.
            if (len >= 3 && (p[2] & 1) && Ringing(a) && a->call && !DataKind(a->call->kind))
                Answer(a, a->state == INCOMING_OPTIONS);
            break;
        case Key(kAccessory, 0x26):
            if (len >= 3) HookIn(a, p[2]);
            break;
        case Key(kStateControl, 0xC0):
            if (len >= 3 && p[2] == 0) StateControlEnd(a);
            break;
        case Key(kMediaControl, ZNS_MEDIA_ACTIVATE_RESP):
            if (len >= 4 && p[2] == kInfrared && a->ir_requested) {
                if (p[3] == 0) Note(a, &NOTE_WAIT, 2162);
                else if (p[3] == 4) Note(a, &NOTE_NOTICE, 2163);
                OptionsClose(a);
            }
            break;
        case Key(kMediaControl, ZNS_MEDIA_IND):
            if (len >= 5 && p[2] == kInfrared) InfraredState(a, p[4]);
            break;
        default: break;
    }
}

// Lists the resources whose messages are consumed and freed here. A case added to Dispatch for
// another resource has no effect until that resource is added here too.
bool Handled(std::uint16_t key) {
    switch (key >> 8) {
        case CALL_RESOURCE: case kPhonebook: case kTime: case kMenu: case kProfile: case kTone: case kSettings:
        case kAccessory: case kStateControl: case kMediaControl: return true;
        default: return false;
    }
}

// ---- Events ----

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Messages for other resources go to the base class unchanged and are not freed here.
    if (!p || !Handled(key)) return ooc_send_super(&GsmIncomingCall_Class, o, id, a1, a2, a3);
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) SimTraceWrite("GSM Incoming call: short message dropped\n");
    else Dispatch(A(o), key, p, n);
    // The block is freed whether or not it was handled. Handlers must therefore copy what they
    // keep, as ReadCall does with the texts.
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Lifecycle(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Only event value 0 triggers the start-up requests. Their answers fill in the settings,
    // profile values and accessory flags through Dispatch.
    if (a1 != 0) return 0;
    IncomingCallApp* a = A(o);
    std::uint8_t m[8] = {0, 0x0C, static_cast<std::uint8_t>((a->any_key ? kAnyKeyOn : kAnyKeyOff) >> 8),
                         static_cast<std::uint8_t>(a->any_key ? kAnyKeyOn : kAnyKeyOff), 1, 42, 0, 0};
    SendBytes(a, kMenu, m, sizeof m);
    // Asks for three settings in one message: the groups of four bytes end in 9, 2 and 8, the
    // numbers ProfileSetting knows.
    Send(a, kProfile, {0, 1, 1, 3, 1, 4, 255, 9, 1, 4, 255, 2, 1, 4, 255, 8});
    Send(a, kAccessory, {0, 0x10, 0, 0});
    Send(a, kAccessory, {0, 0x18, 0, 0});
    for (std::uint8_t record : {0, 17, 5, 6}) Send(a, kSettings, {0, 0x02, record});
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&GsmIncomingCall_Class, o, id, a1, a2, a3);
    auto* a = A(o);
    // Clears only what follows the base part, which the base class has just set up. This needs
    // PanelApp to be the first member and zero to be a valid start value for the other fields.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    IncomingCallApp* a = A(o);
    // The close was requested while the panel was still opening, when there was no handle to send
    // it to, so it is sent now and nothing is shown or rung.
    if (a->panel_state == INCOMING_PANEL_CLOSE) {
        ooc_send0(a, PANELAPP_CLOSE);
        return 0;
    }
    a->key_count = 0;
    if (a->state == INCOMING_RINGING || a->state == INCOMING_WAITING) {
        // Sending the texts before starting the sound matters for soft_mode as well, which must be
        // set before a key press can arrive.
        Fill(a);
        StartRinging(a);
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    IncomingCallApp* a = A(o);
    // Kept so that a second close event does not start the options list again.
    const std::uint8_t before = a->panel_state;
    a->panel_state = INCOMING_PANEL_CLOSED;
    // What follows depends on why the panel closed. After a waiting panel the status is asked for
    // again so the call can ring. After the options key the list is shown, now that the ringing
    // panel is gone. In other states nothing follows.
    if (a->state == INCOMING_WAITING_CLOSING) AskStatus(a);
    else if (a->state == INCOMING_OPTIONS && before != INCOMING_PANEL_CLOSED && !a->options) OptionsShow(a);
    return 0;
}

void DigitIn(IncomingCallApp* a, OocWord key) {
    // A digit key first reports INCOMING_NTF_OTHER and then itself, so a single digit arrives here
    // with key_count at 1. A key pressed before it makes the count 2, and the digit then does not
    // answer.
    if (a->any_key && !a->guard_running && a->key_count == 1 && a->call && !DataKind(a->call->kind) &&
        (Ringing(a) || a->state == INCOMING_WAITING))
        Answer(a, false);
    a->key_count = 0;
    // Remembers whether the latest digit was 0, because the send key then rejects instead of
    // answering. Another digit clears it again.
    if (a->call) a->call->zero_typed = key == '0' ? 1 : 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    IncomingCallApp* a = A(o);
    const auto code = static_cast<std::uint16_t>(a1);
    const bool waiting = a->state == INCOMING_WAITING;
    const bool zero = a->call && a->call->zero_typed;
    switch (code) {
        case INCOMING_NTF_END:
            if (!waiting) Reject(a);
            break;
        case INCOMING_NTF_SEND:
            // A waiting call's panel is closed at once, without waiting for the answer response as
            // the ringing panel does.
            if (waiting) {
                Answer(a, false);
                ClosePanel(a);
                LineIndicatorBack(a);
            } else if (zero) {
                Reject(a);
            } else {
                Answer(a, false);
            }
            break;
        case INCOMING_NTF_DIGIT: DigitIn(a, a2); break;
        case INCOMING_NTF_OPTIONS:
            if (!waiting && PanelUp(a)) {
                // The ringing is stopped while the panel still counts as up. The list is not
                // opened here: the new state makes Closed show it once the panel has gone.
                StopRinging(a);
                ClosePanel(a);
                LineIndicatorBack(a);
                a->state = INCOMING_OPTIONS;
            }
            ++a->key_count;
            break;
        case INCOMING_NTF_ANSWER:
            if (a->call && DataKind(a->call->kind)) break;
            if (zero) Reject(a);
            else TimerStart(a, &a->deferred_timer, INCOMING_TIMER_DEFERRED, 0);
            break;
        case INCOMING_NTF_OTHER2: a->key_count = static_cast<std::uint8_t>(a->key_count + 2); break;
        case INCOMING_NTF_OTHER: ++a->key_count; break;
        case INCOMING_NTF_SOFT:
            // In mode 1 the press stops the sound, from the tone server or the widget, and
            // relabels the key. The call itself goes on, and the next press, now in mode 2,
            // rejects it.
            if (a->soft_mode == 1) {
                const std::uint8_t kind = a->call ? a->call->kind : 0;
                if (SilentKind(kind)) {
                    Command(a, kCmdStopRing, 0, 5);
                    Command(a, kCmdLight);
                } else if (a->tune_playing) {
                    StopRinging(a);
                } else {
                    Command(a, kCmdStopRing, 0, 1);
                    Command(a, kCmdLight);
                }
                a->soft_mode = 2;
                a->soft_text = 2772;
                Command(a, kCmdSoftKey, ATTR_TEXT, ooc_ptr(TEXT_ID(2772)));
            } else if (a->soft_mode == 2) {
                if (!waiting) Reject(a);
            } else {
                ++a->key_count;
            }
            TimerDelete(&a->deferred_timer);
            break;
        default: return ooc_send_super(&GsmIncomingCall_Class, o, id, a1, a2, a3);
    }
    return 0;
}

OocWord TimerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IncomingCallApp* a = A(o);
    const auto handle = static_cast<std::uint32_t>(a1);
    const auto user = static_cast<std::uint8_t>(a2);
    if (user == INCOMING_TIMER_AUTO || user == INCOMING_TIMER_DEFERRED) {
        // Deleted before answering so that the slot is free again. The call may have been answered
        // or ended since the timer was started, hence the test of Ringing.
        TimerDelete(user == INCOMING_TIMER_AUTO ? &a->auto_timer : &a->deferred_timer);
        if (Ringing(a)) Answer(a, a->state == INCOMING_OPTIONS);
    } else if (user == INCOMING_TIMER_GUARD) {
        TimerDelete(&a->guard_timer);
        a->guard_running = 0;
    } else if (user == INCOMING_TIMER_WAITING) {
        // The waiting panel's time is up. The panel and sound go, but the state and record stay,
        // since the call itself has not ended.
        TimerDelete(&a->waiting_timer);
        if (a->state != INCOMING_WAITING) AccessoryAudio(a, false);
        if (PanelUp(a)) StopRinging(a);
        ClosePanel(a);
        LineIndicatorBack(a);
    }
    (void)handle;
    return 0;
}

OocWord PresentEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Present(A(o));
    return 0;
}

OocWord OptionChosen(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IncomingCallApp* a = A(o);
    // The send key in the list answers whichever item is marked, so the index is not looked at.
    if (static_cast<std::uint8_t>(a2) == OPT_DELEG_SEND_KEY) {
        Answer(a, true);
        return 0;
    }
    const auto index = static_cast<std::size_t>(a1);
    // An index outside the table becomes 0xFF and takes the default branch, back to the ringing
    // panel. The elements are bytes, so sizeof equals their number.
    const std::uint8_t kind = index < sizeof a->option_kinds ? a->option_kinds[index] : 0xFF;
    switch (kind) {
        case 0: Answer(a, true); break;
        case 1: Reject(a); break;
        case 2:
            // Starts the infrared link and returns to ringing, because a data call can be answered
            // only after the link is connected.
            InfraredActivate(a);
            OptionsReturn(a);
            break;
        case 3: {
            CM_ComMgrRecord* r = cm_record_find(INCALL_APP_OBJECT);
            // The in-call application is told before the answer is sent. If it is not registered,
            // the call is answered all the same.
            if (r && r->appl) ooc_send0(r->appl, INCALL_LOUDSPEAKER_ANSWER);
            Answer(a, true);
            break;
        }
        default: OptionsReturn(a); break;
    }
    return 0;
}

OocWord OptionBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OptionsReturn(A(o));
    return 0;
}

// A key reported by the list rejects the call, unless the state has become that of a waiting call.
OocWord OptionKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (A(o)->state != INCOMING_WAITING) Reject(A(o));
    return 0;
}

OocWord OptionGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    IncomingCallApp* a = A(o);
    // Cleared first, as OptionsShow below stores a new list and a new request. The block can be
    // freed now because the list that used it is gone.
    a->options = nullptr;
    Free(a->options_request);
    a->options_request = nullptr;
    // Set by Answer when a data call was refused from the list. The list is shown again so the
    // link can be started or the call rejected.
    if (a->panel_state == INCOMING_PANEL_REFUSED) {
        a->panel_state = INCOMING_PANEL_CLOSED;
        OptionsShow(a);
    }
    return 0;
}

// The class entry states 12 events, which is the number of rows without the closing one. Both must
// change together when a handler is added.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},        {CL_MESSAGE_IN, MessageIn},      {CL_LIFECYCLE, Lifecycle},
    {PANELAPP_OPENED, Opened},         {PANELAPP_NOTIFIED, Notified},   {PANELAPP_CLOSED, Closed},
    {OPT_DELEG_CHOSEN, OptionChosen},  {OPT_DELEG_BACK, OptionBack},    {OPT_DELEG_KEY, OptionKey},
    {OPT_DELEG_GONE, OptionGone},      {CM_TIMER_EXPIRY, TimerIn},      {INCOMING_PRESENT, PresentEvent},
    {0, nullptr},
};

// Keys to subscribe to, closed by 0. Dispatch also handles keys that are not in this list, such as
// Key(kTime, 0x0B), the answer to AskTime.
const std::uint16_t kIndications[] = {
    0xFFFF,
    Key(kAccessory, 0x12), Key(kAccessory, 0x26), Key(kAccessory, 0x15),
    Key(kProfile, 0x0B),
    Key(CALL_RESOURCE, CALL_INCOMING_IND), Key(CALL_RESOURCE, CALL_STATUS_RESP),
    Key(CALL_RESOURCE, CALL_TERMINATED_RESP), Key(CALL_RESOURCE, CALL_RELEASING_IND),
    Key(CALL_RESOURCE, CALL_RELEASE_RESP), Key(CALL_RESOURCE, CALL_RELEASE_IND),
    Key(CALL_RESOURCE, CALL_ANSWER_RESP), Key(CALL_RESOURCE, CALL_CONNECTED_IND),
    Key(kSettings, 0x01), Key(kStateControl, 0xC0),
    Key(kMediaControl, ZNS_MEDIA_IND), Key(kMediaControl, ZNS_MEDIA_ACTIVATE_RESP),
    0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

// ---- The panels ----

constexpr std::uint16_t kLayout = 0x1C3;

// The two zero words are places for the command's parameters, as the FROM_A and FROM_B flags say.
// Command(a, kCmdLine, ATTR_TEXT, text) thus sets the first line's text. The actions up to
// kSoftText follow the same pattern for other widgets.
const PanelActionWord kLine1[] = {pa_head(INCOMING_LINE1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B),
                                  0, 0};
const PanelActionWord kLine2[] = {pa_head(INCOMING_LINE2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B),
                                  0, 0};
const PanelActionWord kToneParam[] = {
    pa_head(INCOMING_SOUND, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PanelActionWord kGraphic[] = {
    pa_head(INCOMING_GRAPHIC, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PanelActionWord kPicture[] = {
    pa_head(INCOMING_PICTURE, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
const PanelActionWord kPrompt[] = {pa_head(INCOMING_PROMPT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B),
                                   0, 0};
const PanelActionWord kSoftText[] = {pa_head(INCOMING_SOFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B),
                                     0, 0};
// Takes no parameters, so the tone must have been set through kToneParam first.
const PanelActionWord kPlay[] = {pa_head(INCOMING_SOUND, SOUND_PLAY, PA_LAST | PA_NONE)};
const PanelActionWord kStop[] = {pa_head(INCOMING_SOUND, SOUND_STOP, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};

// Builds an action that reports one code with one value to the application, where it arrives in
// Notified as a1 and a2.
#define INCOMING_NOTIFY(name, code, value) \
    const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_ONE), value};
// A digit counts as a key, then reports itself.
#define INCOMING_DIGIT(name, value)                                                                 \
    const PanelActionWord name[] = {pa_head(PA_NOTIFY, INCOMING_NTF_OTHER, PA_ONE), 0,                 \
                                    pa_head(PA_NOTIFY, INCOMING_NTF_DIGIT, PA_LAST | PA_ONE), value};
INCOMING_NOTIFY(kEnd, INCOMING_NTF_END, 0)
INCOMING_NOTIFY(kSend, INCOMING_NTF_SEND, 0)
INCOMING_NOTIFY(kOptionsKey, INCOMING_NTF_OPTIONS, 0)
INCOMING_NOTIFY(kSoftKey, INCOMING_NTF_SOFT, 0)
INCOMING_NOTIFY(kOtherKey, INCOMING_NTF_OTHER, 0)
INCOMING_DIGIT(kD0, '0')
INCOMING_DIGIT(kD1, '1')
INCOMING_DIGIT(kD2, '2')
INCOMING_DIGIT(kD3, '3')
INCOMING_DIGIT(kD4, '4')
INCOMING_DIGIT(kD5, '5')
INCOMING_DIGIT(kD6, '6')
INCOMING_DIGIT(kD7, '7')
INCOMING_DIGIT(kD8, '8')
INCOMING_DIGIT(kD9, '9')
INCOMING_DIGIT(kDStar, '*')
INCOMING_DIGIT(kDHash, '#')
#undef INCOMING_NOTIFY
#undef INCOMING_DIGIT

constexpr std::uint16_t kEndKey = 0xE001, kSendKey = 0xE005, kLeftSoft = 0xE003, kRightSoft = 0xE004,
                        kBackKey = 0xE002;

// Connects commands and keys with actions for both panels. The last real row carries
// PANEL_MAP_LAST, so a new row belongs before it.
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdLine, UI_KIND_COMMAND, kLine1},
    {kCmdLineNext, UI_KIND_COMMAND, kLine2},
    {kCmdPrompt, UI_KIND_COMMAND, kPrompt},
    {kCmdGraphic, UI_KIND_COMMAND, kGraphic},
    {kCmdPicture, UI_KIND_COMMAND, kPicture},
    {kCmdSoftKey, UI_KIND_COMMAND, kSoftText},
    {kCmdRingParam, UI_KIND_COMMAND, kToneParam},
    {kCmdRing, UI_KIND_COMMAND, kPlay},
    {kCmdStopRing, UI_KIND_COMMAND, kStop},
    {kEndKey | UI_KEY_PRESS, UI_KIND_EVENT, kEnd},
    {kSendKey | UI_KEY_PRESS, UI_KIND_EVENT, kSend},
    {kLeftSoft | UI_KEY_PRESS, UI_KIND_EVENT, kOptionsKey},
    {kRightSoft | UI_KEY_PRESS, UI_KIND_EVENT, kSoftKey},
    {kBackKey | UI_KEY_PRESS, UI_KIND_EVENT, kOtherKey},
    {'0' | UI_KEY_PRESS, UI_KIND_EVENT, kD0},
    {'1' | UI_KEY_PRESS, UI_KIND_EVENT, kD1},
    {'2' | UI_KEY_PRESS, UI_KIND_EVENT, kD2},
    {'3' | UI_KEY_PRESS, UI_KIND_EVENT, kD3},
    {'4' | UI_KEY_PRESS, UI_KIND_EVENT, kD4},
    {'5' | UI_KEY_PRESS, UI_KIND_EVENT, kD5},
    {'6' | UI_KEY_PRESS, UI_KIND_EVENT, kD6},
    {'7' | UI_KEY_PRESS, UI_KIND_EVENT, kD7},
    {'8' | UI_KEY_PRESS, UI_KIND_EVENT, kD8},
    {'9' | UI_KEY_PRESS, UI_KIND_EVENT, kD9},
    {'*' | UI_KEY_PRESS, UI_KIND_EVENT, kDStar},
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kDHash},
    {0, 0, nullptr},
};

const ucs2_char kEmptyText[] = {0};
constexpr std::uint16_t kCentred = 4;
// The first word is the length of the list including itself: here the count, a long attribute of
// two words and a short one of a single word make 4. The labels start empty until Fill sends their
// texts.
const AttrWord kLineAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmptyText), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kSoftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmptyText)};
// The ids are those that the actions above address. PANEL_ZONE_LAST marks the final entry, so it
// must move along if a child is added after the sound widget.
const PANEL_CHILD_ENTRY kChildren[] = {
    {INCOMING_LINE1, 0, &LabelWidget_Class.base, 0x01, 0, kLineAttrs, nullptr, 0},
    {INCOMING_LINE2, 0, &LabelWidget_Class.base, 0x02, 0, kLineAttrs, nullptr, 0},
    {INCOMING_GRAPHIC, 0, &AnimationWidget_Class.base, 0x04, 0, nullptr, nullptr, 0},
    {INCOMING_PICTURE, 0, &AnimationWidget_Class.base, 0x05, 0, nullptr, nullptr, 0},
    {INCOMING_PROMPT, 0, &LabelWidget_Class.base, 21, 0, kSoftAttrs, nullptr, 0},
    {INCOMING_SOFT, 0, &LabelWidget_Class.base, 25, 0, kSoftAttrs, nullptr, 0},
    {INCOMING_SOUND, 0, &SoundWidget_Class.base, 15 | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const OocClass GsmIncomingCall_Class = {&GsmIncomingCall_Class, &PanelApp_Class, kEvents, 12, sizeof(IncomingCallApp),
                                        "GSM Incoming call"};

// The two panels share their children and key map. What differs for a waiting call is decided in
// the code, by the state and not by the panel.
const PANEL_DEFINITION incoming_call_panel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION incoming_waiting_panel = {kChildren, kMap, kLayout};

void gsm_incoming_call_create(std::uint16_t object) {
    // A second call changes nothing while the instance is registered. Otherwise the object is
    // built again from zero.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(&g_app, 0, sizeof g_app);
    // The zeroing above leaves 0 in this index, so the mark for an unregistered application has to
    // be put back before construction and registration.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&GsmIncomingCall_Class, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    // The subscriptions are set before the application is declared ready, so that they are in
    // place when it starts to receive messages.
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

IncomingCallApp* gsm_incoming_call_instance() { return g_created ? &g_app : nullptr; }
