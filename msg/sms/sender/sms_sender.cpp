// smssendApplication: the start, the reads of the common settings and the
// parameter set, the questions for what the request leaves open, the send
// through the SMS server or the WDP server, the result note, the sent copy
// and the one answer to the owner.
#include "sms_sender.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "confq_deleg.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "mfetch_deleg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "scnum_app.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_alphabet.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_store_handler.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "text.h"
#include "wdp_messages.h"
#include "sm_single.h"

namespace {

using A = smssendApplication;

A* Self(void* o) { return static_cast<A*>(o); }

// The one instance that lives, or null.
A* g_live = nullptr;
// Transaction ids of the send requests, 1 to 255.
std::uint8_t g_tid = 0;

void Trace(const char* text) { std::fprintf(stderr, "SMSSEND : %s\n", text); }

// Replies and indications (resource << 8 | id).
constexpr std::uint16_t kCommonAnswer = 0x021B, kSetAnswer = 0x0215, kSendAnswer = 0x0203;
// The high byte is the resource, here 0x26, and the low byte the message id. Of the three, 0x260A
// alone counts as sent.
constexpr std::uint16_t kWdpFailed9 = 0x2609, kWdpSent = 0x260A, kWdpFailedB = 0x260B;
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint8_t kEndKey = 1;
constexpr std::uint16_t kRetryTicks = 4;
constexpr std::uint8_t kTimerRunning = 5;
// Sixty characters and the terminating zero, so queries and copies use kAddressUnits - 1 as their
// limit.
constexpr std::uint16_t kAddressUnits = 61;
// The stored gateway number takes 42 bytes, which is 21 UCS-2 units: up to 20 characters and a
// zero.
constexpr std::uint16_t kGatewayBytes = 42;
constexpr std::uint8_t kSendingPanel = 1;
// Positions in `common`, the eight bytes kept from the common settings answer. A set bit in the
// indicators byte means that the matching option is absent and its byte must not be used; 0xFF
// there marks all three as absent.
constexpr std::uint8_t kCommonIndicators = 3, kOptionA = 4, kOptionB = 5, kOptionC = 6;
constexpr std::uint8_t kNoOptionA = 0x01, kNoOptionB = 0x02, kNoOptionC = 0x04;

// What the retry timer retries.
enum : std::uint8_t { kRetryNone, kRetryCentre, kRetryStore, kRetryFetch };
// What follows a note.
enum : std::uint8_t {
    // Counting starts at 1, so a zeroed after_note matches none of these and AfterNote ends the
    // run.
    kAfterTooLong = 1,
    kAfterSent,
    kAfterFailed,
    kAfterBadAddress,
    kAfterDatagramSent,
    kAfterDatagramFailed,
};
// What follows the list's close.
enum : std::uint8_t { kListNone, kListSend, kListFetch, kListSwitch, kListBack, kListExit };

// ---- Buffers ----

std::size_t Length(const ucs2_char* s) {
    // A null text counts as length 0, so optional texts can be measured without a check by the
    // caller.
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Copies at most `max` characters of `src` (null: none) into `dst`, which
// holds `max` + 1 units.
void CopyInto(ucs2_char* dst, const ucs2_char* src, std::size_t max) {
    // With a `max` of 3, "12345" becomes "123" and a zero in the fourth unit. A null `dst` is
    // passed over, so a buffer that could not be allocated needs no check at the call.
    if (!dst) return;
    std::size_t n = 0;
    for (; src && src[n] && n < max; ++n) dst[n] = src[n];
    dst[n] = 0;
}

// The last `max` characters of `src`.
void CopyLast(ucs2_char* dst, const ucs2_char* src, std::size_t max) {
    // A number too long for its buffer loses its front: with 23 characters and a `max` of 21 the
    // copy starts at src + 2. A null `src` gives an empty text.
    const std::size_t n = Length(src);
    CopyInto(dst, n > max ? src + (n - max) : src, max);
}

// The block is zero-filled, so it reads as an empty text at once. Gives null without memory.
ucs2_char* NewText(std::size_t units) {
    auto* p = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(units * sizeof(ucs2_char))));
    if (p) std::memset(p, 0, units * sizeof(ucs2_char));
    return p;
}

void FreeBlock(void* p) {
    if (p) os_block_dealloc(p);
}
template <typename T>
void Clear(T*& p) {
    // Nulling the pointer through the reference lets a clean-up run again over the same fields
    // without freeing a block twice.
    FreeBlock(const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}

// Fetch parameters go together with a query's parameters but stay when there is no query record;
// FreeWork clears them separately for that case.
void FreeQueryParams(A* a) {
    if (a->query_params) {
        Clear(a->fetch_params);
        Clear(a->query_params);
    }
}

// Releases what a run has gathered and nulls the pointers. It also has to cope with a run that
// stopped half way through Allocate, so some of them may be null already. The delegates and the
// timer are not touched here.
void FreeWork(A* a) {
    Clear(a->text);
    Clear(a->fetched_name);
    Clear(a->fetched_number);
    Clear(a->address);
    Clear(a->recipient);
    Clear(a->centre);
    Clear(a->note_text);
    Clear(a->note_attrs);
    FreeQueryParams(a);
    Clear(a->list_params);
    Clear(a->fetch_params);
    Clear(a->confirm_params);
    Clear(a->store_params);
    // The set comes from the SMS library's parser, so it goes back through sms_buf_free and not
    // through Clear.
    if (a->set) {
        sms_buf_free(a->set);
        a->set = nullptr;
    }
    sms_msg_free(a->message);
    a->message = nullptr;
}

// ---- Ending ----

void Send8460(void* o) {
    if (o) ooc_send0(o, SMSSEND_DELETE);
}

// The state must be SMSSEND_W_ENDED before SMSSEND_DELETE goes out: in a running state Delete
// takes the same event as the owner giving up, drops the owner and lets the run go on.
void End(A* a) {
    FreeWork(a);
    a->state = SMSSEND_W_ENDED;
    ooc_send0(a, SMSSEND_DELETE);
}

// True once the user has left the sending panel. The owner has had its answer by then, so later
// steps call End where they would otherwise call Finish.
bool InBackground(const A* a) { return (a->flags & (SMSSEND_F_LEFT_SMS_PANEL | SMSSEND_F_LEFT_DATAGRAM_PANEL)) != 0; }

// The one result event to the owner.
void Answer(A* a, std::uint16_t outcome) {
    // The first call decides what the owner hears; later ones return here. The flag is set before
    // anything is sent, so a call that comes in while the owner handles its event has no effect.
    if (a->answered) return;
    a->answered = 1;
    a->outcome = outcome;
    if (a->set) {
        sms_buf_free(a->set);
        a->set = nullptr;
    }
    auto* r = static_cast<SmsSendResult*>(os_block_alloc(sizeof(SmsSendResult)));
    if (r) {
        // Excess and class are passed on for SMSSEND_FAILED alone, so values left from an earlier
        // attempt do not reach the owner with another outcome.
        r->outcome = outcome;
        r->excess = outcome == SMSSEND_FAILED ? a->excess : 0;
        r->klass = outcome == SMSSEND_FAILED ? a->klass : 0;
    } else {
        Trace("no memory for the result record; the owner gets null");
    }
    // The result event mirrors the event that started the run, so start_event must be stored
    // before any path can lead here.
    const std::uint16_t event = a->start_event == SMSSEND_START_EMAIL     ? SMSSEND_RESULT_EMAIL
                                : a->start_event == SMSSEND_START_PICTURE ? SMSSEND_RESULT_PICTURE
                                                                          : SMSSEND_RESULT_PLAIN;
    // The record goes to the owner, which then has to release it. If the owner gave up earlier,
    // Delete has cleared the pointer and the record is freed here.
    if (a->owner) ooc_send1(a->owner, event, ooc_ptr(r));
    else FreeBlock(r);
    void* blank = a->blank;
    a->blank = nullptr;
    Send8460(blank);
}

// Gives the sending panel up through the same state fields that OpenSendingPanel uses, so both
// requests act on one panel. It is also called on paths where no panel was opened.
void ClosePanel(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_parent, &a->panel_wanted);
}

// The run's end with `outcome` (excess and class as set for outcome 2).
void Finish(A* a, std::uint16_t outcome) {
    // The answer goes out before End, because End releases the run's data and sets off the
    // deletion.
    ClosePanel(a);
    Answer(a, outcome);
    End(a);
}

// ---- Notes ----

const PANEL_DEFINITION* Style(std::uint8_t kind) {
    // 0 error, 1 warning, 2 information, 3 confirmation
    switch (kind) {
    case 2: return &NOTE_NOTICE;
    case 3: return &NOTE_WAIT;
    default: return &NOTE_WARNING;
    }
}
enum : std::uint8_t { kError = 0, kWarning = 1, kInformation = 2, kConfirmation = 3 };

void AfterNote(A* a, bool exit);

