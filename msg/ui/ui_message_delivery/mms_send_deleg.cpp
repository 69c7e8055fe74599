// mms_send_delegApplication: its event table, the state machine over the
// internal event numbers and the actions, on a state stack of markers as
// the save delegate has it.
#include "mms_send_deleg.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "message_reference.h"
#include "mfetch_deleg.h"
#include "mms_deleg_dialogs.h"
#include "mms_deleg_ui.h"
#include "mms_message_interface.h"
#include "msg_engine_interface.h"
#include "os_mem.h"
#include "text.h"

namespace {

using D = mms_send_delegApplication;

D* Self(void* o) { return static_cast<D*>(o); }

// Internal events.
enum : std::uint16_t {
    // These numbers go to Machine only. An outer message is first checked against top_state by its
    // handler, which stores what came with it in the instance and then passes one of these on.
    kEvConfirmed = 15,
    kEvFolderAnswered = 28,
    kEvNoteEnded = 34,
    kEvQueryLeft = 45,
    kEvQueryAccepted = 46,
    kEvFailed = 74,
    kEvCancel = 76,
    kEvStoreFull = 78,
    kEvSent = 79,
    kEvFailedMessage = 80,
    kEvTimer = 87,
    kEvComposed = 118,
    kEvWaitRequest = 128,
    kEvStart = 134,
};

// Markers.
enum : std::uint16_t {
    // Markers lie on d->stack and tell which step is under way, the innermost on top. The stack
    // has four places; the deepest use is three, for example kMkSending, kMkFailureNote,
    // kMkNoteShown. A new step that nests deeper has to be counted against that limit.
    kMkTooLargeNote = 1,
    kMkMemoryQuestion = 2,
    kMkFolder = 3,
    kMkFailureNote = 4,
    kMkSentNote = 5,
    kMkResentNote = 6,
    kMkNoteShown = 7,
    kMkSizeCheck = 8,
    kMkEmailQuery = 9,
    kMkNumberQuery = 10,
    kMkPreparing = 11,
    kMkSending = 13,
    kMkPrepareFailed = 14,
    kMkCompose = 15,
};

// Source kinds.
enum : std::uint32_t { kSrcAsGiven = 0, kSrcNumber = 1, kSrcEmail = 2, kSrcReply = 3, kSrcForward = 4 };

// The steps a preparation leads to.
enum class Step { none, ask, ask_email, ask_number, send, compose, fail };

constexpr std::uint8_t kTimerRunning = 7;
constexpr std::uint8_t kEditorEmail = 6, kEditorNumber = 11;
// Answers of the memory question. Confirmed ends the send on these two, the first as not sent and
// the second as cancelled; any other answer opens the folder dialog.
constexpr std::uint32_t kAnswerNew = 2, kAnswerBack = 5;
constexpr std::uint32_t kQueryCancelled = 2;
// The longest text Copy keeps, in characters without the terminator.
constexpr std::size_t kTextMax = 160;

void Trace(const char* text) { std::fprintf(stderr, "MMS_SEND_DELEG : %s\n", text); }

void Push(D* d, std::uint16_t marker) { SM_StatePush(d->stack.stack(), marker); }
// Takes the marker off only if it is on top; otherwise the stack stays as it is and the result is
// false. Callers use this both to find out which dialogue has ended and to drop a marker that may
// not be there.
bool Pop(D* d, std::uint16_t marker) {
    if (d->stack.depth == 0 || d->stack.ids[d->stack.depth - 1] != marker) return false;
    SM_StatePop(d->stack.stack());
    return true;
}
// Gives 0 for an empty stack, which no marker uses.
std::uint16_t Top(const D* d) { return d->stack.depth ? d->stack.ids[d->stack.depth - 1] : 0; }

void Machine(D* d, std::uint16_t event);

// ---- Panels and timer ----

void Show(D* d) {
    SM_PanelRequest(d, SM_REQUEST_OPEN_ANEW, MMS_SEND_SENDING, &d->panel_state,
                    const_cast<PANEL_DEFINITION*>(&mms_send_wait_note), 0, &d->pending_data, &d->pending_argument,
                    &d->shown_state);
}

void Hide(D* d) {
    SM_PanelRequest(d, SM_REQUEST_GIVE_UP, 0, &d->panel_state, nullptr, 0, &d->pending_data, &d->pending_argument,
                    &d->shown_state);
}

// The state is cleared along with the timer, so an expiry that still arrives afterwards is ignored
// by TimerExpiry, and a later Send can start the timer again.
void StopTimer(D* d) {
    if (d->timer) CM_Timer_Stop(d->timer);
    d->timer_state = 0;
}

// ---- Texts ----

std::size_t Length(const ucs2_char* t) {
    // A null text counts as empty.
    std::size_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

// Gives a new string that the caller frees with msgeng_wstr_free. A text of 200 characters is cut
// to 160 plus the terminator; a null text gives an empty string, so a null result means no memory.
ucs2_char* Copy(const ucs2_char* text) {
    std::size_t n = std::min(Length(text), kTextMax);
    auto* copy = static_cast<ucs2_char*>(msgeng_zalloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!copy) return nullptr;
    for (std::size_t i = 0; i < n; ++i) copy[i] = text[i];
    copy[n] = 0;
    return copy;
}

// `text` formatted with the digits of `value`.
ucs2_char* WithNumber(std::uint16_t text, std::uint32_t value) {
    // Twelve places hold the longest 32-bit value, 4294967295, with its ten digits and the
    // terminator.
    ucs2_char digits[12];
    text_number_format(value, digits);
    return Copy(text_format(TEXT_ID(text), digits));
}

bool Contains(const ucs2_char* text, const ucs2_char* part) {
    const std::size_t n = Length(text), m = Length(part);
    // An empty part counts as contained, so an empty prefix leaves a subject as it was.
    if (m == 0) return true;
    // The bound is written as a sum because n - m would wrap around for a part longer than the
    // text. With n = 3 and m = 4 the loop ends before its first comparison.
    for (std::size_t i = 0; i + m <= n; ++i)
        if (std::memcmp(text + i, part, m * sizeof(ucs2_char)) == 0) return true;
    return false;
}

// Writes up to max characters and then the terminator, so the buffer needs max + 1 places, as
// Start allocates them. A null text gives an empty buffer.
void CopyInto(char16_t* buffer, std::size_t max, const ucs2_char* text) {
    std::size_t n = 0;
    for (; text && text[n] && n < max; ++n) buffer[n] = static_cast<char16_t>(text[n]);
    buffer[n] = 0;
}

// The subject of a reply or forward: the source's with the prefix in
// front, unless it holds the prefix already; the prefix alone without one.
void PrefixedSubject(MmsMessage* source, MmsMessage* target, std::uint16_t prefix_id) {
    ucs2_char* subject = mms_msg_subject_get(source);
    ucs2_char* prefix = Copy(text_get(TEXT_ID(prefix_id), text_current_language));
    // Without memory for the prefix the target's subject is not touched.
    if (!prefix) {
        msgeng_wstr_free(&subject);
        return;
    }
    if (!subject) {
        mms_msg_subject_set(target, prefix);
    } else if (!Contains(subject, prefix)) {
        // If the joined text cannot be allocated, the target keeps the subject it has.
        ucs2_char* both = ucs2_concat_alloc(prefix, subject, nullptr);
        if (both) mms_msg_subject_set(target, both);
        msgeng_wstr_free(&both);
    } else {
        mms_msg_subject_set(target, subject);
    }
    msgeng_wstr_free(&subject);
    msgeng_wstr_free(&prefix);
}

// ---- Owner ----

MmsMessage* Sent(const D* d) { return d->source_kind >= kSrcReply ? d->prepared : d->message; }

// Leaving the active state first makes the answer handlers ignore whatever still arrives, as each
// of them compares top_state. The terminate message leads to Delete.
void Finish(D* d) {
    d->top_state = MMS_SEND_IDLE;
    ooc_send0(d, DLG_TERMINATE);
}

// The owner hears the result before the delegate starts to end. The terminate can run through to
// OOC_DELETE in EndSequence, so d must not be touched after this call; callers return at once.
void AnswerAndFinish(D* d) {
    if (d->owner) ooc_send1(d->owner, MMS_SEND_DELEG_RESULT, d->result);
    Finish(d);
}

// ---- Notes ----

// A note with `text` (a text id or the delegate's own text); a note that
// cannot be shown ends as by its time.
void Note(D* d, const PANEL_DEFINITION* style, const ucs2_char* text) {
    // The block is handed to the panel by pointer and therefore stays allocated until NoteEnded
    // frees it.
    text_param* note = SM_Alloc(&d->note_block);
    // Set before the note is tried: Notified accepts the end of a note only in this state, and the
    // fallback below sends itself just that message.
    d->top_state = MMS_SEND_NOTE;
    if (!note || !text) {
        Trace("no memory for the note; ended as by its time");
        ooc_send(d, PANELAPP_NOTIFIED, MMS_NOTIFY_NOTE_ENDED, 2, 0);
        return;
    }
    *note = text_param_make(text);
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(style), ooc_ptr(note), 0);
}

void FailureNote(D* d, std::uint16_t marker) {
    // Two markers are laid down: the given one names the reason, kMkNoteShown above it says that a
    // note is up. NoteEnded takes them off in the opposite order.
    Push(d, marker);
    Push(d, kMkNoteShown);
    Note(d, mms_error_note(), TEXT_ID(MMS_TXT_NOT_DONE));
}

// ---- Sub-dialogues ----

void AskQuery(D* d) {
    // The state has to be set before the query is created, since QueryAnswer drops answers in any
    // other state, the one sent below included. That answer carries 1, which is not
    // kQueryCancelled, so QueryLeft reports the message as not sent.
    d->top_state = MMS_SEND_WAIT_QUERY;
    d->query = query_delegApplication_create(0, d);
    if (!d->query) {
        Trace("no query; ended as not accepted");
        ooc_send1(d, QUERY_DELEG_NO_WORD, 1);
        return;
    }
    ooc_send1(d->query, QUERY_DELEG_START, ooc_ptr(d->query_block));
}

void FillQuery(QueryParams* q, std::uint16_t prompt, char16_t* buffer, std::uint16_t max, std::uint8_t kind) {
    *q = QueryParams{};
    q->prompt = TEXT_ID(prompt);
    q->second_label = TEXT_ID(MMS_TXT_BACK);
    // The query gets the delegate's own buffer. What is in it already is the text offered, and
    // QueryAccepted reads the recipient from the same place.
    q->buffer = reinterpret_cast<ucs2_char*>(buffer);
    q->max_length = max;
    q->editor_kind = kind;
    q->input_mode = QUERY_INPUT_TEXT;
}

void AskEmail(D* d) {
    // Pushed before the allocations, so that their failure can end through QueryLeft like any
    // other unanswered query: it finds the marker and frees the blocks.
    Push(d, kMkEmailQuery);
    MfetchStart* e = SM_Alloc(&d->editor_block);
    QueryParams* q = SM_Alloc(&d->query_block);
    if (!e || !q) {
        Trace("no memory for the query");
        // AskQuery, which otherwise sets this state, is not reached on this path, and QueryAnswer
        // would drop the message without it.
        d->top_state = MMS_SEND_WAIT_QUERY;
        ooc_send1(d, QUERY_DELEG_NO_WORD, 1);
        return;
    }
    *e = MfetchStart{};
    e->browse_kind = e->start_kind = 0xFE;
    e->unused2 = e->start_value = 0xFFFF;
    e->number_mode = 2;  // e-mail addresses
    e->browse_byte = 1;
    e->browse_values[1] = TEXT_ID(MMS_TXT_CLEAR);
    e->browse_values[2] = TEXT_ID(MMS_TXT_BACK);
    FillQuery(q, MMS_TXT_EMAIL_PROMPT, d->email, MMS_SEND_EMAIL_MAX, kEditorEmail);
    // The query block points to the editor block, so both have to live until the query has ended.
    // The e-mail marker tells QueryAccepted and QueryLeft that there is an editor block to free.
    q->fetch = e;
    AskQuery(d);
}

void AskNumber(D* d) {
    // This query has no editor block of its own; under the number marker only the query block is
    // freed at the end.
    Push(d, kMkNumberQuery);
    QueryParams* q = SM_Alloc(&d->query_block);
    if (!q) {
        Trace("no memory for the query");
        d->top_state = MMS_SEND_WAIT_QUERY;
        ooc_send1(d, QUERY_DELEG_NO_WORD, 1);
        return;
    }
    FillQuery(q, MMS_TXT_NUMBER_PROMPT, d->number, MMS_SEND_NUMBER_MAX, kEditorNumber);
    q->number_flag = 1;
    q->input_mode = QUERY_INPUT_NUMBER;
    AskQuery(d);
}

// The recipient from the message's "To" list: a phone number (the suffix
// taken off) into the number buffer, else an address into the e-mail one.
void Ask(D* d) {
    // Sent gives the delegate's prepared message for replies and forwards and the owner's message
    // for the other kinds. Without a list the loop does not run, and the e-mail query opens with
    // an empty buffer.
    ucs2_char** to = mms_msg_to_get(Sent(d));
    bool phone = false;
    for (std::size_t i = 0; to && to[i]; ++i) {
        ucs2_char* stripped = mms_address_strip_type(to[i]);
        // Only the first entry is offered for editing, as the query takes one recipient.
        if (i == 0) {
            if (stripped) CopyInto(d->number, MMS_SEND_NUMBER_MAX, stripped);
            else CopyInto(d->email, MMS_SEND_EMAIL_MAX, to[i]);
        }
        if (stripped) phone = true;
        msgeng_wstr_free(&stripped);
    }
    mms_text_list_free(to);
    if (phone) {
        d->phone_recipient = 1;
        AskNumber(d);
    } else {
        AskEmail(d);
    }
}

void Compose(D* d) {
    // The marker and the state come before the creation, because a failure is answered through the
    // delegate's own MMS_COMPOSE_RESULT. Its value 0 makes Composed report a cancelled send.
    Push(d, kMkCompose);
    ComposeStart* r = SM_Alloc(&d->compose_request);
    d->top_state = MMS_SEND_WAIT_COMPOSE;
    d->compose = r ? mms_deleg_compose_create(d) : nullptr;
    if (!d->compose) {
        Trace("no compose dialog");
        ooc_send1(d, MMS_COMPOSE_RESULT, 0);
        return;
    }
    *r = ComposeStart{};
    // The reply remains the delegate's object while it is being composed; EndSequence deletes it.
    r->message = d->prepared;
    r->mode = MMS_COMPOSE_MODE_REPLY;
    ooc_send1(d->compose, MMS_COMPOSE_START, ooc_ptr(r));
}

// ---- Sending ----

void Send(D* d) {
    // State, busy flag and cleared outcome must all be in place before the engine is asked. The
    // failure sent below runs through Engine at once; clearing the outcome afterwards would lose
    // it, and the wait note would have nothing to end it.
    d->top_state = MMS_SEND_SENDING;
    d->engine_busy = 1;
    d->engine_outcome = MMS_SEND_OUTCOME_NONE;
    d->minimum_time_over = 0;
    StorageEventClient* events = msgeng_events_get();
    if (!events) {
        // The engine not started: as its failure.
        Trace("no storage event client; not sent");
        // Evaluate does not act on this yet, because the minimum time has only begun. The timer
        // started below brings the failure note later.
        ooc_send0(d, MMS_SEND_EV_FAILED);
    } else if (d->resend) {
        msgeng_events_request_e(events, d->stored_reference, d, MMS_SEND_EV_SENT, MMS_SEND_EV_FAILED,
                                MMS_SEND_EV_STORE_FULL, MMS_SEND_EV_FAILED_MESSAGE);
    } else {
        msgeng_events_request_d(events, Sent(d), d, MMS_SEND_EV_SENT, MMS_SEND_EV_FAILED, MMS_SEND_EV_STORE_FULL,
                                MMS_SEND_EV_FAILED_MESSAGE);
    }
    // Send also runs a second time, after the folder dialog has freed memory. TimerExpiry has
    // cleared timer_state by then, so the minimum display time is measured anew for the repeated
    // send.
    if (d->timer_state != kTimerRunning) {
        if (d->timer) CM_Timer_Start(d->timer, MMS_SEND_WAIT_TICKS);
        d->timer_state = kTimerRunning;
    }
    if (d->shown_state != MMS_SEND_SENDING) Show(d);
}

void SizeCheck(D* d) {
    const std::uint32_t size = mms_msg_encoded_size(Sent(d));
    // A message of exactly the limit still passes.
    if (size > MMS_SEND_SIZE_LIMIT) {
        msgeng_wstr_free(&d->size_note_text);
        // The excess is given in kilobytes and never as 0: 1 byte too many shows 1, 1024 bytes
        // show 2, 1500 bytes also show 2.
        d->size_note_text = WithNumber(MMS_TXT_TOO_LARGE_FORMAT, (size - MMS_SEND_SIZE_LIMIT) / 1024 + 1);
        d->result = MMS_SEND_FAILED;
        // kMkSizeCheck stays beneath this marker; NoteEnded takes both off and answers with the
        // result set above.
        Push(d, kMkTooLargeNote);
        Note(d, mms_information_note(), d->size_note_text);
        return;
    }
    // The check is over: its marker gives way to kMkSending, which stays on the stack through the
    // memory question and the folder dialog until the send has ended.
    Pop(d, kMkSizeCheck);
    SM_Free(d->note_block);
    msgeng_wstr_free(&d->size_note_text);
    Push(d, kMkSending);
    Send(d);
}

// ---- Steps ----

Step Prepare(D* d) {
    // Sets the source kind, makes the delegate's own message where one is needed and returns the
    // step to take next. It opens no dialogue itself, so Start can remove the preparing marker
    // before the next one is pushed.
    MmsMessage* source = d->message;
    switch (d->kind) {
    case MMS_SEND_KIND_AS_GIVEN: d->source_kind = kSrcAsGiven; return Step::ask;
    // A resend works on the stored reference, so it goes to the engine without a recipient query
    // or a size check.
    case MMS_SEND_KIND_RESEND: d->resend = 1; return Step::send;
    case MMS_SEND_KIND_REPLY: {
        d->source_kind = kSrcReply;
        d->prepared = mms_msg_new();
        // No dialogue is opened in this case. Start has not changed top_state, so Request still
        // accepts a new request.
        if (!d->prepared) return Step::none;
        PrefixedSubject(source, d->prepared, MMS_TXT_REPLY_PREFIX);
        ucs2_char* from = mms_msg_from_get(source);
        // The sender of the source becomes the recipient of the reply.
        if (from) mms_msg_to_set(d->prepared, from);
        msgeng_wstr_free(&from);
        return Step::compose;
    }
    case MMS_SEND_KIND_FORWARD_EMAIL:
    case MMS_SEND_KIND_FORWARD_NUMBER:
        d->source_kind = kSrcForward;
        // A forward works on a copy, so the new subject and recipient do not change the owner's
        // message.
        d->prepared = mms_msg_forward_copy(source);
        if (!d->prepared) {
            // This failure is shown to the user: the step leads to an error note, and the result
            // goes to the owner when the note ends.
            d->result = MMS_SEND_FAILED;
            return Step::fail;
        }
        PrefixedSubject(source, d->prepared, MMS_TXT_FORWARD_PREFIX);
        d->phone_recipient = d->kind == MMS_SEND_KIND_FORWARD_NUMBER ? 1 : 0;
        return d->phone_recipient ? Step::ask_number : Step::ask_email;
    case MMS_SEND_KIND_TO_EMAIL:
        d->source_kind = kSrcEmail;
        d->phone_recipient = 0;
        mms_msg_expand(source);
        return Step::ask_email;
    case MMS_SEND_KIND_TO_NUMBER:
        d->source_kind = kSrcNumber;
        d->phone_recipient = 1;
        mms_msg_expand(source);
        return Step::ask_number;
    default: return Step::none;
    }
}

void Start(D* d) {
    d->kind = d->request.kind;
    d->message = d->request.message;
    d->stored_reference = d->request.reference;
    d->result = MMS_SEND_SENT;
    char16_t* number = SM_Alloc(&d->number, (MMS_SEND_NUMBER_MAX + 1) * sizeof(char16_t));
    char16_t* email = SM_Alloc(&d->email, (MMS_SEND_EMAIL_MAX + 1) * sizeof(char16_t));
    if (!number || !email) {
        Trace("no memory for the recipient; the request is not taken");
        return;
    }
    // Cleared because only Ask fills a buffer from the message; forwards and the kinds that name a
    // recipient type open their query with an empty text.
    std::memset(number, 0, (MMS_SEND_NUMBER_MAX + 1) * sizeof(char16_t));
    std::memset(email, 0, (MMS_SEND_EMAIL_MAX + 1) * sizeof(char16_t));
    Push(d, kMkPreparing);
    const Step step = Prepare(d);
    // Has to come off before the step starts. Pop looks at the top only, and every step that
    // follows pushes markers of its own.
    Pop(d, kMkPreparing);
    switch (step) {
    case Step::ask: Ask(d); return;
    case Step::ask_email: AskEmail(d); return;
    case Step::ask_number: AskNumber(d); return;
    case Step::send: Push(d, kMkSending); Send(d); return;
    case Step::compose: Compose(d); return;
    case Step::fail: FailureNote(d, kMkPrepareFailed); return;
    case Step::none: return;  // the delegate waits for another request
    }
}

void SentNote(D* d) {
    if (!d->resend) {
        Hide(d);
        Push(d, kMkSentNote);
        Push(d, kMkNoteShown);
        Note(d, mms_information_note(), TEXT_ID(MMS_TXT_SENT));
    } else {
        Push(d, kMkResentNote);
        Push(d, kMkNoteShown);
        Note(d, mms_information_note(), TEXT_ID(MMS_TXT_RESENT));
    }
}

void MemoryQuestion(D* d) {
    Hide(d);
    // Lies above kMkSending, which remains, as the send may be repeated.
    Push(d, kMkMemoryQuestion);
    ConfqDelegQuestion* q = SM_Alloc(&d->confirmation_block);
    // Rounded like the excess in SizeCheck: a shortfall of 3000 bytes gives 3000 / 1024 + 1 = 3.
    // The amount is first made into a text of its own and then put into the question.
    ucs2_char* amount = WithNumber(MMS_TXT_KILOBYTES_FORMAT, d->shortfall / 1024 + 1);
    msgeng_wstr_free(&d->size_note_text);
    d->size_note_text = amount ? Copy(text_format(TEXT_ID(MMS_TXT_MEMORY_FULL_FORMAT), amount)) : nullptr;
    msgeng_wstr_free(&amount);
    d->top_state = MMS_SEND_MEMORY_QUESTION;
    // The query is created only if both its block and its text exist. In the other case the
    // delegate answers itself, which needs the state set just before, and Confirmed ends the send
    // as cancelled.
    d->confirmation = q && d->size_note_text ? confq_delegApplication_create(0, d) : nullptr;
    if (!d->confirmation) {
        Trace("no confirmation query; answered as by the End key");
        ooc_send1(d, CONFQ_DELEG_ANSWER, kAnswerBack);
        return;
    }
    *q = ConfqDelegQuestion{d->size_note_text, 0, TEXT_ID(MMS_TXT_BACK), TEXT_ID(MMS_TXT_CLEAR), {0, 0}};
    // The question refers to size_note_text, so that text must stay until the answer; Confirmed
    // frees it.
    ooc_send1(d->confirmation, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

void EndSending(D* d) {
    Pop(d, kMkSending);
    AnswerAndFinish(d);
}

void Evaluate(D* d) {
    // Two things must have happened, in either order: the engine has answered and the minimum time
    // is over. Each of the two calls this function; the earlier call returns here and the later
    // one acts. A quick answer is thus held back until the wait note has been up long enough.
    if (!d->minimum_time_over || d->engine_outcome == MMS_SEND_OUTCOME_NONE) return;
    // A cancel asked for while the engine was working takes effect only now and overrides the
    // outcome, whatever it is.
    if (d->cancel_requested) {
        d->result = MMS_SEND_CANCELLED;
        Hide(d);
        EndSending(d);
        return;
    }
    switch (d->engine_outcome) {
    case MMS_SEND_OUTCOME_SENT:
        d->result = MMS_SEND_SENT;
        SentNote(d);
        return;
    case MMS_SEND_OUTCOME_STORE_FULL: MemoryQuestion(d); return;
    // Both kinds of engine failure end here with the same note.
    default:
        d->result = MMS_SEND_FAILED;
        Hide(d);
        FailureNote(d, kMkFailureNote);
        return;
    }
}

void QueryAccepted(D* d) {
    // Both branches give an allocated string, so one free below serves either. The number gets its
    // address type back, which Ask had taken off for editing.
    ucs2_char* recipient = d->phone_recipient ? mms_address_add_type(reinterpret_cast<const ucs2_char*>(d->number))
                                              : Copy(reinterpret_cast<const ucs2_char*>(d->email));
    // For the kinds that do not prepare a message this writes the recipient into the owner's
    // message.
    if (recipient) mms_msg_to_set(Sent(d), recipient);
    msgeng_wstr_free(&recipient);
    d->result = MMS_SEND_SENT;
    // The marker on top tells which query was answered. If it is neither of the two, nothing is
    // sent.
    if (Pop(d, kMkEmailQuery)) SM_Free(d->editor_block);
    else if (!Pop(d, kMkNumberQuery)) return;
    SM_Free(d->query_block);
    Push(d, kMkSizeCheck);
    SM_Alloc(&d->note_block);
    SizeCheck(d);
}

void QueryLeft(D* d) {
    // Answer 1, which the delegate sends itself when a query cannot be opened, counts as not sent.
    d->result = d->query_answer == kQueryCancelled ? MMS_SEND_CANCELLED : MMS_SEND_NOT_SENT;
    if (Pop(d, kMkEmailQuery)) SM_Free(d->editor_block);
    else if (!Pop(d, kMkNumberQuery)) return;
    SM_Free(d->query_block);
    AnswerAndFinish(d);
}

void Confirmed(D* d) {
    if (!Pop(d, kMkMemoryQuestion)) return;
    // ConfirmationAnswer has already ended the query, so its block and the text it refers to can
    // go.
    SM_Free(d->confirmation_block);
    msgeng_wstr_free(&d->size_note_text);
    const std::uint32_t a = d->confirmation_answer;
    if (a == kAnswerNew || a == kAnswerBack) {
        d->result = a == kAnswerNew ? MMS_SEND_NOT_SENT : MMS_SEND_CANCELLED;
        EndSending(d);
        return;
    }
    Push(d, kMkFolder);
    d->outcome = MMS_SEND_OUTCOME_SENT;
    MmsFolderStart* f = SM_Alloc(&d->folder_request);
    // Set before the dialog is created, as FolderAnswer takes the fallback answer below only in
    // this state. That answer leads to the result not sent.
    d->top_state = MMS_SEND_WAIT_FOLDER;
    d->folder_deleg = f ? mms_deleg_folder_create(d) : nullptr;
    if (!d->folder_deleg) {
        Trace("no folder dialog; nothing freed");
        ooc_send1(d, MMS_FOLDER_RESULT, MMS_FOLDER_NOTHING);
        return;
    }
    *f = MmsFolderStart{};
    f->mode = MMS_FOLDER_MODE_CHOOSE;
    ooc_send1(d->folder_deleg, MMS_FOLDER_START, ooc_ptr(f));
}

void FolderAnswered(D* d) {
    SM_Free(d->folder_request);
    if (!Pop(d, kMkFolder)) return;
    // kMkSending is on top again at this point, so a repeated Send needs no marker of its own.
    switch (d->folder_answer) {
    case MMS_FOLDER_FREED:
        // Memory was freed: the send is repeated, a stored message's as
        // well (nothing else would end the delegate).
        Send(d);
        return;
    case MMS_FOLDER_FAILED:
        d->result = MMS_SEND_NOT_SENT;
        // The result for the owner is already set to not sent; the note only tells the user and
        // does not change it.
        FailureNote(d, kMkFailureNote);
        return;
    case MMS_FOLDER_NOTHING: d->result = MMS_SEND_NOT_SENT; break;
    default: d->result = MMS_SEND_CANCELLED; break;
    }
    EndSending(d);
}

void Cancel(D* d) {
    // The engine is not stopped. Before its answer the wish is only noted, and Evaluate acts on it
    // when the answer is there and the minimum time is over. After the answer the delegate ends at
    // once, without waiting for the timer.
    if (d->engine_outcome == MMS_SEND_OUTCOME_NONE) {
        d->cancel_requested = 1;
        return;
    }
    // The engine has answered within the minimum time: a failure is not
    // reported as sent.
    if (d->engine_outcome != MMS_SEND_OUTCOME_SENT) d->result = MMS_SEND_CANCELLED;
    // Stopped before the end, so that no expiry brings the outcome to Evaluate a second time.
    StopTimer(d);
    Hide(d);
    EndSending(d);
}

void NoteEnded(D* d) {
    // The End key overrides the result that was set before the note.
    if (d->note_detail == MMS_NOTE_BY_END_KEY) d->result = MMS_SEND_CANCELLED;
    // The too-large note is the one note without kMkNoteShown above its marker, so it is looked
    // for first. The size check stopped before kMkSending was pushed.
    if (Pop(d, kMkTooLargeNote)) {
        Pop(d, kMkSizeCheck);
        SM_Free(d->note_block);
        msgeng_wstr_free(&d->size_note_text);
        AnswerAndFinish(d);
        return;
    }
    if (!Pop(d, kMkNoteShown)) return;
    SM_Free(d->note_block);
    // A stack of kMkSending, kMkSentNote, kMkNoteShown is emptied from the top by the pops before,
    // below and at the end. After a failed preparation there is no kMkSending, and that last pop
    // does nothing.
    const std::uint16_t beneath = Top(d);
    if (beneath == kMkFailureNote || beneath == kMkSentNote || beneath == kMkResentNote ||
        beneath == kMkPrepareFailed)
        Pop(d, beneath);
    Pop(d, kMkSending);
    AnswerAndFinish(d);
}

void Composed(D* d) {
    const std::uint32_t a = d->compose_answer;
    // Answer 1 gives not sent, 3 to 5 give sent, and the others, such as 0 from a dialog that
    // could not be created, give cancelled.
    d->result = a == 1 ? MMS_SEND_NOT_SENT : a >= 3 && a <= 5 ? MMS_SEND_SENT : MMS_SEND_CANCELLED;
    if (!Pop(d, kMkCompose)) return;
    SM_Free(d->compose_request);
    AnswerAndFinish(d);
}

void Machine(D* d, std::uint16_t event) {
    // The engine events and the timer share Evaluate, which looks at the stored fields and not at
    // the event. A handler must therefore write its fields before it calls Machine.
    switch (event) {
    case kEvWaitRequest: d->top_state = MMS_SEND_WAIT_REQUEST; return;
    case kEvStart: Start(d); return;
    case kEvConfirmed: Confirmed(d); return;
    case kEvFolderAnswered: FolderAnswered(d); return;
    case kEvNoteEnded: NoteEnded(d); return;
    case kEvQueryLeft: QueryLeft(d); return;
    case kEvQueryAccepted: QueryAccepted(d); return;
    case kEvCancel: Cancel(d); return;
    case kEvComposed: Composed(d); return;
    case kEvSent:
    case kEvStoreFull:
    case kEvFailed:
    case kEvFailedMessage:
    case kEvTimer: Evaluate(d); return;
    default: return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&mms_send_delegApplication_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    // The memset below clears everything behind the PanelApp part, the owner set by the create
    // function included, so the owner is carried across it. This relies on the PanelApp being the
    // first member.
    void* owner = d->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof(D) - sizeof(PanelApp));
    d->owner = owner;
    d->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t* const kNoSubscriptions[] = {nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    d->timer = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_ONESHOT, 1, o));
    CM_ComMgr_SetReady(o);
    Machine(d, kEvWaitRequest);
    return ooc_ptr(o);
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* r = ooc_as<const MmsSendRequest>(a1);
    // One request at a time: while a send is under way a further one is dropped.
    if (d->top_state != MMS_SEND_WAIT_REQUEST || !r) return 0;
    // The structure is copied, so the owner's may go after the call. The message it points to is
    // not copied and has to last as long as the send uses it.
    d->request = *r;
    Machine(d, kEvStart);
    return 0;
}

OocWord ConfirmationAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->top_state != MMS_SEND_MEMORY_QUESTION) return 0;
    d->confirmation_answer = static_cast<std::uint32_t>(a1);
    // This query has to be ended by the delegate. The field is cleared first, so EndSequence will
    // not terminate it again.
    if (void* q = d->confirmation) {
        d->confirmation = nullptr;
        ooc_send0(q, DLG_TERMINATE);
    }
    Machine(d, kEvConfirmed);
    return 0;
}

