// smsmoApplication: its event table, the wait states, the start flows, the
// option actions and the send, sending-options and save flows. Every answer
// is taken only in the wait state that awaits it; the SMS server's replies
// are read within the bytes they have, and a reply too short for what is
// read from it counts as a failed one.
#include "sms_editor.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "confq_deleg.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "edit_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "mfetch_deleg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "sms_alphabet.h"
#include "sms_email.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "sms_ui_params.h"
#include "smsread.h"
#include "text.h"
#include "wgt_anim.h"
#include "sm_single.h"

namespace {

// The notification code of a note that is over. Notified passes every other code on to PanelApp.
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint8_t kNewFolder = 7;
constexpr std::uint8_t kTemplateFolder = 5;
constexpr std::uint16_t kTemplates = 4;  // the store handler's memory of a new template
// The characters a text buffer holds beside its terminator: 539 of 540 units.
constexpr std::uint16_t kTextMax = SMSMO_TEXT_UNITS - 1;
// Counts the terminator, so copies of a number are cut at 48 characters, the same length that the
// number check and the number query are given.
constexpr std::uint16_t kNumberUnits = 49;
constexpr std::uint16_t kNoteUnits = 50;
constexpr std::uint16_t kCentreUnits = 22;
// The sets that can be listed by name, 2 to 31; set 1 has no row in that list. This is why
// set_count is cut at kMaxSets + 1.
constexpr std::uint8_t kMaxSets = 30;
constexpr std::uint16_t kRetryTicks = 4;
constexpr std::uint8_t kSentenceCase = 0;  // the text editor's case byte: editor case mode 2
// The set request built by sms_srv_req14_build is answered by 0x15, for the check before a send as
// well as for the set names, so MessageIn needs the wait state to tell the two apart.
constexpr std::uint8_t kSrvSetCountReq = 0x16, kSrvSetCountResp = 0x17, kSrvSetResp = 0x15;

// The text buffer: the text of every start but 0x8886, kept across runs;
// the SMS applications' shared one (the e-mail writer writes its body in it).
static_assert(SMSMO_TEXT_UNITS == SMS_SHARED_TEXT_UNITS);
ucs2_char* const g_text = sms_shared_text();

// Options of the text editor, in the menu's order.
enum : std::uint8_t {
    kOptSend = 1, kOptSave = 2, kOptClear = 3, kOptTemplate = 6, kOptPhonebookText = 7, kOptNumber = 8,
    kOptMessageText = 9, kOptSendingOptions = 12, kOptInsertPicture = 13, kOptReplacePicture = 14,
    kOptRemovePicture = 15, kOptPreview = 16,
};
// A row of the options menu. The two flags say whether it is shown for a message without a picture
// (plain) and for one with a picture (picture); a row can have both.
struct Option {
    std::uint8_t id;
    std::uint16_t text;
    bool plain, picture;
};
// OpenEditor walks this table in order and notes the ids of the rows it shows, so the index the
// text editor reports depends on the picture: index 0 is kOptPreview with a picture and kOptSend
// without one.
const Option kOptions[] = {
    {kOptPreview, 0x07C5, false, true},     {kOptSend, 0x0A5A, true, true},
    {kOptSendingOptions, 0x0A73, true, true}, {kOptClear, 0x0A4C, true, true},
    {kOptSave, 0x0A59, true, true},         {kOptPhonebookText, 0x0A34, true, true},
    {kOptNumber, 0x086A, true, true},       {kOptMessageText, 0x0A35, true, true},
    {kOptInsertPicture, 0x02B3, true, false}, {kOptReplacePicture, 0x02B2, false, true},
    {kOptRemovePicture, 0x02B5, false, true}, {kOptTemplate, 0x0A52, true, true},
};

// Reply texts (item id 33 + index).
const std::uint16_t kReplyTexts[] = {0x0A6B, 0x0A6C, 0x0A6D, 0x0A7E, 0x0A80, 0x0A81, 0x0A82,
                                     0x0A83, 0x0A84, 0x0A85, 0x0A86, 0x0A87, 0x0A7F};
// The first three rows of the reply list are actions, the rest are ready texts: row 3 puts text
// 0x0A7E into the editor. Whoever reorders kReplyTexts must keep these three in front.
constexpr std::uint8_t kReplyEmpty = 0, kReplyReceived = 1, kReplyTemplate = 2;

// Return points.
enum : std::uint16_t {
    // A return point is pushed when a note, question or list opens and popped when its answer
    // comes; it tells NoteDone, ConfirmDone or ListDone how to go on. kRpNone comes from an empty
    // stack and reaches their default branch, which ends the run.
    kRpNone = 0,
    // Callers of the length check.
    kRpLenStart, kRpLenSave, kRpLenSendClose, kRpLenSendOption, kRpLenSendingOptions, kRpLenStored,
    kRpLenPicture,
    // Notes.
    kRpNoteLength, kRpNoteBadNumber, kRpNoteSetPicture, kRpNoteSenderBusy, kRpNotePicture,
    // Questions.
    kRpAskReplyPicture, kRpAskRemovePicture, kRpAskSaveWithoutPicture, kRpAskTemplatesFull,
    // Lists.
    kRpListReply, kRpListSendingOptions, kRpListSets,
};

// Where a send came from.
enum : std::uint8_t { kFromClose = 1, kFromOption, kFromPhonebook, kFromSet };
// How a list ended.
enum : std::uint8_t { kListBack = 1, kListExit, kListChosen };
// What the retry timer is for.
enum : std::uint8_t {
    // The kinds up to kRetryDirect are armed by Retry and taken in SMSMO_WAIT_RETRY. kRetryDelete
    // is armed by Finish alone and taken in SMSMO_WAIT_ENDED.
    kRetryNone = 0, kRetryClear, kRetryFetch, kRetryHandler, kRetryEmail, kRetryPick, kRetryDirect, kRetryDelete,
};

// The first flag lets a successful send end the run instead of going back to the text editor. The
// second records that the picture indicator is up, so it is neither put up nor removed twice. The
// third picks the reply's titles in the sending options and allows the question about sending
// without the picture.
constexpr std::uint8_t kFlagFinishAfterSending = 0x02, kFlagIndicator = 0x04, kFlagReply = 0x08;

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

const AttrWord kIndicatorAttrs[] = {3, attr_long(ATTR_ANIM_ID), 0x24};
// The indicator service's own descriptor: it knows an indicator by it.
const PANEL_CHILD_ENTRY* PictureIndicator() { return indicator_descriptor(INDICATOR_PICTURE); }

// The whole state of one editor run. The parameter blocks and message copies are owned here and
// lent to the delegates by pointer, so they must stay until the delegate has answered or ended.
// The PanelApp part has to stay first, because the same pointer is used as the base object and as
// H.
struct H {
    PanelApp app;
    std::uint8_t depth;
    // Two deep at most in use: a length note lies on top of the return point of whoever asked for
    // the length check.
    std::uint16_t stack[8];
    std::uint16_t start;       // the start event
    std::uint8_t finish_mode;
    void* owner;
    void* email;
    void* blank;
    void* confirm;
    void* editor;
    void* fetch;
    void* list;
    void* query;
    void* handler;
    void* reader;
    void* sender;
    ucs2_char number[kNumberUnits];
    text_param note_block;
    ucs2_char note_text[kNoteUnits];
    // A picked text or typed number on its way into the text editor, which is given a pointer to
    // it with EDIT_DELEG_SET_TEXT. The number query writes into it directly.
    ucs2_char insert[SMSMO_TEXT_UNITS];
    ucs2_char fetched_name[51];
    ucs2_char fetched_number[kNumberUnits];
    ucs2_char reply_centre[kCentreUnits];
    ucs2_char saved_number[kNumberUnits];
    ucs2_char* set_names[kMaxSets];
    ucs2_char* text;           // g_text, or own_text for 0x8886
    ucs2_char own_text[SMSMO_TEXT_UNITS];
    ucs2_char edit_buffer[EDIT_DELEG_TEXT_MAX + 1];  // the text editor's working copy
    OocWord extra_word;
    ConfqDelegQuestion* confirm_block;
    QueryParams* query_block;
    MfetchStart* fetch_block;
    OptListDelegStart* list_block;
    SmshndlrPickMessageStart* pick_block;
    SmshndlrPickTextStart* pick_text_block;
    SmshndlrSaveStart* save_block;
    SmsMessage* save_copy;
    SmsreadMessageParams* reader_block;
    SmsMessage* reader_copy;
    SmsEmailStart* email_block;
    ucs2_char* email_address;
    SmsSendRequest* send_request;
    SmsPictureSendRequest* picture_request;
    SmsMessage* picture_copy;
    ucs2_char* send_number;    // the direct send's number
    ucs2_char* send_text;      // the direct send's text
    EditDelegStart* edit_params;
    SmsMessage* message;
    SmsMessage* received;      // 0x8885
    std::uint8_t option_ids[EDIT_DELEG_OPTIONS];
    std::uint8_t option_count;
    std::uint16_t memory, location;
    std::uint16_t count;
    std::uint16_t fetch_position;
    std::uint8_t fetch_byte;
    std::uint8_t flags;
    std::uint8_t ask_recipient;
    std::uint8_t folder;
    std::uint8_t picture;
    // The set the send goes through: 1 for a send from the text editor or to a phonebook contact,
    // the row plus 2 for one from the set list.
    std::uint8_t set_number;
    std::uint8_t set_chosen;
    std::uint8_t chosen_set_index;
    std::uint8_t set_count;
    // Handed to the sender as use_set_pid. It is turned off for a contact picked in the phonebook
    // and on again when the run returns from there to the sending options or the editor.
    std::uint8_t use_set_conversion;
    // Turns 1 after the first successful send to a phonebook contact, so the later sends of the
    // same round go out with no_store set. Leaving the round sets it back to 0.
    std::uint8_t send_to_many;
    std::uint8_t no_reply_path;
    std::uint8_t from_stored;
    std::uint8_t saved_ask_recipient;
    std::uint8_t blank_flag;
    std::uint8_t send_origin;
    std::uint8_t save_option;     // 2 or 6
    std::uint8_t save_picture;    // 1: with the picture
    // The list's answer is kept in these two fields until the list reports that it is gone; only
    // then does ListDone use them.
    std::uint8_t list_end;
    std::uint8_t chosen_item;
    std::uint8_t list_items;      // items of the shown list (its ids for the reply list)
    std::uint8_t reply_ids[13];
    std::uint8_t sending_items[2];
    std::uint8_t set_read;        // the set whose name is read
    std::uint8_t retry;
    std::uint16_t pick_job;       // a store handler pick to try again
    std::uint8_t pick_kind, pick_reader, pick_wait;
    std::uint8_t timer_running;
    // The one answer that is awaited now. The event handlers compare it before they act, so a new
    // flow has to set it before its delegate or the server can answer.
    std::uint8_t wait;
    std::uint8_t deleting;        // 1 while being deleted, 2 once only a closing list is awaited
    std::uint32_t timer;
};

// The running editor. It is cleared before the object's memory goes, so an editor that is only
// waiting to be deleted no longer counts.
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_EDITOR : %s\n", what); }


// A ninth return point would be dropped, not written past the stack.
void Push(H* h, std::uint16_t rp) {
    if (h->depth < std::size(h->stack)) h->stack[h->depth++] = rp;
}
std::uint16_t Pop(H* h) { return h->depth ? h->stack[--h->depth] : kRpNone; }

// Both the data and a length are needed; with either missing the message counts as one without a
// picture.
bool HasPicture(const SmsMessage* m) { return m && m->picture && m->picture_length; }

// The field is emptied before the delete is sent, so an event that comes back meanwhile cannot end
// the same delegate twice. An empty field does nothing.
void End(void*& delegate) {
    if (void* d = delegate) {
        delegate = nullptr;
        ooc_send0(d, SMSMO_DELETE);
    }
}

void EndEditor(H* h) { End(h->editor); }

void FreeSetNames(H* h) {
    for (ucs2_char*& n : h->set_names) SM_Free(n);
}

// Releases what was lent to the delegates. It may run only when none of them still uses its block,
// and not while a retry of a save is pending, which needs save_block and save_copy again. The text
// editor's block is not among them, because that editor can stay open behind an option.
void FreeWork(H* h) {
    SM_Free(h->confirm_block);
    SM_Free(h->query_block);
    SM_Free(h->fetch_block);
    SM_Free(h->list_block);
    SM_Free(h->pick_block);
    SM_Free(h->pick_text_block);
    SM_Free(h->save_block);
    sms_msg_free(h->save_copy);
    h->save_copy = nullptr;
    SM_Free(h->reader_block);
    sms_msg_free(h->reader_copy);
    h->reader_copy = nullptr;
    SM_Free(h->email_block);
    SM_Free(h->email_address);
    SM_Free(h->send_request);
    SM_Free(h->picture_request);
    sms_msg_free(h->picture_copy);
    h->picture_copy = nullptr;
    SM_Free(h->send_number);
    SM_Free(h->send_text);
}

// One of the delegates that exist once is busy: its creation is tried
// again after 4 ticks.
void Retry(H* h, std::uint8_t what) {
    // There is one timer and one retry field, so one retry can be pending at a time. What the
    // second try needs must already be stored in H, since the timer event brings nothing along.
    h->retry = what;
    h->timer_running = 5;
    h->wait = SMSMO_WAIT_RETRY;
    CM_Timer_Start(h->timer, kRetryTicks);
}

// Gives control back to the text editor that stayed open behind an option. The wait state is set
// before the event is sent, so an answer given during the send is already accepted.
void SendToEditor(H* h, std::uint16_t event, OocWord a1 = 0) {
    h->wait = SMSMO_WAIT_EDITING;
    if (h->editor) ooc_send1(h->editor, event, a1);
}

// ---- Finish ----

void Finish(H* h, std::uint8_t mode) {
    // Ends the run in a fixed order: text editor, indicator, messages, the outcome to the owner,
    // the work blocks, then the object itself. The object may be gone when this returns, so a
    // caller must return at once without touching h again.
    h->finish_mode = mode;
    EndEditor(h);
    const std::uint16_t start = h->start;
    void* owner = h->owner;
    // Cleared before the outcome goes out, so an event that arrives during that send cannot report
    // to the owner a second time.
    h->owner = nullptr;
    const bool with_indicator = start != SMSMO_SEND_STORED;
    bool indicator_removed = false;
    if (with_indicator && (h->flags & kFlagIndicator)) {
        ooc_send1(h, PANELAPP_INDICATOR_3, ooc_ptr(PictureIndicator()));
        h->flags &= static_cast<std::uint8_t>(~kFlagIndicator);
        indicator_removed = true;
    }
    // An exit keeps the shared text, and the next start that brings no text of its own opens with
    // it; every other mode empties it. SMSMO_SEND_STORED works in own_text and therefore leaves
    // the shared text alone.
    if (mode != SMSMO_MODE_EXIT && start != SMSMO_SEND_STORED) g_text[0] = 0;
    sms_msg_free(h->message);
    h->message = nullptr;
    sms_msg_free(h->received);
    h->received = nullptr;
    SM_Free(h->edit_params);
    h->wait = SMSMO_WAIT_ENDED;
    if (start == SMSMO_WRITE_STORED || start == SMSMO_REPLY) {
        // For these two starts the outcome block passes to the owner, who releases it with
        // smsmo_outcome_free. It is freed here only when there is no owner to take it.
        auto* r = static_cast<SmsEditorOutcome*>(os_block_alloc(sizeof(SmsEditorOutcome)));
        if (r) {
            std::memset(r, 0, sizeof *r);
            r->mode = mode;
            // The place is reported only when something was saved; in the other modes memory and
            // location stay 0.
            if (mode == SMSMO_MODE_SAVED || mode == SMSMO_MODE_TEMPLATE) {
                r->memory = static_cast<std::uint8_t>(h->memory);
                r->location = h->location;
            }
        }
        if (owner && r)
            ooc_send1(owner, start == SMSMO_WRITE_STORED ? SMSMO_STORED_OUTCOME : SMSMO_REPLY_OUTCOME, ooc_ptr(r));
        else if (r)
            os_block_dealloc(r);
        End(h->blank);
    } else if (start == SMSMO_SEND_STORED) {
        // The outcome here is a single byte, the finish mode. It changes hands like the block
        // above and is released with smsmo_mode_free.
        auto* r = static_cast<std::uint8_t*>(os_block_alloc(1));
        if (r) *r = mode;
        if (owner && r) ooc_send1(owner, SMSMO_SEND_STORED_OUTCOME, ooc_ptr(r));
        else if (r) os_block_dealloc(r);
        End(h->blank);
    } else if (owner) {
        if (mode == SMSMO_MODE_BACK) {
            ooc_send0(owner, SMSMO_BACK);
        } else if (mode == SMSMO_MODE_EXIT) {
            ooc_send0(owner, SMSMO_EXIT);
        } else {
            SmsEditorResult r;
            std::memset(&r, 0, sizeof r);
            // Back and exit were answered above, so the template mode falls to SMSMO_CODE_SAVED
            // together with the saved mode, and both report the place.
            r.code = mode == SMSMO_MODE_SENT ? SMSMO_CODE_SENT
                     : mode == SMSMO_MODE_DISCARDED ? SMSMO_CODE_DISCARDED : SMSMO_CODE_SAVED;
            if (r.code == SMSMO_CODE_SAVED) {
                r.memory = static_cast<std::uint8_t>(h->memory);
                // The result holds the location as bytes; the 16-bit value is copied in the
                // machine's own byte order.
                std::memcpy(r.location, &h->location, 2);
            }
            // The owner copies what it keeps while the send runs.
            auto* block = static_cast<SmsEditorResult*>(os_block_alloc(sizeof r));
            if (block) {
                *block = r;
                ooc_send1(owner, SMSMO_RESULT, ooc_ptr(block));
                os_block_dealloc(block);
            }
        }
    }
    FreeWork(h);
    FreeSetNames(h);
    if (indicator_removed && h->timer) {
        // The indicator service keeps this editor as the picture
        // indicator's owner until it has taken the removal, which is still
        // queued: the editor goes a tick later, once the removal is done,
        // and no longer counts as the running editor. Deleted at once, the
        // removal reached a freed owner.
        if (g_instance == h) g_instance = nullptr;
        h->retry = kRetryDelete;
        h->timer_running = 5;
        CM_Timer_Start(h->timer, 1);
        return;
    }
    ooc_send0(h, SMSMO_DELETE);
}

void Exit(H* h) { Finish(h, SMSMO_MODE_EXIT); }

// ---- Notes and questions ----

void Note(H* h, std::uint16_t rp, const PANEL_DEFINITION& type, const ucs2_char* text) {
    Push(h, rp);
    // The block lives in H because the note is still shown after this function has returned.
    h->note_block = text_param_make(text);
    h->wait = SMSMO_WAIT_NOTE;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&type), ooc_ptr(&h->note_block), 0);
}