// Shows a note and leaves the run in SMSSEND_W_NOTE until Notified hears that it ended; AfterNote
// then takes the step named by `after`. The attributes hold the text as a pointer, so the text has
// to outlast the note.
void Note(A* a, std::uint8_t kind, const ucs2_char* text, std::uint8_t after, std::uint32_t image_tag = 0,
          std::uint32_t image = 0) {
    Clear(a->note_attrs);
    // Set before the allocation, since the path without memory calls AfterNote directly and that
    // picks the next step from after_note.
    a->after_note = after;
    a->state = SMSSEND_W_NOTE;
    // The first word holds the size of the list, itself included: 3 with the text pair, 5 with the
    // text and image pairs.
    const std::uint32_t words = image_tag ? 5 : 3;
    a->note_attrs = static_cast<AttrWord*>(os_block_alloc(words * sizeof(AttrWord)));
    if (!a->note_attrs) {
        Trace("no memory for a note; it is left out");
        AfterNote(a, false);
        return;
    }
    a->note_attrs[0] = words;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(text));
    if (image_tag) {
        a->note_attrs[3] = image_tag;
        a->note_attrs[4] = image;
    }
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(Style(kind)), ooc_ptr(a->note_attrs), 0);
}

// A formatted text kept for the note.
const ucs2_char* Formatted(A* a, std::uint16_t id, unsigned value) {
    // At most 79 characters of the formatted text are kept. Without memory for them the plain text
    // id is shown instead. The earlier text is freed first, so a note still on screen must not
    // depend on it.
    Clear(a->note_text);
    a->note_text = NewText(80);
    const ucs2_char* t = text_format(TEXT_ID(id), value);
    if (!a->note_text) return TEXT_ID(id);
    CopyInto(a->note_text, t, 79);
    return a->note_text;
}

// ---- Timer ----

void Retry(A* a, std::uint8_t what) {
    // The step to repeat and the state are recorded before the timer starts, as TimerExpired drops
    // an expiry that comes in another state. A step that fails again comes back here for another
    // wait.
    a->retry = what;
    a->state = SMSSEND_W_RETRY_DELAY;
    a->timer_running = kTimerRunning;
    // The timer gives 0 only when it could not be started.
    if (!a->timer || CM_Timer_Start(a->timer, kRetryTicks) == 0) {
        Trace("no retry timer; the run ends");
        a->timer_running = 0;
        Finish(a, SMSSEND_ENDED);
    }
}

// ---- Forward declarations of the steps ----

void Proceed(A* a);
void LengthCheckThenSend(A* a);
void SmsSend(A* a);
void DatagramSend(A* a, bool panel);
void AddressQuery(A* a);
void RecipientQuery(A* a, std::uint8_t form);
void GatewayStep(A* a);
void StoreCopy(A* a, std::uint16_t outcome);
void StartCentre(A* a);
void StartFetch(A* a);

// ---- Queries ----

enum : std::uint8_t { kFormPlain = 0, kFormTyped = 1, kFormRetry = 2 };

// 0x22 stands for fax, 0x26 for paging and 0x32 for e-mail, the same values PanelTextOf takes.
// Other values, 0 among them, get the general prompt.
std::uint16_t TypedPrompt(std::uint8_t type) {
    switch (type) {
    case 0x22: return SMSSEND_TXT_FAX_PROMPT;
    case 0x26: return SMSSEND_TXT_PAGING_PROMPT;
    case 0x32: return SMSSEND_TXT_EMAIL_PROMPT;
    default: return SMSSEND_TXT_TYPED_PROMPT;
    }
}

// Lets the user edit `buffer` itself, one of the sender's own texts, which must hold `max`
// characters and a zero. The accepted word is therefore in place when QueryWord runs. False means
// that the record or the delegate could not be had; the state is then unchanged and the caller
// ends the run.
bool OpenQuery(A* a, std::uint16_t prompt, ucs2_char* buffer, std::uint16_t max, bool number, std::uint8_t state) {
    FreeQueryParams(a);
    a->query_params = static_cast<QueryParams*>(os_block_alloc(sizeof(QueryParams)));
    if (!a->query_params) return false;
    std::memset(static_cast<void*>(a->query_params), 0, sizeof(QueryParams));
    QueryParams* q = a->query_params;
    q->prompt = TEXT_ID(prompt);
    q->second_label = TEXT_ID(SMSSEND_TXT_QUERY_KEY);
    q->buffer = buffer;
    q->max_length = max;
    q->number_flag = number ? 1 : 0;
    q->editor_kind = number ? QUERY_EDITOR_NUMBER : QUERY_EDITOR_ADDRESS;
    q->input_mode = number ? QUERY_INPUT_NUMBER : QUERY_INPUT_TEXT;
    a->query = query_delegApplication_create(0, a);
    if (!a->query) return false;
    // Set before the start goes out, so that an answer finds the state it is matched against.
    a->state = state;
    ooc_send1(a->query, QUERY_DELEG_START, ooc_ptr(q));
    return true;
}

// The plain and typed forms lead to the options list once a number is accepted; the retry form
// goes on towards sending. The retry form leaves query_kind alone, so the field keeps naming the
// form that the list and the phonebook fetch return to.
void RecipientQuery(A* a, std::uint8_t form) {
    bool opened = false;
    if (form == kFormRetry) {
        opened = OpenQuery(a, TypedPrompt(a->message_type), a->recipient, SMSSEND_NUMBER_MAX, true,
                           SMSSEND_W_RECIPIENT_RETRY_QUERY);
    } else {
        a->query_kind = form;
        opened = OpenQuery(a, form == kFormTyped ? TypedPrompt(a->message_type) : SMSSEND_TXT_NUMBER_PROMPT,
                           a->recipient, SMSSEND_NUMBER_MAX - 1, true, SMSSEND_W_RECIPIENT_QUERY);
    }
    if (!opened) {
        Trace("no recipient query; the run ends");
        Finish(a, SMSSEND_ENDED);
    }
}

void AddressQuery(A* a) {
    // The buffer is missing when a plain request turns out to be an e-mail by its set, or when an
    // e-mail was started without a request record.
    if (!a->address) a->address = NewText(kAddressUnits);
    if (!a->address) {
        Finish(a, SMSSEND_ENDED);
        return;
    }
    // An empty address is filled from the one found in the text. One already given or typed is
    // kept, so a refused address comes back for correction.
    if (!a->address[0]) {
        if (SmsEmailFields* f = sms_email_text_parse(a->text)) {
            CopyInto(a->address, f->address, kAddressUnits - 1);
            sms_email_fields_free(f);
        }
    }
    if (!OpenQuery(a, SMSSEND_TXT_ADDRESS_PROMPT, a->address, kAddressUnits - 1, false, SMSSEND_W_ADDRESS_QUERY)) {
        Trace("no address query; the run ends");
        Finish(a, SMSSEND_ENDED);
    }
}

// Tells whether the set's destination can serve as an e-mail gateway. The indicator is tested
// before pid, which means nothing while it is marked absent.
bool SetPidIsEmail(const A* a) {
    return a->set && !(a->set->indicators & SMS_PARAMS_NO_PID) && a->set->pid == 0x32;
}

// A valid address accepted: the text rebuilt from it and the fields found
// in the current text.
void AddressAccepted(A* a) {
    // Without notes a bad address reopens the query at once; with them the query follows the note,
    // by way of kAfterBadAddress.
    if (!sms_email_address_valid(a->address, 0)) {
        if (a->flags & SMSSEND_F_NOTES) {
            Note(a, kError, TEXT_ID(SMSSEND_TXT_BAD_ADDRESS), kAfterBadAddress);
        } else {
            AddressQuery(a);
        }
        return;
    }
    // Splitting the text first keeps its subject and body while the address is replaced. A text
    // that cannot be split becomes the body as a whole.
    SmsEmailFields* f = sms_email_text_parse(a->text);
    ucs2_char* built = f ? sms_email_text_build(a->address, f->subject, f->body)
                         : sms_email_text_build(a->address, nullptr, a->text);
    sms_email_fields_free(f);
    if (built) {
        CopyInto(a->text, built, SMSSEND_TEXT_UNITS - 1);
        sms_buf_free(built);
    }
    std::uint16_t limit = 0;
    std::uint8_t dcs = 0;
    // Measured after the rebuild, because address and subject take up room in the message. A text
    // over the limit is not refused here: the user is asked, and AfterConfirm goes on after a yes.
    sms_text_limits_get(&limit, &dcs, a->text, false);
    if (Length(a->text) > limit) {
        Clear(a->confirm_params);
        a->confirm_params = static_cast<ConfqDelegQuestion*>(os_block_alloc(sizeof(ConfqDelegQuestion)));
        a->confirm = a->confirm_params ? confq_delegApplication_create(0, a) : nullptr;
        // Either the record or the delegate is missing. A record without a delegate stays in
        // confirm_params until FreeWork releases it.
        if (!a->confirm) {
            a->klass = SMSSEND_CLASS_NONE;
            Finish(a, SMSSEND_FAILED);
            return;
        }
        std::memset(static_cast<void*>(a->confirm_params), 0, sizeof(ConfqDelegQuestion));
        a->confirm_params->question = Formatted(a, SMSSEND_TXT_CONFIRM_PARTS, 3);
        a->state = SMSSEND_W_CONFIRM;
        ooc_send1(a->confirm, CONFQ_DELEG_QUESTION, ooc_ptr(a->confirm_params));
        return;
    }
    // AfterConfirm makes the same choice, so the two must change together. A recipient is kept
    // just when the set's pid marks it as a gateway; otherwise it is emptied and asked for.
    if (a->request_kind == SMSSEND_KIND_EMAIL) {
        GatewayStep(a);
    } else if (a->recipient[0] && SetPidIsEmail(a)) {
        SmsSend(a);
    } else {
        a->recipient[0] = 0;
        // Remembers that the address came first: back in the recipient query then returns to the
        // address, and an accepted number is sent without another length check.
        a->after_address = 1;
        RecipientQuery(a, kFormRetry);
    }
}