OocWord FolderAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->top_state != MMS_SEND_WAIT_FOLDER) return 0;
    d->folder_deleg = nullptr;
    d->folder_answer = static_cast<std::uint32_t>(a1);
    Machine(d, kEvFolderAnswered);
    return 0;
}

OocWord QueryAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->top_state != MMS_SEND_WAIT_QUERY) return 0;
    d->query = nullptr;  // it ends with its answer
    d->query_answer = static_cast<std::uint32_t>(a1);
    // Two message ids share this handler; only QUERY_DELEG_WORD brings an accepted recipient.
    Machine(d, id == QUERY_DELEG_WORD ? kEvQueryAccepted : kEvQueryLeft);
    return 0;
}

void DeleteReference(OocWord r) { msgeng_ref_delete_object(ooc_as<MessageReference>(r)); }
void DeleteMessage(D* d, OocWord m) {
    auto* message = ooc_as<MmsMessage>(m);
    if (!message) return;
    // The engine may hand back the delegate's own prepared message. Forgetting it here keeps
    // EndSequence from deleting it a second time.
    if (message == d->prepared) d->prepared = nullptr;
    mms_msg_delete(message);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord);

// A completion after a delete: what it hands over is dropped as a sent
// or failed send's would be, and the delete is done now.
bool DeferredDelete(D* d, std::uint16_t id, OocWord a1, OocWord a2) {
    // Every completion passes here first and ends the busy time. With no delete waiting the result
    // is false, and Engine goes on as usual.
    d->engine_busy = 0;
    if (!d->delete_deferred) return false;
    if (id == MMS_SEND_EV_SENT) {
        if (d->kind != MMS_SEND_KIND_RESEND) DeleteReference(a1);
        if (d->kind == MMS_SEND_KIND_RESEND || d->kind == MMS_SEND_KIND_FORWARD_EMAIL ||
            d->kind == MMS_SEND_KIND_FORWARD_NUMBER)
            DeleteMessage(d, a2);
    } else if ((id == MMS_SEND_EV_STORE_FULL || id == MMS_SEND_EV_FAILED_MESSAGE) && d->resend) {
        DeleteMessage(d, a1);
    }
    d->delete_deferred = 0;
    // The busy flag is clear now, so Delete goes through this time. The instance may be gone when
    // it returns; Engine must leave at once on true.
    Delete(d, DLG_TERMINATE, 0, 0, 0);
    return true;
}

