// smsemailApplication: its event table, the wait states, the write and
// reply starts, the queries, the editor's options, the send and the save.
// Every answer is taken only in the wait state that awaits it; the rest are
// dropped (the answer blocks that come with them freed).
#include "sms_email_writer.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "edit_app.h"
#include "mfetch_deleg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "sms_ui_params.h"
#include "text.h"
#include "sm_single.h"

namespace {

// Notified takes a notice as the end of a note only when it carries this code and the wait state
// is SMSEMAIL_W_NOTE. Other notices go on to the superclass.
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint8_t kNewFolder = 7;
constexpr std::uint8_t kTemplateFolder = 5;
constexpr std::uint16_t kExitMemory = 4;  // the store handler's memory of a message saved on exit
constexpr std::uint8_t kEmailPid = 0x32;
// One unit less than the shared buffer holds, which leaves room for the terminator. It bounds the
// copies into both body and insert.
constexpr std::uint16_t kTextMax = SMS_SHARED_TEXT_UNITS - 1;
constexpr std::uint16_t kAddressUnits = SMSEMAIL_ADDRESS_MAX + 1;
constexpr std::uint16_t kSubjectUnits = SMSEMAIL_SUBJECT_MAX + 1;
constexpr std::uint16_t kNoteUnits = 50;
constexpr std::uint16_t kClearTicks = 4;
constexpr std::uint16_t kRetryTicks = 4;
// The text editor's input type of a message text (letters, or predictive
// text when it is on), as the SMS editor gives it.
constexpr std::uint8_t kMessageInputType = 30;

// The editor's options by index: their texts (codes in SMSEMAIL_OPTION_CODES).
const std::uint16_t kOptionTexts[] = {0x08B4, 0x0A4C, 0x0A59, 0x045D, 0x045E, 0x0A34, 0x086A, 0x0A35, 0x0A52};
// The editor reports an option by its index, and EditorOption looks that index up in
// SMSEMAIL_OPTION_CODES. A text added without its code stops the build here, but the order of the
// two tables is not checked and has to be kept by hand.
static_assert(std::size(kOptionTexts) == std::size(SMSEMAIL_OPTION_CODES));

// The reply options: an empty body, the received body, a stored message's
// text, then ten ready answers (the entry's own text).
const std::uint16_t kReplyTexts[] = {0x0A6B, 0x0A6C, 0x0A6D, 0x0A7E, 0x0A80, 0x0A81, 0x0A82,
                                     0x0A83, 0x0A84, 0x0A85, 0x0A86, 0x0A87, 0x0A7F};
// These are indexes into kReplyTexts. ReplyChosen treats 3 to 12 as ready answers, so a new
// special entry would have to move that boundary too.
constexpr std::uint8_t kReplyEmpty = 0, kReplyReceived = 1, kReplyStored = 2;

// Return points.
enum : std::uint16_t {
    // Pop gives this value for an empty stack. The continuations have no case for it and reach
    // their default, which ends the run.
    kRpNone = 0,
    // Callers of the length check.
    kRpLenEdit, kRpLenSendOption, kRpLenSendClose, kRpLenSave,
    // Notes.
    kRpNoteTooLong, kRpNoteStartAddress, kRpNoteBadAddress, kRpNoteBadChanged, kRpNoteChanged, kRpNoteSenderBusy,
};

// Numbering starts at 1, so a zeroed list_end matches none of these. ReplyChosen ends the run for
// such a value, just as it does for kListExit.
enum : std::uint8_t { kListBack = 1, kListExit, kListChosen };
enum : std::uint8_t { kRetryNone = 0, kRetryClear, kRetryHandler };
// Store handler jobs tried again on the timer.
enum : std::uint8_t { kJobNone = 0, kJobSave, kJobPbText, kJobMessageText, kJobReplyPick };

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

// The PanelApp part has to stay first, because the runtime and Self use the same pointer for both.
// Construct sets just a few fields; the code relies on the rest (depth, delegates, blocks, flags)
// starting as zero.
struct H {
    PanelApp app;
    std::uint8_t depth, capacity;
    // The deepest use is two entries: LengthCheck pushes its caller's return point and Note pushes
    // its own on top. The size must agree with the capacity set in Construct.
    std::uint16_t stack[6];
    std::uint16_t exit_code;
    void* owner;
    void* blank;
    void* editor;
    void* query;
    void* list;
    void* handler;
    void* sender;
    ucs2_char* address;   // kAddressUnits, owned
    // Kept in the object because the note panel is given its address. It also keeps the last
    // note's text after the note has closed, which smsemail_last_note reads.
    text_param note_block;
    ucs2_char* subject;   // kSubjectUnits, owned
    ucs2_char note_text[kNoteUnits];
    // Text on its way into the running editor: the number query writes here directly, and the two
    // picks copy their result here.
    ucs2_char insert[SMS_SHARED_TEXT_UNITS];
    // Not owned, so Delete never frees it. With SMSEMAIL_CODE_ENDED the text is left in it after
    // the writer has gone.
    ucs2_char* body;      // the shared text buffer
    ucs2_char edit_buffer[EDIT_DELEG_TEXT_MAX + 1];  // the text editor's working copy
    // Both the address and the subject pass through here, each copied with its own maximum, so
    // kAddressUnits must not fall below kSubjectUnits.
    ucs2_char kept[kAddressUnits];                   // the address or subject before a change
    std::uint8_t option;  // the code of the option last chosen
    std::uint8_t option_index;  // its place in the options list; 0xFF none since the editor closed
    EditDelegStart* edit_params;
    SmsMessage* message;
    QueryParams* query_block;
    MfetchStart* fetch_block;
    OptListDelegStart* list_block;
    SmshndlrPickTextStart* pick_text_block;
    SmshndlrPickMessageStart* pick_block;
    SmshndlrSaveStart* save_block;
    // The save block's message field points to this copy. FreeWork frees the two separately, so
    // the block must not be used once the copy has gone.
    SmsMessage* save_copy;
    SmsEmailSendRequest* send_request;
    // An own copy of the received message. It lives until the end because the user can come back
    // to the reply options and choose the received body again.
    SmsMessage* replied;
    std::uint16_t start_event;
    std::uint16_t excess;
    // A location of 0 means the message has no stored place; Save tests exactly that.
    std::uint16_t memory, location;
    std::uint8_t folder;
    std::uint8_t flags;
    std::uint8_t blank_flag;
    std::uint8_t save_option;   // SMSEMAIL_OPT_SAVE or SMSEMAIL_OPT_EXIT
    std::uint8_t list_end, list_choice;
    // The single timer serves both the delayed clearing and a busy store handler. retry says which
    // one the expiry is for, and job says which store request StartJob has to make.
    std::uint8_t retry, job;
    std::uint32_t timer;
    std::uint8_t timer_running;
    // One of the SMSEMAIL_W_ states, and the gate for nearly every answer. It is set before the
    // request is sent, so that an answer given during the send itself is already accepted.
    std::uint8_t wait;
    std::uint8_t deleting;  // 1 while being deleted, 2 once only a closing list is awaited
};

H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_EMAIL : %s\n", what); }


const ucs2_char* Text(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }

void Push(H* h, std::uint16_t rp) {
    if (h->depth < h->capacity) h->stack[h->depth++] = rp;
    else Log("return points full; one dropped");
}
// A stack, so the point pushed last comes back first. After a failed length check the note's own
// point comes out first, then that of the check's caller.
std::uint16_t Pop(H* h) { return h->depth ? h->stack[--h->depth] : kRpNone; }

// The caller's pointer is cleared before the delete is sent. A delegate that answers while it is
// being deleted, or a second End, then finds nothing left to end.
void End(void*& delegate) {
    if (void* d = delegate) {
        delegate = nullptr;
        ooc_send0(d, SMSEMAIL_DELETE);
    }
}

// The query answers its close at once ("no word"); it is forgotten first.
void CloseQuery(H* h) {
    if (void* q = h->query) {
        h->query = nullptr;
        ooc_send0(q, QUERY_DELEG_CLOSE);
    }
}

// Releases the blocks lent to the delegates. Call it only when the delegate that reads them has
// answered or been ended, or before a new job is prepared.
void FreeWork(H* h) {
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    SM_Free(h->list_block);
    SM_Free(h->pick_text_block);
    SM_Free(h->pick_block);
    SM_Free(h->save_block);
    sms_msg_free(h->save_copy);
    h->save_copy = nullptr;
    SM_Free(h->send_request);
}

// The address is acceptable: empty (the sender asks for it) or one e-mail
// address.
bool AddressOk(const ucs2_char* a) { return sms_text_length(a) == 0 || sms_email_address_valid(a, 0); }

// Measured with the present body included. The result can be negative when address and subject
// alone exceed the limit, so keep it signed.
std::int32_t Room(H* h) { return smsemail_body_room(h->address, h->subject, h->body); }

// ---- The end ----

void Finish(H* h, std::uint8_t code) {
    h->exit_code = code;
    // Ended first: a delegate that answers as it is ended is not heard. An
    // options list still running is withdrawn by the delete below, which
    // waits for its report that it is gone.
    h->wait = SMSEMAIL_W_ENDED;
    End(h->editor);
    CloseQuery(h);
    End(h->handler);
    End(h->sender);
    if (h->timer_running) CM_Timer_Stop(h->timer);
    h->timer_running = 0;
    h->retry = kRetryNone;
    // The messages and blocks are freed only after the delegates that may still read them have
    // been ended above.
    sms_msg_free(h->message);
    h->message = nullptr;
    sms_msg_free(h->replied);
    h->replied = nullptr;
    SM_Free(h->edit_params);
    FreeWork(h);
    // With SMSEMAIL_CODE_ENDED the text stays in the shared buffer; every other code empties it.
    if (code != SMSEMAIL_CODE_ENDED) h->body[0] = 0;
    // This block passes to the owner, who returns it through smsemail_write_exit_free or
    // smsemail_reply_exit_free. If no owner is set it is freed here instead.
    auto* r = static_cast<SmsEmailExit*>(os_block_alloc(sizeof(SmsEmailExit)));
    if (r) {
        *r = SmsEmailExit{code, 0, 0};
        // Only the two saved codes carry a place; for the others memory and location stay 0.
        // SMSEMAIL_CODE_SAVED_ON_EXIT is also used when nothing was stored, and then the place is
        // whatever the writer held before.
        if (code == SMSEMAIL_CODE_SAVED || code == SMSEMAIL_CODE_SAVED_ON_EXIT) {
            r->memory = static_cast<std::uint8_t>(h->memory);
            r->location = h->location;
        }
    } else {
        Log("no memory for the exit record; the owner hears nothing");
    }
    void* owner = h->owner;
    // Forgotten before the exit is sent, so the owner can be told only once.
    h->owner = nullptr;
    const bool reply = h->start_event == SMSEMAIL_REPLY;
    if (owner && r) ooc_send1(owner, reply ? SMSEMAIL_REPLY_ENDED : SMSEMAIL_WRITE_ENDED, ooc_ptr(r));
    else if (r) os_block_dealloc(r);
    End(h->blank);
    // The writer may be freed inside this call, so whoever called Finish must return without
    // touching h again. That is why the callers write return Finish(...).
    ooc_send0(h, SMSEMAIL_DELETE);
}

// ---- Notes ----

void Note(H* h, std::uint16_t rp, const PANEL_DEFINITION& type, const ucs2_char* text) {
    // Notified pops this point when the note ends, and NoteDone continues from it.
    Push(h, rp);
    h->note_block = text_param_make(text);
    h->wait = SMSEMAIL_W_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note_block), 0);
}