void NoteId(H* h, std::uint16_t rp, const PANEL_DEFINITION& type, std::uint16_t id) { Note(h, rp, type, TEXT_ID(id)); }

// A note whose text is `id` with a count put in.
void NoteCount(H* h, std::uint16_t rp, std::uint16_t id, std::uint16_t count) {
    const ucs2_char* t = text_format(TEXT_ID(id), static_cast<unsigned>(count));
    // Copied into H for the same reason, and cut at 49 characters.
    sms_text_copy(h->note_text, t, kNoteUnits - 1);
    Note(h, rp, NOTE_WARNING, h->note_text);
}

void ConfirmDone(H* h, std::uint16_t rp, OocWord answer);

// Asks a question whose answer arrives in Confirmed, which pops rp and calls ConfirmDone.
void Ask(H* h, std::uint16_t rp, std::uint16_t prompt, std::uint16_t second, std::uint16_t third) {
    SM_Free(h->confirm_block);
    h->confirm_block = sms_confq_params_new(TEXT_ID(prompt), TEXT_ID(second), TEXT_ID(third));
    h->wait = SMSMO_WAIT_CONFIRM;
    h->confirm = h->confirm_block ? confq_delegApplication_create(0, h) : nullptr;
    // Without a query the question counts as answered with the end key, which ends the run.
    // Nothing has been pushed at that point, as ConfirmDone is given rp directly.
    if (!h->confirm) {
        Log("no confirmation query; ended");
        return ConfirmDone(h, rp, CONFQ_END_KEY);
    }
    Push(h, rp);
    ooc_send1(h->confirm, CONFQ_DELEG_QUESTION, ooc_ptr(h->confirm_block));
}

// ---- Options lists ----

void ListDone(H* h, std::uint16_t rp, std::uint8_t how, std::uint8_t index);

// The items end with a null pointer, so each caller keeps one slot of its array free. A list that
// cannot be created is treated as left by exit, with rp handed over directly and not pushed.
void List(H* h, std::uint16_t rp, std::uint16_t title, const ucs2_char* const* items, std::uint8_t selected) {
    SM_Free(h->list_block);
    h->list_block = sms_optlist_params_new(TEXT_ID(title), items, selected, 0);
    h->list = h->list_block ? opt_delegApplication_create(0, h) : nullptr;
    if (!h->list) {
        Log("no options list; ended");
        return ListDone(h, rp, kListExit, 0);
    }
    Push(h, rp);
    h->wait = SMSMO_WAIT_LIST;
    ooc_send1(h->list, OPT_DELEG_START, ooc_ptr(h->list_block));
}

// ---- The length check and the text editor ----

bool LanguageUcs2() { return sms_language_needs_ucs2(); }

// The limit of a text sent without a picture. sms_text_limits_get works it out from the text
// itself; the coding it also returns is not used here.
std::uint16_t PlainLimit(const ucs2_char* text) {
    std::uint16_t limit = 0;
    std::uint8_t dcs = 0;
    sms_text_limits_get(&limit, &dcs, text, true);
    return limit;
}

std::uint16_t PictureRoom(const SmsMessage* m, bool halve) {
    return smsmo_picture_room(m->picture_width, m->picture_height, halve);
}

void LengthOk(H* h, std::uint16_t rp);
void LengthTooLong(H* h, std::uint16_t rp, bool exit);

// Every path that opens, sends or saves a text of unchecked length goes through here with rp as
// its continuation. A text exactly as long as the limit passes, and LengthOk runs at once.
void LengthCheck(H* h, std::uint16_t rp) {
    const std::uint16_t limit = smsmo_text_limit(h->message, h->text);
    const std::uint16_t n = sms_text_length(h->text);
    if (n <= limit) return LengthOk(h, rp);
    // How many characters are too many, for the note: 130 characters against a limit of 121 give
    // 9.
    h->count = static_cast<std::uint16_t>(n - limit);
    // The caller's return point goes in first and the note's own on top of it, so NoteDone has to
    // pop once more to find out who asked.
    Push(h, rp);
    NoteCount(h, kRpNoteLength, h->picture ? SMSMO_TXT_PICTURE_TOO_LONG : SMSMO_TXT_TOO_LONG, h->count);
}

// Brings the indicator in line with h->picture. It can be called at any time, since the flag keeps
// a second request from going out.
void SetIndicator(H* h) {
    if (h->picture && !(h->flags & kFlagIndicator)) {
        ooc_send(h, PANELAPP_INDICATOR_1, ooc_ptr(PictureIndicator()), ooc_ptr(kIndicatorAttrs), 0);
        h->flags |= kFlagIndicator;
    } else if (!h->picture && (h->flags & kFlagIndicator)) {
        ooc_send1(h, PANELAPP_INDICATOR_3, ooc_ptr(PictureIndicator()));
        h->flags &= static_cast<std::uint8_t>(~kFlagIndicator);
    }
}

