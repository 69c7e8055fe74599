// smschatApplication: its event table, the wait points, the registration
// with the SMS server, the queries, the editor's options, the send, the
// history view and the messages the server routes to the chat. Every
// answer is taken only in the wait point that awaits it; the rest are
// dropped (the answer blocks that come with them freed).
#include "sms_chat.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "edit_app.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "sms_history.h"
#include "smshist.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_sender.h"
#include "sms_server_msg.h"
#include "sms_store_handler.h"
#include "sms_ui_params.h"
#include "text.h"
#include "sm_single.h"

namespace {

constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint16_t kNoteUnits = 50;
// The units include the terminating zero, while the limits given to queries and copies are the MAX
// values without it.
constexpr std::uint16_t kNicknameUnits = SMSCHAT_NICKNAME_MAX + 1;
constexpr std::uint16_t kNumberUnits = SMSCHAT_NUMBER_MAX + 1;
constexpr std::uint16_t kInsertUnits = SMSCHAT_TEXT_MAX + 1;
constexpr std::uint16_t kTimerTicks = 4;
// Both modes differ from 0, since timer_mode 0 means that no timer is running.
constexpr std::uint8_t kTimerClear = 1, kTimerReopen = 13;
constexpr std::uint8_t kMessageInputType = 30;  // the text editor's message text type
constexpr std::uint8_t kSentenceCase = 0;
constexpr std::uint16_t kHistoryCapacity = 480;
// Keys of the SMS server's messages (resource 0x02).
constexpr std::uint16_t kRegistrationAnswer = SMS_RESOURCE << 8 | SMS_PORT_REG_RESP;
// A key has the resource in its high byte and the message number in its low byte, the form in
// which MessageIn gets it as a3.
constexpr std::uint16_t kRouted = SMS_RESOURCE << 8 | SMS_RECEIVED;
constexpr std::uint16_t kRoutedResult = SMS_RESOURCE << 8 | SMS_ROUTED_RESULT;

const std::uint16_t kOptionTexts[] = {0x0A5A, 0x0199, 0x0A34, 0x086A, 0x0A35, 0x0A4C, 0x0197, 0x019A};
// The editor reports an option by its index. That index picks the code from SMSCHAT_OPTION_CODES,
// so both tables must have the same length and order.
static_assert(std::size(kOptionTexts) == std::size(SMSCHAT_OPTION_CODES));

// Return points of the notes.
enum : std::uint16_t { kRpNone = 0, kRpNewEditor, kRpReopen };

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, kRoutedResult, kRouted, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

// The object itself. app has to stay first, because the class derives from PanelApp and the same
// pointer is used as H and as the object. wait names the one answer the chat expects now.
struct H {
    PanelApp app;
    std::uint8_t depth, capacity;
    std::uint16_t stack[6];
    std::uint16_t exit_code;  // also the selector of the registration: 1 register, 0 unregister
    void* owner;
    void* blank;
    void* editor;
    void* query;
    void* history;
    void* handler;
    void* sender;
    ucs2_char* text;        // SMSCHAT_TEXT_UNITS, owned
    ucs2_char* nickname;    // kNicknameUnits, owned
    // Lives in the object because the panel gets its address, and smschat_note reads the text
    // pointer back from it while the note is up.
    text_param note_block;
    ucs2_char note_text[kNoteUnits];
    ucs2_char insert[kInsertUnits];
    ucs2_char* number;      // kNumberUnits, owned
    ucs2_char registered[kNumberUnits];
    ucs2_char send_text[SMSCHAT_SEND_MAX + 1];
    ucs2_char edit_buffer[EDIT_DELEG_TEXT_MAX + 1];  // the text editor's working copy
    std::uint8_t option;
    // The parameter blocks from here to show_block are handed to the delegates by address, so they
    // are kept in the object and freed when the answer comes or at the end.
    EditDelegStart* edit_params;
    QueryParams* query_block;
    SmshndlrPickTextStart* pick_text_block;
    SmshndlrPickMessageStart* pick_block;
    SmsSendRequest* send_request;
    SmshistValues* show_block;
    std::uint16_t excess;
    std::uint8_t flags;
    // Set when a new number is to be registered while an old one still is: the message sent then
    // gives back the old number, and its answer starts the real registration.
    std::uint8_t registration_noop;
    std::uint8_t blank_flag;
    std::uint8_t ending;
    std::uint8_t telling_owner;     // the exit record is being sent
    std::uint8_t delete_asked;      // deletion asked meanwhile: the end goes on, then it is done
    std::uint32_t timer;
    std::uint8_t timer_mode;  // 0 none running
    std::uint8_t wait;
};

H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_CHAT : %s\n", what); }


void Push(H* h, std::uint16_t rp) {
    if (h->depth < h->capacity) h->stack[h->depth++] = rp;
    else Log("return points full; one dropped");
}
// An empty stack gives kRpNone, which NoteDone takes as the end of the chat.
std::uint16_t Pop(H* h) { return h->depth ? h->stack[--h->depth] : kRpNone; }

// The field is cleared before the message goes out, so a call that comes back during the deletion
// finds no delegate, and a second End does nothing.
void End(void*& delegate) {
    if (void* d = delegate) {
        delegate = nullptr;
        ooc_send0(d, SMSCHAT_DELETE);
    }
}

void CloseQuery(H* h) {
    if (h->query) ooc_send0(h->query, QUERY_DELEG_CLOSE);
    h->query = nullptr;
}

// Runs several times in one chat (Pick, SendMessage, the answers, Finish, Delete), and Pick tests
// the pointers right after it, so it relies on SM_Free leaving them null.
void FreeWork(H* h) {
    SM_Free(h->query_block);
    SM_Free(h->pick_text_block);
    SM_Free(h->pick_block);
    SM_Free(h->send_request);
    SM_Free(h->show_block);
}

void StartTimer(H* h, std::uint8_t mode) {
    h->timer_mode = mode;
    CM_Timer_Start(h->timer, kTimerTicks);
}

// The mode is cleared even when an expiry may already be on its way; TimerExpired then finds mode
// 0 and does nothing.
void StopTimer(H* h) {
    if (h->timer_mode) CM_Timer_Stop(h->timer);
    h->timer_mode = 0;
}

// ---- The server's messages ----

void Send(std::uint8_t resource, H* h, const std::uint8_t* bytes, std::size_t n) {
    // The bytes are copied into a message of their own, so callers may pass arrays from their
    // stack. Once sent, the message is no longer the chat's to free.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) {
        Log("no memory for a message; not sent");
        return;
    }
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(resource, h, m);
}

