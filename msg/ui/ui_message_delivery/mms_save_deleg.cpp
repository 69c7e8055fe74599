// mms_save_delegApplication: its event table, the state machine over the
// internal event numbers and the actions. The actions push a marker on the
// state stack before they wait for a sub-dialogue, a note or the engine;
// the completing event pops it, and an event that finds another marker on
// top changes nothing.
#include "mms_save_deleg.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "mms_deleg_dialogs.h"
#include "mms_deleg_ui.h"
#include "msg_engine_interface.h"
#include "os_mem.h"
#include "text.h"

namespace {

using D = mms_save_delegApplication;

D* Self(void* o) { return static_cast<D*>(o); }

// Internal events.
enum : std::uint16_t {
    kEvWaitRequest = 3,
    kEvStart = 7,
    kEvConfirmed = 17,
    kEvNoteEnded = 23,
    kEvCancel = 34,
    kEvEvaluate = 35,
    kEvFolderAnswered = 52,
};

// Markers.
enum : std::uint16_t {
    kMkStartQuestion = 1,
    kMkEngine = 2,
    kMkFolder = 3,
    kMkNote = 4,
    kMkMemoryQuestion = 5,
    kMkNoteShown = 6,
};

constexpr std::uint8_t kTimerRunning = 4;
// Values of engine_answer. An answer may come while the wait note must still stay up, so it is
// kept here until Evaluate may act on it.
constexpr std::uint32_t kEngineWaiting = 255, kEngineDone = 0, kEngineFailed = 3;
// The store's result codes that lead to the memory question, and the one
// that stores a replaced message anew.
constexpr std::uint32_t kNoSpace = 5, kStoreFull = 6, kNoTarget = 4;
// The confirmation query's answers.
constexpr std::uint32_t kAnswerNew = 2, kAnswerBack = 5;
constexpr std::size_t kTextMax = 160;

void Trace(const char* text) { std::fprintf(stderr, "MMS_SAVE_DELEG : %s\n", text); }

void Push(D* d, std::uint16_t marker) { SM_StatePush(d->stack.stack(), marker); }
// Pops `marker` when it is on top; false (and nothing popped) otherwise.
bool Pop(D* d, std::uint16_t marker) {
    // Depth is tested first because an empty stack has no top to compare.
    if (d->stack.depth == 0 || d->stack.ids[d->stack.depth - 1] != marker) return false;
    SM_StatePop(d->stack.stack());
    return true;
}
std::uint16_t Top(const D* d) { return d->stack.depth ? d->stack.ids[d->stack.depth - 1] : 0; }

void Machine(D* d, std::uint16_t event);

// ---- Panels and timer ----

void Show(D* d) {
    SM_PanelRequest(d, SM_REQUEST_OPEN_ANEW, MMS_SAVE_WAIT_ENGINE, &d->panel_state,
                    const_cast<PANEL_DEFINITION*>(&mms_save_wait_note), 0, &d->pending_data, &d->pending_argument,
                    &d->shown_state);
}

void Hide(D* d) {
    SM_PanelRequest(d, SM_REQUEST_GIVE_UP, 0, &d->panel_state, nullptr, 0, &d->pending_data, &d->pending_argument,
                    &d->shown_state);
}

void StopTimer(D* d) {
    if (d->timer) CM_Timer_Stop(d->timer);
    // With the state at 0, TimerExpiry drops an expiry that was already on its way when the timer
    // was stopped.
    d->timer_state = 0;
}

// ---- Texts ----

// A copy of `text` on the message engine's heap (none when it cannot be
// made).
ucs2_char* Copy(const ucs2_char* text) {
    // Cuts the text at 160 characters. A null text gives an empty string, so a null result here
    // means that the allocation failed.
    std::size_t n = 0;
    while (text && text[n] && n < kTextMax) ++n;
    auto* copy = static_cast<ucs2_char*>(msgeng_zalloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!copy) return nullptr;
    for (std::size_t i = 0; i < n; ++i) copy[i] = text[i];
    copy[n] = 0;
    return copy;
}

// Text 613 with text 593 of the missing kilobytes, rounded up.
ucs2_char* MemoryQuestion(std::uint32_t shortfall) {
    ucs2_char digits[12];
    // Whole kilobytes plus one: 1500 bytes give 2, 300 give 1, and an exact 1024 also gives 2, so
    // the question never names 0.
    text_number_format(shortfall / 1024 + 1, digits);
    // The formatted amount is moved into a local array before it serves as the argument of the
    // second text_format, for the reason given in Finished.
    ucs2_char amount[kTextMax + 1];
    const ucs2_char* a = text_format(TEXT_ID(MMS_TXT_KILOBYTES_FORMAT), digits);
    std::size_t n = 0;
    for (; a && a[n] && n < kTextMax; ++n) amount[n] = a[n];
    amount[n] = 0;
    return Copy(text_format(TEXT_ID(MMS_TXT_MEMORY_FULL_FORMAT), amount));
}

// ---- Owner ----

void AnswerOwner(D* d) {
    // The owner gets the address of the reference slot, not the reference. The slot is null after
    // a replace, a failure or a cancel. EndSequence does not delete what is in it, so a stored
    // message's reference is the owner's to take during this call.
    if (d->owner) ooc_send(d->owner, MMS_SAVE_DELEG_RESULT, d->result, ooc_ptr(&d->result_reference), 0);
}

// The terminate sent to this same object runs Delete, which may free the instance before the send
// returns. Callers therefore return straight after Finish or AnswerAndFinish and touch nothing of
// d.
void Finish(D* d) {
    msgeng_folder_release(d->drafts);
    d->drafts = nullptr;
    d->top_state = MMS_SAVE_IDLE;
    ooc_send0(d, DLG_TERMINATE);
}

void AnswerAndFinish(D* d) {
    AnswerOwner(d);
    Finish(d);
}

// ---- Sub-dialogues ----

void FreeConfirmation(D* d) {
    // The memory question's text is note_text itself, so block and text live until the answer is
    // in and go together. After the start question note_text is still null.
    SM_Free(d->confirmation_block);
    msgeng_wstr_free(&d->note_text);
}

// Asks the question in the confirmation block; an answer the query gives
// at once arrives in top state 2.
void Ask(D* d) {
    // Set before the query exists, because ConfirmationAnswer ignores an answer in any other top
    // state, including the one sent below when no query could be created.
    d->top_state = MMS_SAVE_WAIT_CONFIRMATION;
    d->confirmation = confq_delegApplication_create(0, d);
    if (!d->confirmation) {
        Trace("no confirmation query; answered as by the End key");
        ooc_send1(d, CONFQ_DELEG_ANSWER, kAnswerBack);
        return;
    }
    ooc_send1(d->confirmation, CONFQ_DELEG_QUESTION, ooc_ptr(d->confirmation_block));
}

void OpenFolder(D* d) {
    d->folder_request->mode = MMS_FOLDER_MODE_CHOOSE;
    // As in Ask, the state is set first so that an answer given at once is accepted. Without a
    // dialog, answer 7 goes through FolderAnswered and ends the save as not stored.
    d->top_state = MMS_SAVE_WAIT_FOLDER;
    d->folder_deleg = mms_deleg_folder_create(d);
    if (!d->folder_deleg) {
        Trace("no folder dialog; nothing freed");
        ooc_send1(d, MMS_FOLDER_RESULT, MMS_FOLDER_NOTHING);
        return;
    }
    ooc_send1(d->folder_deleg, MMS_FOLDER_START, ooc_ptr(d->folder_request));
}

// ---- Engine ----

// The store or the replace; without a message store (the engine not
// started) or a message to replace, as the store's failure.
void Store(D* d) {
    // Set before the engine is called, as Delete relies on it to know that a completion is still
    // to come. The failure this function sends itself clears it in the same way, through
    // DeferredDelete.
    d->engine_busy = 1;
    // Mode 0 needs the drafts folder, any other mode the message to replace. The failure sent here
    // carries code 0, which matches none of the special codes, so it ends in the plain "not done"
    // note.
    if (d->request.mode == 0 ? !d->drafts : !d->target) {
        Trace("no message store or no message to replace; not stored");
        ooc_send(d, d->request.mode == 0 ? MMS_SAVE_EV_STORE_FAILED : MMS_SAVE_EV_REPLACE_FAILED, 0, 0, 0);
        return;
    }
    if (d->request.mode == 0)
        msgeng_folder_store(d->drafts, d->message, d, MMS_SAVE_EV_STORED, MMS_SAVE_EV_STORE_FAILED);
    else
        msgeng_ref_rewrite(d->target, d->message, d, MMS_SAVE_EV_REPLACED, MMS_SAVE_EV_REPLACE_FAILED);
}

void EngineWait(D* d) {
    d->top_state = MMS_SAVE_WAIT_ENGINE;
    // These three fields are set before Store, because Store can send a failure to this object at
    // once. Evaluate then finds the minimum time pending, notes the failure and returns, and the
    // timer's expiry later brings up the note.
    d->minimum_pending = 1;
    d->engine_answer = kEngineWaiting;
    d->cancel_requested = 0;
    Store(d);
    if (d->timer_state != kTimerRunning) {
        if (d->timer) CM_Timer_Start(d->timer, MMS_SAVE_WAIT_TICKS);
        d->timer_state = kTimerRunning;
    }
    // Skipped while the wait note is the one already shown.
    if (d->shown_state != MMS_SAVE_WAIT_ENGINE) Show(d);
}

// ---- Steps ----

void Start(D* d) {
    d->storage = msgeng_storage_get();
    // No storage leaves drafts null; nothing fails here, as Store turns that into a store failure.
    // The folder is released in Finish or, if the delegate is deleted earlier, in EndSequence.
    d->drafts = d->storage ? msgeng_drafts_folder(d->storage) : nullptr;
    d->message = d->request.message;
    d->target = d->request.target;
    d->result = MMS_SAVE_STORED;
    d->new_reference = nullptr;
    if (d->request.mode == 0) d->target = nullptr;
    // Mode 1 asks first whether to save as a new message; the engine starts from Confirmed. Other
    // modes go straight to the engine.
    if (d->request.mode == 1) {
        // The marker tells Confirmed which of the two questions was answered. It is pushed before
        // Ask because the answer may arrive inside Ask, and popped again when there is no memory
        // for the question.
        Push(d, kMkStartQuestion);
        ConfqDelegQuestion* q = SM_Alloc(&d->confirmation_block);
        d->outcome = MMS_SAVE_OUTCOME_NONE;
        if (!q) {
            Trace("no memory for the question");
            Pop(d, kMkStartQuestion);
            d->result = MMS_SAVE_CANCELLED;
            AnswerAndFinish(d);
            return;
        }
        *q = ConfqDelegQuestion{TEXT_ID(MMS_TXT_SAVE_NEW_QUESTION), 0, TEXT_ID(MMS_TXT_NO),
                                TEXT_ID(MMS_TXT_YES), {0, 0}};
        Ask(d);
        return;
    }
    Push(d, kMkEngine);
    EngineWait(d);
}

void Finished(D* d) {
    StopTimer(d);
    Hide(d);
    // Lies above the engine marker, which stays on the stack until NoteEnded takes off all three:
    // note shown, note, engine.
    Push(d, kMkNote);
    text_param* note = SM_Alloc(&d->note_block);
    msgeng_wstr_free(&d->note_text);
    const ucs2_char* text = TEXT_ID(MMS_TXT_NOT_DONE);
    if (d->result == MMS_SAVE_STORED) {
        // The argument is copied first: the format's own text comes through
        // the buffer text_get uses.
        ucs2_char* what = Copy(text_get(TEXT_ID(MMS_TXT_DRAFTS), text_current_language));
        // If either copy fails, the text stays null and the branch below ends the note without
        // showing it.
        d->note_text = what ? Copy(text_format(TEXT_ID(MMS_TXT_SAVED_FORMAT), what)) : nullptr;
        msgeng_wstr_free(&what);
        text = d->note_text;
    }
    Push(d, kMkNoteShown);
    // Set before the notification below, which Notified takes in this state alone. Its detail 2
    // differs from the End key's 1, so NoteEnded leaves the result as it is and the owner still
    // hears that the message was stored.
    d->top_state = MMS_SAVE_NOTE;
    if (!note || !text) {
        Trace("no memory for the note; ended as by its time");
        ooc_send(d, PANELAPP_NOTIFIED, MMS_NOTIFY_NOTE_ENDED, 2, 0);
        return;
    }
    *note = text_param_make(text);
    ooc_send(d, PANELAPP_NOTE_1,
             ooc_ptr(d->result == MMS_SAVE_STORED ? mms_information_note() : mms_error_note()), ooc_ptr(note), 0);
}

void MemoryFull(D* d) {
    StopTimer(d);
    Hide(d);
    // The engine marker goes because this attempt is over; FolderAnswered pushes a new one for the
    // next. The folder marker lies under the question's, so that it is on top once the question is
    // answered.
    Pop(d, kMkEngine);
    Push(d, kMkFolder);
    // Allocated before the user is asked, so OpenFolder can fill the block without a check of its
    // own.
    MmsFolderStart* f = SM_Alloc(&d->folder_request);
    Push(d, kMkMemoryQuestion);
    ConfqDelegQuestion* q = SM_Alloc(&d->confirmation_block);
    d->outcome = MMS_SAVE_OUTCOME_QUESTION;
    msgeng_wstr_free(&d->note_text);
    d->note_text = MemoryQuestion(d->shortfall);
    if (!f || !q || !d->note_text) {
        Trace("no memory for the question");
        // Undoes both allocations and both markers. The result is still the failure set in
        // Evaluate, and that is what the owner hears.
        FreeConfirmation(d);
        SM_Free(d->folder_request);
        Pop(d, kMkMemoryQuestion);
        Pop(d, kMkFolder);
        AnswerAndFinish(d);
        return;
    }
    *f = MmsFolderStart{};
    *q = ConfqDelegQuestion{d->note_text, 0, TEXT_ID(MMS_TXT_BACK), TEXT_ID(MMS_TXT_CLEAR), {0, 0}};
    Ask(d);
}

// The message to replace was not there, so it is stored as a new one. The wait note stays up and
// its minimum time is not started again, so the next completion is acted on at once.
void RetryAsNew(D* d) {
    if (d->request.mode != 1) {
        Finished(d);
        return;
    }
    d->engine_answer = kEngineWaiting;
    // With mode 0 a second code 4 ends in Finished, so this retry happens once at most.
    d->request.mode = 0;
    Store(d);
}

// Joins two events that may come in either order: the engine's completion and the end of the wait
// note's minimum time. For example, a store done early sets the answer to 0 and returns; the
// expiry then clears minimum_pending and runs on to the note. If the expiry comes first, the
// completion runs on by itself.
void Evaluate(D* d) {
    switch (d->outcome) {
    case MMS_SAVE_OUTCOME_REPLACED:
    case MMS_SAVE_OUTCOME_STORED:
        // Noted before the cancel is run again: Cancel would otherwise find the engine still
        // waiting and just set its flag once more. A requested cancel does not wait for the
        // minimum time.
        d->engine_answer = kEngineDone;
        if (d->cancel_requested) {
            Machine(d, kEvCancel);
            return;
        }
        break;
    case MMS_SAVE_OUTCOME_REPLACE_FAILED:
    case MMS_SAVE_OUTCOME_STORE_FAILED:
        d->engine_answer = kEngineFailed;
        if (d->cancel_requested) {
            Machine(d, kEvCancel);
            return;
        }
        break;
    case MMS_SAVE_OUTCOME_TIME_OVER: d->minimum_pending = 0; break;
    default: break;
    }
    if (d->minimum_pending) return;
    if (d->engine_answer == kEngineDone) {
        d->result = MMS_SAVE_STORED;
        // The reference moves to the owner's slot. Clearing new_reference keeps EndSequence from
        // deleting it.
        d->result_reference = d->new_reference;
        d->new_reference = nullptr;
        Finished(d);
    } else if (d->engine_answer == kEngineFailed) {
        d->result = MMS_SAVE_FAILED;
        // Codes 5 and 6 offer to free memory, code 4 tries a new message if this was a replace,
        // and other codes, 0 among them, show the error note.
        if (d->failure_code == kNoSpace || d->failure_code == kStoreFull) MemoryFull(d);
        else if (d->failure_code == kNoTarget) RetryAsNew(d);
        else Finished(d);
    }
}

void Confirmed(D* d) {
    const std::uint32_t a = d->confirmation_answer;
    const bool is_new = a == kAnswerNew, back = a == kAnswerBack;
    // Holds when the save ends here. If the engine is started instead, Evaluate or Cancel sets the
    // result afresh.
    if (is_new) d->result = MMS_SAVE_NOT_STORED;
    if (back) d->result = MMS_SAVE_CANCELLED;
    // Both questions give the same answer codes, so the marker on top decides their meaning.
    // Answer 2 at the start question stores a new message, but at the memory question it ends the
    // save as not stored.
    switch (Top(d)) {
    case kMkStartQuestion:
        Pop(d, kMkStartQuestion);
        FreeConfirmation(d);
        if (back) {
            AnswerAndFinish(d);
            return;
        }
        // An answer that is neither 2 nor 5 leaves the mode at 1, so the existing message is
        // replaced.
        if (is_new) d->request.mode = 0;
        Push(d, kMkEngine);
        EngineWait(d);
        return;
    case kMkMemoryQuestion:
        Pop(d, kMkMemoryQuestion);
        FreeConfirmation(d);
        if (is_new || back) {
            Pop(d, kMkFolder);
            SM_Free(d->folder_request);
            AnswerAndFinish(d);
            return;
        }
        // The folder marker and its request block are kept for the dialog; FolderAnswered takes
        // both away.
        OpenFolder(d);
        return;
    default: return;
    }
}

void FolderAnswered(D* d) {
    if (Top(d) != kMkFolder) return;
    bool ends = true;
    // Answers 7 and 8 end the save. Others, such as 9 for a deleted message or 10 for an
    // unreadable folder, start the store again, which may lead back to the memory question.
    if (d->folder_answer == MMS_FOLDER_NOTHING) d->result = MMS_SAVE_NOT_STORED;
    else if (d->folder_answer == MMS_FOLDER_EXIT) d->result = MMS_SAVE_CANCELLED;
    else ends = false;
    Pop(d, kMkFolder);
    SM_Free(d->folder_request);
    if (ends) {
        AnswerAndFinish(d);
        return;
    }
    Push(d, kMkEngine);
    EngineWait(d);
}

void Cancel(D* d) {
    if (d->engine_answer == kEngineWaiting) {
        // A running store is not stopped. The request is remembered, and Evaluate comes back here
        // when the completion arrives.
        d->cancel_requested = 1;
        return;
    }
    d->result = MMS_SAVE_CANCELLED;
    if (d->engine_answer == kEngineDone) {
        // The message was stored before the cancel took effect, so the owner hears that as a
        // result of its own. It gets no reference, hence the one held here is deleted.
        d->result = MMS_SAVE_STORED_CANCELLED;
        msgeng_ref_delete_object(d->new_reference);
        d->new_reference = nullptr;
    }
    StopTimer(d);
    Hide(d);
    Pop(d, kMkEngine);
    AnswerAndFinish(d);
}

void NoteEnded(D* d) {
    if (d->note_detail == MMS_NOTE_BY_END_KEY) {
        // The End key closes the note but cannot undo the store. The reference is deleted and its
        // slot cleared before the owner gets the slot's address; after a replace the slot is null
        // already.
        if (d->result == MMS_SAVE_STORED) {
            d->result = MMS_SAVE_STORED_CANCELLED;
            msgeng_ref_delete_object(d->result_reference);
            d->result_reference = nullptr;
        } else {
            d->result = MMS_SAVE_CANCELLED;
        }
    }
    // The upper marker must go first. If it is not on top, the second Pop is not tried and nothing
    // is freed or answered.
    if (!Pop(d, kMkNoteShown) || !Pop(d, kMkNote)) return;
    SM_Free(d->note_block);
    msgeng_wstr_free(&d->note_text);
    Pop(d, kMkEngine);
    AnswerAndFinish(d);
}

void Machine(D* d, std::uint16_t event) {
    switch (event) {
    case kEvWaitRequest: d->top_state = MMS_SAVE_WAIT_REQUEST; return;
    case kEvStart: Start(d); return;
    case kEvConfirmed: Confirmed(d); return;
    case kEvNoteEnded: NoteEnded(d); return;
    case kEvCancel: Cancel(d); return;
    case kEvEvaluate: Evaluate(d); return;
    case kEvFolderAnswered: FolderAnswered(d); return;
    default: return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class is constructed first; the clearing below then starts behind the PanelApp part
    // and leaves that part alone.
    ooc_send_super(&mms_save_delegApplication_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    // The create function stored the owner before construction, so it is carried over the
    // clearing.
    void* owner = d->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof(D) - sizeof(PanelApp));
    d->owner = owner;
    d->top_state = MMS_SAVE_IDLE;
    // The deepest use is three markers, engine, note and note shown, so four places are enough.
    d->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t* const kNoSubscriptions[] = {nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    d->timer = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_ONESHOT, 1, o));
    CM_ComMgr_SetReady(o);
    // Last step: requests are refused until the timer exists and the object is registered.
    Machine(d, kEvWaitRequest);
    return ooc_ptr(o);
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* r = ooc_as<const MmsSaveRequest>(a1);
    // One request per instance, as Start leaves this state. The block is copied, but the message
    // and target it points to must outlive the save; nothing here deletes them.
    if (d->top_state != MMS_SAVE_WAIT_REQUEST || !r) return 0;
    d->request = *r;
    Machine(d, kEvStart);
    return 0;
}

OocWord ConfirmationAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->top_state != MMS_SAVE_WAIT_CONFIRMATION) return 0;
    d->confirmation_answer = static_cast<std::uint32_t>(a1);
    // The query ends with its answer.
    if (void* q = d->confirmation) {
        // The field is cleared first so that EndSequence does not end the query a second time. The
        // query is told to end before Confirmed frees the block and text it was given.
        d->confirmation = nullptr;
        ooc_send0(q, DLG_TERMINATE);
    }
    Machine(d, kEvConfirmed);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord);