void OpenEditor(H* h) {
    // Builds a fresh block for every opening. The previous text editor must have ended by now,
    // because h->editor is overwritten below; ReopenEditor sees to that.
    SM_Free(h->edit_params);
    auto* p = SM_AllocZeroed<EditDelegStart>();
    if (!p) {
        Log("no memory for the text editor; ended");
        return Exit(h);
    }
    const bool ucs2 = LanguageUcs2();
    // The text editor works on a copy. What is typed reaches h->text only when TakeEditorText
    // runs, at an option or at the end.
    sms_text_copy(h->edit_buffer, h->text, kTextMax);
    p->label = TEXT_ID(SMSMO_TXT_TITLE);
    p->text = h->edit_buffer;
    p->title_present = TEXT_ID(SMSMO_TXT_TITLE);
    p->title_empty = TEXT_ID(SMSMO_TXT_TITLE);
    p->value_302f = h->extra_word;
    p->maximum = ucs2 ? SMS_UCS2_CONCAT_MAX : SMS_GSM7_CONCAT_MAX;
    h->option_count = 0;
    for (const Option& o : kOptions) {
        // Rows that do not suit the message are skipped. The ids and the titles grow together, so
        // one index means the same option in both arrays.
        if (!(h->picture ? o.picture : o.plain) || h->option_count >= EDIT_DELEG_OPTIONS) continue;
        h->option_ids[h->option_count] = o.id;
        p->options[h->option_count] = TEXT_ID(o.text);
        ++h->option_count;
    }
    p->option_count = h->option_count;
    if (h->picture) {
        p->counter_kind = EDIT_COUNTER_REMAINING;
        std::uint16_t limit = PictureRoom(h->message, ucs2);
        const std::uint16_t plain = ucs2 ? SMS_UCS2_CONCAT_MAX : SMS_GSM7_CONCAT_MAX;
        if (limit > plain) limit = plain;
        p->maximum = limit;
        // 402 and 201 are three times the part sizes 134 and 67 below; what the limit leaves of
        // them is entered as used. A picture of 72 by 28 leaves 121 characters, or 60 in UCS-2, so
        // used becomes 281 or 141.
        p->used = static_cast<std::uint16_t>((ucs2 ? 201 : 402) - limit);
        p->single_size = ucs2 ? 70 : 140;
        p->part_size = ucs2 ? 67 : 134;
        p->unicode_capable = ucs2 ? 0 : 1;
    } else {
        p->counter_kind = ucs2 ? EDIT_COUNTER_UCS2_SEGMENTS : EDIT_COUNTER_SEGMENTS;
    }
    // A message starts in sentence case (its first letter upper case), as
    // the phone's other text entry does: the case byte's value 0 gives the
    // editor widget case mode 2. The reading setting's flag (1 unless item
    // 7 holds 2) rides in the byte the text editor does not read; given as
    // the case byte, its 1 started every message in lower case.
    p->predictive_mode = kSentenceCase;
    p->reserved2 = msg_sett_item7_not_2() ? 1 : 0;
    // The text editor's fixed values for a message: the message text type
    // (letters, or predictive text when it is on), editing mode 1, the
    // text copied back, no option open at the start.
    p->input_type = SMSMO_EDITOR_INPUT_TYPE;
    p->edit_mode = 1;
    p->command_155 = 1;
    p->attr_c05b = 1;
    p->attr_c05c = 1;
    p->attr_c05d = 1;
    p->copy_back = 1;
    p->options_at_start = 0xFF;
    // The text editor is given a pointer to this block, so H keeps it until the next opening, the
    // finish or the deletion.
    h->edit_params = p;
    SetIndicator(h);
    h->editor = edit_delegApplication_create(0, h);
    if (!h->editor) {
        Log("no text editor; ended");
        return Exit(h);
    }
    h->wait = SMSMO_WAIT_EDITING;
    ooc_send1(h->editor, EDIT_DELEG_START, ooc_ptr(p));
}

// Needed whenever the picture has changed, because the menu, the counter and the limit are fixed
// when the text editor opens.
void ReopenEditor(H* h) {
    EndEditor(h);
    OpenEditor(h);
}

// The text editor's text into the text buffer (539 characters at most).
void TakeEditorText(H* h) {
    // The last unit is set to 0 first, so the copy ends inside the buffer whatever the text editor
    // left there.
    h->edit_buffer[EDIT_DELEG_TEXT_MAX] = 0;
    sms_text_copy(h->text, h->edit_buffer, kTextMax);
}

// ---- Send ----

void SendingOptions(H* h);
void OpenFetch(H* h);
void OpenSetList(H* h);
void ChooseSet(H* h);

void SendStart(H* h, std::uint8_t origin) {
    // Remembered for SendDone, which decides from it where a sent, failed or cancelled message
    // leads back to.
    h->send_origin = origin;
    std::uint8_t* r = sms_srv_req14_build(h->set_number);
    if (!r) {
        Log("no memory for the set request; sent without the check");
        h->wait = SMSMO_WAIT_READ_SEND_SET;
        return;
    }
    // The set is read before anything is sent, because its protocol identifier decides whether a
    // picture may go with it. The reply arrives in MessageIn, and SendSetRead goes on from there.
    h->wait = SMSMO_WAIT_READ_SEND_SET;
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, h, r);
}

void SendDone(H* h, std::uint16_t outcome, std::uint16_t klass);

void StartSender(H* h, bool as_picture) {
    // Blocks of an earlier step are dropped before the new request is built. SenderResult frees
    // the request once the sender has answered.
    FreeWork(h);
    h->sender = smssendApplication_create(0, h);
    // The note's end leads to SendCancelled, so a sender that cannot be had takes the user back to
    // where the send began.
    if (!h->sender) {
        NoteId(h, kRpNoteSenderBusy, NOTE_WARNING, SMSMO_TXT_SENDER_BUSY);
        return;
    }
    // A picture is sent as a whole message: a copy of the edited one receives the current number
    // and text, and h->message stays as it is for further editing.
    if (as_picture) {
        auto* r = SM_AllocZeroed<SmsPictureSendRequest>();
        SmsMessage* copy = sms_msg_copy(h->message);
        // One of the two may exist, so both are released. The send then counts as cancelled and
        // returns to its origin.
        if (!r || !copy) {
            SM_Free(r);
            sms_msg_free(copy);
            End(h->sender);
            return SendDone(h, SMSSEND_CANCELLED, 0);
        }
        sms_text_copy(copy->address, h->number, SMS_ADDRESS_LEN - 1);
        // The copied text is the one the message came with; it gives way to the edited text. The
        // allocation has one unit more than the text for the terminator.
        sms_buf_free(copy->text);
        const std::uint16_t n = sms_text_length(h->text);
        copy->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1u) * sizeof(ucs2_char)));
        if (copy->text) sms_text_copy(copy->text, h->text, n);
        r->set = h->set_number;
        r->show_notes = 1;
        r->folder = h->folder;
        r->set_chosen = h->set_chosen;
        r->ask_recipient = h->ask_recipient;
        r->memory = h->memory;
        r->location = h->location;
        r->message = copy;
        h->picture_request = r;
        h->picture_copy = copy;
        h->wait = SMSMO_WAIT_SENDING_PICTURE;
        ooc_send1(h->sender, SMSSEND_START_PICTURE, ooc_ptr(r));
        return;
    }
    auto* r = SM_AllocZeroed<SmsSendRequest>();
    if (!r) {
        End(h->sender);
        return SendDone(h, SMSSEND_CANCELLED, 0);
    }
    r->set = h->set_number;
    r->show_notes = 1;
    r->use_set_pid = h->use_set_conversion;
    r->folder = h->folder;
    r->set_chosen = h->set_chosen;
    r->ask_recipient = h->ask_recipient;
    r->no_status_report = 0;
    r->unused1 = h->from_stored;
    r->no_store = h->send_to_many;
    r->no_reply_path = h->no_reply_path;
    r->memory = h->memory;
    r->location = h->location;
    // The request points to the number and the text in H and does not hold copies, so neither may
    // change until the sender has answered.
    r->number = h->number[0] ? h->number : nullptr;
    r->text = h->text;
    // Filled only by a reply whose received message carried the reply path; otherwise the centre
    // is empty.
    sms_text_copy(r->centre, h->reply_centre, SMSSEND_NUMBER_MAX);
    h->send_request = r;
    h->wait = SMSMO_WAIT_SENDING;
    ooc_send1(h->sender, SMSSEND_START_PLAIN, ooc_ptr(r));
}

// The set read for the send: a picture cannot go with a fax, paging or
// e-mail set.
void SendSetRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t pid = 0;
    bool known = false;
    // Six bytes are needed: byte 2 must be 0, byte 3 at least 1 and byte 4 the parameter block's
    // type, where the parsing starts with the remaining n - 4 bytes. If this fails, known stays
    // false and the send goes on without the picture check.
    if (p && n >= 6 && p[2] == 0 && p[3] >= 1 && p[4] == SMS_SB_PARAMS) {
        if (SmsParams* s = sms_params_parse(p + 4, n - 4)) {
            pid = s->pid;
            known = true;
            sms_buf_free(s);
        }
    }
    // The identifier also picks the note: 0x26 with a picture shows the paging one, while the same
    // set without a picture simply sends.
    if (known && h->picture && (pid == 0x22 || pid == 0x26 || pid == 0x32)) {
        const std::uint16_t id = pid == 0x22 ? SMSMO_TXT_NO_FAX_PICTURE
                                 : pid == 0x26 ? SMSMO_TXT_NO_PAGING_PICTURE : SMSMO_TXT_NO_EMAIL_PICTURE;
        return NoteId(h, kRpNoteSetPicture, NOTE_NOTICE, id);
    }
    StartSender(h, h->picture != 0);
}

// The sender's answer: 1 sent, 2 failed (class 5 counts as cancelled),
// 3 cancelled, 4 exit.
void SendDone(H* h, std::uint16_t outcome, std::uint16_t klass) {
    enum { kSent, kFailed, kCancelled } result;
    if (outcome == SMSSEND_ENDED) return Exit(h);
    if (outcome == SMSSEND_SENT) result = kSent;
    else if (outcome == SMSSEND_FAILED && klass != SMSSEND_CLASS_RECIPIENT) result = kFailed;
    else result = kCancelled;
    // Read now, because Finish may end the object in the branches below.
    const bool finish_after = (h->flags & kFlagFinishAfterSending) != 0;
    switch (h->send_origin) {
    // The text editor ended with the answer that started this send, so unless the run is over a
    // new one is opened on the text kept in h->text.
    case kFromClose:
        if (result == kSent && finish_after) return Finish(h, SMSMO_MODE_SENT);
        return OpenEditor(h);
    // Here the text editor is still open behind the send. It is resumed after a success, replaced
    // by a new one after a failure and reopened after a cancel.
    case kFromOption:
        if (result == kSent) {
            if (finish_after) return Finish(h, SMSMO_MODE_SENT);
            return SendToEditor(h, EDIT_DELEG_RESUME);
        }
        if (result == kFailed) return ReopenEditor(h);
        return SendToEditor(h, EDIT_DELEG_REOPEN);
    // One round of sending to several contacts: a sent or cancelled message opens the phonebook
    // again for the next contact. A failure ends the round and puts back what PickRecipients had
    // saved.
    case kFromPhonebook:
        if (result == kSent) {
            h->send_to_many = 1;
            return OpenFetch(h);
        }
        if (result == kFailed) {
            sms_text_copy(h->number, h->saved_number, kNumberUnits - 1);
            h->use_set_conversion = 1;
            h->ask_recipient = h->saved_ask_recipient;
            h->no_reply_path = 0;
            h->send_to_many = 0;
            // A stored message sent directly has no text editor to return to, so from_stored turns
            // the way back into a finish.
            if (h->from_stored) return Finish(h, SMSMO_MODE_BACK);
            return ReopenEditor(h);
        }
        return OpenFetch(h);
    case kFromSet:
    default:
        FreeSetNames(h);
        if (result == kSent) {
            if (h->from_stored) return Finish(h, SMSMO_MODE_DISCARDED);
            if (finish_after) return Finish(h, SMSMO_MODE_SENT);
            return SendToEditor(h, EDIT_DELEG_RESUME);
        }
        if (result == kFailed) {
            if (h->from_stored) return Finish(h, SMSMO_MODE_BACK);
            return ReopenEditor(h);
        }
        // The names went with the send: read again for the list.
        return ChooseSet(h);
    }
}