// Carries on where AddressAccepted stopped to ask. The length is not measured again, since the
// user has just agreed to it.
void AfterConfirm(A* a) {
    if (a->request_kind == SMSSEND_KIND_EMAIL) {
        GatewayStep(a);
    } else if (a->recipient[0] && SetPidIsEmail(a)) {
        SmsSend(a);
    } else {
        a->recipient[0] = 0;
        a->after_address = 1;
        RecipientQuery(a, kFormRetry);
    }
}

// Sends at once when the set supplies a gateway number. Otherwise the number kept in the message
// settings is offered for editing, and GatewayAccepted sends after that.
void GatewayStep(A* a) {
    if (a->recipient[0] && SetPidIsEmail(a)) {
        a->panel_text = TEXT_ID(SMSSEND_TXT_SENDING_EMAIL);
        a->animation = SMSSEND_ANIMATION_GATEWAY;
        SmsSend(a);
        return;
    }
    std::memset(a->recipient, 0, (SMSSEND_NUMBER_MAX + 1) * sizeof(ucs2_char));
    std::uint8_t stored[kGatewayBytes] = {};
    if (msg_sett_read(1, stored, sizeof stored)) {
        ucs2_char number[kGatewayBytes / 2] = {};
        std::memcpy(number, stored, sizeof number);
        // A stored number that fills all 21 units has no zero of its own, so the last unit is
        // forced to zero before it is read as a text.
        number[std::size(number) - 1] = 0;
        CopyInto(a->recipient, number, SMSSEND_NUMBER_MAX - 1);
    }
    if (!OpenQuery(a, SMSSEND_TXT_EMAIL_PROMPT, a->recipient, SMSSEND_NUMBER_MAX - 1, true,
                   SMSSEND_W_GATEWAY_QUERY)) {
        Trace("no gateway query; the run ends");
        Finish(a, SMSSEND_ENDED);
    }
}

void GatewayAccepted(A* a) {
    std::uint8_t stored[kGatewayBytes] = {};
    // Takes at most 40 of the 42 bytes, which is 20 characters, so the last unit stored stays
    // zero. A failed write is only traced; the message goes out all the same.
    std::memcpy(stored, a->recipient, std::min<std::size_t>(sizeof stored - 2, (SMSSEND_NUMBER_MAX + 1) * 2));
    if (!msg_sett_write(1, stored, sizeof stored)) Trace("the gateway number was not stored");
    // SmsSend leaves the panel text and the animation alone while the gateway animation is set, so
    // both are set before the call.
    a->panel_text = TEXT_ID(SMSSEND_TXT_SENDING_EMAIL);
    a->animation = SMSSEND_ANIMATION_GATEWAY;
    SmsSend(a);
}

// ---- The options list of the recipient ----

void OpenList(A* a) {
    // No count is passed to sms_optlist_params_new; at most three of the four slots are filled, so
    // the last one stays null.
    const ucs2_char* items[4] = {};
    unsigned n = 0;
    // With a number the items are send, fetch and switch at 0, 1 and 2; without one, fetch and
    // switch move up to 0 and 1. ListAnswer decodes the choice by the same test, so the recipient
    // must not change while the list is open.
    if (a->recipient[0]) items[n++] = TEXT_ID(SMSSEND_TXT_LIST_SEND);
    items[n++] = TEXT_ID(SMSSEND_TXT_LIST_FETCH);
    items[n++] = TEXT_ID(a->query_kind == kFormTyped ? SMSSEND_TXT_LIST_PLAIN : SMSSEND_TXT_LIST_TYPED);
    Clear(a->list_params);
    a->list_params = sms_optlist_params_new(TEXT_ID(SMSSEND_TXT_LIST_TITLE), items, 0, 0);
    a->list = a->list_params ? opt_delegApplication_create(0, a) : nullptr;
    if (!a->list) {
        Trace("no options list; the run ends");
        Finish(a, SMSSEND_ENDED);
        return;
    }
    // Covers a list that goes away without reporting a choice: ListClosed then ends the run.
    a->after_list = kListNone;
    a->state = SMSSEND_W_LIST_OPEN;
    ooc_send1(a->list, OPT_DELEG_START, ooc_ptr(a->list_params));
}

// Runs once the list delegate has gone and carries out what ListAnswer recorded, so the next query
// or fetch does not open while the list still exists.
void ListClosed(A* a) {
    Clear(a->list_params);
    switch (a->after_list) {
    case kListSend:
        if (a->request_kind == SMSSEND_KIND_PICTURE) DatagramSend(a, true);
        else LengthCheckThenSend(a);
        return;
    case kListFetch: StartFetch(a); return;
    case kListSwitch:
        // Switching between the plain and the typed form starts with an empty number, whereas back
        // reopens the same form with the number kept.
        a->recipient[0] = 0;
        RecipientQuery(a, a->query_kind == kFormTyped ? kFormPlain : kFormTyped);
        return;
    case kListBack: RecipientQuery(a, a->query_kind); return;
    default: Finish(a, SMSSEND_ENDED); return;
    }
}

void StartFetch(A* a) {
    a->fetch_kind = a->query_kind == kFormTyped ? 17 : 16;
    Clear(a->fetch_params);
    a->fetch_params = sms_fetch_params_new(0, 0, TEXT_ID(SMSSEND_TXT_FETCH), a->fetch_kind);
    if (!a->fetch_params) {
        Finish(a, SMSSEND_ENDED);
        return;
    }
    a->fetch = mfetchApplication_create(0, a);
    if (!a->fetch) {
        // Dropped here because StartFetch builds the parameters anew when the timer runs it again.
        Clear(a->fetch_params);
        Retry(a, kRetryFetch);
        return;
    }
    a->state = SMSSEND_W_PHONEBOOK_FETCH;
    ooc_send1(a->fetch, MFETCH_START_REQ, ooc_ptr(a->fetch_params));
}

// ---- Start ----

void StartCentre(A* a) {
    // Reached when neither the request nor the set has a centre number. Creation gives null while
    // another centre number application lives, so the attempt is repeated after a short wait. In
    // stored mode the user is asked just when no number is stored.
    a->centre_app = scnumApplication_create(0, a);
    if (!a->centre_app) {
        Retry(a, kRetryCentre);
        return;
    }
    // Static storage keeps the record valid after this function has returned.
    static ScnumRequest request;
    request = ScnumRequest{SCNUM_MODE_STORED, a->set_number};
    a->state = SMSSEND_W_CENTRE_NUMBER;
    ooc_send1(a->centre_app, SCNUM_START, ooc_ptr(&request));
}

// Moves to `state` before sending, so that the answer passes the state test in MessageIn. A null
// block ends the run, which lets callers pass a builder's result without checking it.
void SendToServer(A* a, std::uint8_t* m, std::uint8_t state) {
    if (!m) {
        Trace("no message block for the SMS server; the run ends");
        Finish(a, SMSSEND_ENDED);
        return;
    }
    a->state = state;
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, a, m);
}

// Keeps eight bytes from position 4 of the answer, hence the minimum of 12. A status other than 0,
// no entry or another kind of sub-block counts as no settings: the options are marked absent and
// the run goes on to read the parameter set.
void OnCommon(A* a, const std::uint8_t* p, std::uint32_t n) {
    std::memset(a->common, 0, sizeof a->common);
    if (n >= 12 && p[2] == 0 && p[3] >= 1 && p[4] == SMS_SB_SERVER_ENTRY) std::memcpy(a->common, p + 4, 8);
    else a->common[kCommonIndicators] = 0xFF;
    // The request overrides the common settings. Marking the option absent keeps SmsSend from
    // setting its bit in the first octet: indicators of 0x00 become 0x02 here, and 0x03 if the
    // reply path is unwanted too.
    if (a->flags & SMSSEND_F_NO_STATUS_REPORT) {
        a->common[kCommonIndicators] |= kNoOptionB;
        a->common[kOptionB] = 0;
    }
    if (a->flags & SMSSEND_F_NO_REPLY_PATH) {
        a->common[kCommonIndicators] |= kNoOptionA;
        a->common[kOptionA] = 0;
    }
    SendToServer(a, sms_srv_req14_build(a->set_number), SMSSEND_W_READ_SET);
}