OocWord Engine(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    // Must come before the state check: a deferred delete has set the state to idle, and the check
    // would drop the completion, leaving the instance undeleted.
    if (DeferredDelete(d, id, a1, a2)) return 0;
    if (d->top_state != MMS_SEND_SENDING) return 0;
    switch (id) {
    case MMS_SEND_EV_SENT:
        d->engine_objects[0] = a1;
        d->engine_objects[1] = a2;
        // What is deleted depends on the kind. A resend gives up the message handed over; the
        // others give up the reference, and forwards their own copy as well. For the remaining
        // kinds the message stays with the owner.
        if (d->kind == MMS_SEND_KIND_RESEND) {
            DeleteMessage(d, a2);
        } else {
            DeleteReference(a1);
            if (d->kind == MMS_SEND_KIND_FORWARD_EMAIL || d->kind == MMS_SEND_KIND_FORWARD_NUMBER)
                DeleteMessage(d, a2);
        }
        d->engine_outcome = MMS_SEND_OUTCOME_SENT;
        Machine(d, kEvSent);
        return 0;
    case MMS_SEND_EV_STORE_FULL:
        d->engine_objects[0] = a1;
        d->shortfall = static_cast<std::uint32_t>(a2);
        // A forward's copy is kept here, because the send can be repeated with it once memory has
        // been freed. A resend starts again from the stored reference and does not need this
        // message.
        if (d->resend) DeleteMessage(d, a1);
        d->engine_outcome = MMS_SEND_OUTCOME_STORE_FULL;
        Machine(d, kEvStoreFull);
        return 0;
    case MMS_SEND_EV_FAILED_MESSAGE:
        d->engine_objects[0] = a1;
        if (d->resend) DeleteMessage(d, a1);
        d->engine_outcome = MMS_SEND_OUTCOME_FAILED_MESSAGE;
        Machine(d, kEvFailedMessage);
        return 0;
    default:
        d->engine_outcome = MMS_SEND_OUTCOME_FAILED;
        Machine(d, kEvFailed);
        return 0;
    }
}

