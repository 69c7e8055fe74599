// smsclass0Application: the event table, the arrival and announcement of a
// class-0 message, the flows that read, save and use it, and the end of a
// flow. Every event handler tests the wait kind before it passes an event
// on to the flow; events that arrive in a wait kind that does not take them
// are dropped (what comes with them freed).
//
// Flows that start a delegate push the point the delegate's answer returns
// to (the reader or the options list), so that save and use details serve
// both. A delegate that cannot be created: the message list and the reader
// are started again on the retry timer; use details ends its step as if the
// user had backed out of it.
#include "sms_class0.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_fcd.h"
#include "sms_ui_params.h"
#include "smsread.h"
#include "text.h"
#include "udd.h"
#include "ui_types.h"

namespace {

// Moves one statically allocated instance between wait kinds as events arrive through kEvents. A
// received sub-block becomes the pending message and is announced; selecting the announcement
// makes it the current message, which the reader, the options list, the folder list, the write
// request and the use-details delegate then work on. Pending and current are separate copies, so
// an arrival during a flow leaves the open message alone. Parameter blocks go to delegates by
// pointer and stay in the instance meanwhile. A flow finishes in EndOfFlow, which goes back to the
// announced state if a message is pending and to idle otherwise.
constexpr std::uint8_t kMemoryResource = 0x14;
constexpr std::uint8_t kLightResource = 0x3A;
constexpr std::uint8_t kLightControl = 0x05;
constexpr std::uint8_t kToneStopByte = 3;
constexpr std::uint8_t kEmailPid = 0x32;
// The resource goes in the high byte and the message id in the low one: resource 0x14 with id 0x02
// gives 0x1402. MessageIn switches on the same form.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}


// Return points.
enum : std::uint16_t { kRpNone = 0, kRpReader = 1, kRpOptions = 2 };
// What the retry timer starts again.
enum : std::uint8_t { kRetryNone = 0, kRetryReader, kRetryList };

// Note kinds: information as the notice, confirmation as the short
// confirming note.
const PANEL_DEFINITION* InformationNote() { return &NOTE_NOTICE; }
const PANEL_DEFINITION* ConfirmationNote() { return &NOTE_WAIT; }

// Self casts the framework's object pointer straight to H, and Construct clears from
// sizeof(PanelApp) onwards, so app has to stay the first member and new fields belong after it.
struct H {
    PanelApp app;
    SM_StateStackN<5> stack;
    // The SMSCLASS0_W_ value of the answer now expected. Handlers compare it before they act, so
    // it has to change together with the step it stands for.
    std::uint8_t wait;
    std::uint8_t panel_state, panel_wait;
    void* pending_descriptor;
    OocWord pending_parent;
    std::uint32_t timer;
    // Cleared when the timer is stopped, which makes TimerExpired ignore an expiry that still
    // comes in.
    std::uint8_t timer_running;
    std::uint8_t retry;
    void* options;
    void* reader;
    void* list;
    void* udd;
    const std::uint8_t* indication;  // while its event runs
    // Owned by the instance. A newer arrival replaces it, and a selection hands it over to current
    // without copying.
    std::uint8_t* pending;           // sub-block copies (sms_buf_alloc)
    std::uint16_t pending_length;
    std::uint8_t* current;
    std::uint16_t current_length;
    std::uint8_t flags;
    // Line number in the options list, passed to it again when the list is reopened after a step
    // that backed out.
    std::uint8_t options_choice;
    std::uint16_t view_type;
    std::uint8_t chosen_folder;
    FCD_RESULT* selection;            // 100 bytes, copied from the list
    ucs2_char* sender_name;           // SMSCLASS0_NAME_MAX + 1
    ucs2_char* announcement;          // SMSCLASS0_ANNOUNCEMENT_MAX + 1
    AttrWord* announcement_content;   // 6 words
    ucs2_char* save_note;             // SMSCLASS0_SAVE_NOTE_MAX + 1
    text_param* save_note_content;
    OptListDelegStart* options_params;
    SmsreadSubblockParams* reader_params;
    FCD_REQUEST* list_params;
    SmsreadSubblockResult* result;
    std::uint8_t* write_request;  // built, then handed to the framework
    std::uint8_t* tone_request;
};

H g_static;
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_CLASS0 : %s\n", what); }

// With five return points held, a further one is logged and dropped, and those already stored stay
// as they are.
void Push(H* h, std::uint16_t rp) {
    if (h->stack.depth >= h->stack.capacity) return Log("return points full; one dropped");
    SM_StatePush(h->stack.stack(), rp);
}
// An empty stack gives kRpNone, which Back treats like the reader.
std::uint16_t Pop(H* h) {
    if (h->stack.depth == 0) return kRpNone;
    return h->stack.ids[--h->stack.depth];
}

// Takes the field by reference so that it is nulled along with the free; a second call on the same
// field does nothing.
void Free(std::uint8_t*& block) {
    if (block) sms_buf_free(block);
    block = nullptr;
}

// The result belongs to the caller, who releases it with sms_msg_free. A null sub-block gives a
// null message, so callers test before they use it.
SmsMessage* Parsed(const std::uint8_t* sb, std::uint16_t length) {
    return sb ? sms_msg_parse_subblocks(sb, length, 1) : nullptr;
}

// ---- Panel, notes, soft notification ----

void PanelRequest(H* h) {
    if (h->panel_wait == SMSCLASS0_W_ANNOUNCED &&
        (h->panel_state == SM_PANEL_OPENING || h->panel_state == SM_PANEL_OPEN_REPLACEABLE))
        return;  // already requested for Announced
    SM_PanelRequest(h, SM_REQUEST_OPEN_ANEW, SMSCLASS0_W_ANNOUNCED, &h->panel_state,
                    const_cast<PANEL_DEFINITION*>(&smsclass0_panel), SMSCLASS0_PANEL_PARENT, &h->pending_descriptor,
                    &h->pending_parent, &h->panel_wait);
}

void PanelCancel(H* h) {
    SM_PanelRequest(h, SM_REQUEST_GIVE_UP, 0, &h->panel_state, nullptr, 0, &h->pending_descriptor, &h->pending_parent,
                    &h->panel_wait);
}

// Each buffer is tested on its own: if just one could be made, the next arrival keeps it and tries
// for the other again.
bool AnnouncementBuffers(H* h) {
    if (!h->announcement) h->announcement = SM_AllocZeroed<ucs2_char>(SMSCLASS0_ANNOUNCEMENT_MAX + 1);
    if (!h->announcement_content) h->announcement_content = SM_AllocZeroed<AttrWord>(6);
    return h->announcement && h->announcement_content;
}

// The announcement text of the pending message and the content list.
void BuildAnnouncement(H* h) {
    SmsMessage* m = Parsed(h->pending, h->pending_length);
    static const ucs2_char kEmpty[] = {0};
    // A message that did not parse or has no text is announced with an empty string, so that
    // text_format gets a valid pointer in each case.
    const ucs2_char* text = m && m->text ? m->text : kEmpty;
    sms_text_copy(h->announcement, text_format(TEXT_ID(SMSCLASS0_TXT_ANNOUNCEMENT), text), SMSCLASS0_ANNOUNCEMENT_MAX);
    sms_msg_free(m);
    AttrWord* c = h->announcement_content;
    // The first word equals the number of words in the list, itself included, and matches the six
    // allocated in AnnouncementBuffers. A longer list needs both numbers changed.
    c[0] = 6;
    c[1] = attr_long(ATTR_TEXT);
    c[2] = ooc_ptr(h->announcement);
    c[3] = 0xC0100002;
    c[4] = 0xC0450000;
    c[5] = 0xC0460003;
}

// The flag tells a later Announce to update the notification on display instead of putting up
// another. Notified clears it once the user has answered.
void ShowSoftNotification(H* h) {
    h->flags |= SMSCLASS0_FLAG_SOFT_SHOWN;
    ooc_send(h, PANELAPP_SOFT_NOTIF_1, ooc_ptr(&smsclass0_soft_notification), ooc_ptr(h->announcement_content),
             SMSCLASS0_SOFT_PRIORITY);
}

void InformationNoteOfAnnouncement(H* h) {
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(InformationNote()), ooc_ptr(h->announcement_content), 0);
}