// ---- Sending options ----

void SendingOptions(H* h) {
    std::uint8_t* r = sms_request_new(4, kSrvSetCountReq);
    // The count decides whether the row for choosing a set is offered; SetCountRead takes the
    // reply and opens the list.
    h->wait = SMSMO_WAIT_READ_SET_COUNT;
    if (!r) {
        h->set_count = 1;
        Log("no memory for the set count; one set");
        return;
    }
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, h, r);
}

void OpenSendingOptionsList(H* h) {
    const bool reply = (h->flags & kFlagReply) != 0;
    const ucs2_char* items[3] = {TEXT_ID(reply ? 0x0A30 : 0x0A72), TEXT_ID(reply ? 0x0A54 : 0x0A75), nullptr};
    // With a single set there is nothing to choose, so only the row that leads to the phonebook is
    // left.
    if (h->set_count < 2) items[1] = nullptr;
    std::uint8_t selected = h->chosen_set_index;
    // The remembered row can be 1, which no longer exists when the second row is left out.
    if (!items[1]) selected = 0;
    List(h, kRpListSendingOptions, reply ? SMSMO_TXT_OPTIONS_REPLY : SMSMO_TXT_OPTIONS, items, selected);
}

void SetCountRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    // A failed or short reply counts as one set. A count of 40 becomes 31, the most that the name
    // list can hold together with set 1.
    h->set_count = 1;
    if (p && n >= 4 && p[2] == 0 && p[3] != 0) h->set_count = p[3] > kMaxSets + 1 ? kMaxSets + 1 : p[3];
    OpenSendingOptionsList(h);
}

void BackFromSendingOptions(H* h) {
    if (h->from_stored) return Finish(h, SMSMO_MODE_BACK);
    SendToEditor(h, EDIT_DELEG_REOPEN);
}

void OpenFetch(H* h) {
    // The block is built anew on each call, since the retry timer and each further contact come
    // through here too.
    SM_Free(h->fetch_block);
    h->fetch_block = sms_fetch_params_new(h->fetch_position, h->fetch_byte, TEXT_ID(SMSMO_TXT_FETCH), 17);
    // Overrides one value of the prepared block; the others stay as sms_fetch_params_new set them.
    if (h->fetch_block) h->fetch_block->browse_values[2] = TEXT_ID(SMSMO_TXT_FETCH_KEY);
    h->fetch = h->fetch_block ? mfetchApplication_create(0, h) : nullptr;
    if (!h->fetch) {
        // One phonebook fetch at a time: tried again on the timer.
        return Retry(h, kRetryFetch);
    }
    h->wait = SMSMO_WAIT_FETCH;
    ooc_send1(h->fetch, MFETCH_START_REQ, ooc_ptr(h->fetch_block));
}

void PickRecipients(H* h) {
    // The round overwrites the number and ask_recipient with each contact. Both are saved here and
    // restored when the phonebook is left or a send fails.
    sms_text_copy(h->saved_number, h->number, kNumberUnits - 1);
    h->saved_ask_recipient = h->ask_recipient;
    h->ask_recipient = 0;
    h->no_reply_path = 1;
    h->fetch_position = 0;
    h->fetch_byte = 254;
    OpenFetch(h);
}

void FetchDone(H* h, MfetchResult* result) {
    // A contact chosen is OK; the browser left, a cancel or a failure the
    // fetch has shown go back; no result at all ends the run.
    static const std::uint16_t kCodes[4] = {1, 2, 2, 2};
    ucs2_char* name = nullptr;
    ucs2_char* number = nullptr;
    const std::uint16_t code =
        result ? sms_fetch_result_read(result, kCodes, nullptr, nullptr, &name, &number) : 3;
    // Copied into H before the two buffers are freed; the number is used below.
    sms_text_copy(h->fetched_name, name, 50);
    sms_text_copy(h->fetched_number, number, kNumberUnits - 1);
    sms_buf_free(name);
    sms_buf_free(number);
    SM_Free(h->fetch_block);
    if (code == 1) {
        // A contact is sent through set 1, which does not count as chosen by the user. SendDone
        // then opens the phonebook again for the next one.
        sms_text_copy(h->number, h->fetched_number, kNumberUnits - 1);
        h->set_number = 1;
        h->set_chosen = 0;
        h->use_set_conversion = 0;
        return SendStart(h, kFromPhonebook);
    }
    if (code == 2) {
        // Undoes everything that PickRecipients and the sends of the round have changed. The
        // sending options then open without a new request for the count, which is still in
        // set_count.
        sms_text_copy(h->number, h->saved_number, kNumberUnits - 1);
        h->use_set_conversion = 1;
        h->ask_recipient = h->saved_ask_recipient;
        h->no_reply_path = 0;
        h->send_to_many = 0;
        return OpenSendingOptionsList(h);
    }
    Exit(h);
}

// The set names, one by one for the sets 2 to N.
void ReadSetName(H* h) {
    // One request is out at a time: SetNameRead stores the answer and calls this again for the
    // next set.
    std::uint8_t* r = sms_srv_req14_build(h->set_read);
    h->wait = SMSMO_WAIT_READ_SET_NAME;
    if (!r) {
        Log("no memory for a set request; its default name");
        return;
    }
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, h, r);
}

void SetNameRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    // The names start with set 2, so with four sets the names of 2, 3 and 4 land at 0, 1 and 2.
    const std::uint8_t index = static_cast<std::uint8_t>(h->set_read - 2);
    ucs2_char name[SMS_PARAMS_NAME_LEN] = {};
    if (p && n >= 6 && p[2] == 0 && p[3] >= 1 && p[4] == SMS_SB_PARAMS) {
        if (SmsParams* s = sms_params_parse(p + 4, n - 4)) {
            sms_text_copy(name, s->name, SMS_PARAMS_NAME_LEN - 1);
            sms_buf_free(s);
        }
    }
    const ucs2_char* shown = name;
    // A set without a name, or one whose reply could not be read, is shown under the default name
    // with its number.
    if (!name[0]) shown = text_format(TEXT_ID(SMSMO_TXT_SET_NAME), static_cast<unsigned>(h->set_read));
    const std::uint16_t len = sms_text_length(shown, 40);
    if (index < kMaxSets) {
        SM_Free(h->set_names[index]);
        h->set_names[index] = SM_AllocZeroed<ucs2_char>(len + 1u);
        if (h->set_names[index]) sms_text_copy(h->set_names[index], shown, len);
    }
    // Stops at the last set, or at set 31 when the table is full, and then opens the list.
    if (h->set_read < h->set_count && h->set_read < kMaxSets + 1) {
        ++h->set_read;
        return ReadSetName(h);
    }
    OpenSetList(h);
}

void OpenSetList(H* h) {
    // One slot more than there can be names, so the list always ends with a null pointer.
    const ucs2_char* items[kMaxSets + 1] = {};
    std::uint8_t n = 0;
    // The condition leaves out set 1: with three sets, i takes 0 and 1.
    for (std::uint8_t i = 0; i < kMaxSets && i + 2 <= h->set_count; ++i) {
        // No set may be left out, as ListDone works out the set number from the row. A set whose
        // name could not be kept therefore shows the default text.
        items[n++] = h->set_names[i] ? h->set_names[i] : TEXT_ID(SMSMO_TXT_SET_NAME);
    }
    if (n == 0) {
        Log("no set names to show; back to the sending options");
        return OpenSendingOptionsList(h);
    }
    List(h, kRpListSets, SMSMO_TXT_SET_TITLE, items, 0);
}

void ChooseSet(H* h) {
    // Also called after a cancelled send, when the names are already freed; reading starts again
    // at set 2.
    FreeSetNames(h);
    h->set_read = 2;
    ReadSetName(h);
}

// ---- Save ----

void Save(H* h) {
    const bool tmpl = h->save_option == kOptTemplate;
    // An empty text is not stored as a template: the run ends in the template mode without the
    // store handler.
    if (tmpl && h->text[0] == 0) {
        EndEditor(h);
        return Finish(h, SMSMO_MODE_TEMPLATE);
    }
    FreeWork(h);
    // The save works on a copy, so the message being edited is unchanged if the save fails and
    // editing goes on.
    SmsMessage* copy = sms_msg_copy(h->message);
    auto* b = SM_AllocZeroed<SmshndlrSaveStart>();
    if (!copy || !b) {
        sms_msg_free(copy);
        SM_Free(b);
        Log("no memory for the save; editing goes on");
        return SendToEditor(h, EDIT_DELEG_REOPEN);
    }
    // The copy still has the text the message came with; the edited one takes its place.
    sms_buf_free(copy->text);
    const std::uint16_t n = sms_text_length(h->text);
    copy->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1u) * sizeof(ucs2_char)));
    if (copy->text) sms_text_copy(copy->text, h->text, n);
    // The picture is removed from the copy only.
    if (!h->save_picture && copy->picture) {
        sms_buf_free(copy->picture);
        copy->picture = nullptr;
        copy->picture_length = 0;
        copy->picture_width = copy->picture_height = 0;
    }
    // Location 0 marks a message that is not stored yet. A stored one in folder 7, or for a
    // template also in folder 5, is saved with its own memory and location: memory 2, location 5
    // stays 2 and 5. Otherwise the place is given as 0, or as kTemplates for a template.
    const bool stored = h->location != 0;
    if (tmpl && stored && (h->folder == kNewFolder || h->folder == kTemplateFolder)) {
        *b = SmshndlrSaveStart{h->memory, h->location, h->folder, 0, 1, 0, 0, nullptr};
    } else if (!tmpl && stored && h->folder == kNewFolder) {
        *b = SmshndlrSaveStart{h->memory, h->location, kNewFolder, 1, 1, 0, 0, nullptr};
    } else if (tmpl) {
        sms_msg_init(copy);
        copy->address[0] = 0;
        *b = SmshndlrSaveStart{kTemplates, 0, kNewFolder, 0, 1, 0, 0, nullptr};
    } else {
        *b = SmshndlrSaveStart{0, 0, kNewFolder, 0, 1, 0, 0, nullptr};
    }
    // Set only now, because each assignment above writes the whole block, with a null message.
    b->message = copy;
    h->save_copy = copy;
    h->save_block = b;
    h->handler = smshndlrApplication_create(0, h);
    // The block and the copy already belong to H at this point, so the timer can start the save
    // again without building them anew.
    if (!h->handler) return Retry(h, kRetryHandler);
    h->wait = SMSMO_WAIT_SAVING;
    ooc_send1(h->handler, SMSHNDLR_SAVE, ooc_ptr(b));
}

void StartSave(H* h, std::uint8_t option) {
    h->save_option = option;
    // Starts with the picture if there is one; ConfirmDone sets it to 0 when the user agrees to
    // save without it.
    h->save_picture = h->picture;
    // Without a picture a text that is too long only gets the note and goes back to editing. With
    // one, the question below offers to save the text alone.
    if (!h->picture) return LengthCheck(h, kRpLenSave);
    const std::uint16_t limit = smsmo_text_limit(h->message, h->text);
    if (sms_text_length(h->text) > limit) {
        if (option == kOptTemplate) return Ask(h, kRpAskSaveWithoutPicture, SMSMO_TXT_SAVE_WITHOUT_PICTURE, 0x0AEB, 0x0ACB);
        return Ask(h, kRpAskSaveWithoutPicture, SMSMO_TXT_SAVE_WITHOUT_PICTURE, 0x0ACD, 0x0AAB);
    }
    Save(h);
}