OocWord ComposeAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->top_state != MMS_SEND_WAIT_COMPOSE) return 0;
    d->compose = nullptr;
    d->compose_answer = static_cast<std::uint32_t>(a1);
    Machine(d, kEvComposed);
    return 0;
}

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    // Accepts only the delegate's own timer, and only while it counts as running.
    if (static_cast<std::uint32_t>(a1) != d->timer || d->timer_state != kTimerRunning) return 0;
    // Although the timer has run out, its state has to be cleared, or a repeated Send would not
    // start it again.
    StopTimer(d);
    d->minimum_time_over = 1;
    Machine(d, kEvTimer);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    const auto type = static_cast<std::uint16_t>(a1 & 0xFFFF);
    // Each notification counts only in the state it belongs to, so a late cancel from the wait
    // note cannot disturb a question or a note that has followed it.
    if (type == MMS_NOTIFY_NOTE_ENDED && d->top_state == MMS_SEND_NOTE) {
        d->note_detail = a2;
        Machine(d, kEvNoteEnded);
    } else if (type == MMS_NOTIFY_CANCEL && d->top_state == MMS_SEND_SENDING) {
        Machine(d, kEvCancel);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&mms_send_delegApplication_Class, o, id, a1, a2, a3);
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (SM_PanelOpened(d, &d->panel_state) != SM_Next::fill) return 0;
    if (d->shown_state == MMS_SEND_SENDING) {
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_TEXT, ooc_ptr(TEXT_ID(MMS_TXT_SENDING)), 0);
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_MODE, MMS_WAIT_MODE, 0);
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_CANCEL_KEY, 0, 0);
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_SENDING, 1, 0);
    }
    // Set only after the commands have gone out, so the panel counts as replaceable once it is
    // filled.
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