// The block goes with the send and is not freed here. Running out of memory is just logged,
// because the announcement can go on without the light.
void LightRequest(H* h) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return Log("no memory for the light request");
    std::memset(m, 0, 8);
    m[1] = kLightControl;
    m[2] = 3;
    m[3] = 1;
    CM_ComMgr_SendToResource(kLightResource, h, m);
}

void ToneStop(H* h) {
    h->tone_request = srvtone_kmf_tone_stop_req_pack(0, 0, kToneStopByte);
    std::uint8_t* m = h->tone_request;
    // The field is emptied before the send, so the instance keeps no pointer to a block it has
    // given away.
    h->tone_request = nullptr;
    if (!m) return Log("no memory for the tone stop");
    CM_ComMgr_SendToResource(SRVTONE_RESOURCE, h, m);
}

// ---- Ends ----

void FreeFlowBuffers(H* h) {
    SM_Free(h->options_params);
    SM_Free(h->reader_params);
    SM_Free(h->list_params);
    // The field is nulled by hand after this call, so that ending a flow again cannot free the
    // same result twice.
    smsread_subblock_result_free(h->result);
    h->result = nullptr;
}

void StopTimer(H* h) {
    // Clearing timer_running matters as much as the stop: an expiry already on its way finds it
    // zero and starts nothing again.
    if (h->timer_running) CM_Timer_Stop(h->timer);
    h->timer_running = 0;
    h->retry = kRetryNone;
}