// A completion after a delete: what it hands over is dropped and the
// delete is done now. False when no delete waited for it.
bool DeferredDelete(D* d, MessageReference* handed) {
    // Cleared first, or the Delete below would find the engine busy and defer itself again. After
    // a true return the instance may be gone, so the completion handlers leave at once.
    d->engine_busy = 0;
    if (!d->delete_deferred) return false;
    msgeng_ref_delete_object(handed);
    d->delete_deferred = 0;
    Delete(d, DLG_TERMINATE, 0, 0, 0);
    return true;
}

OocWord Stored(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    if (DeferredDelete(d, ooc_as<MessageReference>(a1))) return 0;
    if (d->top_state != MMS_SAVE_WAIT_ENGINE) return 0;
    // Held by this object until Evaluate passes it on or Cancel or EndSequence deletes it.
    d->new_reference = ooc_as<MessageReference>(a1);
    d->extra = a2;
    d->outcome = MMS_SAVE_OUTCOME_STORED;
    Machine(d, kEvEvaluate);
    return 0;
}

OocWord Failed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    if (DeferredDelete(d, nullptr)) return 0;
    if (d->top_state != MMS_SAVE_WAIT_ENGINE) return 0;
    d->extra = a1;
    // The code chooses the branch in Evaluate. The shortfall in bytes is used for the memory
    // question alone.
    d->failure_code = static_cast<std::uint32_t>(a2);
    d->shortfall = static_cast<std::uint32_t>(a3);
    d->outcome = id == MMS_SAVE_EV_STORE_FAILED ? MMS_SAVE_OUTCOME_STORE_FAILED : MMS_SAVE_OUTCOME_REPLACE_FAILED;
    Machine(d, kEvEvaluate);
    return 0;
}