// Unregisters and frees the instance with what it holds.
void EndSequence(D* d) {
    SM_Free(d->note_block);
    SM_Free(d->confirmation_block);
    SM_Free(d->folder_request);
    SM_Free(d->editor_block);
    SM_Free(d->query_block);
    SM_Free(d->number);
    SM_Free(d->email);
    SM_Free(d->compose_request);
    msgeng_wstr_free(&d->size_note_text);
    // Still set for a reply, or for a forward that was not sent; DeleteMessage has cleared it
    // where the engine's completion already disposed of the message.
    if (d->prepared) mms_msg_delete(d->prepared);
    d->prepared = nullptr;
    if (d->confirmation) ooc_send0(d->confirmation, DLG_TERMINATE);
    d->confirmation = nullptr;
    if (d->query) ooc_send0(d->query, QUERY_DELEG_CLOSE);
    d->query = nullptr;
    // The index tells whether the instance was registered at all.
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    // Has to stay last, as it frees the instance.
    ooc_send0(d, OOC_DELETE);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    // Second way to the end: if a panel was still open when the delete was asked for, the end
    // sequence runs from here once it has closed.
    if (SM_PanelClosed(d, &d->panel_state, &d->pending_data, &d->pending_argument) == SM_Next::end) EndSequence(d);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->engine_busy) {
        // The engine's completion will come to this object: the delete
        // waits for it.
        StopTimer(d);
        // Idle makes the dialogue and notification handlers ignore further messages while the
        // instance waits. Only DeferredDelete, which does not look at the state, still reacts.
        d->top_state = MMS_SEND_IDLE;
        d->delete_deferred = 1;
        return 0;
    }
    if (d->timer) CM_Timer_Delete(d->timer);
    d->timer = 0;
    d->timer_state = 0;
    if (d->panel_state != SM_PANEL_NONE) d->top_state = MMS_SEND_IDLE;
    // Ends the instance now if no panel stands in the way; otherwise Closed does it later.
    if (SM_EndRequested(d, &d->panel_state) == SM_Next::end) EndSequence(d);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MMS_SEND_DELEG_REQUEST, Request},
    {CONFQ_DELEG_ANSWER, ConfirmationAnswer},
    {MMS_FOLDER_RESULT, FolderAnswer},
    {QUERY_DELEG_NO_WORD, QueryAnswer},
    {QUERY_DELEG_WORD, QueryAnswer},
    {MMS_SEND_EV_SENT, Engine},
    {MMS_SEND_EV_STORE_FULL, Engine},
    {MMS_SEND_EV_FAILED, Engine},
    {MMS_SEND_EV_FAILED_MESSAGE, Engine},
    {MMS_COMPOSE_RESULT, ComposeAnswer},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {PANELAPP_NOTIFIED, Notified},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {DLG_TERMINATE, Delete},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero entry of the table.
const OocClass mms_send_delegApplication_Class = {&mms_send_delegApplication_Class, &PanelApp_Class, kEvents,
                                                  static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                  sizeof(mms_send_delegApplication), "mms_send_delegApplication"};

void* mms_send_delegApplication_create(OocWord, void* owner) {
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    // Marked as not registered before construction, and the owner is set before it too, since
    // Construct reads that field and keeps it.
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->owner = owner;
    ooc_new(&mms_send_delegApplication_Class, d, 0, 0);
    return d;
}