// A missing or unreadable set does not end the run. `set` then stays null, and the later steps
// test for that before they use it.
void OnSet(A* a, const std::uint8_t* p, std::uint32_t n) {
    if (n > 4 && p[2] == 0 && p[3] >= 1) {
        a->set = sms_params_parse(p + 4, n - 4);
        if (!a->set) Trace("parameter set answer without a set dropped");
    }
    if (SmsParams* s = a->set) {
        // What the request brought wins: the set fills a number only if it is still empty and the
        // indicators do not mark the set's own as absent.
        if (!a->recipient[0] && !(s->indicators & SMS_PARAMS_NO_DESTINATION))
            CopyInto(a->recipient, s->destination, SMSSEND_NUMBER_MAX);
        if (!a->centre[0] && !(s->indicators & SMS_PARAMS_NO_CENTRE))
            CopyInto(a->centre, s->sc_address, SMSSEND_NUMBER_MAX);
        if ((a->flags & SMSSEND_F_SET_PID) && !(s->indicators & SMS_PARAMS_NO_PID)) a->message_type = s->pid;
    }
    // No message is sent without a centre number. CentreNumber calls Proceed once it has one, so
    // both ways meet there.
    if (!a->centre[0]) {
        StartCentre(a);
        return;
    }
    Proceed(a);
}

// Step 7 of the start: by the request's kind.
void Proceed(A* a) {
    // With the ask flag an e-mail asks for its address, a picture for its recipient, and a plain
    // text for one or the other, depending on whether its type is 0x32. Without the flag a picture
    // goes straight out, while the other kinds pass the length check.
    const bool ask = (a->flags & SMSSEND_F_ASK_RECIPIENT) != 0;
    const bool chosen = (a->flags & SMSSEND_F_SET_CHOSEN) != 0;
    switch (a->request_kind) {
    case SMSSEND_KIND_EMAIL:
        if (ask) AddressQuery(a);
        else LengthCheckThenSend(a);
        return;
    case SMSSEND_KIND_PICTURE:
        if (ask) RecipientQuery(a, chosen ? kFormTyped : kFormRetry);
        else DatagramSend(a, (a->flags & SMSSEND_F_NOTES) != 0);
        return;
    default:
        if (!ask) LengthCheckThenSend(a);
        else if (a->message_type == 0x32) AddressQuery(a);
        else RecipientQuery(a, chosen ? kFormTyped : kFormRetry);
        return;
    }
}

// After a partial failure the blocks already obtained stay in their fields; the caller ends the
// run on false and FreeWork releases them.
bool Allocate(A* a) {
    a->text = NewText(SMSSEND_TEXT_UNITS);
    a->recipient = NewText(SMSSEND_NUMBER_MAX + 1);
    a->centre = NewText(SMSSEND_NUMBER_MAX + 1);
    return a->text && a->recipient && a->centre;
}

// Set number 0 means that none was chosen. It becomes 1, or for an e-mail the gateway's set when
// that is above 0. The read sent here starts the chain of OnCommon, OnSet and Proceed.
void Begin(A* a) {
    if (a->set_number == 0) {
        std::int8_t set = 0;
        const ucs2_char* number = nullptr;
        a->set_number = 1;
        if (a->request_kind == SMSSEND_KIND_EMAIL && sms_email_gateway_get(&number, &set) && set > 0)
            a->set_number = static_cast<std::uint8_t>(set);
    }
    SendToServer(a, sms_srv_req1a_build(0, a->set_number), SMSSEND_W_READ_COMMON);
}

void StartCommon(A* a, std::uint16_t event) {
    // Stored before the intake, because a failed intake already answers the owner and Answer picks
    // the result event from this field.
    a->start_event = event;
    a->blank = blank_delegApplication_create(0, a);
    if (a->blank) ooc_send(a->blank, BLANK_DELEG_START, 0, 0, 1);
    a->animation = SMSSEND_ANIMATION;
}

void StartPlain(A* a, const SmsSendRequest& r) {
    a->request_kind = SMSSEND_KIND_PLAIN;
    a->message_type = 0;
    a->set_number = r.set;
    // Notes need exactly 1, while the other flags take any value but 0.
    if (r.show_notes == 1) a->flags |= SMSSEND_F_NOTES;
    if (r.use_set_pid) a->flags |= SMSSEND_F_SET_PID;
    if (r.set_chosen) a->flags |= SMSSEND_F_SET_CHOSEN;
    if (r.ask_recipient) a->flags |= SMSSEND_F_ASK_RECIPIENT;
    if (r.no_status_report) a->flags |= SMSSEND_F_NO_STATUS_REPORT;
    if (r.no_store) a->flags |= SMSSEND_F_NO_STORE;
    if (r.no_reply_path) a->flags |= SMSSEND_F_NO_REPLY_PATH;
    // A missing or empty number forces the question, whatever ask_recipient says.
    if (!r.number || !r.number[0]) a->flags |= SMSSEND_F_ASK_RECIPIENT;
    CopyLast(a->recipient, r.number, SMSSEND_NUMBER_MAX);
    CopyInto(a->text, r.text, SMSSEND_TEXT_UNITS - 1);
    // The centre array in the request may be full and lack a zero, so it is closed in a local copy
    // before it is read as a text.
    ucs2_char centre[SMSSEND_NUMBER_MAX + 1];
    std::memcpy(centre, r.centre, sizeof centre);
    centre[SMSSEND_NUMBER_MAX] = 0;
    CopyInto(a->centre, centre, SMSSEND_NUMBER_MAX);
}

void StartPicture(A* a, const SmsPictureSendRequest& r) {
    a->request_kind = SMSSEND_KIND_PICTURE;
    a->message_type = 0;
    a->set_number = r.set;
    if (r.show_notes == 1) a->flags |= SMSSEND_F_NOTES;
    if (r.set_chosen) a->flags |= SMSSEND_F_SET_CHOSEN;
    if (r.ask_recipient) a->flags |= SMSSEND_F_ASK_RECIPIENT;
    if (r.no_store) a->flags |= SMSSEND_F_NO_STORE;
    // The sender works on its own copy, since it later changes and frees the message. If no
    // message can be had, the field stays null and smssend_intake reports failure.
    a->message = r.message ? sms_msg_copy(r.message) : sms_msg_new();
    if (!a->message) return;
    // One unit longer than the message's address field, so a field filled to its end still reads
    // as a closed text.
    ucs2_char address[SMS_ADDRESS_LEN + 1] = {};
    std::memcpy(address, a->message->address, sizeof a->message->address);
    if (!address[0]) a->flags |= SMSSEND_F_ASK_RECIPIENT;
    CopyLast(a->recipient, address, SMSSEND_NUMBER_MAX);
    CopyInto(a->text, a->message->text, SMSSEND_TEXT_UNITS - 1);
}

void StartEmail(A* a, const SmsEmailSendRequest& r) {
    a->request_kind = SMSSEND_KIND_EMAIL;
    a->message_type = 0x32;
    // Zero leaves the choice of the set to Begin, which looks for the e-mail gateway's set.
    a->set_number = 0;
    if (r.show_notes == 1) a->flags |= SMSSEND_F_NOTES;
    if (r.ask_recipient) a->flags |= SMSSEND_F_ASK_RECIPIENT;
    if (r.no_store) a->flags |= SMSSEND_F_NO_STORE;
    a->address = NewText(kAddressUnits);
    if (r.address && r.address[0]) {
        CopyInto(a->address, r.address, kAddressUnits - 1);
        // Address, subject and body are joined into the one text that is measured and sent.
        if (ucs2_char* built = sms_email_text_build(r.address, r.subject, r.body)) {
            CopyInto(a->text, built, SMSSEND_TEXT_UNITS - 1);
            sms_buf_free(built);
        }
    } else {
        a->flags |= SMSSEND_F_ASK_RECIPIENT;
        CopyInto(a->text, r.body, SMSSEND_TEXT_UNITS - 1);
    }
}

// ---- Sending ----

void LengthCheckThenSend(A* a) {
    // The limit depends on the characters of the text. With a limit of 160, a text of 170 gives an
    // excess of 10, which goes into the note and into the owner's result record.
    std::uint16_t limit = 0;
    std::uint8_t dcs = 0;
    sms_text_limits_get(&limit, &dcs, a->text, true);
    const std::size_t n = Length(a->text);
    if (n > limit) {
        a->excess = static_cast<std::uint16_t>(n - limit);
        a->klass = SMSSEND_CLASS_TOO_LONG;
        if (a->flags & SMSSEND_F_NOTES) {
            Note(a, kError, Formatted(a, SMSSEND_TXT_TOO_LONG, a->excess), kAfterTooLong);
        } else {
            Finish(a, SMSSEND_FAILED);
        }
        return;
    }
    if (a->request_kind == SMSSEND_KIND_EMAIL) GatewayStep(a);
    else SmsSend(a);
}

const ucs2_char* PanelTextOf(std::uint8_t type) {
    switch (type) {
    case 0x32: return TEXT_ID(SMSSEND_TXT_SENDING_EMAIL);
    case 0x22: return TEXT_ID(SMSSEND_TXT_SENDING_FAX);
    case 0x26: return TEXT_ID(SMSSEND_TXT_SENDING_PAGING);
    default: return TEXT_ID(SMSSEND_TXT_SENDING);
    }
}