// ---- The end ----

void Teardown(H* h);
bool Register(H* h);

// Ends the chat in two stages: first the delegates go and the owner hears the code, then the
// number is given back to the server. When a number is registered, Teardown waits for the server's
// answer; otherwise it follows at once. The history view and the blank panel stay until Teardown.
void Finish(H* h, std::uint8_t code) {
    StopTimer(h);
    End(h->editor);
    CloseQuery(h);
    End(h->handler);
    End(h->sender);
    FreeWork(h);
    SM_Free(h->edit_params);
    h->depth = 0;
    auto* r = static_cast<SmsChatExit*>(os_block_alloc(sizeof(SmsChatExit)));
    if (r) r->code = code;
    else Log("no memory for the exit record; the owner hears nothing");
    void* owner = h->owner;
    // Cleared before the send, so the owner is told once even if the end is reached again.
    h->owner = nullptr;
    // The owner may delete the chat while it handles the message. With this flag Delete just notes
    // the wish, so h is still there for the lines below.
    h->telling_owner = 1;
    // The record passes to the owner, who frees it with smschat_exit_free; without an owner it is
    // freed here.
    if (owner && r) ooc_send1(owner, SMSCHAT_ENDED, ooc_ptr(r));
    else if (r) os_block_dealloc(r);
    h->telling_owner = 0;
    // The number is given back to the server before the chat goes.
    h->ending = 1;
    h->exit_code = 0;
    // Register has to be called first in this condition: the number is given back even when the
    // deletion was asked, but then no answer is awaited.
    if (Register(h) && !h->delete_asked) return;
    Teardown(h);
}

void EndHistory(H* h) {
    if (void* v = h->history) {
        h->history = nullptr;
        ooc_send0(v, SMSHIST_END);
    }
}

// The wait point is set first, so messages that still arrive are dropped and Delete sends no
// second unregistration. The chat is gone when this returns, so h must not be used after it.
void Teardown(H* h) {
    h->wait = SMSCHAT_W_ENDED;
    EndHistory(h);
    End(h->blank);
    ooc_send0(h, SMSCHAT_DELETE);
}

// ---- Notes ----

void Note(H* h, std::uint16_t rp, const PANEL_DEFINITION& type, const ucs2_char* text) {
    Push(h, rp);
    h->note_block = text_param_make(text);
    h->wait = SMSCHAT_W_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note_block), 0);
}

void NoteId(H* h, std::uint16_t rp, const PANEL_DEFINITION& type, std::uint16_t id) { Note(h, rp, type, TEXT_ID(id)); }

// ---- The text editor ----

bool NeedsUcs2(H* h) { return sms_language_needs_ucs2() || sms_text_needs_ucs2(h->nickname) != 0; }

// Counts the nickname and the two characters of ": ", as BuildSendText writes them: a nickname of
// 4 units gives 6, an empty one gives 0. Both functions have to change together.
std::uint16_t PrefixLength(H* h) {
    const std::uint16_t n = sms_text_length(h->nickname, SMSCHAT_NICKNAME_MAX);
    return n ? static_cast<std::uint16_t>(n + 2) : 0;
}

// Builds the editor's parameters anew from the current nickname and language, then starts a fresh
// editor. It does not end a running one; NewEditor does that first.
void OpenEditor(H* h) {
    SM_Free(h->edit_params);
    auto* p = SM_AllocZeroed<EditDelegStart>();
    if (!p) {
        Log("no memory for the text editor; ended");
        return Finish(h, SMSCHAT_CODE_ENDED);
    }
    const bool ucs2 = NeedsUcs2(h);
    const std::uint16_t limit = ucs2 ? SMS_UCS2_CONCAT_MAX : SMS_GSM7_CONCAT_MAX;
    // The editor works on its own copy. h->text changes when TakeEditorText brings the result
    // back.
    sms_text_copy(h->edit_buffer, h->text, SMSCHAT_TEXT_UNITS - 1);
    p->label = TEXT_ID(SMSCHAT_TXT_TITLE);
    p->text = h->edit_buffer;
    p->title_present = TEXT_ID(SMSCHAT_TXT_TITLE);
    p->title_empty = TEXT_ID(SMSCHAT_TXT_TITLE);
    // The prefix takes its share of the message, so the user may type that much less: 6 units less
    // with a nickname of 4.
    p->maximum = static_cast<std::uint16_t>(limit - PrefixLength(h));
    p->counter_kind = ucs2 ? EDIT_COUNTER_UCS2_SEGMENTS : EDIT_COUNTER_SEGMENTS;
    for (std::size_t i = 0; i < std::size(kOptionTexts); ++i) p->options[i] = TEXT_ID(kOptionTexts[i]);
    p->option_count = static_cast<std::uint8_t>(std::size(kOptionTexts));
    // The reading setting's flag rides in the byte the text editor does not
    // read, as the SMS editor gives it.
    p->reserved2 = msg_sett_item7_not_2() ? 1 : 0;
    p->predictive_mode = kSentenceCase;
    p->input_type = kMessageInputType;
    p->edit_mode = 1;
    p->command_155 = 1;
    p->attr_c05b = 1;
    p->attr_c05c = 1;
    p->attr_c05d = 1;
    p->copy_back = 1;
    p->options_at_start = 0xFF;
    h->edit_params = p;
    h->editor = edit_delegApplication_create(0, h);
    if (!h->editor) {
        Log("no text editor; ended");
        return Finish(h, SMSCHAT_CODE_ENDED);
    }
    // Set before the start is sent, since EditorOption and EditorEnded drop whatever comes in
    // another wait point.
    h->wait = SMSCHAT_W_EDITING;
    ooc_send1(h->editor, EDIT_DELEG_START, ooc_ptr(p));
}