OocWord Replaced(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (DeferredDelete(d, nullptr)) return 0;
    if (d->top_state != MMS_SAVE_WAIT_ENGINE) return 0;
    d->extra = a1;
    // No reference comes with a replace, so new_reference stays null and the owner's slot with it.
    d->outcome = MMS_SAVE_OUTCOME_REPLACED;
    Machine(d, kEvEvaluate);
    return 0;
}

OocWord FolderAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->top_state != MMS_SAVE_WAIT_FOLDER) return 0;
    // Unlike the confirmation query, the folder dialog is not sent a terminate.
    d->folder_deleg = nullptr;  // it ends with its answer
    d->folder_answer = static_cast<std::uint32_t>(a1);
    Machine(d, kEvFolderAnswered);
    return 0;
}

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    // The id must be this object's timer and the timer must count as running, so an expiry left
    // over from before StopTimer cannot shorten a later wait.
    if (static_cast<std::uint32_t>(a1) != d->timer || d->timer_state != kTimerRunning) return 0;
    d->timer_state = 0;
    d->outcome = MMS_SAVE_OUTCOME_TIME_OVER;
    Machine(d, kEvEvaluate);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    // The notification type is in the low 16 bits. The state test drops a late one, such as a
    // cancel key pressed just as the wait note gave way to the result note.
    const auto type = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (type == MMS_NOTIFY_NOTE_ENDED && d->top_state == MMS_SAVE_NOTE) {
        d->note_detail = a2;
        Machine(d, kEvNoteEnded);
    } else if (type == MMS_NOTIFY_CANCEL && d->top_state == MMS_SAVE_WAIT_ENGINE) {
        Machine(d, kEvCancel);
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    // Any other answer means there is nothing to fill, and the panel state is left as it is.
    if (SM_PanelOpened(d, &d->panel_state) != SM_Next::fill) return 0;
    if (d->shown_state == MMS_SAVE_WAIT_ENGINE) {
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_TEXT, ooc_ptr(TEXT_ID(MMS_TXT_SAVING)), 0);
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_MODE, MMS_WAIT_MODE, 0);
        ooc_send(d, PANELAPP_COMMAND, MMS_WAIT_CMD_CANCEL_KEY, 0, 0);
    }
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