void OpenSendingPanel(A* a) {
    // Copies the current state, so the sending state must be set before the panel is requested.
    a->panel_wait_state = a->state;
    SM_PanelRequest(a, SM_REQUEST_OPEN, kSendingPanel, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&smssend_sending_panel), 0, &a->pending_descriptor,
                    &a->pending_parent, &a->panel_wanted);
}

// Builds a new message from recipient, centre, text and settings, wraps its sub-blocks in a
// request and hands that to the SMS server. It runs again when a refused recipient was corrected,
// so the earlier message is freed first.
void SmsSend(A* a) {
    if (a->animation != SMSSEND_ANIMATION_GATEWAY) {
        a->panel_text = PanelTextOf(a->message_type);
        a->animation = SMSSEND_ANIMATION;
    }
    sms_msg_free(a->message);
    a->message = sms_msg_new();
    if (!a->message) {
        Finish(a, SMSSEND_ENDED);
        return;
    }
    SmsMessage* m = a->message;
    const SmsParams* s = a->set;
    if (s && !(s->indicators & SMS_PARAMS_NO_DCS)) m->dcs = s->dcs;
    // A text outside the GSM alphabet goes as UCS-2 whatever the set says,
    // as the length check counted it.
    if (sms_text_needs_ucs2(a->text)) m->dcs = 8;
    // An e-mail carries 0x32 whatever the set holds; the other kinds take the set's pid just when
    // the request asked for it.
    if (a->request_kind == SMSSEND_KIND_EMAIL) m->pid = 0x32;
    else if ((a->flags & SMSSEND_F_SET_PID) && s && !(s->indicators & SMS_PARAMS_NO_PID)) m->pid = s->pid;
    // Bit 0x80 of the first octet sets the reply path and 0x20 asks for a status report. An option
    // counts when it is not marked absent and its value is 1.
    if (!(a->common[kCommonIndicators] & kNoOptionA) && a->common[kOptionA] == 1) m->first_octet |= 0x80;
    if (!(a->common[kCommonIndicators] & kNoOptionB) && a->common[kOptionB] == 1) m->first_octet |= 0x20;
    CopyInto(m->address, a->recipient, std::min<std::size_t>(SMSSEND_NUMBER_MAX, std::size(m->address) - 1));
    CopyInto(m->smsc_address, a->centre,
             std::min<std::size_t>(SMSSEND_NUMBER_MAX, std::size(m->smsc_address) - 1));
    const std::size_t n = Length(a->text);
    // Taken from the SMS buffers, since StoreCopy may later free this text with sms_buf_free. The
    // extra unit is for the zero.
    m->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
    if (m->text) CopyInto(m->text, a->text, n);
    const std::uint8_t validity = s && !(s->indicators & SMS_PARAMS_NO_VALIDITY) ? s->validity : 0;
    std::uint16_t length = 0;
    std::uint8_t* chain = nullptr;
    std::uint8_t* req = nullptr;
    if (sms_msg_build_subblocks(m, validity, &length, &chain, SMS_BUILD_SEND, 0)) {
        // The sub-blocks go behind a header of eight bytes. The chain is freed below whether or
        // not the request block could be had.
        req = sms_request_new(8u + length, SMS_SEND_REQ);
        if (req) {
            // After 255 the byte wraps to 0 and is moved on to 1. The counter outlives the
            // application, so a late answer to the previous sender's request carries a different
            // id.
            if (++g_tid == 0) g_tid = 1;
            a->tid = g_tid;
            req[0] = a->tid;
            // The byte is 1 when option C is absent or 0, and 0 when it is present with another
            // value.
            req[3] = (a->common[kCommonIndicators] & kNoOptionC) || a->common[kOptionC] == 0 ? 1 : 0;
            req[7] = 1;
            std::memcpy(req + 8, chain, length);
        }
        sms_buf_free(chain);
    }
    if (!req) {
        Trace("the send request could not be built");
        a->klass = SMSSEND_CLASS_GENERAL;
        Finish(a, SMSSEND_FAILED);
        return;
    }
    const bool panel = (a->flags & SMSSEND_F_NOTES) != 0;
    SendToServer(a, req, panel ? SMSSEND_W_SENDING_SMS_PANEL : SMSSEND_W_SENDING_SMS);
    if (panel) OpenSendingPanel(a);
}

// None of the cases gives SMSSEND_CLASS_NONE, so a reply judged by this cause counts as failed
// even when the value is not listed.
std::uint16_t ClassOfTp(std::uint8_t cause) {
    switch (cause) {
    case 0x80: case 0x81: case 0x82: case 0x8F: return SMSSEND_CLASS_SERVICE;
    case 0xC0: case 0xC2: return SMSSEND_CLASS_NETWORK;
    case 0xC1: return SMSSEND_CLASS_REFUSED;
    case 0xC3: return SMSSEND_CLASS_RECIPIENT;
    default: return SMSSEND_CLASS_GENERAL;
    }
}

// Cause 0 is the one value that means sent; a cause not listed falls to the general class and so
// counts as a failure.
std::uint16_t ClassOfCause(std::uint8_t cause) {
    switch (cause) {
    case 0: return SMSSEND_CLASS_NONE;
    case 1: case 28: case 30: return SMSSEND_CLASS_RECIPIENT;
    case 7: return SMSSEND_CLASS_BARRED;
    case 8: case 10: case 29: case 47: case 50: case 69: return SMSSEND_CLASS_REFUSED;
    case 12: case 13: return SMSSEND_CLASS_CENTRE;
    case 21: case 27: case 38: case 41: case 42: return SMSSEND_CLASS_NETWORK;
    default: return SMSSEND_CLASS_GENERAL;
    }
}

void ResultNote(A* a, std::uint16_t klass) {
    const std::uint8_t after = klass == SMSSEND_CLASS_NONE ? kAfterSent : kAfterFailed;
    switch (klass) {
    case SMSSEND_CLASS_NONE:
        Note(a, kConfirmation, TEXT_ID(SMSSEND_TXT_SENT), after, 0x30180002, 0x800000BD);
        return;
    case SMSSEND_CLASS_REFUSED: Note(a, kInformation, TEXT_ID(SMSSEND_TXT_REFUSED), after); return;
    case SMSSEND_CLASS_BARRED:
        Note(a, kWarning, TEXT_ID(SMSSEND_TXT_BARRED), after, 0x30190002, 0x800000C0);
        return;
    case SMSSEND_CLASS_NETWORK: Note(a, kWarning, TEXT_ID(SMSSEND_TXT_NETWORK), after); return;
    case SMSSEND_CLASS_RECIPIENT: Note(a, kInformation, TEXT_ID(SMSSEND_TXT_RECIPIENT), after); return;
    case SMSSEND_CLASS_SERVICE: Note(a, kInformation, TEXT_ID(SMSSEND_TXT_SERVICE), after); return;
    case SMSSEND_CLASS_CENTRE: Note(a, kError, TEXT_ID(SMSSEND_TXT_CENTRE), after); return;
    default: Note(a, kWarning, TEXT_ID(SMSSEND_TXT_NOT_SENT), after); return;
    }
}

// A failed send: outcome 2 with its class, or the recipient asked again.
void Failed(A* a, bool exit) {
    // Comes first because the owner already has its answer: in the background the user is not
    // asked again and no outcome is reported.
    if (InBackground(a)) {
        End(a);
        return;
    }
    if (exit) {
        Finish(a, SMSSEND_ENDED);
        return;
    }
    // A recipient that was refused can be corrected where the user was asked for it, which is a
    // plain request with the ask flag. The query opens on the number just tried, and the run goes
    // on as a new attempt.
    if (a->request_kind == SMSSEND_KIND_PLAIN && (a->flags & SMSSEND_F_ASK_RECIPIENT) &&
        a->klass == SMSSEND_CLASS_RECIPIENT) {
        ClosePanel(a);
        if (a->message_type == 0x32) {
            a->after_address = 1;
            RecipientQuery(a, kFormRetry);
        } else {
            RecipientQuery(a, (a->flags & SMSSEND_F_SET_CHOSEN) ? kFormTyped : kFormRetry);
        }
        return;
    }
    Finish(a, SMSSEND_FAILED);
}

// The panel is given up before a note or a query appears. The class is kept in the application
// because with notes the decision falls later, when AfterNote calls Failed.
void OnSendResult(A* a, const std::uint8_t* p, std::uint32_t n) {
    ClosePanel(a);
    a->klass = smssend_failure_class(p, n);
    if (a->flags & SMSSEND_F_NOTES) {
        ResultNote(a, a->klass);
        return;
    }
    if (a->klass == SMSSEND_CLASS_NONE) StoreCopy(a, SMSSEND_SENT);
    else Failed(a, false);
}