// Used where the nickname may have changed: a running editor would keep its old maximum and
// counter, while a new one works them out again.
void NewEditor(H* h) {
    End(h->editor);
    OpenEditor(h);
}

// Editing goes on: the running editor gets `event`, or a new one opens when
// it had closed.
void ContinueEditing(H* h, std::uint16_t event, OocWord a1 = 0) {
    // Without an editor the event and its argument are not used; the new editor opens on h->text.
    if (!h->editor) return OpenEditor(h);
    h->wait = SMSCHAT_W_EDITING;
    ooc_send1(h->editor, event, a1);
}

// Must run before anything that sends the text or opens a new editor, otherwise the last edits
// would be lost. The terminator is forced first, because the buffer was written by the editor.
void TakeEditorText(H* h) {
    h->edit_buffer[EDIT_DELEG_TEXT_MAX] = 0;
    sms_text_copy(h->text, h->edit_buffer, SMSCHAT_TEXT_UNITS - 1);
}

// ---- Queries ----

bool Ask(H* h, QueryParams* q, std::uint8_t wait) {
    SM_Free(h->query_block);
    h->query_block = q;
    h->query = q ? query_delegApplication_create(0, h) : nullptr;
    if (!h->query) {
        SM_Free(h->query_block);
        return false;
    }
    h->wait = wait;
    ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(q));
    return true;
}

void AskNumber(H* h) {
    // Remembered so that going back from the nickname query returns to the number query; a chat
    // started with a number ends there instead.
    h->flags |= SMSCHAT_FLAG_NUMBER_ASKED;
    if (!Ask(h, sms_number_query_params_new(TEXT_ID(SMSCHAT_TXT_NUMBER_PROMPT), 0, h->number, SMSCHAT_NUMBER_MAX, 0),
             SMSCHAT_W_NUMBER_QUERY)) {
        Log("no number query; ended");
        Finish(h, SMSCHAT_CODE_ENDED);
    }
}

// The wait point tells the first query from a change asked for in the editor. Accepting is handled
// alike in both, but on back the first leaves the editor stage and the change returns to it.
void AskNickname(H* h, std::uint8_t wait) {
    std::memset(h->nickname, 0, kNicknameUnits * sizeof(ucs2_char));
    // The length is in bytes, two for each unit. The buffer is zeroed before and terminated after,
    // so a short, missing or full-length setting still gives a proper string.
    msg_sett_read(0, h->nickname, 2 * kNicknameUnits);
    h->nickname[SMSCHAT_NICKNAME_MAX] = 0;
    QueryParams* q = sms_query_params_new(TEXT_ID(SMSCHAT_TXT_NICKNAME_PROMPT), 0, h->nickname, SMSCHAT_NICKNAME_MAX,
                                          SMS_QUERY_KIND_OK);
    if (q) q->header = TEXT_ID(SMSCHAT_TXT_NICKNAME_HEADER);
    if (Ask(h, q, wait)) return;
    Log("no nickname query; ended");
    End(h->editor);
    Finish(h, SMSCHAT_CODE_ENDED);
}

void AskInsertNumber(H* h) {
    // Emptied first, so that QueryAccepted can tell an answer without digits, for which the editor
    // just reopens.
    h->insert[0] = 0;
    if (Ask(h, sms_number_query_params_new(TEXT_ID(SMSCHAT_TXT_INSERT_NUMBER_PROMPT), 0, h->insert,
                                           SMSCHAT_NUMBER_MAX, 0),
            SMSCHAT_W_NUMBER))
        return;
    Log("no number query; editing goes on");
    ContinueEditing(h, EDIT_DELEG_REOPEN);
}

// ---- The registration ----

// Sends the registration the selector asks for; false when there is
// nothing to send.
bool Register(H* h) {
    std::uint8_t m[SMSCHAT_REG_LENGTH];
    const bool registered = h->flags & SMSCHAT_FLAG_REGISTERED;
    if (h->exit_code == 1 && !registered) {
        smschat_registration_fill(m, 1, h->number);
        h->flags |= SMSCHAT_FLAG_REGISTERED;
        // Kept apart from h->number, which a later number query can overwrite: giving back must
        // name the number that was registered.
        sms_text_copy(h->registered, h->number, SMSCHAT_NUMBER_MAX);
    } else if (registered) {
        smschat_registration_fill(m, 0, h->registered);
        h->flags &= static_cast<std::uint8_t>(~SMSCHAT_FLAG_REGISTERED);
        // The new number cannot be registered while the old one is held, so this message gives the
        // old one back; RegistrationAnswer then calls RegisterNumber again.
        if (h->exit_code == 1) h->registration_noop = 1;
    } else {
        return false;
    }
    // While ending, the answer leads to Teardown; otherwise it leads to the nickname query or to
    // the second registration.
    h->wait = h->ending ? SMSCHAT_W_UNREGISTERING : SMSCHAT_W_REGISTERING;
    Send(SMS_RESOURCE, h, m, sizeof m);
    return true;
}