void SaveDone(H* h, const SmshndlrSaveAnswer* a) {
    // No answer counts as a failure, so a is not null wherever the outcome is done.
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    const bool tmpl = h->save_option == kOptTemplate;
    if (outcome == SMSHNDLR_DONE) {
        h->text[0] = 0;
        // The new place is stored for Finish, which reports it to the owner.
        h->memory = a->saved_memory;
        h->location = a->saved_location;
        EndEditor(h);
        return Finish(h, tmpl ? SMSMO_MODE_TEMPLATE : SMSMO_MODE_SAVED);
    }
    if (outcome == SMSHNDLR_FAILED && tmpl)
        return Ask(h, kRpAskTemplatesFull, SMSMO_TXT_TEMPLATES_FULL, 0x0AEB, 0x0ACB);
    if (outcome == SMSHNDLR_CANCELLED) {
        // An answer that was cancelled but names a memory has saved the text. It is emptied here
        // because Exit would keep it for the next run.
        if (a && a->saved_memory) h->text[0] = 0;
        return Exit(h);
    }
    SendToEditor(h, EDIT_DELEG_REOPEN);
}

// ---- Store handler picks ----

void StartPick(H* h, std::uint16_t job, std::uint8_t kind, std::uint8_t reader, std::uint8_t wait) {
    // wait is handed in because three different picks answer with the same event, and
    // MessagePicked tells them apart by the wait state alone.
    h->handler = smshndlrApplication_create(0, h);
    if (!h->handler) {
        // All arguments are kept, so the timer can repeat exactly this call.
        h->pick_job = job;
        h->pick_kind = kind;
        h->pick_reader = reader;
        h->pick_wait = wait;
        return Retry(h, kRetryPick);
    }
    h->wait = wait;
    if (job == SMSHNDLR_PICK_TEXT) {
        SM_Free(h->pick_text_block);
        h->pick_text_block = SM_AllocZeroed<SmshndlrPickTextStart>();
        ooc_send1(h->handler, job, ooc_ptr(h->pick_text_block));
        return;
    }
    SM_Free(h->pick_block);
    h->pick_block = SM_AllocZeroed<SmshndlrPickMessageStart>();
    if (h->pick_block) {
        h->pick_block->chooser_kind = kind;
        h->pick_block->show_in_reader = reader;
    }
    ooc_send1(h->handler, job, ooc_ptr(h->pick_block));
}

void DropPicture(SmsMessage* m) {
    sms_buf_free(m->picture);
    m->picture = nullptr;
    m->picture_length = 0;
    m->picture_width = m->picture_height = 0;
    m->picture_info[0] = m->picture_info[1] = 0;
}

void PictureChosen(H* h, const SmsMessage* chosen) {
    // Read before the old picture goes, as it chooses between the notes for an added and a
    // replaced picture.
    const bool had = h->picture != 0;
    DropPicture(h->message);
    std::uint16_t note = SMSMO_TXT_PICTURE_ADDED;
    if (HasPicture(chosen)) {
        // The picture data is copied, because the answer that owns the chosen message is freed
        // right after this function.
        auto* bits = static_cast<std::uint8_t*>(sms_buf_alloc(chosen->picture_length));
        if (bits) {
            std::memcpy(bits, chosen->picture, chosen->picture_length);
            h->message->picture = bits;
            h->message->picture_length = chosen->picture_length;
            h->message->picture_width = chosen->picture_width;
            h->message->picture_height = chosen->picture_height;
            h->message->picture_info[0] = chosen->picture_info[0];
            h->message->picture_info[1] = chosen->picture_info[1];
            if (had) note = SMSMO_TXT_PICTURE_REPLACED;
            h->picture = 1;
        }
    }
    // When the note ends, the length is checked against the new room and the text editor opens
    // again with the menu for a picture.
    NoteId(h, kRpNotePicture, NOTE_NOTICE, note);
}

// ---- Options ----

void OptionChosen(H* h, std::uint8_t option) {
    // Runs with the text editor still open and its text already in h->text. Each branch has to
    // open something that answers, give control back to the text editor or finish; otherwise the
    // run would stand still.
    switch (option) {
    case kOptSend:
        h->set_number = 1;
        h->set_chosen = 0;
        return LengthCheck(h, kRpLenSendOption);
    case kOptSendingOptions:
        h->chosen_set_index = 0;
        return LengthCheck(h, kRpLenSendingOptions);
    // The text is not emptied here: after 4 ticks TimerExpired sends EDIT_DELEG_RESUME_145 to the
    // text editor.
    case kOptClear: return Retry(h, kRetryClear);
    case kOptSave:
    case kOptTemplate: return StartSave(h, option);
    case kOptPhonebookText: return StartPick(h, SMSHNDLR_PICK_TEXT, 0, 0, SMSMO_WAIT_PICK_PB_TEXT);
    case kOptNumber: {
        SM_Free(h->query_block);
        auto* q = SM_AllocZeroed<QueryParams>();
        // The query edits this buffer directly, so a text left from an earlier pick has to go
        // first.
        h->insert[0] = 0;
        if (q) {
            q->prompt = TEXT_ID(SMSMO_TXT_NUMBER_PROMPT);
            q->buffer = h->insert;
            // One less than the 49 units of a number; QueryAccepted sets the terminator at the
            // same place.
            q->max_length = 48;
            q->number_flag = 1;
            q->editor_kind = QUERY_EDITOR_NUMBER;
            q->input_mode = QUERY_INPUT_NUMBER;
        }
        h->query_block = q;
        h->query = q ? query_delegApplication_create(0, h) : nullptr;
        if (!h->query) {
            Log("no query; the option is dropped");
            return SendToEditor(h, EDIT_DELEG_REOPEN);
        }
        h->wait = SMSMO_WAIT_NUMBER_QUERY;
        ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(q));
        return;
    }
    case kOptMessageText: return StartPick(h, SMSHNDLR_PICK_MESSAGE, 1, 0, SMSMO_WAIT_PICK_TEXT);
    case kOptInsertPicture:
    case kOptReplacePicture: return StartPick(h, SMSHNDLR_PICK_MESSAGE, 2, 1, SMSMO_WAIT_PICK_PICTURE);
    case kOptRemovePicture: return Ask(h, kRpAskRemovePicture, SMSMO_TXT_REMOVE_PICTURE, 0x0ACD, 0x0AAB);
    case kOptPreview: {
        FreeWork(h);
        SmsMessage* copy = sms_msg_copy(h->message);
        auto* b = SM_AllocZeroed<SmsreadMessageParams>();
        // The reader is created only if both allocations worked, so the one test below covers all
        // three failures.
        h->reader = copy && b ? smsreadApplication_create(0, h) : nullptr;
        if (!h->reader) {
            sms_msg_free(copy);
            SM_Free(b);
            Log("no reader; the option is dropped");
            return SendToEditor(h, EDIT_DELEG_REOPEN);
        }
        // The preview shows the text as edited, not the one the message came with.
        sms_buf_free(copy->text);
        const std::uint16_t n = sms_text_length(h->text);
        copy->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1u) * sizeof(ucs2_char)));
        if (copy->text) sms_text_copy(copy->text, h->text, n);
        // The previewed message carries no address; the reader is given the preview title as its
        // name instead.
        copy->address[0] = 0;
        sms_msg_init(copy);
        b->layout = 6;
        b->given_first = 1;
        b->message = copy;
        b->given_name = ooc_ptr(TEXT_ID(SMSMO_TXT_PREVIEW));
        h->reader_block = b;
        h->reader_copy = copy;
        h->wait = SMSMO_WAIT_PREVIEW;
        ooc_send1(h->reader, SMSREAD_START_MESSAGE, ooc_ptr(b));
        return;
    }
    default:
        Log("an option without an action; editing goes on");
        return SendToEditor(h, EDIT_DELEG_REOPEN);
    }
}

// ---- Continuations ----

void LengthOk(H* h, std::uint16_t rp) {
    // Each case is the step its caller had in mind when it asked for the check.
    switch (rp) {
    case kRpLenStart: return OpenEditor(h);
    case kRpLenSave: return Save(h);
    case kRpLenSendClose: return SendStart(h, kFromClose);
    case kRpLenSendOption: return SendStart(h, kFromOption);
    case kRpLenSendingOptions:
    case kRpLenStored: return SendingOptions(h);
    // The picture has changed, so the open text editor has the wrong menu and limit and is
    // replaced.
    case kRpLenPicture: return ReopenEditor(h);
    default: return Exit(h);
    }
}

void LengthTooLong(H* h, std::uint16_t rp, bool exit) {
    if (exit) return Exit(h);
    switch (rp) {
    // In these two cases no text editor is open, so one is opened with the text as it is, for the
    // user to shorten it. The cases after them still have theirs.
    case kRpLenStart:
    case kRpLenSendClose: return OpenEditor(h);
    case kRpLenSave: return SendToEditor(h, EDIT_DELEG_RESUME);
    case kRpLenSendOption:
    case kRpLenSendingOptions:
    case kRpLenPicture: return ReopenEditor(h);
    // The text of a stored send cannot be edited here, so the only way is back.
    case kRpLenStored: return Finish(h, SMSMO_MODE_BACK);
    default: return Exit(h);
    }
}

// A cancelled send: back to where it was started.
void SendCancelled(H* h) {
    if (h->send_origin == 0) h->send_origin = kFromOption;
    SendDone(h, SMSSEND_CANCELLED, 0);
}

void NoteDone(H* h, std::uint16_t rp, bool exit) {
    switch (rp) {
    // Notified has taken the note's own return point; the second Pop fetches that of the length
    // check's caller.
    case kRpNoteLength: return LengthTooLong(h, Pop(h), exit);
    case kRpNoteBadNumber: return Finish(h, exit ? SMSMO_MODE_EXIT : SMSMO_MODE_BACK);
    case kRpNoteSetPicture:
        if (exit) return Exit(h);
        // In a reply the user may choose to send the text without the picture. In other messages
        // the note ends as a cancelled send.
        if (h->flags & kFlagReply)
            return Ask(h, kRpAskReplyPicture, SMSMO_TXT_SEND_WITHOUT_PICTURE, 0x0ACD, 0x0AAB);
        return SendCancelled(h);
    case kRpNoteSenderBusy:
        if (exit) return Exit(h);
        return SendCancelled(h);
    case kRpNotePicture:
        if (exit) return Exit(h);
        return LengthCheck(h, kRpLenPicture);
    default: return Exit(h);
    }
}

void ConfirmDone(H* h, std::uint16_t rp, OocWord answer) {
    // Answer 1 is yes and 5 ends the run; every other value counts as no.
    const bool yes = answer == 1, exit = answer == 5;
    if (exit) return Exit(h);
    switch (rp) {
    case kRpAskReplyPicture:
        if (yes) {
            h->picture = 0;
            // Goes straight to the sender, since the set has already been read.
            return StartSender(h, false);
        }
        return SendCancelled(h);
    case kRpAskRemovePicture:
        if (!yes) return SendToEditor(h, EDIT_DELEG_REOPEN);
        DropPicture(h->message);
        h->picture = 0;
        // The end of this note checks the length again, now without the picture, and opens the
        // text editor with the other menu.
        return NoteId(h, kRpNotePicture, NOTE_NOTICE, SMSMO_TXT_PICTURE_REMOVED);
    case kRpAskSaveWithoutPicture:
        if (yes) {
            h->save_picture = 0;
            return Save(h);
        }
        // A refusal means different things: for a save editing goes on, for a template the text is
        // thrown away and the run ends as discarded.
        if (h->save_option == kOptSave) return SendToEditor(h, EDIT_DELEG_REOPEN);
        h->text[0] = 0;
        EndEditor(h);
        return Finish(h, SMSMO_MODE_DISCARDED);
    case kRpAskTemplatesFull:
        if (yes) {
            EndEditor(h);
            return Finish(h, SMSMO_MODE_TEMPLATE);
        }
        return SendToEditor(h, EDIT_DELEG_RESUME);
    default: return Exit(h);
    }
}

void ReplyList(H* h);

void ReplyTextSet(H* h, const ucs2_char* text) {
    sms_text_copy(h->text, text, kTextMax);
    LengthCheck(h, kRpLenStart);
}