void DatagramSend(A* a, bool panel) {
    a->panel_text = TEXT_ID(SMSSEND_TXT_SENDING_PICTURE);
    a->animation = SMSSEND_ANIMATION;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMSSEND_PICTURE_BLOCK));
    // A block that was built has at least one byte, so 0 stands for no memory, no message or
    // contents that do not fit.
    const std::uint16_t length = block && a->message ? smssend_picture_block_build(a->message, block) : 0;
    if (length == 0) {
        FreeBlock(block);
        // Too large for the block: refused before anything is sent.
        Trace("picture message too large for its data block; not sent");
        a->klass = SMSSEND_CLASS_NONE;
        if (a->flags & SMSSEND_F_NOTES) Note(a, kWarning, TEXT_ID(SMSSEND_TXT_NOT_SENT), kAfterDatagramFailed);
        else Finish(a, SMSSEND_FAILED);
        return;
    }
    WDP_SendRecord r{};
    r.form = 0;
    r.byte3 = 0;
    r.dataLength = std::min<std::uint16_t>(length, SMSSEND_DATAGRAM_MAX);
    r.data = block;
    // The port goes in high byte first; a port of 0x1234 would give 0x12 and then 0x34.
    const std::uint8_t six[6] = {0x01, 0x00, 0x00, SMSSEND_PICTURE_PORT >> 8, SMSSEND_PICTURE_PORT & 0xFF, 0x00};
    std::memcpy(r.six, six, sizeof six);
    std::uint8_t packed[SMS_ADDRESS_MAX] = {};
    sms_address_pack(packed, a->centre, SMS_ADDRESS_SERVICE_CENTRE);
    std::memcpy(r.field12, packed, sizeof r.field12);
    r.byte = 0;
    // The same buffer served the centre number; clearing it keeps leftover bytes of that address
    // out of the recipient's.
    std::memset(packed, 0, sizeof packed);
    const std::uint32_t digits = sms_address_pack(packed, a->recipient, SMS_ADDRESS_TP);
    r.addressLen = static_cast<std::uint8_t>(std::min<std::uint32_t>(digits, WDP_ADDRESS_MAX));
    std::memcpy(r.address, packed, r.addressLen);
    r.nameLen = 0;
    std::uint8_t* m = wdp_unitdata_req_pack(WDP_UNITDATA_REQ, &r);
    if (!m) {
        FreeBlock(block);
        Trace("no datagram request; the run ends");
        a->klass = SMSSEND_CLASS_NONE;
        Finish(a, SMSSEND_FAILED);
        return;
    }
    // The panel is also shown when the user was asked for the recipient, even if the request
    // wanted no notes.
    const bool with_panel = panel || (a->flags & SMSSEND_F_ASK_RECIPIENT);
    a->state = with_panel ? SMSSEND_W_SENDING_DATAGRAM_PANEL : SMSSEND_W_SENDING_DATAGRAM;
    CM_ComMgr_SendToResource(WDP_RESOURCE, a, m);
    if (with_panel) OpenSendingPanel(a);
}

void OnDatagramResult(A* a, bool sent) {
    ClosePanel(a);
    // The result of a datagram is not classified: the class is NONE for success and failure alike,
    // and the outcome alone tells them apart.
    a->klass = SMSSEND_CLASS_NONE;
    if (a->flags & SMSSEND_F_NOTES) {
        if (sent) Note(a, kConfirmation, TEXT_ID(SMSSEND_TXT_PICTURE_SENT), kAfterDatagramSent);
        else Note(a, kWarning, TEXT_ID(SMSSEND_TXT_NOT_SENT), kAfterDatagramFailed);
        return;
    }
    if (sent) StoreCopy(a, SMSSEND_SENT);
    else if (InBackground(a)) End(a);
    else Finish(a, SMSSEND_FAILED);
}

// ---- The sent copy ----

void StoreCopy(A* a, std::uint16_t outcome) {
    // Kept for a retry by the timer, which passes the same outcome in again, and for Stored, which
    // reports it once the save is answered.
    a->outcome = outcome;
    if ((a->flags & SMSSEND_F_NO_STORE) || !a->message) {
        if (InBackground(a)) End(a);
        else Finish(a, outcome);
        return;
    }
    SmsMessage* m = a->message;
    // The stored copy has no picture; its text gets a prefix instead, and a picture without text
    // is stored as the prefix alone. Since the picture is gone after the first pass, a retry skips
    // this block and does not add the prefix twice.
    if (m->picture) {
        sms_buf_free(m->picture);
        m->picture = nullptr;
        m->picture_length = 0;
        const ucs2_char* prefix = text_get(TEXT_ID(SMSSEND_TXT_PICTURE_PREFIX), 0);
        const std::size_t p = Length(prefix), t = Length(m->text);
        auto* joined = static_cast<ucs2_char*>(sms_buf_alloc((p + t + 1) * sizeof(ucs2_char)));
        if (joined) {
            std::memcpy(joined, prefix, p * sizeof(ucs2_char));
            if (t) std::memcpy(joined + p, m->text, t * sizeof(ucs2_char));
            joined[p + t] = 0;
            sms_buf_free(m->text);
            m->text = joined;
        }
    }
    a->store = smshndlrApplication_create(0, a);
    if (!a->store) {
        Retry(a, kRetryStore);
        return;
    }
    Clear(a->store_params);
    auto* start = static_cast<SmshndlrSaveStart*>(os_block_alloc(sizeof(SmshndlrSaveStart)));
    if (!start) {
        // The handler was created but not started, so it is told to delete itself. The message has
        // already gone out, so the outcome stays as it was.
        Send8460(a->store);
        a->store = nullptr;
        if (InBackground(a)) End(a);
        else Finish(a, outcome);
        return;
    }
    *start = SmshndlrSaveStart{3, 0, 5, 0, 1, 1, 0, m};
    // The record points to the sender's own message, so both must stay until the save is answered.
    // Stored then frees the record, and End the message.
    a->store_params = start;
    a->state = SMSSEND_W_STORING_COPY;
    ooc_send1(a->store, SMSHNDLR_SAVE, ooc_ptr(start));
}

// ---- Notes' ends ----

void AfterNote(A* a, bool exit) {
    // `exit` says that the user left the note with the end key. The outcome then becomes
    // SMSSEND_ENDED, but a message that was sent still gets its stored copy.
    Clear(a->note_attrs);
    switch (a->after_note) {
    case kAfterTooLong:
        if (InBackground(a)) End(a);
        else Finish(a, exit ? SMSSEND_ENDED : SMSSEND_FAILED);
        return;
    case kAfterSent:
    case kAfterDatagramSent: StoreCopy(a, exit ? SMSSEND_ENDED : SMSSEND_SENT); return;
    case kAfterFailed: Failed(a, exit); return;
    case kAfterDatagramFailed:
        if (InBackground(a)) End(a);
        else Finish(a, exit ? SMSSEND_ENDED : SMSSEND_FAILED);
        return;
    case kAfterBadAddress:
        if (exit) Finish(a, SMSSEND_ENDED);
        else AddressQuery(a);
        return;
    default: Finish(a, SMSSEND_ENDED); return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smssendApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // The owner lies in the part that is zeroed next, so it is taken out and put back. Clearing
    // starts behind PanelApp, which keeps what the parent's construct set up and requires PanelApp
    // to be the first member.
    void* owner = a->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->stack = SM_StateStackN<6>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t kIndications[] = {0xFFFF, kSendAnswer, kWdpSent, kWdpFailedB, kWdpFailed9, 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    // A timer that could not be created does not stop the construction; Retry tests for 0 and ends
    // the run if one is needed.
    a->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    a->state = SMSSEND_W_IDLE;
    return ooc_ptr(o);
}

OocWord StartEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // A start counts in the idle state alone, so a second one during a run cannot replace the
    // request being worked on.
    if (a->state != SMSSEND_W_IDLE) return 0;
    StartCommon(a, id);
    if (!smssend_intake(a, id, ooc_as<const void>(a1))) {
        Trace("the request could not be taken");
        a->klass = SMSSEND_CLASS_NONE;
        Finish(a, a->request_kind == SMSSEND_KIND_PICTURE ? SMSSEND_FAILED : SMSSEND_ENDED);
        return 0;
    }
    Begin(a);
    return 0;
}

// The background state counts as waiting too, so the result still arrives after the user has left
// the panel and the copy can be stored.
bool WaitsForSend(const A* a) {
    return a->state == SMSSEND_W_SENDING_SMS || a->state == SMSSEND_W_SENDING_SMS_PANEL ||
           a->state == SMSSEND_W_BACKGROUND_SMS;
}
bool WaitsForDatagram(const A* a) {
    return a->state == SMSSEND_W_SENDING_DATAGRAM || a->state == SMSSEND_W_SENDING_DATAGRAM_PANEL ||
           a->state == SMSSEND_W_BACKGROUND_DATAGRAM;
}

// An answer is taken only in the state that waits for it, so late or repeated ones change nothing.
// Send results are passed on as events to the application itself, and the parent class gets the
// message in any case.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (p) {
        const std::uint32_t n = kmf_payload_available(p);
        if (key == kCommonAnswer && a->state == SMSSEND_W_READ_COMMON) {
            OnCommon(a, p, n);
        } else if (key == kSetAnswer && a->state == SMSSEND_W_READ_SET) {
            OnSet(a, p, n);
        } else if (key == kSendAnswer) {
            // Only the answer to this sender's own request ends the wait.
            if (WaitsForSend(a) && n >= 2 && p[0] == a->tid) ooc_send(o, SMSSEND_SEND_REPLY, a2, n, 0);
        } else if (key == kWdpSent || key == kWdpFailed9 || key == kWdpFailedB) {
            if (WaitsForDatagram(a))
                ooc_send(o, key == kWdpSent     ? SMSSEND_WDP_SENT
                            : key == kWdpFailed9 ? SMSSEND_WDP_FAILED_9
                                                 : SMSSEND_WDP_FAILED_B,
                         a2, n, 0);
        }
    }
    return ooc_send_super(&smssendApplication_Class, o, id, a1, a2, a3);
}