void Announce(H* h);

// The end of a flow: the current message goes; a message that waits is
// announced again, else the application is idle.
void EndOfFlow(H* h) {
    StopTimer(h);
    Free(h->current);
    h->current_length = 0;
    // Return points left by an abandoned save or use-details step must not be popped by the next
    // flow.
    h->stack.depth = 0;
    FreeFlowBuffers(h);
    SM_Free(h->selection);
    // This message came in during the flow, and Announce put up its notes then. What remains is
    // the wait kind, without which Notified drops the keys of the soft notification, and the
    // panel.
    if (h->pending) {
        h->wait = SMSCLASS0_W_ANNOUNCED;
        PanelRequest(h);
        return;
    }
    // The announcement, the save note and the sender name stay: the notes
    // and the options list are not awaited, so one of them may still show
    // its text after the flow has ended. They are made once and reused.
    PanelCancel(h);
    h->wait = SMSCLASS0_W_IDLE;
}

// ---- Read ----

void Read(H* h) {
    // A failure here does not stop the reading: ReaderResult and Notified test the name for null
    // before they write to it.
    if (!h->sender_name) h->sender_name = SM_AllocZeroed<ucs2_char>(SMSCLASS0_NAME_MAX + 1);
    SM_Free(h->reader_params);
    h->reader_params = SM_AllocZeroed<SmsreadSubblockParams>();
    if (!h->reader_params || !h->current) {
        Log("no memory or no message to read; the flow ends");
        return EndOfFlow(h);
    }
    h->reader = smsreadApplication_create(0, h);
    if (!h->reader) {
        // Busy with another application's message: tried again.
        h->wait = SMSCLASS0_W_RETRYING;
        // TimerExpired reads this to call Read again, which frees and rebuilds the parameter block
        // allocated above.
        h->retry = kRetryReader;
        h->timer_running = 1;
        CM_Timer_Start(h->timer, SMSCLASS0_RETRY_TICKS);
        return;
    }
    // Label C saves: the reader's third exit (5).
    *h->reader_params = SmsreadSubblockParams{h->current, h->current_length, 0, ooc_ptr(TEXT_ID(SMSCLASS0_TXT_SAVE))};
    // Set before the start event goes out, so that an answer arriving during that call already
    // finds the wait kind ReaderResult asks for.
    h->wait = SMSCLASS0_W_READING;
    ooc_send1(h->reader, SMSREAD_START_SUBBLOCK, ooc_ptr(h->reader_params));
}

// ---- Options ----

void Options(H* h) {
    SM_Free(h->options_params);
    // The order has to match kCodes in OptionsAnswer, because the list answers with a line number:
    // 0 is save, 1 is use details. The null pointer ends the list.
    const ucs2_char* items[] = {TEXT_ID(SMSCLASS0_TXT_SAVE), TEXT_ID(SMSCLASS0_TXT_USE_DETAILS), nullptr};
    h->options_params = sms_optlist_params_new(h->sender_name, items, h->options_choice, 0);
    // The delegate is created only if its parameters exist, so the one test below covers both
    // failures. Parameters left without a delegate are freed in EndOfFlow.
    h->options = h->options_params ? opt_delegApplication_create(0, h) : nullptr;
    if (!h->options) {
        Log("no options list; the flow ends");
        return EndOfFlow(h);
    }
    h->wait = SMSCLASS0_W_OPTIONS;
    ooc_send1(h->options, OPT_DELEG_START, ooc_ptr(h->options_params));
}