// A number is known: registered, then the nickname.
void RegisterNumber(H* h) {
    h->exit_code = 1;
    if (!Register(h)) AskNickname(h, SMSCHAT_W_NICKNAME_QUERY);
}

void RegistrationAnswer(H* h, int status) {
    // The status is not looked at here: the chat is ending, and goes whether or not the server
    // agreed.
    if (h->wait == SMSCHAT_W_UNREGISTERING) return Teardown(h);
    if (h->registration_noop) {
        h->registration_noop = 0;
        return RegisterNumber(h);
    }
    if (status == SMS_PORT_DONE) return AskNickname(h, SMSCHAT_W_NICKNAME_QUERY);
    Log("the registration was refused; ended");
    // With the flag cleared, Register finds nothing to give back in Finish, so the chat ends at
    // once and does not wait for another answer.
    h->flags &= static_cast<std::uint8_t>(~SMSCHAT_FLAG_REGISTERED);
    h->registered[0] = 0;
    Finish(h, SMSCHAT_CODE_BACK);
}

// ---- The length check ----

void BuildSendText(H* h) {
    // With the nickname "Anna" and the text "Hi" the result is "Anna: Hi"; with no nickname it is
    // the text alone.
    h->send_text[0] = 0;
    if (h->nickname[0]) {
        sms_text_copy(h->send_text, h->nickname, SMSCHAT_NICKNAME_MAX);
        const ucs2_char colon[] = {':', ' ', 0};
        sms_text_append(h->send_text, colon, SMSCHAT_SEND_MAX);
    }
    sms_text_append(h->send_text, h->text, SMSCHAT_SEND_MAX);
}

// True when the combined text fits in three messages; else the error note
// with the excess, whose end goes to `rp`.
bool LengthFits(H* h, std::uint16_t rp) {
    std::uint16_t limit = 0;
    std::uint8_t dcs = 0;
    // The combined text has to be built before the limit is asked for, because one character in
    // either part can change the coding and with it the limit.
    BuildSendText(h);
    sms_text_limits_get(&limit, &dcs, h->send_text, true);
    // Counted from the two parts and not from send_text, which is cut at SMSCHAT_SEND_MAX and
    // could make the excess too small. With a limit of 459, a nickname of 4 and a text of 460
    // units give 466, an excess of 7.
    const std::uint16_t n = static_cast<std::uint16_t>(PrefixLength(h) + sms_text_length(h->text));
    if (n <= limit) return true;
    h->excess = static_cast<std::uint16_t>(n - limit);
    const ucs2_char* t = text_format(TEXT_ID(SMSCHAT_TXT_TOO_LONG), static_cast<unsigned>(h->excess));
    // Copied into the object because the note goes on showing it after this function has returned.
    sms_text_copy(h->note_text, t, kNoteUnits - 1);
    Note(h, rp, NOTE_WARNING, h->note_text);
    return false;
}

// ---- The send ----

void SendMessage(H* h) {
    FreeWork(h);
    h->sender = smssendApplication_create(0, h);
    // No sender is taken as a busy one: the user gets a note, and the editor reopens with the text
    // kept.
    if (!h->sender) return NoteId(h, kRpReopen, NOTE_WARNING, SMSCHAT_TXT_SENDER_BUSY);
    auto* r = SM_AllocZeroed<SmsSendRequest>();
    if (!r) {
        Log("no memory for the send; editing goes on");
        End(h->sender);
        return ContinueEditing(h, EDIT_DELEG_REOPEN);
    }
    BuildSendText(h);
    r->show_notes = 1;
    r->no_status_report = 1;
    r->no_store = 1;
    // The request points at the chat's own buffers, so number and send_text must stay unchanged
    // until SenderResult. AddSent also takes the sent text from send_text afterwards.
    r->number = h->number;
    r->text = h->send_text;
    h->send_request = r;
    h->wait = SMSCHAT_W_SENDING;
    ooc_send1(h->sender, SMSSEND_START_PLAIN, ooc_ptr(r));
}

void TrySend(H* h) {
    // When the text is too long, the note is already up and its end opens a new editor, so nothing
    // more is to be done here.
    if (LengthFits(h, kRpNewEditor)) SendMessage(h);
}

// ---- The history view ----

// Hands the entry over to the view (freed here when there is none).
void AddEntry(H* h, SmsHistoryViewEntry* e) {
    // The flag says that something was sent or received, even without a view; the history option
    // checks it to choose between the view and the "no history" note.
    h->flags |= SMSCHAT_FLAG_HISTORY;
    if (h->history) ooc_send1(h->history, SMSHIST_ENTRY, ooc_ptr(e));
    else sms_history_entry_free(e);
}

// True means that the entry is with the view and HistoryAnswer goes on from there. On false no
// answer will come, so the caller has to resume the editor itself.
bool AddSent(H* h) {
    auto* e = static_cast<SmsHistoryViewEntry*>(os_block_alloc(sizeof(SmsHistoryViewEntry)));
    if (!e) return false;
    std::memset(e, 0, sizeof *e);
    e->parts = 1;
    e->position = 1;
    e->direction = SMS_HISTORY_SENT;
    e->text = smschat_text_block(h->send_text);
    smschat_entry_shown_set(e, true);
    if (!h->history) {
        sms_history_entry_free(e);
        h->flags |= SMSCHAT_FLAG_HISTORY;
        return false;
    }
    h->wait = SMSCHAT_W_ADDING_SENT;
    AddEntry(h, e);
    return true;
}