OocWord SendReply(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    if (!WaitsForSend(a)) return 0;
    OnSendResult(a, ooc_as<const std::uint8_t>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}

OocWord DatagramReply(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (!WaitsForDatagram(a)) return 0;
    OnDatagramResult(a, id == SMSSEND_WDP_SENT);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    // Open now: a later request replaces or closes it, and the end waits
    // for its close report (left opening, the end waited for an open
    // report that had come and the sender never ended).
    a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    // The result may come before the panel has opened. The state has then moved on and the panel
    // gets no commands.
    if (a->state != SMSSEND_W_SENDING_SMS_PANEL && a->state != SMSSEND_W_SENDING_DATAGRAM_PANEL) return 0;
    PanelApp_SendPanelCommand1(a, SMSSEND_CMD_TEXT, ooc_ptr(a->panel_text));
    PanelApp_SendPanelCommand1(a, SMSSEND_CMD_ANIMATION, a->animation);
    PanelApp_SendPanelCommand0(a, SMSSEND_CMD_START);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == kNoteEnded && a->state == SMSSEND_W_NOTE) {
        // The note reports two end values; the end key in either one counts as leaving.
        a->note_end[0] = static_cast<std::uint8_t>(a2);
        a->note_end[1] = static_cast<std::uint8_t>(a3);
        AfterNote(a, a->note_end[0] == kEndKey || a->note_end[1] == kEndKey);
        return 0;
    }
    if (code == SMSSEND_NTF_LEAVE) {
        // Leaving the panel does not stop the send. The owner hears SMSSEND_ENDED now, and the
        // background state keeps waiting for the server's reply, after which the run ends without
        // a second answer.
        if (a->state == SMSSEND_W_SENDING_SMS_PANEL) {
            ClosePanel(a);
            a->flags |= SMSSEND_F_LEFT_SMS_PANEL;
            Answer(a, SMSSEND_ENDED);
            a->state = SMSSEND_W_BACKGROUND_SMS;
        } else if (a->state == SMSSEND_W_SENDING_DATAGRAM_PANEL) {
            ClosePanel(a);
            a->flags |= SMSSEND_F_LEFT_DATAGRAM_PANEL;
            Answer(a, SMSSEND_ENDED);
            a->state = SMSSEND_W_BACKGROUND_DATAGRAM;
        }
    }
    return 0;
}

OocWord CentreNumber(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSEND_W_CENTRE_NUMBER) {
        // The string belongs to the receiver once delivered, so it is freed even when the state no
        // longer wants it.
        if (id == SCNUM_NUMBER) FreeBlock(ooc_as<ucs2_char>(a1));
        return 0;
    }
    a->centre_app = nullptr;
    if (id == SCNUM_NUMBER) {
        auto* number = ooc_as<ucs2_char>(a1);
        CopyInto(a->centre, number, SMSSEND_NUMBER_MAX);
        FreeBlock(number);
        Proceed(a);
    } else {
        Finish(a, id == SCNUM_BACK ? SMSSEND_CANCELLED : SMSSEND_ENDED);
    }
    return 0;
}

// The word itself is not read from the event: the query edited the sender's buffer, and the state
// tells which text was accepted.
OocWord QueryWord(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    a->query = nullptr;
    switch (a->state) {
    case SMSSEND_W_ADDRESS_QUERY: AddressAccepted(a); return 0;
    case SMSSEND_W_GATEWAY_QUERY: GatewayAccepted(a); return 0;
    case SMSSEND_W_RECIPIENT_QUERY: OpenList(a); return 0;
    case SMSSEND_W_RECIPIENT_RETRY_QUERY:
        // A picture goes out as a datagram. A number given after the address is sent directly, as
        // that text was measured or confirmed before; other texts are measured now.
        if (a->request_kind == SMSSEND_KIND_PICTURE) DatagramSend(a, true);
        else if (a->after_address) SmsSend(a);
        else LengthCheckThenSend(a);
        return 0;
    default: return 0;
    }
}

// Back goes one question back where there was one, from the gateway or recipient to the address.
// Otherwise it ends the run as cancelled, while another reason gives ended.
OocWord QueryNoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const bool back = a1 == QUERY_BACK;
    a->query_answer = static_cast<std::uint32_t>(a1);
    switch (a->state) {
    case SMSSEND_W_ADDRESS_QUERY:
        a->query = nullptr;
        Finish(a, back ? SMSSEND_CANCELLED : SMSSEND_ENDED);
        return 0;
    case SMSSEND_W_GATEWAY_QUERY:
        a->query = nullptr;
        if (back && (a->flags & SMSSEND_F_ASK_RECIPIENT)) AddressQuery(a);
        else Finish(a, back ? SMSSEND_CANCELLED : SMSSEND_ENDED);
        return 0;
    case SMSSEND_W_RECIPIENT_QUERY:
    case SMSSEND_W_RECIPIENT_RETRY_QUERY:
        a->query = nullptr;
        if (back && a->after_address) AddressQuery(a);
        else Finish(a, back ? SMSSEND_CANCELLED : SMSSEND_ENDED);
        return 0;
    default: return 0;
    }
}

OocWord Confirmed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSEND_W_CONFIRM) return 0;
    a->confirm = nullptr;
    Clear(a->confirm_params);
    if (a1 == CONFQ_QUESTION_YES) {
        AfterConfirm(a);
    } else if (a1 == CONFQ_END_KEY) {
        Finish(a, SMSSEND_ENDED);
    } else {
        // A no is reported as failed with class NONE, so the owner can tell it from a text refused
        // as too long.
        a->klass = SMSSEND_CLASS_NONE;
        Finish(a, SMSSEND_FAILED);
    }
    return 0;
}

// The answer comes in two steps. A choice, back or the key is recorded and the state turns to
// closing; OPT_DELEG_GONE then runs ListClosed. A second choice while the list closes is ignored.
OocWord ListAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (id == OPT_DELEG_GONE) {
        if (a->state != SMSSEND_W_LIST_CLOSING && a->state != SMSSEND_W_LIST_OPEN) return 0;
        a->list = nullptr;
        ListClosed(a);
        return 0;
    }
    if (a->state != SMSSEND_W_LIST_OPEN) return 0;
    a->state = SMSSEND_W_LIST_CLOSING;
    if (id == OPT_DELEG_BACK) {
        a->after_list = kListBack;
    } else if (id == OPT_DELEG_KEY) {
        a->after_list = kListExit;
    } else {
        a->chosen_item = static_cast<std::uint32_t>(a1);
        const unsigned first = a->recipient[0] ? 1 : 0;  // item 0 sends only with a number
        if (first && a->chosen_item == 0) a->after_list = kListSend;
        else if (a->chosen_item == first) a->after_list = kListFetch;
        else a->after_list = kListSwitch;
    }
    return 0;
}

OocWord Fetched(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSEND_W_PHONEBOOK_FETCH) return 0;
    a->fetch = nullptr;
    Clear(a->fetch_params);
    static const std::uint16_t kCodes[4] = {1, 2, 3, 4};
    ucs2_char* name = nullptr;
    ucs2_char* number = nullptr;
    // Name and number, where given, are buffers to be freed here on each path. Code 1 brings a
    // number, 2 returns to the options list, and the rest end the run.
    const std::uint16_t code =
        sms_fetch_result_read(ooc_as<MfetchResult>(a1), kCodes, nullptr, nullptr, &name, &number);
    if (code == 1) {
        // The recipient is the chosen number, for either kind of fetch.
        CopyLast(a->recipient, number, a->query_kind == kFormTyped ? SMSSEND_NUMBER_MAX - 1 : SMSSEND_NUMBER_MAX - 1);
        if (name) sms_buf_free(name);
        if (number) sms_buf_free(number);
        // The query reopens with the fetched number in it, so nothing is sent until the user has
        // accepted that number.
        RecipientQuery(a, a->query_kind);
        return 0;
    }
    if (name) sms_buf_free(name);
    if (number) sms_buf_free(number);
    if (code == 2) OpenList(a);
    else Finish(a, SMSSEND_ENDED);
    return 0;
}