void NoteId(H* h, std::uint16_t rp, const PANEL_DEFINITION& type, std::uint16_t id) { Note(h, rp, type, TEXT_ID(id)); }

// ---- The text editor ----

void OpenEditor(H* h) {
    // The old block can go only because no editor is running at this point: NewEditor ends it
    // first, and ContinueEditing comes here only when there is none.
    SM_Free(h->edit_params);
    auto* p = SM_AllocZeroed<EditDelegStart>();
    if (!p) {
        Log("no memory for the text editor; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    std::uint16_t limit = 0;
    std::uint8_t dcs = 0;
    // Only the address and subject are built into this text, so the limit is that of a message
    // whose body is still empty. LengthCheck measures again with the real body.
    ucs2_char* fields = sms_email_text_build(h->address, h->subject, nullptr);
    sms_text_limits_get(&limit, &dcs, fields, false);
    sms_buf_free(fields);
    std::int32_t room = sms_email_body_room(limit, h->subject, h->address);
    // Address and subject may already fill the message. The editor then opens with no room for
    // text, and used below equals the whole limit.
    if (room < 0) room = 0;
    // The editor works on its own copy. Its changes reach the body only through TakeEditorText, so
    // a cancelled editor leaves nothing behind.
    sms_text_copy(h->edit_buffer, h->body, kTextMax);
    p->label = TEXT_ID(SMSEMAIL_TXT_TITLE);
    p->text = h->edit_buffer;
    p->title_present = TEXT_ID(SMSEMAIL_TXT_TITLE);
    p->title_empty = TEXT_ID(SMSEMAIL_TXT_TITLE);
    p->maximum = static_cast<std::uint16_t>(room);
    // The part of the limit taken by address and subject. With a limit of 160 and room for 120,
    // the editor is told that 40 are used.
    p->used = static_cast<std::uint16_t>(limit - room);
    p->counter_kind = EDIT_COUNTER_REMAINING;
    for (std::size_t i = 0; i < std::size(kOptionTexts); ++i) p->options[i] = TEXT_ID(kOptionTexts[i]);
    p->option_count = static_cast<std::uint8_t>(std::size(kOptionTexts));
    p->input_type = kMessageInputType;
    p->edit_mode = 1;
    p->command_155 = 1;
    p->attr_c05b = 1;
    p->attr_c05c = 1;
    p->attr_c05d = 1;
    p->copy_back = 1;
    // A new editor after an option (a changed address or subject, a send
    // or save that came back) opens its options with that option focused.
    p->options_at_start = h->option_index;
    h->edit_params = p;
    h->editor = edit_delegApplication_create(0, h);
    if (!h->editor) {
        Log("no text editor; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    h->wait = SMSEMAIL_W_EDITING;
    ooc_send1(h->editor, EDIT_DELEG_START, ooc_ptr(p));
}

// Needed whenever the address or subject may have changed, because an editor gets its maximum only
// in its start block.
void NewEditor(H* h) {
    End(h->editor);
    OpenEditor(h);
}

// Editing goes on: the running editor gets `event`, or a new one opens when
// it had closed.
void ContinueEditing(H* h, std::uint16_t event, OocWord a1 = 0) {
    // The event and its argument are dropped in this case. The new editor starts from the body, so
    // what was taken from the old editor is still there.
    if (!h->editor) return OpenEditor(h);
    h->wait = SMSEMAIL_W_EDITING;
    ooc_send1(h->editor, event, a1);
}

// Must run before the body is measured, sent, saved or shown in a new editor. The terminator is
// forced first, so the copy ends inside the buffer whatever the editor left in its last unit.
void TakeEditorText(H* h) {
    h->edit_buffer[EDIT_DELEG_TEXT_MAX] = 0;
    sms_text_copy(h->body, h->edit_buffer, kTextMax);
}

// ---- Queries ----

void AskAddress(H* h, std::uint8_t wait) {
    // The query is given h->address itself, so typing changes it in place. A caller that must be
    // able to undo this saves the old value in kept first. The wait state passed in decides where
    // the answer leads: on to the subject, or back to the editor after a change.
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    h->query_block = sms_email_query_params_new(TEXT_ID(SMSEMAIL_TXT_ADDRESS_PROMPT), 0, h->address,
                                                SMSEMAIL_ADDRESS_MAX, &h->fetch_block);
    // A missing block and a missing delegate both end up as a null query, so the one test below
    // covers both.
    h->query = h->query_block ? query_delegApplication_create(0, h) : nullptr;
    if (!h->query) {
        Log("no address query; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    h->wait = wait;
    ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(h->query_block));
}

// Works on h->subject in place, as AskAddress does on the address. SMSEMAIL_W_SUBJECT leads to the
// first editor, SMSEMAIL_W_CHANGE_SUBJECT back to one that is already running.
void AskSubject(H* h, std::uint8_t wait) {
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    h->query_block = sms_query_params_new(TEXT_ID(SMSEMAIL_TXT_SUBJECT_PROMPT), 0, h->subject,
                                          SMSEMAIL_SUBJECT_MAX, SMS_QUERY_KIND_OK);
    h->query = h->query_block ? query_delegApplication_create(0, h) : nullptr;
    if (!h->query) {
        Log("no subject query; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    h->wait = wait;
    ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(h->query_block));
}

void AskNumber(H* h) {
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    // The query writes into insert, which may still hold the text of an earlier pick. Emptied, it
    // starts blank.
    h->insert[0] = 0;
    h->query_block = sms_number_query_params_new(TEXT_ID(SMSEMAIL_TXT_NUMBER_PROMPT), 0, h->insert,
                                                 SMSEMAIL_NUMBER_MAX, 0);
    h->query = h->query_block ? query_delegApplication_create(0, h) : nullptr;
    if (!h->query) {
        // Unlike the address and subject queries this one is asked from the running editor, so a
        // failure costs only the option and not the whole run.
        Log("no number query; editing goes on");
        return ContinueEditing(h, EDIT_DELEG_REOPEN);
    }
    h->wait = SMSEMAIL_W_NUMBER;
    ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(h->query_block));
}

// ---- The length check ----

void LengthOk(H* h, std::uint16_t rp);
void LengthTooLong(H* h, std::uint16_t rp);

// The check may have to wait for a note, so its result comes through LengthOk or LengthTooLong
// with the caller's return point rather than as a value. A body of 112 with room for 100 gives an
// excess of 12 and leaves rp on the stack with kRpNoteTooLong above it; Notified pops the upper
// one and NoteDone the lower.
void LengthCheck(H* h, std::uint16_t rp) {
    const std::int32_t room = Room(h);
    const std::uint16_t n = sms_text_length(h->body);
    if (n <= room) return LengthOk(h, rp);
    // A negative room adds to the excess: an empty body with a room of -5 is 5 too long.
    h->excess = static_cast<std::uint16_t>(n - room);
    Push(h, rp);
    const ucs2_char* t = text_format(TEXT_ID(SMSEMAIL_TXT_TOO_LONG), static_cast<unsigned>(h->excess));
    // The note keeps a reference to its text, so the formatted string is moved into the object,
    // where it lasts as long as the note.
    sms_text_copy(h->note_text, t, kNoteUnits - 1);
    Note(h, kRpNoteTooLong, NOTE_WARNING, h->note_text);
}

// ---- The store handler ----

void Retry(H* h, std::uint8_t what) {
    h->retry = what;
    // TimerExpired ignores an expiry while this is 0, so it is set before the timer starts.
    h->timer_running = 1;
    CM_Timer_Start(h->timer, what == kRetryClear ? kClearTicks : kRetryTicks);
}

// Starts the store handler's job (h->job); the handler exists once, so a
// busy one is tried again on the timer.
void StartJob(H* h) {
    // The job's wait state holds while a busy handler is tried again, so
    // that nothing else is taken meanwhile.
    h->wait = h->job == kJobSave ? SMSEMAIL_W_SAVING
              : h->job == kJobPbText ? SMSEMAIL_W_PB_TEXT
              : h->job == kJobReplyPick ? SMSEMAIL_W_REPLY_PICK : SMSEMAIL_W_MESSAGE_TEXT;
    h->handler = smshndlrApplication_create(0, h);
    // The block for the job stays allocated meanwhile, and TimerExpired calls StartJob again with
    // the same job until a handler can be had.
    if (!h->handler) return Retry(h, kRetryHandler);
    switch (h->job) {
    case kJobSave: ooc_send1(h->handler, SMSHNDLR_SAVE, ooc_ptr(h->save_block)); break;
    case kJobPbText: ooc_send1(h->handler, SMSHNDLR_PICK_TEXT, ooc_ptr(h->pick_text_block)); break;
    // Serves both the text for the editor and the stored message for a reply. The request is the
    // same; MessagePicked tells them apart by the wait state.
    default: ooc_send1(h->handler, SMSHNDLR_PICK_MESSAGE, ooc_ptr(h->pick_block)); break;
    }
}

void Pick(H* h, std::uint8_t job) {
    FreeWork(h);
    if (job == kJobPbText) {
        h->pick_text_block = SM_AllocZeroed<SmshndlrPickTextStart>();
    } else {
        h->pick_block = SM_AllocZeroed<SmshndlrPickMessageStart>();
        if (h->pick_block) h->pick_block->chooser_kind = 1;
    }
    // FreeWork has emptied both blocks and only one was asked for, so both being null means that
    // this allocation failed.
    if (!h->pick_text_block && !h->pick_block) {
        Log("no memory for the pick; skipped");
        // A reply pick happens before there is an editor to go back to. The other picks start from
        // a running editor and can simply return to it.
        if (job == kJobReplyPick) return Finish(h, SMSEMAIL_CODE_ENDED);
        return ContinueEditing(h, EDIT_DELEG_REOPEN);
    }
    h->job = job;
    StartJob(h);
}

void Save(H* h) {
    const bool exit = h->save_option == SMSEMAIL_OPT_EXIT;
    // On exit a message without subject and body is not stored, even if it has an address. The
    // owner still gets the saved-on-exit code. A plain save of an empty message does go on.
    if (exit && sms_text_length(h->subject) == 0 && sms_text_length(h->body) == 0) return Finish(h, SMSEMAIL_CODE_SAVED_ON_EXIT);
    FreeWork(h);
    SmsMessage* copy = sms_msg_copy(h->message);
    auto* b = SM_AllocZeroed<SmshndlrSaveStart>();
    // Address, subject and body are stored as one text, built in the same way as the text that
    // smsemail_body_room measures.
    ucs2_char* text = sms_email_text_build(h->address, h->subject, h->body);
    // The three allocations are checked together and all released on failure, so no half-built
    // save is left. The editor is reopened if it is still running.
    if (!copy || !b || !text) {
        sms_msg_free(copy);
        SM_Free(b);
        sms_buf_free(text);
        Log("no memory for the save; editing goes on");
        return ContinueEditing(h, EDIT_DELEG_REOPEN);
    }
    // Only the copy gets the new text and pid; h->message stays as it was, in case the save comes
    // back and editing goes on.
    sms_buf_free(copy->text);
    copy->text = text;
    copy->pid = kEmailPid;
    const bool stored = h->location != 0;
    // The place decides the block. On exit, a message stored in folder 7 or 5 keeps its place; a
    // plain save keeps it only in folder 7, with the fourth value set to 1. All other cases ask
    // for a new place with location 0.
    if (exit && stored && (h->folder == kNewFolder || h->folder == kTemplateFolder)) {
        *b = SmshndlrSaveStart{h->memory, h->location, h->folder, 0, 1, 0, 0, nullptr};
    } else if (!exit && stored && h->folder == kNewFolder) {
        *b = SmshndlrSaveStart{h->memory, h->location, kNewFolder, 1, 1, 0, 0, nullptr};
    } else if (exit) {
        // A new place: the message's old one is forgotten.
        h->memory = kExitMemory;
        // A message from folder 3 at location 12 becomes memory 4, location 0, folder 7. Should
        // the save fail to finish and editing go on, later saves and sends treat it as not stored.
        h->location = 0;
        h->folder = kNewFolder;
        *b = SmshndlrSaveStart{kExitMemory, 0, kNewFolder, 0, 1, 0, 0, nullptr};
    } else {
        *b = SmshndlrSaveStart{0, 0, kNewFolder, 0, 1, 0, 0, nullptr};
    }
    b->message = copy;
    h->save_copy = copy;
    h->save_block = b;
    h->job = kJobSave;
    StartJob(h);
}

// ---- The send ----

void Send(H* h) {
    FreeWork(h);
    h->sender = smssendApplication_create(0, h);
    // A busy sender is not tried again on the timer as the store handler is. The user sees a note,
    // and editing goes on when it ends.
    if (!h->sender) return NoteId(h, kRpNoteSenderBusy, NOTE_WARNING, SMSEMAIL_TXT_SENDER_BUSY);
    auto* r = SM_AllocZeroed<SmsEmailSendRequest>();
    if (!r) {
        Log("no memory for the send; editing goes on");
        End(h->sender);
        return ContinueEditing(h, EDIT_DELEG_REOPEN);
    }
    r->show_notes = 1;
    r->folder = h->folder;
    r->memory = h->memory;
    r->location = h->location;
    r->ask_recipient = 0;
    r->unused1 = 1;
    r->no_store = 0;
    // An empty address or subject is passed as null rather than as an empty text.
    r->address = h->address[0] ? h->address : nullptr;
    r->subject = h->subject[0] ? h->subject : nullptr;
    // The request borrows the writer's own buffers and does not copy them. They must stay
    // unchanged until the result arrives, which the wait state ensures by dropping editor and
    // query answers.
    r->body = h->body;
    h->send_request = r;
    h->wait = SMSEMAIL_W_SENDING;
    ooc_send1(h->sender, SMSSEND_START_EMAIL, ooc_ptr(r));
}

// ---- Continuations ----

void LengthOk(H* h, std::uint16_t rp) {
    // Continues whichever step asked for the check. The two send points differ only when the text
    // is too long.
    switch (rp) {
    case kRpLenEdit: return NewEditor(h);
    case kRpLenSendOption:
    case kRpLenSendClose: return Send(h);
    case kRpLenSave: return Save(h);
    default: return Finish(h, SMSEMAIL_CODE_ENDED);
    }
}

void LengthTooLong(H* h, std::uint16_t rp) {
    // The split is whether an editor is still running. An option leaves it open, so it is resumed;
    // the start of editing and the send that closed the editor need a new one.
    switch (rp) {
    case kRpLenEdit:
    case kRpLenSendClose: return NewEditor(h);
    case kRpLenSendOption:
    case kRpLenSave: return ContinueEditing(h, EDIT_DELEG_RESUME);
    default: return Finish(h, SMSEMAIL_CODE_ENDED);
    }
}

void NoteDone(H* h, std::uint16_t rp, bool end_key) {
    if (end_key) {
        // The length check left its caller's return point under the note's. It is taken off here
        // too, so that the stack is balanced before the run ends.
        if (rp == kRpNoteTooLong) Pop(h);
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    switch (rp) {
    case kRpNoteTooLong: return LengthTooLong(h, Pop(h));
    case kRpNoteStartAddress:
    case kRpNoteBadAddress: return AskAddress(h, SMSEMAIL_W_ADDRESS);
    case kRpNoteBadChanged: return AskAddress(h, SMSEMAIL_W_CHANGE_ADDRESS);
    case kRpNoteChanged:
        // The changed address or subject alters the room, and the running editor still has the old
        // maximum. It is closed, and both outcomes of the check then open a new one, so an
        // overlong text can be shortened there.
        End(h->editor);
        return LengthCheck(h, kRpLenEdit);
    case kRpNoteSenderBusy: return ContinueEditing(h, EDIT_DELEG_REOPEN);
    default: return Finish(h, SMSEMAIL_CODE_ENDED);
    }
}

// ---- Reply options ----

void ReplyOptions(H* h) {
    // One entry more than there are texts; the zero initialisation leaves it null to end the list.
    const ucs2_char* items[std::size(kReplyTexts) + 1] = {};
    for (std::size_t i = 0; i < std::size(kReplyTexts); ++i) items[i] = TEXT_ID(kReplyTexts[i]);
    SM_Free(h->list_block);
    h->list_block = sms_optlist_params_new(TEXT_ID(SMSEMAIL_TXT_REPLY_TITLE), items, 0, 0);
    h->list = h->list_block ? opt_delegApplication_create(0, h) : nullptr;
    if (!h->list) {
        Log("no options list; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    h->wait = SMSEMAIL_W_REPLY_OPTIONS;
    ooc_send1(h->list, OPT_DELEG_START, ooc_ptr(h->list_block));
}

// The received message's body: its e-mail body, else its text.
void ReceivedBody(H* h) { sms_picked_text(h->replied, h->body); }

void ReplyChosen(H* h) {
    const std::uint8_t how = h->list_end;
    const std::uint8_t index = h->list_choice;
    // Back from the first step tells the owner that the user stepped back. Leaving the list in
    // another way without choosing ends the run with SMSEMAIL_CODE_ENDED.
    if (how == kListBack) return Finish(h, SMSEMAIL_CODE_BACK);
    if (how != kListChosen) return Finish(h, SMSEMAIL_CODE_ENDED);
    // The body is filled later by MessagePicked, which then asks for the address itself.
    if (index == kReplyStored) return Pick(h, kJobReplyPick);
    // StartReply has already put the received body in the buffer, so an empty reply has to clear
    // it. A ready answer replaces it: index 5 copies text 0x0A81. An index of 13 or more shows the
    // options again.
    if (index == kReplyEmpty) h->body[0] = 0;
    else if (index == kReplyReceived) ReceivedBody(h);
    else if (index < std::size(kReplyTexts)) sms_text_copy(h->body, Text(kReplyTexts[index]), kTextMax);
    else return ReplyOptions(h);
    AskAddress(h, SMSEMAIL_W_ADDRESS);
}

// ---- Starts ----

// The start message's fields; true when it is an e-mail message.
bool TakeStartMessage(H* h, const SmsMessage* m, std::uint8_t kind) {
    h->subject[0] = 0;
    h->body[0] = 0;
    // Kind 1 starts the subject with the forward prefix. The old subject is appended to it below,
    // and the old address is not taken, so the user is asked for a new one unless the start block
    // brings one.
    if (kind == 1) sms_text_copy(h->subject, Text(SMSEMAIL_TXT_FORWARD_PREFIX), SMSEMAIL_SUBJECT_MAX);
    if (!m) return false;
    if (SmsEmailFields* f = sms_msg_email_fields_get(m)) {
        // For the other kinds the subject is still empty here, so appending amounts to copying.
        sms_text_append(h->subject, f->subject, SMSEMAIL_SUBJECT_MAX);
        if (kind != 1) sms_text_copy(h->address, f->address, SMSEMAIL_ADDRESS_MAX);
        sms_text_copy(h->body, f->body, kTextMax);
        sms_email_fields_free(f);
        return true;
    }
    // A message without e-mail fields gives its whole text as the body; subject and address stay
    // as they were.
    sms_text_copy(h->body, m->text, kTextMax);
    return false;
}

bool Buffers(H* h) {
    // If only one allocation succeeds it is not released here: the caller goes to Finish, and
    // Delete frees both. Zeroed memory makes both start as empty texts.
    h->address = SM_AllocZeroed<ucs2_char>(kAddressUnits);
    h->subject = SM_AllocZeroed<ucs2_char>(kSubjectUnits);
    return h->address && h->subject;
}

void StartWrite(H* h, const SmsEmailStart* s) {
    h->blank = blank_delegApplication_create(0, h);
    // The blank panel is a backdrop only; if it cannot be created the writer goes on without it.
    if (h->blank) ooc_send(h->blank, BLANK_DELEG_START, 0, 0, h->blank_flag);
    if (!Buffers(h)) {
        Log("no memory for the address and subject; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    if (!s) Log("a start without its block: a new e-mail");
    const SmsMessage* m = s ? s->message : nullptr;
    // The writer works on its own copy, so later changes, such as dropping the picture, do not
    // reach the caller's message.
    h->message = m ? sms_msg_copy(m) : sms_msg_new();
    if (!h->message) {
        Log("no memory for the message; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    if (m) {
        // The place counts only together with a message. Without one, a save must not be aimed at
        // a stored entry, so the place is reset below.
        h->memory = s->memory;
        h->location = s->location;
        h->folder = s->folder;
    } else {
        h->memory = h->location = 0;
        h->folder = kNewFolder;
    }
    const bool email = TakeStartMessage(h, h->message, s ? s->kind : 0);
    bool picture_note = false;
    // An e-mail is sent and saved as text, so a picture from an ordinary message is removed from
    // the copy before either can happen. All its fields are cleared together, so that no stale
    // size describes a freed picture.
    if (!email && h->message->picture && h->message->picture_length) {
        sms_buf_free(h->message->picture);
        h->message->picture = nullptr;
        h->message->picture_length = 0;
        h->message->picture_width = h->message->picture_height = 0;
        h->message->picture_info[0] = h->message->picture_info[1] = 0;
        picture_note = true;
    }
    // An address in the start block takes precedence over the one found in the message.
    if (s && s->address && s->address[0]) sms_text_copy(h->address, s->address, SMSEMAIL_ADDRESS_MAX);
    if (s && s->leave_after_sending) h->flags |= SMSEMAIL_FLAG_LEAVE_AFTER_SENDING;
    if (picture_note) {
        // Shown over the next step; its end is not awaited.
        h->note_block = text_param_make(TEXT_ID(SMSEMAIL_TXT_PICTURE_DROPPED));
        ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(&h->note_block), 0);
    }
    const bool not_address = s && s->not_an_address == 1;
    if (not_address || h->address[0] == 0) {
        // Remembers that the address was asked for. Back from the subject then returns to the
        // address; without the flag it leaves the writer.
        h->flags |= SMSEMAIL_FLAG_ASK_ADDRESS;
        return AskAddress(h, SMSEMAIL_W_ADDRESS);
    }
    if (!sms_email_address_valid(h->address, 0)) {
        h->flags |= SMSEMAIL_FLAG_ASK_ADDRESS;
        return NoteId(h, kRpNoteStartAddress, NOTE_WARNING, SMSEMAIL_TXT_BAD_ADDRESS);
    }
    AskSubject(h, SMSEMAIL_W_SUBJECT);
}

void StartReply(H* h, const SmsMessage* received) {
    if (!Buffers(h)) {
        Log("no memory for the address and subject; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    // A missing received message is accepted: the address stays empty and the user fills it in
    // after the reply options.
    h->replied = received ? sms_msg_copy(received) : nullptr;
    // The reply is a new message with no stored place, so saving it cannot replace the received
    // one.
    h->message = sms_msg_new();
    if (!h->message) {
        Log("no memory for the message; ended");
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    if (!h->replied) Log("a reply without the received message: a new e-mail");
    h->memory = h->location = 0;
    h->folder = kNewFolder;
    sms_text_copy(h->subject, Text(SMSEMAIL_TXT_REPLY_PREFIX), SMSEMAIL_SUBJECT_MAX);
    if (SmsEmailFields* f = h->replied ? sms_msg_email_fields_get(h->replied) : nullptr) {
        // The prefix is already in place, and the maximum passed is that of the whole subject,
        // prefix included.
        sms_text_append(h->subject, f->subject, SMSEMAIL_SUBJECT_MAX);
        sms_text_copy(h->address, f->address, SMSEMAIL_ADDRESS_MAX);
        sms_email_fields_free(f);
    }
    ReceivedBody(h);
    h->flags |= SMSEMAIL_FLAG_ASK_ADDRESS;
    ReplyOptions(h);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smsemailApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    // Push compares depth with this value, so it must equal the length of the stack array; left at
    // 0, every return point would be dropped.
    h->capacity = 6;
    h->body = sms_shared_text();
    h->blank_flag = 1;
    h->option_index = 0xFF;
    h->wait = SMSEMAIL_W_START;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    // A writer can be started once. A second start would otherwise overwrite the buffers and
    // delegates of the running one.
    if (h->wait != SMSEMAIL_W_START) return 0;
    // Kept for the whole run: it decides which end event Finish sends and where Back leads in
    // QueryRefused.
    h->start_event = id;
    if (id == SMSEMAIL_WRITE) StartWrite(h, ooc_as<const SmsEmailStart>(a1));
    else StartReply(h, ooc_as<const SmsMessage>(a1));
    return 0;
}

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (w != SMSEMAIL_W_ADDRESS && w != SMSEMAIL_W_SUBJECT && w != SMSEMAIL_W_NUMBER &&
        w != SMSEMAIL_W_CHANGE_ADDRESS && w != SMSEMAIL_W_CHANGE_SUBJECT)
        return 0;
    // Clearing the pointer keeps CloseQuery from later sending a close to a delegate that has
    // gone. Its blocks can now be freed as well.
    h->query = nullptr;  // it ends with its answer
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    // The query wrote straight into these buffers, so the last unit is forced to the terminator.
    // Both exist here, because no query is asked before Buffers has succeeded.
    h->address[SMSEMAIL_ADDRESS_MAX] = 0;
    h->subject[SMSEMAIL_SUBJECT_MAX] = 0;
    switch (w) {
    case SMSEMAIL_W_ADDRESS:
        // An empty address passes. After a bad one the note ends in the same question again, with
        // the typed address still in the field.
        if (!AddressOk(h->address)) return NoteId(h, kRpNoteBadAddress, NOTE_WARNING, SMSEMAIL_TXT_BAD_ADDRESS), 0;
        return AskSubject(h, SMSEMAIL_W_SUBJECT), 0;
    case SMSEMAIL_W_SUBJECT: return LengthCheck(h, kRpLenEdit), 0;
    case SMSEMAIL_W_NUMBER:
        h->insert[SMSEMAIL_NUMBER_MAX] = 0;
        return ContinueEditing(h, EDIT_DELEG_SET_TEXT, ooc_ptr(h->insert)), 0;
    case SMSEMAIL_W_CHANGE_ADDRESS:
        if (!AddressOk(h->address)) return NoteId(h, kRpNoteBadChanged, NOTE_WARNING, SMSEMAIL_TXT_BAD_ADDRESS), 0;
        return NoteId(h, kRpNoteChanged, NOTE_WAIT, SMSEMAIL_TXT_ADDRESS_CHANGED), 0;
    default: return NoteId(h, kRpNoteChanged, NOTE_WAIT, SMSEMAIL_TXT_SUBJECT_CHANGED), 0;
    }
}

OocWord QueryRefused(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (w != SMSEMAIL_W_ADDRESS && w != SMSEMAIL_W_SUBJECT && w != SMSEMAIL_W_NUMBER &&
        w != SMSEMAIL_W_CHANGE_ADDRESS && w != SMSEMAIL_W_CHANGE_SUBJECT)
        return 0;
    h->query = nullptr;
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    const bool back = a1 == QUERY_BACK;
    const bool reply = h->start_event == SMSEMAIL_REPLY;
    // Anything other than Back gives up the whole run, even when the query was asked from the
    // editor.
    if (!back) {
        End(h->editor);
        return Finish(h, SMSEMAIL_CODE_ENDED), 0;
    }
    switch (w) {
    case SMSEMAIL_W_ADDRESS:
        if (reply) return ReplyOptions(h), 0;
        return Finish(h, SMSEMAIL_CODE_BACK), 0;
    case SMSEMAIL_W_SUBJECT:
        // A reply goes back to the address query, which has always been shown before the subject.
        // A write that began with a valid address never showed it, so Back leaves the writer.
        if (reply || (h->flags & SMSEMAIL_FLAG_ASK_ADDRESS)) return AskAddress(h, SMSEMAIL_W_ADDRESS), 0;
        return Finish(h, SMSEMAIL_CODE_BACK), 0;
    case SMSEMAIL_W_CHANGE_ADDRESS:
        // The address as it was before the change began.
        sms_text_copy(h->address, h->kept, SMSEMAIL_ADDRESS_MAX);
        return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    case SMSEMAIL_W_CHANGE_SUBJECT:
        sms_text_copy(h->subject, h->kept, SMSEMAIL_SUBJECT_MAX);
        return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    default: return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    }
}

OocWord EditorEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSEMAIL_W_EDITING) return 0;
    h->editor = nullptr;  // it ends with its answer
    h->option_index = 0xFF;
    if (a1 == EDIT_END_CANCEL) {
        // Cancelling the editor discards the text and returns to the subject. Accepting that
        // subject opens a new, empty editor.
        h->body[0] = 0;
        return AskSubject(h, SMSEMAIL_W_SUBJECT), 0;
    }
    TakeEditorText(h);
    // The editor has closed itself here, so this return point makes an overlong text open a new
    // one instead of resuming.
    if (a1 == EDIT_END_ACCEPT_2) return LengthCheck(h, kRpLenSendClose), 0;
    // Other ends leave the writer, and the text just taken stays in the shared buffer because of
    // the code used.
    Finish(h, SMSEMAIL_CODE_ENDED);
    return 0;
}

OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSEMAIL_W_EDITING) return 0;
    // Taken before the option is looked at, since several of them end the editor and build a new
    // one from the body. The editor itself is still running, so its pointer is kept.
    TakeEditorText(h);
    if (a1 >= std::size(SMSEMAIL_OPTION_CODES)) {
        Log("an option index beyond the table; editing goes on");
        return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    }
    h->option = SMSEMAIL_OPTION_CODES[a1];
    h->option_index = static_cast<std::uint8_t>(a1);
    switch (h->option) {
    case SMSEMAIL_OPT_SEND: return LengthCheck(h, kRpLenSendOption), 0;
    case SMSEMAIL_OPT_SAVE:
    case SMSEMAIL_OPT_EXIT:
        // Save and Saved run later and choose the place and the exit code by this field, not by
        // the option last chosen.
        h->save_option = h->option;
        return LengthCheck(h, kRpLenSave), 0;
    case SMSEMAIL_OPT_CLEAR:
        // Clearing waits four ticks on the timer. Meanwhile this state drops anything the editor
        // sends.
        h->wait = SMSEMAIL_W_CLEARING;
        return Retry(h, kRetryClear), 0;
    case SMSEMAIL_OPT_ADDRESS:
        // The query edits the address in place; QueryRefused puts this copy back if the user steps
        // back.
        sms_text_copy(h->kept, h->address, SMSEMAIL_ADDRESS_MAX);
        return AskAddress(h, SMSEMAIL_W_CHANGE_ADDRESS), 0;
    case SMSEMAIL_OPT_SUBJECT:
        sms_text_copy(h->kept, h->subject, SMSEMAIL_SUBJECT_MAX);
        return AskSubject(h, SMSEMAIL_W_CHANGE_SUBJECT), 0;
    case SMSEMAIL_OPT_PB_TEXT: return Pick(h, kJobPbText), 0;
    case SMSEMAIL_OPT_NUMBER: return AskNumber(h), 0;
    case SMSEMAIL_OPT_MESSAGE_TEXT: return Pick(h, kJobMessageText), 0;
    default: return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    }
}

// After a pick for the editor: the text inserted, the run ended by the
// pick's cancel, or editing as it was.
void AfterInsert(H* h, std::uint8_t outcome) {
    if (outcome == SMSHNDLR_DONE) return ContinueEditing(h, EDIT_DELEG_SET_TEXT, ooc_ptr(h->insert));
    if (outcome == SMSHNDLR_CANCELLED) {
        End(h->editor);
        return Finish(h, SMSEMAIL_CODE_ENDED);
    }
    ContinueEditing(h, EDIT_DELEG_REOPEN);
}

OocWord TextPicked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrTextAnswer>(a1);
    // A late answer still belongs to the receiver, so it is freed even when it is dropped.
    if (h->wait != SMSEMAIL_W_PB_TEXT) {
        smshndlr_text_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    // The text belongs to the answer, so it is copied out before the answer is freed.
    if (outcome == SMSHNDLR_DONE) sms_text_copy(h->insert, a->text, kTextMax);
    smshndlr_text_answer_free(a);
    FreeWork(h);
    AfterInsert(h, outcome);
    return 0;
}

OocWord MessagePicked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrMessageAnswer>(a1);
    const std::uint8_t w = h->wait;
    if (w != SMSEMAIL_W_MESSAGE_TEXT && w != SMSEMAIL_W_REPLY_PICK) {
        smshndlr_message_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    // The same answer serves two uses: for a reply the text becomes the body, and for the editor
    // it goes to insert and is handed on by AfterInsert.
    if (outcome == SMSHNDLR_DONE) sms_picked_text(a->message, w == SMSEMAIL_W_REPLY_PICK ? h->body : h->insert);
    smshndlr_message_answer_free(a);
    FreeWork(h);
    if (w == SMSEMAIL_W_REPLY_PICK) {
        if (outcome == SMSHNDLR_DONE) return AskAddress(h, SMSEMAIL_W_ADDRESS), 0;
        if (outcome == SMSHNDLR_CANCELLED) return Finish(h, SMSEMAIL_CODE_ENDED), 0;
        // A failed pick brings the reply options back, while a cancelled one ends the run.
        return ReplyOptions(h), 0;
    }
    if (outcome == SMSHNDLR_DONE) h->flags |= SMSEMAIL_FLAG_STORED_TEXT;
    AfterInsert(h, outcome);
    return 0;
}

OocWord Saved(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrSaveAnswer>(a1);
    if (h->wait != SMSEMAIL_W_SAVING) {
        smshndlr_save_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    const bool exit = h->save_option == SMSEMAIL_OPT_EXIT;
    // Read while the answer still exists; it is needed after the answer has been freed.
    const bool carries_memory = a && a->saved_memory != 0;
    if (outcome == SMSHNDLR_DONE) {
        h->memory = a->saved_memory;
        h->location = a->saved_location;
    }
    smshndlr_save_answer_free(a);
    FreeWork(h);
    if (outcome == SMSHNDLR_DONE) return Finish(h, exit ? SMSEMAIL_CODE_SAVED_ON_EXIT : SMSEMAIL_CODE_SAVED), 0;
    if (outcome == SMSHNDLR_CANCELLED) {
        // Finish keeps the body for this code, so the text is emptied here when the answer names a
        // memory. Without one the text stays in the buffer.
        if (carries_memory) h->body[0] = 0;
        return Finish(h, SMSEMAIL_CODE_ENDED), 0;
    }
    // On exit a failed save does not bring the editor back; the owner gets the same code as after
    // a successful one. A failed plain save returns to the editor.
    if (outcome == SMSHNDLR_FAILED && exit) return Finish(h, SMSEMAIL_CODE_SAVED_ON_EXIT), 0;
    ContinueEditing(h, EDIT_DELEG_REOPEN);
    return 0;
}

OocWord SenderResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsSendResult>(a1);
    const std::uint16_t outcome = r ? r->outcome : SMSSEND_CANCELLED;
    // Freed before the state is tested, because a dropped result has to be freed as well. Only the
    // outcome is needed afterwards, and a null result counts as cancelled.
    smssend_email_result_free(r);
    if (h->wait != SMSEMAIL_W_SENDING) return 0;
    h->sender = nullptr;  // it ends with its answer
    FreeWork(h);
    if (outcome == SMSSEND_SENT) {
        // Without this flag the editor stays open after a successful send, so the same text can be
        // sent again.
        if (h->flags & SMSEMAIL_FLAG_LEAVE_AFTER_SENDING) return Finish(h, SMSEMAIL_CODE_SENT), 0;
        return ContinueEditing(h, EDIT_DELEG_RESUME), 0;
    }
    if (outcome == SMSSEND_ENDED) return Finish(h, SMSEMAIL_CODE_ENDED), 0;
    ContinueEditing(h, EDIT_DELEG_REOPEN);
    return 0;
}

void FreeWhenDone(H* h);

OocWord ListAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->deleting) {
        // Deleted: only the list's report that it is gone is awaited.
        if (id == OPT_DELEG_GONE) {
            h->list = nullptr;
            FreeWhenDone(h);
        }
        return 0;
    }
    if (id == OPT_DELEG_GONE) {
        // The choice is carried out once the list has closed.
        if (h->wait != SMSEMAIL_W_REPLY_OPTIONS_CLOSING) return 0;
        // Only now may the list's block be freed: until this report the list may still be using
        // it.
        h->list = nullptr;
        SM_Free(h->list_block);
        ReplyChosen(h);
        return 0;
    }
    if (h->wait != SMSEMAIL_W_REPLY_OPTIONS) return 0;
    // The answer is only recorded. Acting on it at once could open a query or end the writer while
    // the list is still closing; the report that it is gone brings ReplyChosen.
    h->list_end = id == OPT_DELEG_BACK ? kListBack : id == OPT_DELEG_CHOSEN ? kListChosen : kListExit;
    h->list_choice = static_cast<std::uint8_t>(a1);
    h->wait = SMSEMAIL_W_REPLY_OPTIONS_CLOSING;
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord reason, OocWord key) {
    H* h = Self(o);
    if (static_cast<std::uint16_t>(code) != kNoteEnded || h->wait != SMSEMAIL_W_NOTE)
        return ooc_send_super(&smsemailApplication_Class, o, id, code, reason, key);
    // The return point is taken off before NoteDone runs, so a further note pushed there starts
    // from a clean stack. Either value being 1 counts as the end key.
    NoteDone(h, Pop(h), reason == 1 || key == 1);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (!h->timer_running) return 0;
    h->timer_running = 0;
    // Copied and cleared before acting, since StartJob may find the handler still busy and set
    // retry and the timer again.
    const std::uint8_t what = h->retry;
    h->retry = kRetryNone;
    if (what == kRetryClear && h->wait == SMSEMAIL_W_CLEARING) {
        h->body[0] = 0;
        return ContinueEditing(h, EDIT_DELEG_RESUME_145), 0;
    }
    if (what == kRetryHandler && h->wait != SMSEMAIL_W_ENDED) StartJob(h);
    return 0;
}

void Free(H* h) {
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
    if (g_instance == h) g_instance = nullptr;
    ooc_send0(h, OOC_DELETE);
}

// Freed once deleted and an options list that was running has gone.
void FreeWhenDone(H* h) {
    // A list that goes at once reports during Delete, while deleting is still 1. Nothing is freed
    // then, and the call at the end of Delete does it. A list that goes later reports through
    // ListAnswer, which frees the writer.
    if (h->deleting == 2 && !h->list) Free(h);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // Ending delegates can lead back here, and a writer waiting for its list may be deleted again.
    // The second call does nothing.
    if (h->deleting) return 0;
    h->deleting = 1;
    // Nothing answers or continues from here on: a delegate that answers as
    // it is ended (a query answers its close at once) finds the writer
    // ended, and the owner hears nothing.
    const std::uint8_t was = h->wait;
    h->wait = SMSEMAIL_W_ENDED;
    h->retry = kRetryNone;
    h->owner = nullptr;
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    h->timer_running = 0;
    End(h->editor);
    // The options list reports that it is gone once its panel has closed,
    // and the writer is freed only after that report. A list still shown is
    // withdrawn without an answer; one that has answered is closing and ends
    // by itself; one that takes neither is ended.
    if (void* l = h->list) {
        // A list that refuses the withdrawal is terminated, unless it has already answered and is
        // closing by itself. The pointer is compared again because the list may have gone during
        // the send, which clears h->list.
        if (!ooc_send1(l, OPT_DELEG_WITHDRAW, 0) && was != SMSEMAIL_W_REPLY_OPTIONS_CLOSING && h->list == l)
            ooc_send0(l, DLG_TERMINATE);
    }
    CloseQuery(h);
    End(h->handler);
    End(h->sender);
    End(h->blank);
    sms_msg_free(h->message);
    h->message = nullptr;
    sms_msg_free(h->replied);
    h->replied = nullptr;
    SM_Free(h->edit_params);
    FreeWork(h);
    // Freed last, after the query and the sender that were given these buffers have been ended.
    SM_Free(h->address);
    SM_Free(h->subject);
    // No longer the running writer, even while its list closes.
    if (g_instance == h) g_instance = nullptr;
    h->deleting = 2;
    FreeWhenDone(h);
    return 0;
}

// The row with id 0 ends the table and is left out of the count in the class record below. An
// answer without a row here does not reach its handler.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSEMAIL_WRITE, Start},
    {SMSEMAIL_REPLY, Start},
    {QUERY_DELEG_WORD, QueryAccepted},
    {QUERY_DELEG_NO_WORD, QueryRefused},
    {EDIT_DELEG_OPTION, EditorOption},
    {EDIT_DELEG_ENDED, EditorEnded},
    {SMSHNDLR_TEXT_ANSWER, TextPicked},
    {SMSHNDLR_MESSAGE_ANSWER, MessagePicked},
    {SMSHNDLR_SAVE_ANSWER, Saved},
    {SMSSEND_RESULT_EMAIL, SenderResult},
    {OPT_DELEG_CHOSEN, ListAnswer},
    {OPT_DELEG_BACK, ListAnswer},
    {OPT_DELEG_KEY, ListAnswer},
    {OPT_DELEG_GONE, ListAnswer},
    {CM_TIMER_EXPIRY, TimerExpired},
    {PANELAPP_NOTIFIED, Notified},
    {SMSEMAIL_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

const OocClass smsemailApplication_Class = {&smsemailApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                            "smsemailApplication"};

void* smsemailApplication_create(OocWord object, void* owner) {
    // The writer exists once: the helper works on g_instance, which Delete clears, so a new writer
    // can be created even while the old one's list is still closing.
    return SM_CreateSingle(g_instance, &smsemailApplication_Class, object, owner);
}

void smsemail_write_exit_free(SmsEmailExit* exit) {
    if (exit) os_block_dealloc(exit);
}

void smsemail_reply_exit_free(SmsEmailExit* exit) {
    if (exit) os_block_dealloc(exit);
}

// Gives the characters the body may have in all, not those still free; callers compare it with the
// body's length. The limit is read from the complete text, so the body's own characters count in
// choosing it.
std::int32_t smsemail_body_room(const ucs2_char* address, const ucs2_char* subject, const ucs2_char* body) {
    std::uint16_t limit = 0;
    std::uint8_t dcs = 0;
    ucs2_char* text = sms_email_text_build(address, subject, body);
    sms_text_limits_get(&limit, &dcs, text, false);
    sms_buf_free(text);
    return sms_email_body_room(limit, subject, address);
}

void* smsemail_instance() { return g_instance; }
// Having no writer reads the same as an ended one.
std::uint8_t smsemail_wait() { return g_instance ? g_instance->wait : SMSEMAIL_W_ENDED; }

const ucs2_char* smsemail_note() {
    if (!g_instance || g_instance->wait != SMSEMAIL_W_NOTE) return nullptr;
    // The stored value is either a pointer to text or a TEXT_ID made by NoteId, so it should be
    // resolved as a text reference and not read directly as characters.
    return reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(g_instance->note_block.text));
}

const ucs2_char* smsemail_last_note() {
    // Unlike smsemail_note this does not look at the wait state, so it also gives notes that have
    // closed and the picture note, whose end is not awaited.
    if (!g_instance) return nullptr;
    return reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(g_instance->note_block.text));
}

void* smsemail_delegate(std::uint8_t which) {
    H* h = g_instance;
    if (!h) return nullptr;
    switch (which) {
    case SMSEMAIL_DELEG_BLANK: return h->blank;
    case SMSEMAIL_DELEG_EDITOR: return h->editor;
    case SMSEMAIL_DELEG_QUERY: return h->query;
    case SMSEMAIL_DELEG_LIST: return h->list;
    case SMSEMAIL_DELEG_HANDLER: return h->handler;
    case SMSEMAIL_DELEG_SENDER: return h->sender;
    default: return nullptr;
    }
}

// The pointers from here to the end are borrowed from the running writer. They become invalid when
// it frees or replaces them, for instance when a new editor opens or a save is answered.
const EditDelegStart* smsemail_editor_params() { return g_instance ? g_instance->edit_params : nullptr; }
const ucs2_char* smsemail_address() { return g_instance ? g_instance->address : nullptr; }
const ucs2_char* smsemail_subject() { return g_instance ? g_instance->subject : nullptr; }
const SmsMessage* smsemail_message() { return g_instance ? g_instance->message : nullptr; }
std::uint8_t smsemail_flags() { return g_instance ? g_instance->flags : 0; }
const SmshndlrSaveStart* smsemail_save_block() { return g_instance ? g_instance->save_block : nullptr; }