// Unregisters, tells the owner and frees the instance with what it holds.
void EndSequence(D* d) {
    SM_Free(d->confirmation_block);
    SM_Free(d->folder_request);
    SM_Free(d->note_block);
    msgeng_wstr_free(&d->note_text);
    msgeng_folder_release(d->drafts);
    d->drafts = nullptr;
    // Still set when the delegate is deleted after the store completed but before the note's
    // minimum time was over.
    msgeng_ref_delete_object(d->new_reference);
    d->new_reference = nullptr;
    // A query is still open here if the delegate was ended from outside while its question was up.
    if (d->confirmation) ooc_send0(d->confirmation, DLG_TERMINATE);
    d->confirmation = nullptr;
    void* owner = d->owner;
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    // The owner is told after the unregistering and before the instance is freed, which must come
    // last.
    if (owner) ooc_send0(owner, MMS_SAVE_DELEG_ENDED);
    ooc_send0(d, OOC_DELETE);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    // Second way to the end: when Delete found a panel still up, the rest of the work is done here
    // once it has closed.
    if (SM_PanelClosed(d, &d->panel_state, &d->pending_data, &d->pending_argument) == SM_Next::end) EndSequence(d);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->engine_busy) {
        // The engine's completion will come to this object: the delete
        // waits for it.
        StopTimer(d);
        // In the idle state a folder or confirmation answer, a cancel or an ended note is ignored.
        // DeferredDelete later calls Delete again with the engine no longer busy.
        d->top_state = MMS_SAVE_IDLE;
        d->delete_deferred = 1;
        return 0;
    }
    if (d->timer) CM_Timer_Delete(d->timer);
    // Cleared so that a second terminate, sent while the panel is still closing, does not delete
    // the timer again.
    d->timer = 0;
    d->timer_state = 0;
    if (d->panel_state != SM_PANEL_NONE) d->top_state = MMS_SAVE_IDLE;
    // Without a panel the instance ends now and d is gone afterwards; otherwise Closed finishes
    // it.
    if (SM_EndRequested(d, &d->panel_state) == SM_Next::end) EndSequence(d);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MMS_SAVE_DELEG_REQUEST, Request},
    {CONFQ_DELEG_ANSWER, ConfirmationAnswer},
    {MMS_SAVE_EV_STORED, Stored},
    {MMS_SAVE_EV_STORE_FAILED, Failed},
    {MMS_SAVE_EV_REPLACE_FAILED, Failed},
    {MMS_SAVE_EV_REPLACED, Replaced},
    {MMS_FOLDER_RESULT, FolderAnswer},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {DLG_TERMINATE, Delete},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing {0, nullptr} entry, so a new event needs just its line in the
// table.
const OocClass mms_save_delegApplication_Class = {&mms_save_delegApplication_Class, &PanelApp_Class, kEvents,
                                                  static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                  sizeof(mms_save_delegApplication), "mms_save_delegApplication"};

void* mms_save_delegApplication_create(OocWord, void* owner) {
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    // Construct registers the object; the index is preset so that EndSequence can tell an instance
    // that never got that far and skip the unregistering.
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->owner = owner;
    ooc_new(&mms_save_delegApplication_Class, d, 0, 0);
    return d;
}