void ShowHistory(H* h, const ucs2_char* title, const ucs2_char* middle, const ucs2_char* key) {
    // An earlier block may remain from the last showing. The new one is kept until the view
    // answers, because the view gets its address.
    SM_Free(h->show_block);
    h->show_block = SM_AllocZeroed<SmshistValues>();
    if (!h->show_block || !h->history) {
        Log("no history view to show; editing goes on");
        SM_Free(h->show_block);
        return ContinueEditing(h, EDIT_DELEG_RESUME);
    }
    *h->show_block = SmshistValues{ooc_ptr(title), ooc_ptr(middle), ooc_ptr(key)};
    // While this flag is set, Received marks new entries as not shown and notes that one arrived.
    h->flags |= SMSCHAT_FLAG_HISTORY_SHOWN;
    h->wait = SMSCHAT_W_HISTORY_SHOWN;
    ooc_send1(h->history, SMSHIST_SHOW, ooc_ptr(h->show_block));
}

// ---- The store handler ----

void Pick(H* h, bool text) {
    FreeWork(h);
    if (text) h->pick_text_block = SM_AllocZeroed<SmshndlrPickTextStart>();
    else if ((h->pick_block = SM_AllocZeroed<SmshndlrPickMessageStart>())) h->pick_block->chooser_kind = 1;
    // Either block may have failed to allocate; then no handler is created, and the editor reopens
    // as it does when the handler itself is missing.
    h->handler = (h->pick_text_block || h->pick_block) ? smshndlrApplication_create(0, h) : nullptr;
    if (!h->handler) {
        Log("no store handler; editing goes on");
        FreeWork(h);
        return ContinueEditing(h, EDIT_DELEG_REOPEN);
    }
    if (text) {
        h->wait = SMSCHAT_W_PB_TEXT;
        ooc_send1(h->handler, SMSHNDLR_PICK_TEXT, ooc_ptr(h->pick_text_block));
    } else {
        h->wait = SMSCHAT_W_MESSAGE_TEXT;
        ooc_send1(h->handler, SMSHNDLR_PICK_MESSAGE, ooc_ptr(h->pick_block));
    }
}

// Common end of both picks. A finished pick puts h->insert into the editor, a cancelled one ends
// the whole chat, and a failed one returns to the editor with the text as it was.
void AfterInsert(H* h, std::uint8_t outcome) {
    if (outcome == SMSHNDLR_DONE) return ContinueEditing(h, EDIT_DELEG_SET_TEXT, ooc_ptr(h->insert));
    if (outcome == SMSHNDLR_CANCELLED) {
        End(h->editor);
        return Finish(h, SMSCHAT_CODE_ENDED);
    }
    ContinueEditing(h, EDIT_DELEG_REOPEN);
}

// ---- The start ----

void StartChat(H* h, const SmsChatParams* s) {
    h->blank = blank_delegApplication_create(0, h);
    if (h->blank) ooc_send(h->blank, BLANK_DELEG_START, 0, 0, h->blank_flag);
    h->number = SM_AllocZeroed<ucs2_char>(kNumberUnits);
    h->nickname = SM_AllocZeroed<ucs2_char>(kNicknameUnits);
    h->text = SM_AllocZeroed<ucs2_char>(SMSCHAT_TEXT_UNITS);
    if (!h->number || !h->nickname || !h->text) {
        Log("no memory for the buffers; ended");
        return Finish(h, SMSCHAT_CODE_ENDED);
    }
    h->history = smshistApplication_create(0, h);
    if (auto* b = SM_AllocZeroed<SmshistStart>(); b && h->history) {
        *b = SmshistStart{kHistoryCapacity, 1};
        // The block is freed straight after the send, so the view has to take the values during
        // the call.
        ooc_send1(h->history, SMSHIST_SETUP, ooc_ptr(b));
        SM_Free(b);
    } else {
        SM_Free(b);
        Log("no history view");
    }
    if (!s) Log("a start without its record: the number is asked");
    if (s && s->number) sms_text_copy(h->number, s->number, SMSCHAT_NUMBER_MAX);
    if (s && s->text) sms_text_copy(h->text, s->text, SMSCHAT_TEXT_MAX);
    // The registration is skipped in favour of the number query when the kind differs or the
    // number is empty. A number that came with another kind still stands in the query as its first
    // value.
    if (s && s->kind == SMSCHAT_KIND_NUMBER && h->number[0]) return RegisterNumber(h);
    AskNumber(h);
}

// ---- Notes' ends ----

void NoteDone(H* h, std::uint16_t rp, bool end_key) {
    // The end key overrides the return point: whatever the note was to lead to, the chat ends.
    if (end_key) {
        End(h->editor);
        return Finish(h, SMSCHAT_CODE_ENDED);
    }
    switch (rp) {
    case kRpNewEditor: return NewEditor(h);
    case kRpReopen: return ContinueEditing(h, EDIT_DELEG_REOPEN);
    default: return Finish(h, SMSCHAT_CODE_ENDED);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smschatApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    // Must equal the length of the stack array, since Push checks against it.
    h->capacity = 6;
    h->blank_flag = 1;
    h->wait = SMSCHAT_W_START;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    // A second start is ignored; it would allocate the buffers and the history view again over the
    // first ones.
    if (h->wait != SMSCHAT_W_START) return 0;
    StartChat(h, ooc_as<const SmsChatParams>(a1));
    return 0;
}

bool InQuery(std::uint8_t w) {
    return w == SMSCHAT_W_NUMBER_QUERY || w == SMSCHAT_W_NICKNAME_QUERY || w == SMSCHAT_W_NUMBER ||
           w == SMSCHAT_W_NICKNAME_CHANGE;
}

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (!InQuery(w)) return 0;
    h->query = nullptr;  // it ends with its answer
    SM_Free(h->query_block);
    // The query wrote into one of these buffers. All three are terminated whichever it was, which
    // does no harm to the other two, as their contents end by these places.
    h->number[SMSCHAT_NUMBER_MAX] = 0;
    h->nickname[SMSCHAT_NICKNAME_MAX] = 0;
    h->insert[SMSCHAT_NUMBER_MAX] = 0;
    switch (w) {
    case SMSCHAT_W_NUMBER_QUERY: return RegisterNumber(h), 0;
    case SMSCHAT_W_NICKNAME_QUERY:
    case SMSCHAT_W_NICKNAME_CHANGE:
        msg_sett_write(0, h->nickname, 2 * kNicknameUnits);
        // A text given at the start, or a longer nickname, can exceed the limit before anything is
        // typed. Both ways lead to a new editor: at once, or after the note through kRpNewEditor.
        if (LengthFits(h, kRpNewEditor)) NewEditor(h);
        return 0;
    default:
        // With nothing entered the editor just reopens; setting an empty text is avoided.
        if (h->insert[0] == 0) return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
        return ContinueEditing(h, EDIT_DELEG_SET_TEXT, ooc_ptr(h->insert)), 0;
    }
}