// Back to where save or use details was started.
void Back(H* h) {
    // A save started from the options list has pushed kRpOptions (2) and comes back to that list;
    // kRpReader and an empty stack both lead to the reader.
    if (Pop(h) == kRpOptions) return Options(h);
    Read(h);
}

// ---- Save ----

void StartList(H* h) {
    // Also the retry entry: TimerExpired calls this rather than Save, so list_params is used again
    // and the return point is not pushed a second time.
    h->list = sms_fcdApplication_create(0, h);
    if (!h->list) {
        h->wait = SMSCLASS0_W_RETRYING;
        h->retry = kRetryList;
        h->timer_running = 1;
        CM_Timer_Start(h->timer, SMSCLASS0_RETRY_TICKS);
        return;
    }
    h->wait = SMSCLASS0_W_FOLDER_LIST;
    ooc_send1(h->list, SMS_FCD_START, ooc_ptr(h->list_params));
}

void Save(H* h, std::uint16_t rp) {
    // Pushed before anything can fail, since each failure below leaves through Back, which pops
    // it.
    Push(h, rp);
    h->view_type = SMSCLASS0_VIEW_SAVE;
    // Zero starts the folder list at its first line, through focus and top below. It is also the
    // line of save in the options list, so coming back there highlights save again.
    h->options_choice = 0;
    SM_Free(h->list_params);
    h->list_params = SM_AllocZeroed<FCD_REQUEST>();
    if (!h->list_params) {
        Log("no memory for the folder list; back");
        return Back(h);
    }
    FCD_REQUEST* p = h->list_params;
    p->kind = h->view_type;
    p->filter = SMS_FCD_FILTER_ALL;
    p->key_a_text = ooc_ptr(TEXT_ID(SMSCLASS0_TXT_SELECT));
    sms_text_copy(p->title, text_get(TEXT_ID(SMSCLASS0_TXT_SAVE_TO), text_current_language), SMS_FCD_TITLE_CHARS);
    p->focus = h->options_choice;
    p->top = h->options_choice;
    StartList(h);
}

void Write(H* h) {
    // The second byte of a sub-block holds its length, so anything under two bytes cannot be one.
    if (!h->current || h->current_length < 2) {
        Log("no message to save; back");
        return Back(h);
    }
    const std::uint32_t n = sizeof(SmsMemWriteReq) + h->current_length;
    h->write_request = CM_KMFMes_Alloc(n);
    if (!h->write_request) {
        Log("no memory for the write request; back");
        return Back(h);
    }
    std::uint8_t* m = h->write_request;
    // Clearing the head is enough, because the memcpy below fills the rest: a sub-block of 40
    // bytes makes a request of the head plus 40.
    std::memset(m, 0, sizeof(SmsMemWriteReq));
    m[1] = SMS_MEM_WRITE_REQ;
    m[2] = SMSCLASS0_SAVE_MEMORY;
    m[3] = h->chosen_folder;
    m[6] = SMS_STATUS_READ;
    m[7] = 1;
    std::memcpy(m + sizeof(SmsMemWriteReq), h->current, h->current_length);
    // From here the local pointer alone refers to the block, which the send hands to the
    // framework.
    h->write_request = nullptr;
    h->wait = SMSCLASS0_W_SAVING;
    CM_ComMgr_SendToResource(kMemoryResource, h, m);
}