void ListDone(H* h, std::uint16_t rp, std::uint8_t how, std::uint8_t index) {
    // Comes first, so an exit ends the run from every list.
    if (how == kListExit) return Exit(h);
    switch (rp) {
    case kRpListReply:
        if (how == kListBack) return Finish(h, SMSMO_MODE_BACK);
        if (index == kReplyEmpty) return ReplyTextSet(h, nullptr);
        // The text of the received message becomes the start of the reply. It is built in a local
        // buffer and copied into the working text by ReplyTextSet.
        if (index == kReplyReceived) {
            ucs2_char t[SMSMO_TEXT_UNITS];
            smsmo_own_text(h->received, t);
            return ReplyTextSet(h, t);
        }
        if (index == kReplyTemplate) return StartPick(h, SMSHNDLR_PICK_MESSAGE, 1, 0, SMSMO_WAIT_PICK_TEMPLATE);
        if (index < std::size(kReplyTexts)) {
            ucs2_char t[SMSMO_TEXT_UNITS];
            // A ready text is taken in the current language and cut to what the text buffer holds.
            sms_text_copy(t, text_get(TEXT_ID(kReplyTexts[index]), text_current_language), kTextMax);
            return ReplyTextSet(h, t);
        }
        return ReplyList(h);
    case kRpListSendingOptions:
        if (how == kListBack) return BackFromSendingOptions(h);
        // Remembered, so the list opens on the same row when the user comes back to it. Choosing
        // the sending options in the menu sets it to 0 again.
        h->chosen_set_index = index;
        if (index == 0) return PickRecipients(h);
        return ChooseSet(h);
    case kRpListSets:
        if (how == kListBack) {
            FreeSetNames(h);
            return OpenSendingOptionsList(h);
        }
        // The set list starts with set 2: row 0 is set 2 and row 3 is set 5.
        h->set_number = static_cast<std::uint8_t>(index + 2);
        h->set_chosen = 1;
        h->ask_recipient = 1;
        return SendStart(h, kFromSet);
    default: return Exit(h);
    }
}

void ReplyList(H* h) {
    // The extra slot stays null and ends the list.
    const ucs2_char* items[std::size(kReplyTexts) + 1] = {};
    for (std::size_t i = 0; i < std::size(kReplyTexts); ++i) items[i] = TEXT_ID(kReplyTexts[i]);
    List(h, kRpListReply, SMSMO_TXT_REPLY_TITLE, items, 0);
}

// ---- Starts ----

bool TakeNumber(H* h, const ucs2_char* number, std::uint16_t max_units) {
    // No number at all is accepted and leaves h->number as it is; only a number that fails the
    // check returns false.
    const std::uint16_t n = sms_text_length(number, max_units);
    if (n == 0) return true;
    ucs2_char copy[kNumberUnits];
    // Cut to 48 characters and checked in a local copy, so a bad number does not reach h->number.
    sms_text_copy(copy, number, n > kNumberUnits - 1 ? kNumberUnits - 1 : n);
    if (sms_number_check(copy, 48) != SMS_NUMBER_VALID) return false;
    sms_text_copy(h->number, copy, kNumberUnits - 1);
    return true;
}

void NewMessage(H* h) {
    sms_msg_free(h->message);
    h->message = sms_msg_new();
    // Location 0 marks the message as not stored, which makes a later save create a new entry.
    h->memory = h->location = 0;
    h->folder = kNewFolder;
}

void BlankUnder(H* h) {
    // Stays until Finish, which ends it after the outcome has gone to the owner.
    h->blank = blank_delegApplication_create(0, h);
    if (h->blank) ooc_send(h->blank, BLANK_DELEG_START, 0, 0, h->blank_flag);
}

void StartCompose(H* h, const sms_compose_req* r) {
    h->number[0] = 0;
    NewMessage(h);
    h->flags |= kFlagFinishAfterSending;
    h->ask_recipient = 0;
    if (r && !TakeNumber(h, r->DestAddress, SMS_UI_ADDRESS_MAX_LENGTH))
        return NoteId(h, kRpNoteBadNumber, NOTE_WARNING, SMSMO_TXT_BAD_NUMBER);
    // The shared text is not emptied here, so what a run ended by exit has left in it is opened
    // again.
    LengthCheck(h, kRpLenStart);
}

void StartText(H* h, const ucs2_char* text) {
    h->number[0] = 0;
    NewMessage(h);
    h->flags |= kFlagFinishAfterSending;
    h->ask_recipient = 1;
    // Without a text of its own, this start too goes on with what is in the shared buffer.
    if (text && text[0]) sms_text_copy(g_text, text, kTextMax);
    LengthCheck(h, kRpLenStart);
}

void OpenEmail(H* h) {
    // Separate from StartEmail, so the retry timer can repeat it with the block that is already
    // built.
    h->email = smsemailApplication_create(0, h);
    if (!h->email) return Retry(h, kRetryEmail);
    h->wait = SMSMO_WAIT_EMAIL;
    ooc_send1(h->email, SMSEMAIL_WRITE, ooc_ptr(h->email_block));
}

void StartEmail(H* h, const ucs2_char* address) {
    SM_Free(h->email_block);
    SM_Free(h->email_address);
    h->email_block = SM_AllocZeroed<SmsEmailStart>();
    const std::uint16_t n = sms_text_length(address, SMSEMAIL_ADDRESS_MAX);
    if (h->email_block && n) {
        h->email_address = SM_AllocZeroed<ucs2_char>(n + 1u);
        if (h->email_address) sms_text_copy(h->email_address, address, n);
        // The block only points to the address, so both stay in H until the writer has ended.
        h->email_block->address = h->email_address;
        h->email_block->not_an_address = sms_email_address_valid(h->email_address, 0) ? 0 : 1;
    }
    if (!h->email_block) {
        Log("no memory for the e-mail writer's block; back");
        return Finish(h, SMSMO_MODE_BACK);
    }
    OpenEmail(h);
}

void SendDirect(H* h) {
    // Repeated by the retry timer with the same request, which is why nothing is built here.
    h->sender = smssendApplication_create(0, h);
    if (!h->sender) return Retry(h, kRetryDirect);
    h->wait = SMSMO_WAIT_DIRECT_SEND;
    ooc_send1(h->sender, SMSSEND_START_PLAIN, ooc_ptr(h->send_request));
}

void StartDirect(H* h, const SmsDirectSendRecord* r) {
    NewMessage(h);
    h->send_number = SM_AllocZeroed<ucs2_char>(22);
    const std::uint8_t len = r ? r->length : 0;
    // Zeroed and one unit longer than the data, so the text is terminated in each of the three
    // codings.
    h->send_text = SM_AllocZeroed<ucs2_char>(len + 1u);
    // Partly made buffers need no care here, as Finish frees them through FreeWork.
    if (!r || !h->send_number || !h->send_text) {
        Log("a direct send without its record; back");
        return Finish(h, SMSMO_MODE_BACK);
    }
    sms_text_copy(h->send_number, r->number, 21);
    // An 8-bit text gives one character for each octet. In the last case two octets make one: 7
    // octets give 3 characters, and the odd octet is dropped.
    if (r->data && len) {
        if (sms_dcs_is_8bit(r->dcs)) {
            sms_8bit_to_ucs2(r->data, len, h->send_text);
        } else if (sms_dcs_is_gsm7(r->dcs)) {
            ucs2_char* t = gsm7_to_ucs2(r->data, len);
            sms_text_copy(h->send_text, t, len);
            sms_buf_free(t);
        } else {
            // The user data as the text, as it came (whole units only).
            std::memcpy(h->send_text, r->data, len / 2 * sizeof(ucs2_char));
        }
    }
    auto* q = SM_AllocZeroed<SmsSendRequest>();
    if (!q) {
        Log("no memory for the send request; back");
        return Finish(h, SMSMO_MODE_BACK);
    }
    // The other fields stay 0, so this send goes out without show_notes, unlike those from the
    // text editor.
    q->no_status_report = 1;
    q->no_store = 1;
    q->number = h->send_number;
    q->text = h->send_text;
    h->send_request = q;
    SendDirect(h);
}

void StartStored(H* h, const SmsEditRequest* r) {
    BlankUnder(h);
    h->number[0] = 0;
    h->reply_centre[0] = 0;
    if (!r) {
        Log("a start without its record; back");
        return Finish(h, SMSMO_MODE_BACK);
    }
    h->extra_word = r->extra;
    sms_msg_free(h->message);
    // The editor works on its own copy and does not hold on to the caller's record.
    h->message = r->message ? sms_msg_copy(r->message) : nullptr;
    if (h->message) {
        // The place is kept so that a save can go back to it. Without a message, NewMessage sets
        // it to none.
        h->memory = r->memory;
        h->folder = r->folder;
        h->location = r->location;
    } else {
        NewMessage(h);
    }
    // For some requests without a text this leaves the shared buffer as it is, and the run opens
    // with what it holds.
    smsmo_stored_text(r, g_text);
    h->picture = HasPicture(h->message) ? 1 : 0;
    if (r->kind == 1) h->flags |= kFlagReply;
    if (r->finish_after_sending == 1) h->flags |= kFlagFinishAfterSending;
    h->ask_recipient = 1;
    if (!TakeNumber(h, r->number, kNumberUnits - 1))
        return NoteId(h, kRpNoteBadNumber, NOTE_WARNING, SMSMO_TXT_BAD_NUMBER);
    LengthCheck(h, kRpLenStart);
}

void StartReply(H* h, const SmsReplyRequest* r) {
    BlankUnder(h);
    h->number[0] = 0;
    h->reply_centre[0] = 0;
    NewMessage(h);
    sms_msg_free(h->received);
    h->received = r && r->received ? sms_msg_copy(r->received) : nullptr;
    if (h->received) {
        // The reply goes to the address the received message came from.
        sms_text_copy(h->number, h->received->address, SMS_ADDRESS_LEN - 1);
        // If the sender of the received message asked for the reply path and its service centre is
        // known, the reply is sent through that centre.
        if ((h->received->first_octet & SMS_FO_REPLY_PATH) && h->received->smsc_address[0])
            sms_text_copy(h->reply_centre, h->received->smsc_address, kCentreUnits - 1);
    }
    h->flags |= kFlagReply;
    h->ask_recipient = 1;
    ReplyList(h);
}