OocWord Stored(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    auto* answer = ooc_as<SmshndlrSaveAnswer>(a1);
    // The answer record has to be freed here even when no save is awaited any more.
    if (a->state != SMSSEND_W_STORING_COPY) {
        smshndlr_save_answer_free(answer);
        return 0;
    }
    a->store = nullptr;
    Clear(a->store_params);
    // Read before the record is freed. A failed save or a null answer leaves the send's outcome as
    // it was; a cancelled save turns it into SMSSEND_ENDED.
    const std::uint8_t outcome = answer ? answer->outcome : SMSHNDLR_FAILED;
    smshndlr_save_answer_free(answer);
    if (outcome == SMSHNDLR_CANCELLED) a->outcome = SMSSEND_ENDED;
    if (InBackground(a)) End(a);
    else Finish(a, a->outcome);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    if (static_cast<std::uint32_t>(a1) != a->timer || a->state != SMSSEND_W_RETRY_DELAY) {
        (void)id, (void)a2, (void)a3;
        return 0;
    }
    a->timer_running = 0;
    // Taken out and cleared first, because the repeated step may call Retry again and set the
    // field anew.
    const std::uint8_t what = a->retry;
    a->retry = kRetryNone;
    switch (what) {
    case kRetryCentre: StartCentre(a); return 0;
    case kRetryStore: StoreCopy(a, a->outcome); return 0;
    case kRetryFetch: StartFetch(a); return 0;
    default: return 0;
    }
}

// The blank delegate reports a key and ends itself.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // With the pointer cleared, Answer does not send a delete event to a delegate that has already
    // ended.
    Self(o)->blank = nullptr;
    return 0;
}

// Clearing g_live comes first, so smssend_live does not hand out an object that is going away.
// Unregistering also has to precede OOC_DELETE, since the object is gone after it.
void Free(A* a) {
    if (g_live == a) g_live = nullptr;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
}

// Completes a deletion that Delete had to leave open for the panel. A panel that closes in mid-run
// frees nothing, because the state is not SMSSEND_W_ENDED then.
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    const SM_Next next = SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_parent);
    if (next == SM_Next::end && a->state == SMSSEND_W_ENDED) Free(a);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state == SMSSEND_W_IDLE) {
        // Never started (its owner gave up before the start): it ends
        // now, or it would keep every later send busy.
        End(a);
        return 0;
    }
    if (a->state != SMSSEND_W_ENDED) {
        // From the owner, which ends before its answer: the send goes on
        // and its result reaches no one.
        a->owner = nullptr;
        return 0;
    }
    // Zeroing the field keeps a second delete event, arriving while the panel still closes, from
    // deleting the timer twice.
    if (a->timer) CM_Timer_Delete(a->timer);
    a->timer = 0;
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSSEND_START_EMAIL, StartEvent},
    {SMSSEND_START_PICTURE, StartEvent},
    {SMSSEND_START_PLAIN, StartEvent},
    {CL_MESSAGE_IN, MessageIn},
    {SMSSEND_SEND_REPLY, SendReply},
    {SMSSEND_WDP_FAILED_B, DatagramReply},
    {SMSSEND_WDP_FAILED_9, DatagramReply},
    {SMSSEND_WDP_SENT, DatagramReply},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {SCNUM_BACK, CentreNumber},
    {SCNUM_CANCEL, CentreNumber},
    {SCNUM_NUMBER, CentreNumber},
    {QUERY_DELEG_WORD, QueryWord},
    {QUERY_DELEG_NO_WORD, QueryNoWord},
    {CONFQ_DELEG_ANSWER, Confirmed},
    {OPT_DELEG_BACK, ListAnswer},
    {OPT_DELEG_KEY, ListAnswer},
    {OPT_DELEG_CHOSEN, ListAnswer},
    {OPT_DELEG_GONE, ListAnswer},
    {MFETCH_RESULT, Fetched},
    {SMSHNDLR_SAVE_ANSWER, Stored},
    {CM_TIMER_EXPIRY, TimerExpired},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {SMSSEND_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing zero row, so that row must stay the last one of the table.
const OocClass smssendApplication_Class = {&smssendApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(smssendApplication), "smssendApplication"};

void* smssendApplication_create(std::uint16_t object, void* owner) {
    return SM_CreateSingle(g_live, &smssendApplication_Class, object, owner);
}

// Copies what it needs out of the request, which therefore need not outlast the call. It sends no
// events, so it can also run on a zeroed application by itself; smssend_intake_free then releases
// what it gathered, also after a false result.
bool smssend_intake(smssendApplication* a, std::uint16_t event, const void* request) {
    if (!a || !Allocate(a)) return false;
    if (event == SMSSEND_START_PLAIN) {
        a->request_kind = SMSSEND_KIND_PLAIN;
        if (const auto* r = static_cast<const SmsSendRequest*>(request)) StartPlain(a, *r);
        else a->flags |= SMSSEND_F_ASK_RECIPIENT;
        return true;
    }
    if (event == SMSSEND_START_PICTURE) {
        a->request_kind = SMSSEND_KIND_PICTURE;
        if (const auto* r = static_cast<const SmsPictureSendRequest*>(request)) StartPicture(a, *r);
        // A picture cannot start without a message, so a null request fails here. The other kinds
        // can start from nothing by asking the user.
        return a->message != nullptr;
    }
    // Any event other than the plain and picture starts is taken as an e-mail.
    a->request_kind = SMSSEND_KIND_EMAIL;
    a->message_type = 0x32;
    if (const auto* r = static_cast<const SmsEmailSendRequest*>(request)) StartEmail(a, *r);
    else a->flags |= SMSSEND_F_ASK_RECIPIENT;
    return true;
}

void smssend_intake_free(smssendApplication* a) {
    if (a) FreeWork(a);
}

void smssend_email_result_free(SmsSendResult* result) { FreeBlock(result); }
void smssend_picture_result_free(SmsSendResult* result) { FreeBlock(result); }
void smssend_plain_result_free(SmsSendResult* result) { FreeBlock(result); }

std::uint16_t smssend_failure_class(const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 8) return SMSSEND_CLASS_GENERAL;
    // The TP cause stands at position 22, so the reply needs at least 23 bytes. A shorter one, or
    // one whose bytes 6 and 11 do not announce it, is judged by p[7]: 28 gives the recipient
    // class, 0 means sent.
    if (p[6] == 1 && n > 11 && p[11] != 0 && n > 12 + 10) return ClassOfTp(p[12 + 10]);
    return ClassOfCause(p[7]);
}

// Writes the byte '0', then a text item and a picture item, each with a type byte and a length of
// two bytes, high byte first. The text "Hi" with dcs 0 gives 0x30 0x00 0x00 0x02 'H' 'i', 6 bytes
// in all. A result of 0 means that something was missing or did not fit.
std::uint16_t smssend_picture_block_build(const SmsMessage* msg, std::uint8_t* out) {
    if (!msg || !out) return 0;
    std::uint32_t at = 0;
    out[at++] = '0';
    const std::size_t chars = Length(msg->text);
    if (chars) {
        const bool ucs2 = msg->dcs == 8;
        const bool gsm = !ucs2 && msg->dcs == 0;
        if (ucs2 || gsm) {
            const std::uint32_t bytes = static_cast<std::uint32_t>(ucs2 ? chars * 2 : chars);
            // Tested before the item is written, so the output stays within SMSSEND_PICTURE_BLOCK
            // bytes. The 3 covers the type byte and the length.
            if (at + 3 + bytes > SMSSEND_PICTURE_BLOCK) return 0;
            out[at++] = ucs2 ? 0x01 : 0x00;
            // The length counts bytes: two characters give 2 in the one-byte form and 4 in UCS-2.
            const std::uint16_t count = static_cast<std::uint16_t>(ucs2 ? bytes : chars);
            out[at++] = static_cast<std::uint8_t>(count >> 8);
            out[at++] = static_cast<std::uint8_t>(count);
            for (std::size_t i = 0; i < chars; ++i) {
                const ucs2_char c = msg->text[i];
                if (ucs2) {
                    out[at++] = static_cast<std::uint8_t>(c >> 8);
                    out[at++] = static_cast<std::uint8_t>(c);
                } else {
                    // The euro sign does not fit in one byte, so it is written as 'e'.
                    out[at++] = c == 0x20AC ? 'e' : static_cast<std::uint8_t>(c);
                }
            }
        }
    }
    if (msg->picture && msg->picture_length) {
        // The item's length includes the four bytes in front of the picture data: 256 bytes of
        // picture give 260, written as 0x01 0x04.
        const std::uint32_t item = 4u + msg->picture_length;
        if (at + 3 + item > SMSSEND_PICTURE_BLOCK) return 0;
        out[at++] = 0x02;
        out[at++] = static_cast<std::uint8_t>(item >> 8);
        out[at++] = static_cast<std::uint8_t>(item);
        out[at++] = msg->picture_info[0];
        out[at++] = msg->picture_width;
        out[at++] = msg->picture_height;
        // A stored 0 is sent as 1 here.
        out[at++] = msg->picture_info[1] ? msg->picture_info[1] : 1;
        std::memcpy(out + at, msg->picture, msg->picture_length);
        at += msg->picture_length;
    }
    return static_cast<std::uint16_t>(at);
}

// The pointer is good only until that sender is freed, so it should be fetched again for each use.
smssendApplication* smssend_live() { return g_live; }