// Status 0 means saved. Other values, including the 0xFF that MessageIn puts in for a short
// answer, show the not-saved text.
void Written(H* h, std::uint8_t status) {
    if (!h->save_note) h->save_note = SM_AllocZeroed<ucs2_char>(SMSCLASS0_SAVE_NOTE_MAX + 1);
    if (!h->save_note_content) h->save_note_content = SM_AllocZeroed<text_param>();
    if (h->save_note && h->save_note_content) {
        const PANEL_DEFINITION* kind = ConfirmationNote();
        if (status == 0) {
            // The folder name comes from the kept list selection, so the selection may be freed
            // only after the text has been formatted.
            ucs2_char name[SMS_FCD_TEXT_CHARS + 1] = {};
            if (h->selection) sms_text_copy(name, h->selection->text, SMS_FCD_TEXT_CHARS);
            sms_text_copy(h->save_note, text_format(TEXT_ID(SMSCLASS0_TXT_SAVED_IN), name), SMSCLASS0_SAVE_NOTE_MAX);
            *h->save_note_content = text_param_make(h->save_note);
        } else {
            std::fprintf(stderr, "SMS_CLASS0 : the write refused with status %u\n", static_cast<unsigned>(status));
            kind = InformationNote();
            // Wipes the text of an earlier successful save; the content now points at the fixed
            // text instead.
            h->save_note[0] = 0;
            *h->save_note_content = text_param_make(TEXT_ID(SMSCLASS0_TXT_NOT_SAVED));
        }
        ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(h->save_note_content), 0);
    } else {
        Log("no memory for the save note");
    }
    SM_Free(h->selection);
    Back(h);  // at once, without waiting for the note
}

// ---- Use details ----

void UseDetails(H* h, std::uint16_t rp) {
    // Pushed before the delegate is created, so when that fails Back pops this same point and the
    // stack is as it was before.
    Push(h, rp);
    h->udd = uddApplication_create(0, h);
    if (!h->udd) {
        // Busy: this step ends as when the user backs out of it.
        Log("use details busy; back");
        return Back(h);
    }
    h->wait = SMSCLASS0_W_USE_DETAILS;
    ooc_send1(h->udd, UDD_START, 0);
}

// A message with both text and address gives text, part end, address, part end, and then the
// closing part end and text end. With neither, just the two closing events go out, so the delegate
// still gets its end.
void SendTexts(H* h) {
    SmsMessage* m = Parsed(h->current, h->current_length);
    void* u = h->udd;
    if (!u) {
        sms_msg_free(m);
        return;
    }
    if (m && m->text && m->text[0]) {
        ooc_send1(u, UDD_TEXT_PART, ooc_ptr(m->text));
        ooc_send0(u, UDD_PART_END);
    }
    // With this pid the address is left out, and the message text is the only part offered.
    if (m && m->address[0] && m->pid != kEmailPid) {
        ooc_send1(u, UDD_TEXT_PART, ooc_ptr(m->address));
        ooc_send0(u, UDD_PART_END);
    }
    // The parts above were sent as pointers into m, so it must not be freed before those sends
    // have returned.
    sms_msg_free(m);
    ooc_send0(u, UDD_PART_END);
    ooc_send0(u, UDD_TEXT_END);
}

// ---- Arrival ----