void StartSendStored(H* h, const SmsSendStoredRequest* r) {
    BlankUnder(h);
    // The text goes into a buffer of its own, so an unfinished text in the shared one survives
    // this send.
    h->text = h->own_text;
    h->own_text[0] = 0;
    h->number[0] = 0;
    h->reply_centre[0] = 0;
    if (!r || !r->message) {
        Log("a stored send without a message; back");
        return Finish(h, SMSMO_MODE_BACK);
    }
    sms_msg_free(h->message);
    h->message = sms_msg_copy(r->message);
    h->memory = r->memory;
    h->folder = r->folder;
    h->location = r->location;
    smsmo_own_text(h->message, h->own_text);
    h->picture = HasPicture(h->message) ? 1 : 0;
    h->set_number = 0;
    h->use_set_conversion = 1;
    h->ask_recipient = 0;
    h->set_chosen = 0;
    // Makes the later steps finish the run where they would otherwise return to a text editor.
    h->from_stored = 1;
    h->chosen_set_index = 0;
    LengthCheck(h, kRpLenStored);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // PanelApp's part is set up first; everything below relies on it.
    ooc_send_super(&smsmoApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // The object number is the creation's second argument (the first is
    // the memory).
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    // Created once for the whole life of the object and used for the retries and for the delayed
    // deletion.
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    h->text = g_text;
    h->use_set_conversion = 1;
    h->blank_flag = 1;
    h->fetch_byte = 254;
    h->wait = SMSMO_WAIT_IDLE;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    // An object takes a single start: the idle state is set at construction and not again
    // afterwards.
    if (h->wait != SMSMO_WAIT_IDLE) return 0;
    // Kept because Finish chooses the kind of answer to the owner from it.
    h->start = id;
    switch (id) {
    case SMSMO_WRITE_TO_NUMBER: StartCompose(h, ooc_as<const sms_compose_req>(a1)); break;
    case SMSMO_WRITE_EMAIL: StartEmail(h, ooc_as<const ucs2_char>(a1)); break;
    case SMSMO_SEND_DIRECT: StartDirect(h, ooc_as<const SmsDirectSendRecord>(a1)); break;
    case SMSMO_WRITE_TEXT: StartText(h, ooc_as<const ucs2_char>(a1)); break;
    case SMSMO_WRITE_STORED: StartStored(h, ooc_as<const SmsEditRequest>(a1)); break;
    case SMSMO_REPLY: StartReply(h, ooc_as<const SmsReplyRequest>(a1)); break;
    case SMSMO_SEND_STORED: StartSendStored(h, ooc_as<const SmsSendStoredRequest>(a1)); break;
    default: break;
    }
    return 0;
}

OocWord EmailEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMO_WAIT_EMAIL) return 0;
    h->email = nullptr;
    // The writer's exit code gives the finish mode; a saved e-mail's place
    // goes to the owner.
    auto* r = ooc_as<SmsEmailExit>(a1);
    std::uint8_t mode = SMSMO_MODE_BACK;
    switch (r ? r->code : SMSEMAIL_CODE_BACK) {
    case SMSEMAIL_CODE_ENDED: mode = SMSMO_MODE_EXIT; break;
    case SMSEMAIL_CODE_SAVED: mode = SMSMO_MODE_SAVED; break;
    case SMSEMAIL_CODE_SAVED_ON_EXIT: mode = SMSMO_MODE_TEMPLATE; break;
    case SMSEMAIL_CODE_SENT: mode = SMSMO_MODE_SENT; break;
    default: break;
    }
    // r cannot be null here, since a missing answer gave the mode for back. The code for a save on
    // exit uses the template mode, which Finish reports as saved, with the place.
    if (mode == SMSMO_MODE_SAVED || mode == SMSMO_MODE_TEMPLATE) {
        h->memory = r->memory;
        h->location = r->location;
    }
    smsemail_write_exit_free(r);
    SM_Free(h->email_block);
    SM_Free(h->email_address);
    Finish(h, mode);
    return 0;
}

OocWord SenderResult(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsSendResult>(a1);
    const std::uint16_t outcome = r ? r->outcome : SMSSEND_CANCELLED;
    const std::uint16_t klass = r ? r->klass : 0;
    // The outcome and the wait state are taken out before the result is freed and before any next
    // step changes the state.
    const std::uint8_t w = h->wait;
    // The plain result answers both the editor's own send and the direct one; the picture result
    // has a single state.
    const bool taken = (id == SMSSEND_RESULT_PLAIN && (w == SMSMO_WAIT_SENDING || w == SMSMO_WAIT_DIRECT_SEND)) ||
                       (id == SMSSEND_RESULT_PICTURE && w == SMSMO_WAIT_SENDING_PICTURE);
    // Freed in either case, also when the answer is no longer awaited, and with the function that
    // fits its kind.
    if (id == SMSSEND_RESULT_PICTURE) smssend_picture_result_free(r);
    else smssend_plain_result_free(r);
    if (!taken) return 0;
    h->sender = nullptr;  // it ends with its answer
    FreeWork(h);
    // A direct send has no text editor to return to, so whatever is neither sent nor ended
    // finishes as back.
    if (w == SMSMO_WAIT_DIRECT_SEND) {
        return Finish(h, outcome == SMSSEND_SENT ? SMSMO_MODE_SENT
                         : outcome == SMSSEND_ENDED ? SMSMO_MODE_EXIT : SMSMO_MODE_BACK), 0;
    }
    if (w == SMSMO_WAIT_SENDING_PICTURE) {
        // A picture send knows only sent, exit and cancelled.
        SendDone(h, outcome == SMSSEND_SENT || outcome == SMSSEND_ENDED ? outcome : SMSSEND_CANCELLED, 0);
        return 0;
    }
    SendDone(h, outcome, klass);
    return 0;
}

OocWord Confirmed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMO_WAIT_CONFIRM) return 0;
    h->confirm = nullptr;  // it ends with its answer
    // Tidied up before going on, because ConfirmDone may open the next dialog or end the object.
    SM_Free(h->confirm_block);
    ConfirmDone(h, Pop(h), a1);
    return 0;
}

OocWord EditorEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMO_WAIT_EDITING) return 0;
    h->editor = nullptr;  // it ends with its answer
    if (a1 == EDIT_END_CANCEL) {
        h->text[0] = 0;
        // A cancelled reply returns to the choice of reply texts instead of ending the run.
        if (h->start == SMSMO_REPLY) return ReplyList(h), 0;
        return Finish(h, SMSMO_MODE_BACK), 0;
    }
    // The text has to be taken over first, as the length check and the send read h->text.
    if (a1 == EDIT_END_ACCEPT_2) {
        TakeEditorText(h);
        h->set_number = 1;
        h->set_chosen = 0;
        return LengthCheck(h, kRpLenSendClose), 0;
    }
    // Every other end leaves with the text kept: Exit does not empty the shared buffer, so the
    // next run can go on with it.
    TakeEditorText(h);
    Exit(h);
    return 0;
}

OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMO_WAIT_EDITING) return 0;
    // Taken over before the option runs, so saving, sending and the preview work on what is on the
    // screen.
    TakeEditorText(h);
    // a1 is a position in the menu as shown, not an option id.
    if (a1 >= h->option_count) {
        Log("an option index beyond the table; editing goes on");
        return SendToEditor(h, EDIT_DELEG_REOPEN), 0;
    }
    OptionChosen(h, h->option_ids[a1]);
    return 0;
}

// The store handler's answers.

// Back to the text editor after a picked text: with the text inserted,
// ended with the pick's cancel, or as it was.
void AfterTextPick(H* h, std::uint8_t outcome) {
    if (outcome == SMSHNDLR_DONE) return SendToEditor(h, EDIT_DELEG_SET_TEXT, ooc_ptr(h->insert));
    if (outcome == SMSHNDLR_CANCELLED) return Exit(h);
    SendToEditor(h, EDIT_DELEG_REOPEN);
}

OocWord TextPicked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrTextAnswer>(a1);
    if (h->wait != SMSMO_WAIT_PICK_PB_TEXT) {
        // An answer that is not awaited is still owned here and has to be freed.
        smshndlr_text_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    // Copied before the answer goes; a done outcome means that there is one.
    if (outcome == SMSHNDLR_DONE) sms_text_copy(h->insert, a->text, kTextMax);
    smshndlr_text_answer_free(a);
    AfterTextPick(h, outcome);
    return 0;
}

OocWord MessagePicked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrMessageAnswer>(a1);
    // Remembered, because PictureChosen opens a note and so changes the wait state before the
    // tests below.
    const std::uint8_t w = h->wait;
    if (w != SMSMO_WAIT_PICK_PICTURE && w != SMSMO_WAIT_PICK_TEXT && w != SMSMO_WAIT_PICK_TEMPLATE) {
        smshndlr_message_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    const std::uint8_t outcome = a ? a->outcome : SMSHNDLR_FAILED;
    if (outcome == SMSHNDLR_DONE) {
        if (w == SMSMO_WAIT_PICK_PICTURE) PictureChosen(h, a->message);
        else smsmo_picked_text(a->message, h->insert);
    }
    smshndlr_message_answer_free(a);
    if (w == SMSMO_WAIT_PICK_PICTURE) {
        if (outcome == SMSHNDLR_DONE) return 0;  // the note runs
        if (outcome == SMSHNDLR_CANCELLED) return Exit(h), 0;
        return SendToEditor(h, EDIT_DELEG_REOPEN), 0;
    }
    if (w == SMSMO_WAIT_PICK_TEMPLATE) {
        if (outcome == SMSHNDLR_DONE) return ReplyTextSet(h, h->insert), 0;
        if (outcome == SMSHNDLR_CANCELLED) return Exit(h), 0;
        // A template pick that failed goes back to the reply list, as no text editor is open yet.
        return ReplyList(h), 0;
    }
    AfterTextPick(h, outcome);
    return 0;
}

OocWord Saved(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<SmshndlrSaveAnswer>(a1);
    if (h->wait != SMSMO_WAIT_SAVING) {
        smshndlr_save_answer_free(a);
        return 0;
    }
    h->handler = nullptr;
    SaveDone(h, a);
    // Freed only now, because SaveDone reads it. Nothing after SaveDone may use h, which may have
    // been deleted there.
    smshndlr_save_answer_free(a);
    return 0;
}

OocWord QueryRefused(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMO_WAIT_NUMBER_QUERY) return 0;
    h->query = nullptr;
    SM_Free(h->query_block);
    // Back drops the number and goes on editing; every other refusal ends the run.
    if (a1 == QUERY_BACK) return SendToEditor(h, EDIT_DELEG_REOPEN), 0;
    Exit(h);
    return 0;
}

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != SMSMO_WAIT_NUMBER_QUERY) return 0;
    h->query = nullptr;
    SM_Free(h->query_block);
    // Makes sure that the number ends within 48 characters before the text editor reads it.
    h->insert[48] = 0;
    SendToEditor(h, EDIT_DELEG_SET_TEXT, ooc_ptr(h->insert));
    return 0;
}

OocWord ReaderEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsreadOutcome>(a1);
    if (h->wait != SMSMO_WAIT_PREVIEW) {
        smsread_outcome_free(r);
        return 0;
    }
    h->reader = nullptr;
    // A missing answer counts as 0 and ends the run; 1 and 2 lead back to the text editor.
    const std::uint8_t outcome = r ? r->answer : 0;
    smsread_outcome_free(r);
    FreeWork(h);
    if (outcome == 1 || outcome == 2) return SendToEditor(h, EDIT_DELEG_REOPEN), 0;
    Exit(h);
    return 0;
}