OocWord QueryRefused(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    if (!InQuery(w)) return 0;
    h->query = nullptr;
    SM_Free(h->query_block);
    // Back goes one step back and anything else ends the chat. From the number query, one step
    // back is out of the chat, with its own exit code.
    const bool back = a1 == QUERY_BACK;
    switch (w) {
    case SMSCHAT_W_NUMBER_QUERY: return Finish(h, back ? SMSCHAT_CODE_BACK : SMSCHAT_CODE_ENDED), 0;
    case SMSCHAT_W_NICKNAME_QUERY:
        if (!back) return Finish(h, SMSCHAT_CODE_ENDED), 0;
        // The number query comes first when the user typed the number, so back leads there again;
        // RegisterNumber then deals with the number that is already registered.
        if (h->flags & SMSCHAT_FLAG_NUMBER_ASKED) return AskNumber(h), 0;
        return Finish(h, SMSCHAT_CODE_BACK), 0;
    default:
        if (back) return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
        End(h->editor);
        return Finish(h, SMSCHAT_CODE_ENDED), 0;
    }
}

OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSCHAT_W_EDITING) return 0;
    // Taken before the choice is handled, so every option works on what is on the screen now.
    TakeEditorText(h);
    // An index beyond the table reopens the editor; the lookup below needs this check.
    if (a1 >= std::size(SMSCHAT_OPTION_CODES)) return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    h->option = SMSCHAT_OPTION_CODES[a1];
    switch (h->option) {
    case SMSCHAT_OPT_SEND: return TrySend(h), 0;
    case SMSCHAT_OPT_CLEAR:
        // The text is not emptied here: TimerExpired does it, and resumes the editor, once the
        // short timer ends in this wait point.
        h->wait = SMSCHAT_W_CLEARING;
        return StartTimer(h, kTimerClear), 0;
    case SMSCHAT_OPT_PB_TEXT: return Pick(h, true), 0;
    case SMSCHAT_OPT_MESSAGE_TEXT: return Pick(h, false), 0;
    case SMSCHAT_OPT_NUMBER: return AskInsertNumber(h), 0;
    case SMSCHAT_OPT_NICKNAME: return AskNickname(h, SMSCHAT_W_NICKNAME_CHANGE), 0;
    case SMSCHAT_OPT_HISTORY:
        if (h->flags & SMSCHAT_FLAG_HISTORY)
            return ShowHistory(h, nullptr, TEXT_ID(SMSCHAT_TXT_HISTORY_TITLE), TEXT_ID(SMSCHAT_TXT_HISTORY_KEY)), 0;
        return NoteId(h, kRpReopen, NOTE_NOTICE, SMSCHAT_TXT_NO_HISTORY), 0;
    case SMSCHAT_OPT_EXIT:
        End(h->editor);
        return Finish(h, SMSCHAT_CODE_EXIT), 0;
    default: return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    }
}

OocWord EditorEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSCHAT_W_EDITING) return 0;
    h->editor = nullptr;  // it ends with its answer
    // Cancelling the editor goes one step back, to the nickname query. The editor has closed
    // itself, so accepting the nickname there opens a new one.
    if (a1 == EDIT_END_CANCEL) return AskNickname(h, SMSCHAT_W_NICKNAME_QUERY), 0;
    if (a1 == EDIT_END_ACCEPT_2) {
        TakeEditorText(h);
        return TrySend(h), 0;
    }
    Finish(h, SMSCHAT_CODE_ENDED);
    return 0;
}

OocWord TextPicked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrTextAnswer>(a1);
    if (h->wait != SMSCHAT_W_PB_TEXT) {
        // The answer block belongs to the chat even when it comes too late, so it is freed on this
        // path too.
        smshndlr_text_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    // Copied before the answer is freed. A missing answer counts as failed, so a is not null when
    // the outcome is done.
    if (outcome == SMSHNDLR_DONE) sms_text_copy(h->insert, a->text, SMSCHAT_TEXT_MAX);
    smshndlr_text_answer_free(a);
    FreeWork(h);
    AfterInsert(h, outcome);
    return 0;
}

OocWord MessagePicked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrMessageAnswer>(a1);
    if (h->wait != SMSCHAT_W_MESSAGE_TEXT) {
        smshndlr_message_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    if (outcome == SMSHNDLR_DONE) {
        // The text is first extracted whole into a local buffer, then cut to SMSCHAT_TEXT_MAX for
        // the editor.
        ucs2_char picked[SMS_SHARED_TEXT_UNITS] = {};
        sms_picked_text(a->message, picked);
        sms_text_copy(h->insert, picked, SMSCHAT_TEXT_MAX);
    }
    smshndlr_message_answer_free(a);
    FreeWork(h);
    AfterInsert(h, outcome);
    return 0;
}