void Announce(H* h) {
    // BuildAnnouncement writes to both buffers without testing them, so it may run only after this
    // check.
    if (!AnnouncementBuffers(h)) return Log("no memory for the announcement");
    BuildAnnouncement(h);
    // Only an idle application requests the light and the panel and changes its wait kind. During
    // a flow the wait kind belongs to the delegate in use, and changing it would make that
    // delegate's answer be dropped.
    if (h->wait == SMSCLASS0_W_IDLE) {
        LightRequest(h);
        ShowSoftNotification(h);
        InformationNoteOfAnnouncement(h);
        h->wait = SMSCLASS0_W_ANNOUNCED;
        PanelRequest(h);
        return;
    }
    InformationNoteOfAnnouncement(h);
    // Still set when an earlier announcement was not answered: that notification is updated. Once
    // the earlier one was selected the flag is clear, and a new one is shown.
    if (h->flags & SMSCLASS0_FLAG_SOFT_SHOWN) {
        ooc_send(h, PANELAPP_SOFT_NOTIF_2, ooc_ptr(&smsclass0_soft_notification), ooc_ptr(h->announcement_content), 0);
    } else {
        ShowSoftNotification(h);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smsclass0Application_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // Starts behind the PanelApp part, which the parent's constructor has just set up and which
    // must survive.
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    // The memset went over the stack as well, so it is initialised anew before Push relies on its
    // capacity.
    h->stack = SM_StateStackN<5>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t kIndications[] = {0xFFFF, Key(SMS_RESOURCE, SMS_RECEIVED_IND), 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    // Received drops indications in this wait kind, so nothing is announced before the start event
    // has come.
    h->wait = SMSCLASS0_W_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&smsclass0Application_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // A start event that comes again leaves a flow in progress untouched.
    if (h->wait == SMSCLASS0_W_CONSTRUCTED) h->wait = SMSCLASS0_W_IDLE;
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // The length is taken from the payload itself; without a payload it is 0.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (static_cast<std::uint16_t>(a3)) {
    case Key(SMS_RESOURCE, SMS_RECEIVED_IND): ooc_send(o, SMSCLASS0_RECEIVED, a2, n, 0); break;
    case Key(kMemoryResource, SMS_MEM_WRITE_RESP): {
        // An answer that no save is waiting for is skipped, yet still passed to the parent class
        // below.
        if (h->wait != SMSCLASS0_W_SAVING) break;
        std::uint8_t status = 0;
        if (!smsclass0_write_status(p, n, &status)) {
            Log("a write answer too short; taken as failed");
            // Any value but 0 would do: it makes Written report a failure, and the flow goes on
            // instead of staying in the saving state.
            status = 0xFF;
        }
        Written(h, status);
        break;
    }
    default: break;
    }
    // Messages handled above come through here too, so each case has to break rather than return,
    // and p is not used after this call.
    return ooc_send_super(&smsclass0Application_Class, o, id, a1, a2, a3);
}

OocWord Received(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    if (h->wait == SMSCLASS0_W_CONSTRUCTED) return 0;
    h->indication = ooc_as<const std::uint8_t>(a1);
    // Gives a copy owned by this application, or null if the indication holds no class-0 message.
    // The pointer to the indication itself is dropped right after.
    std::uint8_t* sb = smsclass0_class0_subblock(h->indication, static_cast<std::uint32_t>(a2));
    h->indication = nullptr;
    if (!sb) return 0;
    // One message waits at a time: a newer one replaces a pending one that was not opened.
    Free(h->pending);
    h->pending = sb;
    // The second byte is the length of the whole sub-block, so a value of 35 means that 35 bytes
    // are kept, and 255 is the most there can be.
    h->pending_length = sb[1];
    Announce(h);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // No content is supplied here; the panel is just marked as open and replaceable, a state
    // PanelRequest recognises.
    if (SM_PanelOpened(h, &h->panel_state) == SM_Next::fill) h->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    SM_PanelClosed(h, &h->panel_state, &h->pending_descriptor, &h->pending_parent);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    // Tested ahead of the wait kind and the panel, so the tone can be stopped during a flow as
    // well.
    if (code == SMSCLASS0_NTF_STOP_TONE) {
        ToneStop(h);
        return 0;
    }
    const bool soft = ooc_as<const PANEL_DEFINITION>(a2) == &smsclass0_soft_notification;
    if (soft && (code == SMSCLASS0_NTF_SELECT || code == SMSCLASS0_NTF_LEFT || code == SMSCLASS0_NTF_RIGHT)) {
        // While another message is being read or saved, the key is dropped and the pending message
        // stays for EndOfFlow to return to.
        if (h->wait != SMSCLASS0_W_ANNOUNCED) return 0;
        h->flags &= static_cast<std::uint8_t>(~SMSCLASS0_FLAG_SOFT_SHOWN);
        if (code == SMSCLASS0_NTF_SELECT && h->pending) {
            Free(h->current);
            h->current = h->pending;
            h->current_length = h->pending_length;
            // The block now belongs to current. If pending still pointed to it, the next arrival
            // would free the message being read.
            h->pending = nullptr;
            h->pending_length = 0;
            if (h->sender_name) h->sender_name[0] = 0;  // the reader names the new one
            Read(h);
            return 0;
        }
        // Left, right, or a selection with nothing pending discards the message. This has to come
        // before EndOfFlow, which would otherwise go back to announcing it.
        Free(h->pending);
        h->pending_length = 0;
        EndOfFlow(h);
        return 0;
    }
    return ooc_send_super(&smsclass0Application_Class, o, id, a1, a2, a3);
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (!h->timer_running) return 0;
    h->timer_running = 0;
    // Copied and cleared first, because Read and StartList may fail again and set the field and
    // the timer anew.
    const std::uint8_t what = h->retry;
    h->retry = kRetryNone;
    if (h->wait != SMSCLASS0_W_RETRYING) return 0;
    if (what == kRetryReader) Read(h);
    else if (what == kRetryList) StartList(h);
    return 0;
}

OocWord ReaderResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsreadSubblockResult>(a1);
    if (h->wait != SMSCLASS0_W_READING) {
        // The result belongs to this handler even when nobody waits for it, so an unexpected one
        // is freed here.
        smsread_subblock_result_free(r);
        return 0;
    }
    h->reader = nullptr;  // it ends with its answer
    smsread_subblock_result_free(h->result);
    h->result = r;
    // The answer and the header are taken out of the result before it is freed below; a missing
    // result counts as 0.
    const std::uint8_t type = r ? r->answer : 0;
    if (type == SMSCLASS0_READ_OPTIONS && r->header && h->sender_name)
        sms_text_copy(h->sender_name, r->header, SMSCLASS0_NAME_MAX);
    SM_Free(h->reader_params);
    smsread_subblock_result_free(h->result);
    h->result = nullptr;
    switch (type) {
    case SMSCLASS0_READ_OPTIONS:
        h->options_choice = 0;
        // The comma form runs the step and then returns 0 to the framework.
        return Options(h), 0;
    case SMSCLASS0_READ_USE_DETAILS: return UseDetails(h, kRpReader), 0;
    case SMSCLASS0_READ_SAVE: return Save(h, kRpReader), 0;
    default: return EndOfFlow(h), 0;
    }
}