OocWord Fetched(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<MfetchResult>(a1);
    if (h->wait != SMSMO_WAIT_FETCH) {
        sms_fetch_result_read(r, nullptr, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    h->fetch = nullptr;
    FetchDone(h, r);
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
        // Only a list that has answered may go on from here; wait was set to this state when its
        // answer came.
        if (h->wait != SMSMO_WAIT_LIST_CLOSING) return 0;
        h->list = nullptr;
        SM_Free(h->list_block);
        ListDone(h, Pop(h), h->list_end, h->chosen_item);
        return 0;
    }
    if (h->wait != SMSMO_WAIT_LIST) return 0;
    // The answer is only noted. The next step waits for OPT_DELEG_GONE, so it starts once the list
    // has really closed and h->list is free for another one.
    h->list_end = id == OPT_DELEG_BACK ? kListBack : id == OPT_DELEG_CHOSEN ? kListChosen : kListExit;
    h->chosen_item = static_cast<std::uint8_t>(a1);
    h->wait = SMSMO_WAIT_LIST_CLOSING;
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord reason, OocWord key) {
    H* h = Self(o);
    if (static_cast<std::uint16_t>(code) != kNoteEnded || h->wait != SMSMO_WAIT_NOTE)
        return ooc_send_super(&smsmoApplication_Class, o, id, code, reason, key);
    // A note ended with reason 1 or key 1 ends the run; every other end goes on with the step that
    // showed it.
    const bool exit = reason == 1 || key == 1;
    NoteDone(h, Pop(h), exit);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // The deletion that Finish has put off. It is the only expiry that still counts after the end
    // of the run.
    if (h->wait == SMSMO_WAIT_ENDED && h->retry == kRetryDelete) {
        h->timer_running = 0;
        ooc_send0(h, SMSMO_DELETE);
        return 0;
    }
    if (h->wait != SMSMO_WAIT_RETRY) return 0;
    h->timer_running = 0;
    const std::uint8_t what = h->retry;
    // Cleared before the second try, which may fail as well and arm the timer again.
    h->retry = kRetryNone;
    switch (what) {
    case kRetryClear: SendToEditor(h, EDIT_DELEG_RESUME_145); break;
    case kRetryFetch: OpenFetch(h); break;
    case kRetryHandler:
        // Save is not run again: the block it has built is still in save_block and goes out as it
        // is.
        h->handler = smshndlrApplication_create(0, h);
        if (!h->handler) return Retry(h, kRetryHandler), 0;
        h->wait = SMSMO_WAIT_SAVING;
        ooc_send1(h->handler, SMSHNDLR_SAVE, ooc_ptr(h->save_block));
        break;
    case kRetryPick: StartPick(h, h->pick_job, h->pick_kind, h->pick_reader, h->pick_wait); break;
    case kRetryEmail: OpenEmail(h); break;
    case kRetryDirect: SendDirect(h); break;
    default: break;
    }
    return 0;
}

// The SMS server's replies 0x15 and 0x17; the panel server's messages go
// to PanelApp.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The high byte of the key names the sending resource, and only the SMS server's messages are
    // taken here.
    if (!p || key >> 8 != SMS_SRV_RESOURCE) return ooc_send_super(&smsmoApplication_Class, o, id, a1, a2, a3);
    const std::uint32_t n = kmf_payload_available(p);
    const std::uint8_t msg = n >= 2 ? p[1] : 0;
    const std::uint8_t w = h->wait;
    if (n < 3) Log("a reply too short; read as failed");
    // With 2 bytes the message type is still known, so the step that waits for it goes on and
    // reads a null body as a failed reply.
    const std::uint8_t* body = n >= 3 ? p : nullptr;
    if (w == SMSMO_WAIT_READ_SEND_SET && msg == kSrvSetResp) SendSetRead(h, body, n);
    else if (w == SMSMO_WAIT_READ_SET_NAME && msg == kSrvSetResp) SetNameRead(h, body, n);
    else if (w == SMSMO_WAIT_READ_SET_COUNT && msg == kSrvSetCountResp) SetCountRead(h, body, n);
    // Freed here for all server messages, also for those that no step was waiting for. The steps
    // above only read it.
    CM_KMFMes_Free(p);
    return 0;
}

void Free(H* h) {
    // An object that was never registered must not be unregistered.
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
    if (g_instance == h) g_instance = nullptr;
    ooc_send0(h, OOC_DELETE);
}

// Freed once deleted and an options list that was running has gone.
void FreeWhenDone(H* h) {
    // Both conditions are needed: Delete has to be through, and a list that was still running has
    // to be gone. Delete and ListAnswer both call this, and the later of them frees the object.
    if (h->deleting == 2 && !h->list) Free(h);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // A second delete that arrives during the first one, or while a list is still closing, does
    // nothing.
    if (h->deleting) return 0;
    h->deleting = 1;
    // Nothing answers or continues from here on: a delegate that answers as
    // it is ended (the number query answers its close at once) finds the
    // editor ended, and the owner hears nothing.
    const std::uint8_t was = h->wait;
    h->wait = SMSMO_WAIT_ENDED;
    h->retry = kRetryNone;
    h->owner = nullptr;
    // Without its timer no retry or delayed deletion can reach the object after it is gone.
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    h->timer_running = 0;
    End(h->editor);
    // The options list reports that it is gone once its panel has closed,
    // and the editor is freed only after that report. A list still shown is
    // withdrawn without an answer; one that has answered is closing and ends
    // by itself; one that takes neither is ended.
    if (void* l = h->list) {
        if (!ooc_send1(l, OPT_DELEG_WITHDRAW, 0) && was != SMSMO_WAIT_LIST_CLOSING && h->list == l)
            ooc_send0(l, DLG_TERMINATE);
    }
    End(h->confirm);
    // The query and the fetch are told to close or cancel rather than being deleted, and their
    // fields are emptied first because they may answer during that call.
    if (void* q = h->query) {
        h->query = nullptr;
        ooc_send0(q, QUERY_DELEG_CLOSE);
    }
    if (void* f = h->fetch) {
        h->fetch = nullptr;
        ooc_send0(f, MFETCH_CANCEL_REQ);
    }
    End(h->handler);
    End(h->sender);
    End(h->reader);
    End(h->blank);
    End(h->email);
    sms_msg_free(h->message);
    h->message = nullptr;
    sms_msg_free(h->received);
    h->received = nullptr;
    SM_Free(h->edit_params);
    FreeWork(h);
    FreeSetNames(h);
    // No longer the running editor, even while its list closes.
    if (g_instance == h) g_instance = nullptr;
    // Up to here a list that reported itself gone only cleared h->list, as FreeWhenDone requires
    // 2. That keeps the object alive while the lines above still use it.
    h->deleting = 2;
    FreeWhenDone(h);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSMO_WRITE_TO_NUMBER, Start},
    {SMSMO_WRITE_EMAIL, Start},
    {SMSMO_SEND_DIRECT, Start},
    {SMSMO_WRITE_TEXT, Start},
    {SMSMO_WRITE_STORED, Start},
    {SMSMO_REPLY, Start},
    {SMSMO_SEND_STORED, Start},
    {SMSEMAIL_WRITE_ENDED, EmailEnded},
    {SMSSEND_RESULT_PICTURE, SenderResult},
    {SMSSEND_RESULT_PLAIN, SenderResult},
    {CONFQ_DELEG_ANSWER, Confirmed},
    {EDIT_DELEG_ENDED, EditorEnded},
    {EDIT_DELEG_OPTION, EditorOption},
    {SMSHNDLR_TEXT_ANSWER, TextPicked},
    {SMSHNDLR_MESSAGE_ANSWER, MessagePicked},
    {SMSHNDLR_SAVE_ANSWER, Saved},
    {QUERY_DELEG_NO_WORD, QueryRefused},
    {QUERY_DELEG_WORD, QueryAccepted},
    {SMSREAD_ANSWER_MESSAGE, ReaderEnded},
    {MFETCH_RESULT, Fetched},
    {OPT_DELEG_BACK, ListAnswer},
    {OPT_DELEG_KEY, ListAnswer},
    {OPT_DELEG_CHOSEN, ListAnswer},
    {OPT_DELEG_GONE, ListAnswer},
    {PANELAPP_NOTIFIED, Notified},
    {CM_TIMER_EXPIRY, TimerExpired},
    {CL_MESSAGE_IN, MessageIn},
    {SMSMO_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing null row of the event table.
const OocClass smsmoApplication_Class = {&smsmoApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                         "smsmoApplication"};

void* smsmoApplication_create(OocWord object, void* owner) {
    return SM_CreateSingle(g_instance, &smsmoApplication_Class, object, owner);
}

// For the owner, to release the block received with SMSMO_STORED_OUTCOME or SMSMO_REPLY_OUTCOME;
// null is accepted.
void smsmo_outcome_free(SmsEditorOutcome* outcome) {
    if (outcome) os_block_dealloc(outcome);
}

// The same for the byte that comes with SMSMO_SEND_STORED_OUTCOME.
void smsmo_mode_free(std::uint8_t* mode) {
    if (mode) os_block_dealloc(mode);
}

std::uint16_t smsmo_picture_room(std::uint16_t width, std::uint16_t height, bool ucs2) {
    // One bit for each pixel, rounded up to whole octets: 72 by 28 makes 2016 bits, or 252 octets.
    const std::uint32_t octets = (static_cast<std::uint32_t>(width) * height + 7) / 8;
    // A 16-bit value: a picture larger than the room wraps as it does on the phone.
    auto room = static_cast<std::uint16_t>(373u - octets);
    // The 72 by 28 picture leaves 373 - 252 = 121 characters, or 60 in UCS-2. One of 8 by 8 would
    // leave 365, which is cut to 183, or 91 in UCS-2.
    if (room > 183) room = 183;
    if (ucs2) room = static_cast<std::uint16_t>(room / 2);
    return room;
}

std::uint16_t smsmo_text_limit(const SmsMessage* message, const ucs2_char* text) {
    const std::uint16_t plain = PlainLimit(text);
    if (!HasPicture(message)) return plain;
    // The message's own data coding decides whether the room is halved. The smaller of the two
    // limits counts, so a picture can only lower what the text alone would allow.
    const std::uint16_t room = PictureRoom(message, message->dcs == SMS_DCS_UCS2 || sms_dcs_is_ucs2(message->dcs));
    return room < plain ? room : plain;
}

void smsmo_stored_text(const SmsEditRequest* r, ucs2_char* buffer) {
    // Done first, so a text that is left in place below is terminated as well.
    buffer[kTextMax] = 0;
    if (!r) return;
    // The order of the cases matters: a stored e-mail gives its body, and a reply puts the prefix
    // and subject in front of it. Only then does the message's plain text count.
    if (SmsEmailFields* f = r->message ? sms_msg_email_fields_get(r->message) : nullptr) {
        buffer[0] = 0;
        if (r->kind == 1) {
            // The reply prefix and the subject, 20 characters together.
            sms_text_copy(buffer, text_get(TEXT_ID(SMSMO_TXT_REPLY_PREFIX), text_current_language), 20);
            sms_text_append(buffer, f->subject, 20);
        }
        sms_text_append(buffer, f->body, kTextMax);
        sms_email_fields_free(f);
    } else if (r->message && r->message->text) {
        sms_text_copy(buffer, r->message->text, kTextMax);
    } else if (r->kind == 2 || r->memory == 5) {
        buffer[0] = 0;
    }
}

void smsmo_own_text(const SmsMessage* m, ucs2_char* buffer) {
    // A missing message gives an empty text.
    buffer[0] = 0;
    if (m) sms_text_copy(buffer, m->text, kTextMax);
}

void smsmo_picked_text(const SmsMessage* m, ucs2_char* buffer) { sms_picked_text(m, buffer); }

const ucs2_char* smsmo_text_buffer() { return g_text; }
void* smsmo_instance() { return g_instance; }
// With no running editor the state reads as ended.
std::uint8_t smsmo_wait() { return g_instance ? g_instance->wait : SMSMO_WAIT_ENDED; }

const ucs2_char* smsmo_note() {
    // The text belongs to the note that is shown, so there is none in any other state.
    if (!g_instance || g_instance->wait != SMSMO_WAIT_NOTE) return nullptr;
    // The note block holds the text's address as a number, which is turned back into a pointer
    // here.
    return reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(g_instance->note_block.text));
}

void* smsmo_delegate(std::uint8_t which) {
    H* h = g_instance;
    if (!h) return nullptr;
    switch (which) {
    case SMSMO_DELEG_EDITOR: return h->editor;
    case SMSMO_DELEG_LIST: return h->list;
    case SMSMO_DELEG_CONFIRM: return h->confirm;
    case SMSMO_DELEG_QUERY: return h->query;
    case SMSMO_DELEG_FETCH: return h->fetch;
    case SMSMO_DELEG_HANDLER: return h->handler;
    case SMSMO_DELEG_SENDER: return h->sender;
    case SMSMO_DELEG_READER: return h->reader;
    case SMSMO_DELEG_EMAIL: return h->email;
    case SMSMO_DELEG_BLANK: return h->blank;
    default: return nullptr;
    }
}

std::uint8_t smsmo_options(std::uint8_t* ids, std::uint8_t room) {
    if (!g_instance) return 0;
    const std::uint8_t n = g_instance->option_count < room ? g_instance->option_count : room;
    for (std::uint8_t i = 0; i < n; ++i) ids[i] = g_instance->option_ids[i];
    // Returns the full count even if fewer ids were copied: with 9 options and room for 4, four
    // are written and 9 is returned, so the caller can tell that some are missing.
    return g_instance->option_count;
}

// This pointer and the message below belong to the editor and are valid only until it replaces or
// frees them.
const EditDelegStart* smsmo_editor_params() { return g_instance ? g_instance->edit_params : nullptr; }
const SmsMessage* smsmo_message() { return g_instance ? g_instance->message : nullptr; }
std::uint8_t smsmo_set_number() { return g_instance ? g_instance->set_number : 0; }