OocWord SenderResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsSendResult>(a1);
    // The outcome is read out before the block is freed, and the block is freed before the wait
    // point is checked, so a late result leaves nothing behind.
    const std::uint16_t outcome = r ? r->outcome : SMSSEND_FAILED;
    smssend_plain_result_free(r);
    if (h->wait != SMSCHAT_W_SENDING) return 0;
    h->sender = nullptr;  // it ends with its answer
    FreeWork(h);
    switch (outcome) {
    case SMSSEND_SENT:
        // Emptied for the next message. What was sent is still in send_text, from which AddSent
        // makes the history entry.
        h->text[0] = 0;
        if (!AddSent(h)) ContinueEditing(h, EDIT_DELEG_RESUME_145);
        return 0;
    case SMSSEND_ENDED: return Finish(h, SMSCHAT_CODE_ENDED), 0;
    case SMSSEND_CANCELLED: h->text[0] = 0; [[fallthrough]];
    default: return ContinueEditing(h, EDIT_DELEG_REOPEN), 0;
    }
}

// The view's result block stays the view's: read, never freed here.
OocWord HistoryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    const std::uint8_t w = h->wait;
    // The view answers after an added entry as well as after a showing; the wait point at the time
    // tells the two apart.
    if (w != SMSCHAT_W_ADDING_SENT && w != SMSCHAT_W_HISTORY_SHOWN) return 0;
    const auto* result = ooc_as<const std::uint8_t>(a1);
    if (!result) Log("a history answer without its result; taken as closed");
    const std::uint8_t kind = result ? *result : SMSHIST_RESULT_OTHER;
    if (w == SMSCHAT_W_HISTORY_SHOWN) {
        // Cleared before anything else, so messages arriving from now on count as shown again.
        h->flags &= static_cast<std::uint8_t>(~SMSCHAT_FLAG_HISTORY_SHOWN);
        SM_Free(h->show_block);
    }
    // Results from BACK upward end the chat, after an added entry too.
    if (kind >= SMSHIST_RESULT_BACK) {
        End(h->editor);
        return Finish(h, SMSCHAT_CODE_ENDED), 0;
    }
    if (w == SMSCHAT_W_ADDING_SENT) return ContinueEditing(h, EDIT_DELEG_RESUME_145), 0;
    // A message came in while the view was open. The view is opened once more after a short timer,
    // and the flag is cleared so that this happens once for all arrivals.
    if (h->flags & SMSCHAT_FLAG_ARRIVED_WHILE_SHOWN) {
        h->flags &= static_cast<std::uint8_t>(~SMSCHAT_FLAG_ARRIVED_WHILE_SHOWN);
        h->wait = SMSCHAT_W_HISTORY_REOPEN;
        return StartTimer(h, kTimerReopen), 0;
    }
    ContinueEditing(h, EDIT_DELEG_RESUME);
    return 0;
}

// A routed message: its entry to the history view, then the server's
// acknowledgement, the lights and the message tone.
void Received(H* h, const std::uint8_t* p, std::size_t n) {
    SmsHistoryViewEntry* e = smschat_received_entry(p, n);
    // Without an entry nothing follows: no tone, no light and no acknowledgement to the server.
    if (!e) return;
    if (h->flags & SMSCHAT_FLAG_HISTORY_SHOWN) {
        // Changed before AddEntry, because after that call the entry belongs to the view or is
        // already freed.
        smschat_entry_shown_set(e, false);
        h->flags |= SMSCHAT_FLAG_ARRIVED_WHILE_SHOWN;
    }
    sms_tone_play(h, SMSCHAT_TONE, SMSCHAT_TONE_VALUE);
    AddEntry(h, e);
    // Byte 0 of the received message goes back in the acknowledgement, and the remaining bytes are
    // zero. Reading it relies on smschat_received_entry giving no entry for a message that is too
    // short.
    std::uint8_t ack[SMSCHAT_ACK_LENGTH] = {p[0], SMS_DELIVERY_REPORT};
    Send(SMS_RESOURCE, h, ack, sizeof ack);
    const std::uint8_t light[SMSCHAT_LIGHT_REQ_LENGTH] = {0, SMSCHAT_LIGHT_REQ, SMSCHAT_LIGHT_MASK, SMSCHAT_LIGHT_MODE};
    Send(SMSCHAT_LIGHT_RESOURCE, h, light, sizeof light);
}

OocWord Arrived(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // Before the start there are no buffers or view to take an entry, and after the end they are
    // being released. In all other wait points, a running query or send included, messages are
    // taken.
    if (h->wait == SMSCHAT_W_ENDED || h->wait == SMSCHAT_W_START || !p) return 0;
    Received(h, p, static_cast<std::size_t>(a2));
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Messages with other keys go to the parent class together with their block, so they are not
    // freed here.
    if (!p || (key != kRegistrationAnswer && key != kRouted && key != kRoutedResult))
        return ooc_send_super(&smschatApplication_Class, o, id, a1, a2, a3);
    const std::size_t n = kmf_payload_available(p);
    if (key == kRegistrationAnswer) {
        const int status = smschat_registration_status(p, n);
        if (status < 0) Log("a registration answer too short; dropped");
        else if (h->wait == SMSCHAT_W_REGISTERING || h->wait == SMSCHAT_W_UNREGISTERING)
            RegistrationAnswer(h, status);
    } else if (key == kRouted) {
        ooc_send(o, SMSCHAT_MESSAGE_ARRIVED, ooc_ptr(p), static_cast<OocWord>(n), 0);
    } else {
        ooc_send(o, SMSCHAT_ROUTED_RESULT, ooc_ptr(p), static_cast<OocWord>(n), 0);
    }
    // The block is freed after the handlers have run inside the sends above, so they may read it
    // but must copy whatever they keep.
    CM_KMFMes_Free(p);
    return 0;
}