OocWord OptionsAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSCLASS0_W_OPTIONS) return 0;
    h->options = nullptr;  // it ends with its answer
    SM_Free(h->options_params);
    // Back leads to the reader, and an answer other than back or a choice ends the flow.
    if (id == OPT_DELEG_BACK) return Read(h), 0;
    if (id != OPT_DELEG_CHOSEN) return EndOfFlow(h), 0;
    h->options_choice = static_cast<std::uint8_t>(a1);
    // Acted on at once; the list's closing report is not awaited.
    static constexpr std::uint8_t kCodes[] = {SMSCLASS0_OPT_SAVE, SMSCLASS0_OPT_USE_DETAILS};
    // The full a1 is compared, not the byte stored above: 1 gives use details, while 256, stored
    // as 0, is still refused.
    const std::uint8_t code = a1 < std::size(kCodes) ? kCodes[a1] : 0;
    if (code == SMSCLASS0_OPT_SAVE) return Save(h, kRpOptions), 0;
    if (code == SMSCLASS0_OPT_USE_DETAILS) return UseDetails(h, kRpOptions), 0;
    Log("an option beyond the list; the list again");
    Options(h);
    return 0;
}

// Only records the choice; ListClosed acts on it. It is copied because the folder and its name are
// needed in later events.
OocWord ListSelection(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSCLASS0_W_FOLDER_LIST) return 0;
    const auto* s = ooc_as<const FCD_RESULT>(a1);
    if (!h->selection) h->selection = SM_AllocZeroed<FCD_RESULT>();
    if (h->selection) {
        if (s) std::memcpy(h->selection, s, sizeof(FCD_RESULT));
        else *h->selection = FCD_RESULT{};
        h->selection->text[SMS_FCD_TEXT_CHARS] = 0;
        // A missing result is treated as a cancel. If the copy could not be allocated, ListClosed
        // comes to the same end.
        if (!s) h->selection->code = SMS_FCD_CANCELLED;
    }
    h->wait = SMSCLASS0_W_FOLDER_LIST_CLOSING;
    return 0;
}

// The list's end. A line chosen saves into its folder; the other key (the
// list's "Back") returns to where the save started; back, cancel and a
// list that closed without its result end the flow.
OocWord ListClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSCLASS0_W_FOLDER_LIST_CLOSING && h->wait != SMSCLASS0_W_FOLDER_LIST) return 0;
    h->list = nullptr;  // freed once this returns
    SM_Free(h->list_params);
    // Still in this wait kind means that ListSelection did not run for this list.
    if (h->wait == SMSCLASS0_W_FOLDER_LIST) {
        Log("the folder list closed without a choice; the flow ends");
        return EndOfFlow(h), 0;
    }
    const std::uint32_t code = h->selection ? h->selection->code : SMS_FCD_CANCELLED;
    switch (code) {
    case SMS_FCD_OPENED:
        if (!h->selection->folders) {
            Log("the line chosen is no folder; back");
            SM_Free(h->selection);
            return Back(h), 0;
        }
        // The selection is kept on this path, since Written takes the folder name from it; the
        // paths that go back free it first.
        h->chosen_folder = static_cast<std::uint8_t>(h->selection->location);
        return Write(h), 0;
    case SMS_FCD_OTHER_KEY:
        SM_Free(h->selection);
        return Back(h), 0;
    default: return EndOfFlow(h), 0;
    }
}

OocWord UddAnswer(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSCLASS0_W_USE_DETAILS) return 0;
    switch (id) {
    // The delegate goes on running after it gets the texts, so its pointer and the wait kind stay,
    // and it may ask again.
    case UDD_WANT_TEXT: SendTexts(h); break;
    case UDD_ENDED_BACK:
        h->udd = nullptr;  // it ends with its answer
        Back(h);
        break;
    default:
        h->udd = nullptr;
        EndOfFlow(h);
        break;
    }
    return 0;
}

// The three options answers share one handler and so do the three use-details answers; these tell
// them apart by the id.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSCLASS0_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SMSCLASS0_RECEIVED, Received},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {CM_TIMER_EXPIRY, TimerExpired},
    {SMSREAD_ANSWER_SUBBLOCK, ReaderResult},
    {OPT_DELEG_BACK, OptionsAnswer},
    {OPT_DELEG_KEY, OptionsAnswer},
    {OPT_DELEG_CHOSEN, OptionsAnswer},
    {SMS_FCD_SELECTION, ListSelection},
    {SMS_FCD_CLOSED, ListClosed},
    {UDD_WANT_TEXT, UddAnswer},
    {UDD_ENDED_BACK, UddAnswer},
    {UDD_ENDED, UddAnswer},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing null entry: 18 lines in the table give 17. sizeof(H)
// makes room for the fields behind the PanelApp part.
const OocClass smsclass0Application_Class = {&smsclass0Application_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                             "smsclass0Application"};

void* smsclass0Application_create(std::uint16_t object) {
    return SM_CreateStatic(g_instance, g_static, &smsclass0Application_Class, object);
}

void smsclass0Application_start_entry(std::uint16_t object) { smsclass0Application_create(object); }

void* smsclass0_instance() { return g_instance; }
// Before the instance exists this gives the same value as one that was constructed but not
// started.
std::uint8_t smsclass0_wait() { return g_instance ? g_instance->wait : SMSCLASS0_W_CONSTRUCTED; }
std::uint8_t smsclass0_flags() { return g_instance ? g_instance->flags : 0; }
std::uint8_t smsclass0_panel_state() { return g_instance ? g_instance->panel_state : 0; }
std::uint8_t smsclass0_depth() { return g_instance ? g_instance->stack.depth : 0; }

// The block stays owned by the instance: the pointer is good until the next arrival or until the
// message is opened or dismissed. The length argument may be null.
const std::uint8_t* smsclass0_pending(std::uint16_t* length) {
    if (length) *length = g_instance ? g_instance->pending_length : 0;
    return g_instance ? g_instance->pending : nullptr;
}
const std::uint8_t* smsclass0_current(std::uint16_t* length) {
    if (length) *length = g_instance ? g_instance->current_length : 0;
    return g_instance ? g_instance->current : nullptr;
}
const ucs2_char* smsclass0_announcement() { return g_instance ? g_instance->announcement : nullptr; }
const ucs2_char* smsclass0_sender_name() { return g_instance ? g_instance->sender_name : nullptr; }
const ucs2_char* smsclass0_save_note() { return g_instance ? g_instance->save_note : nullptr; }
std::uint8_t smsclass0_chosen_folder() { return g_instance ? g_instance->chosen_folder : 0; }
std::uint8_t smsclass0_options_choice() { return g_instance ? g_instance->options_choice : 0; }

// The handlers null these pointers when a delegate ends, so null means that none of that kind is
// running.
void* smsclass0_delegate(std::uint8_t which) {
    H* h = g_instance;
    if (!h) return nullptr;
    switch (which) {
    case SMSCLASS0_DELEG_OPTIONS: return h->options;
    case SMSCLASS0_DELEG_READER: return h->reader;
    case SMSCLASS0_DELEG_LIST: return h->list;
    case SMSCLASS0_DELEG_UDD: return h->udd;
    default: return nullptr;
    }
}