// Does nothing with the result; its message is freed by MessageIn.
OocWord RoutedResult(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord reason, OocWord key) {
    H* h = Self(o);
    if (static_cast<std::uint16_t>(code) != kNoteEnded || h->wait != SMSCHAT_W_NOTE)
        return ooc_send_super(&smschatApplication_Class, o, id, code, reason, key);
    // The return point is popped even when the end key was pressed, so the stack stays in step
    // with the notes.
    NoteDone(h, Pop(h), reason == 1 || key == 1);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // The mode is read and cleared first, because the timer fires once and the actions below may
    // lead to a new start. The wait point is checked too, so an expiry that comes after the chat
    // moved on has no effect.
    const std::uint8_t mode = h->timer_mode;
    h->timer_mode = 0;
    if (mode == kTimerClear && h->wait == SMSCHAT_W_CLEARING) {
        h->text[0] = 0;
        return ContinueEditing(h, EDIT_DELEG_RESUME_145), 0;
    }
    if (mode == kTimerReopen && h->wait == SMSCHAT_W_HISTORY_REOPEN)
        ShowHistory(h, TEXT_ID(SMSCHAT_TXT_ENTRY_TITLE), nullptr, TEXT_ID(SMSCHAT_TXT_TITLE));
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->telling_owner) {
        // The owner deletes it as it hears the end: the end goes on and
        // ends in the deletion.
        h->delete_asked = 1;
        return 0;
    }
    // After Finish the flag is already cleared, so the number is not given back twice.
    if (h->wait != SMSCHAT_W_ENDED && (h->flags & SMSCHAT_FLAG_REGISTERED)) {
        // Deleted while it runs: the number is given back without waiting.
        std::uint8_t m[SMSCHAT_REG_LENGTH];
        smschat_registration_fill(m, 0, h->registered);
        h->flags &= static_cast<std::uint8_t>(~SMSCHAT_FLAG_REGISTERED);
        Send(SMS_RESOURCE, h, m, sizeof m);
    }
    StopTimer(h);
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    End(h->editor);
    CloseQuery(h);
    End(h->handler);
    End(h->sender);
    EndHistory(h);
    End(h->blank);
    SM_Free(h->edit_params);
    FreeWork(h);
    SM_Free(h->number);
    SM_Free(h->nickname);
    SM_Free(h->text);
    // An object without an index was not registered with the manager, so there is nothing to undo.
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
    // Makes room for the next chat and lets the query functions below report that none exists.
    if (g_instance == h) g_instance = nullptr;
    // Has to be last: the object is released here, and h must not be touched afterwards.
    ooc_send0(h, OOC_DELETE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSCHAT_START, Start},
    {QUERY_DELEG_WORD, QueryAccepted},
    {QUERY_DELEG_NO_WORD, QueryRefused},
    {EDIT_DELEG_OPTION, EditorOption},
    {EDIT_DELEG_ENDED, EditorEnded},
    {SMSHNDLR_TEXT_ANSWER, TextPicked},
    {SMSHNDLR_MESSAGE_ANSWER, MessagePicked},
    {SMSSEND_RESULT_PLAIN, SenderResult},
    {SMSHIST_ANSWER, HistoryAnswer},
    {CL_MESSAGE_IN, MessageIn},
    {SMSCHAT_MESSAGE_ARRIVED, Arrived},
    {SMSCHAT_ROUTED_RESULT, RoutedResult},
    {CM_TIMER_EXPIRY, TimerExpired},
    {PANELAPP_NOTIFIED, Notified},
    {SMSCHAT_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} row, and the size covers the whole H, not
// just the PanelApp part.
const OocClass smschatApplication_Class = {&smschatApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                           "smschatApplication"};

void* smschatApplication_create(OocWord object, void* owner) {
    return SM_CreateSingle(g_instance, &smschatApplication_Class, object, owner);
}

// For the owner, to free the record it got with SMSCHAT_ENDED; null is accepted.
void smschat_exit_free(SmsChatExit* exit) {
    if (exit) os_block_dealloc(exit);
}

void* smschat_instance() { return g_instance; }
// Without a chat this reads as ended, the same value a chat has during its teardown.
std::uint8_t smschat_wait() { return g_instance ? g_instance->wait : SMSCHAT_W_ENDED; }
std::uint8_t smschat_flags() { return g_instance ? g_instance->flags : 0; }

const ucs2_char* smschat_note() {
    if (!g_instance || g_instance->wait != SMSCHAT_W_NOTE) return nullptr;
    // The block holds the text's address as a number, so it is turned back into a pointer; outside
    // the note's wait point it could be an old one.
    return reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(g_instance->note_block.text));
}

// These functions return the chat's own buffers and not copies: the pointers end with the chat,
// and some are null until the start has allocated them.
const ucs2_char* smschat_nickname() { return g_instance ? g_instance->nickname : nullptr; }
const ucs2_char* smschat_number() { return g_instance ? g_instance->number : nullptr; }
const ucs2_char* smschat_registered_number() { return g_instance ? g_instance->registered : nullptr; }
const ucs2_char* smschat_text() { return g_instance ? g_instance->text : nullptr; }
const EditDelegStart* smschat_editor_params() { return g_instance ? g_instance->edit_params : nullptr; }

// The delegate stays the chat's. Null means that there is no chat, that this delegate is not
// running, or that the number is unknown.
void* smschat_delegate(std::uint8_t which) {
    H* h = g_instance;
    if (!h) return nullptr;
    switch (which) {
    case SMSCHAT_DELEG_BLANK: return h->blank;
    case SMSCHAT_DELEG_EDITOR: return h->editor;
    case SMSCHAT_DELEG_QUERY: return h->query;
    case SMSCHAT_DELEG_HISTORY: return h->history;
    case SMSCHAT_DELEG_HANDLER: return h->handler;
    case SMSCHAT_DELEG_SENDER: return h->sender;
    default: return nullptr;
    }
}
