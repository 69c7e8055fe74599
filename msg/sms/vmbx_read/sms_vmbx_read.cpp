// smsvmbx_readApplication: the start by kind, the options list, the message
// reader and use details, the number delegate's answers, the pauses and
// the call.
#include "sms_vmbx_read.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_ui_params.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_read_internal.h"
#include "smsread.h"
#include "text.h"
#include "udd.h"
#include "wait_deleg.h"

namespace {

using A = smsvmbx_readApplication;

A* Self(void* o) { return static_cast<A*>(o); }

// The running reader, or null. End clears it before the object itself is gone, so a reader that is
// only waiting for its panel to close no longer counts as the live one.
A* g_live = nullptr;

void Log(const char* text) { std::fprintf(stderr, "SMSVMBXR: %s\n", text); }

// Copies at most max characters and ends the copy with a zero, so out needs room for max + 1. With
// max 3, "12345" becomes "123" with the zero at out[3]. A null text gives an empty string.
void CopyCut(ucs2_char* out, const ucs2_char* text, std::uint16_t max) {
    std::uint16_t n = 0;
    for (; text && text[n] && n < max; ++n) out[n] = text[n];
    out[n] = 0;
}

// These kinds go straight from Begin to the message reader and never see the options list, so
// ReaderAnswer ends them instead of returning to it.
bool ShownAtOnce(std::uint8_t kind) {
    return kind == SMSVMBX_READ_FAX_SHOW || kind == SMSVMBX_READ_EMAIL_SHOW || kind == SMSVMBX_READ_OTHER_SHOW;
}
// Kinds that may start with the options list. ReaderAnswer uses the same test to decide whether
// leaving the message leads back to that list.
bool WithOptions(std::uint8_t kind) {
    return kind == SMSVMBX_READ_VOICE || kind == SMSVMBX_READ_FAX || kind == SMSVMBX_READ_EMAIL;
}

// ---- Panel and ending ----

void PanelOpen(A* a) {
    SM_PanelRequest(a, SM_REQUEST_OPEN, SMSVMBX_READ_PANEL, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&wait_deleg_waiting_panel), 0, &a->pending_descriptor,
                    &a->pending_parent, &a->panel_id);
}

// The save record and the message reader's parameters hold pointers to the number and the message.
// End therefore ends the delegates before it calls this.
void FreeOwned(A* a) {
    sms_msg_free(a->message);
    a->message = nullptr;
    SM_Free(a->number);
    SM_Free(a->options_params);
    SM_Free(a->deleg_params);
}

// Ends the running delegates, frees what the reader holds and deletes it.
void End(A* a) {
    // End can be reached again through Delete. Setting the finished state first makes a second
    // call do nothing, and makes the answer handlers drop whatever arrives while the delegates are
    // being ended.
    if (a->wait == SMSVMBX_R_FINISHED) return;
    a->wait = SMSVMBX_R_FINISHED;
    if (g_live == a) g_live = nullptr;
    if (a->timer_pending) CM_Timer_Stop(a->timer);
    a->timer_pending = 0;
    // Delegates still running (the owner ended the reader) are ended
    // without their answers.
    if (a->options) ooc_send0(a->options, OPT_DELEG_WITHDRAW);
    if (a->reader) ooc_send0(a->reader, SMSREAD_END);
    if (a->number_deleg) ooc_send0(a->number_deleg, SMSVMBX_DELETE);
    if (a->udd) ooc_send0(a->udd, UDD_CANCEL);
    a->options = a->reader = a->number_deleg = a->udd = nullptr;
    FreeOwned(a);
    // Delete now finds the finished state and goes on to the panel. If no panel has to close
    // first, the object is deleted inside this send, so callers must not touch it after End
    // returns.
    ooc_send0(a, SMSVMBX_READ_DELETE);
}

void MenuNotify(A* a) { SM_MenuNotify(a, a->menu_item); }

// ---- Pauses ----

void Pause(A* a, std::uint16_t step) {
    // The step waits on the state stack until Timer pops and runs it, so it runs from the timer's
    // event and not inside the answer that led to it. At most one step is stacked at a time. While
    // the wait is PAUSE, delegate answers are ignored.
    SM_StatePush(a->stack.stack(), step);
    a->wait = SMSVMBX_R_PAUSE;
    a->timer_pending = SMSVMBX_READ_TIMER_PENDING;
    CM_Timer_Start(a->timer, SMSVMBX_READ_PAUSE_TICKS);
}

// ---- Steps ----

void ShowOptions(A* a);
void ShowMessage(A* a);

// Index, note flag and mode are kept in the reader, so a retry after the pause asks exactly the
// same question. The retry repeats until a delegate can be created or the reader is ended.
void AskNumber(A* a) {
    a->number_deleg = smsvmbx_numberApplication_create(0, a);
    if (!a->number_deleg) {
        Log("number delegate busy; asked again after a pause");
        return Pause(a, SMSVMBX_STEP_ASK);
    }
    // Set before the send, because NumberAnswer drops any answer that arrives in another wait,
    // including one given during the send itself.
    a->wait = SMSVMBX_R_NUMBER;
    ooc_send(a->number_deleg, SMSVMBX_START, a->index, a->note_first, a->number_mode);
}

// Asks for the stored number without questioning the user. A number leads through a pause to Dial;
// an empty one leads to NoNumber.
void CallMailbox(A* a) {
    a->number_mode = static_cast<std::uint8_t>(SMSVMBX_MODE_GET);
    a->note_first = 0;
    AskNumber(a);
}

// Only edits: the answer is not read for a number and nothing is dialled. NumberAnswer notifies
// the menu and ends the reader.
void EditNumber(A* a) {
    a->number_mode = static_cast<std::uint8_t>(SMSVMBX_MODE_EDIT);
    a->note_first = 0;
    AskNumber(a);
}

void SaveNumber(A* a) {
    a->number_deleg = smsvmbx_numberApplication_create(0, a);
    if (!a->number_deleg) {
        Log("number delegate busy; the save after a pause");
        return Pause(a, SMSVMBX_STEP_SAVE);
    }
    // The record is a field and points to the reader's own number buffer, so both outlive this
    // function while the delegate works. The number must stay unchanged until Saved, which dials
    // it.
    a->save = SmsvmbxSaveRecord{a->index, a->number};
    a->wait = SMSVMBX_R_SAVING;
    ooc_send1(a->number_deleg, SMSVMBX_SAVE, ooc_ptr(&a->save));
}

// Judged by the index and not by the start kind. Begin has already forced the index for fax and
// email starts, so a fax start given with another mailbox index still yields the fax call kind.
std::uint8_t CallKind(const A* a) {
    if (a->index == SMSVMBX_INDEX_EMAIL) return SMSVMBX_CALL_KIND_EMAIL;
    if (a->index == SMSVMBX_INDEX_FAX) return SMSVMBX_CALL_KIND_FAX;
    return SMSVMBX_CALL_KIND_VOICE;
}

// The call through Dial GSM Common; the reader then ends. Its answer goes
// to the reader's class, which outlives the reader and ignores it.
void Dial(A* a) {
    void* dialler = dial_gsm_common_find();
    if (!dialler || !a->number || !a->number[0]) {
        Log("no dialler or no number; not called");
        return End(a);
    }
    // The cut is one less than the array's size, which leaves the last element for the ending
    // zero. The name lives on this stack and End frees the number, so the request's pointers hold
    // only during the send.
    ucs2_char name[SMSVMBX_NUMBER_MAX * 4 + 1];
    CopyCut(name, text_get(TEXT_ID(SMSVMBX_TXT_CALL_NAME), text_current_language),
            static_cast<std::uint16_t>(std::size(name) - 1));
    dial_request r{};
    r.name = name;
    r.number = a->number;
    r.call_kind = CallKind(a);
    r.name_type = 0;
    r.requester = const_cast<OocClass*>(&smsvmbx_readApplication_Class);
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&r), 1, 0);
    End(a);
}

// An empty number from the delegate: one taken out of the message's text is
// saved first; without one the user is asked.
void NoNumber(A* a) {
    // Reached only in mode GET. Both ways out avoid a loop: a number found in the text is saved
    // and then dialled, and otherwise the mode becomes GET_ASK, in which another empty answer ends
    // the reader.
    const ucs2_char* text = a->message ? a->message->text : nullptr;
    if (text && text[0]) {
        sms_number_extract(a->number, text, SMSVMBX_NUMBER_MAX);
        if (a->number[0]) return Pause(a, SMSVMBX_STEP_SAVE);
    }
    a->number_mode = static_cast<std::uint8_t>(SMSVMBX_MODE_GET_ASK);
    a->note_first = 1;
    Pause(a, SMSVMBX_STEP_ASK);
}

void ShowOptions(A* a) {
    // The list can be shown again after a message or a refused number, so the parameters of the
    // previous showing are released first.
    SM_Free(a->options_params);
    // The order matters: Timer takes index 0 as the call and any other index as showing the
    // message. The null ends the list.
    const ucs2_char* items[] = {
        TEXT_ID(a->kind == SMSVMBX_READ_FAX || a->kind == SMSVMBX_READ_EMAIL ? SMSVMBX_TXT_CALL
                                                                              : SMSVMBX_TXT_CALL_MAILBOX),
        TEXT_ID(SMSVMBX_TXT_SHOW_MESSAGE), nullptr};
    a->options_params = sms_optlist_params_new(TEXT_ID(SMSVMBX_TXT_OPTIONS_TITLE), items, a->option_index, 0);
    a->options = a->options_params ? opt_delegApplication_create(0, a) : nullptr;
    if (!a->options) {
        Log("no options list; ended");
        return End(a);
    }
    a->options_params->texts[0] = TEXT_ID(SMSVMBX_TXT_SELECT);
    a->options_params->texts[1] = TEXT_ID(SMSVMBX_TXT_EXIT);
    a->options_params->flags |= OPT_FLAG_NO_GONE;
    a->options_params->count = 2;
    a->wait = SMSVMBX_R_OPTIONS;
    ooc_send1(a->options, OPT_DELEG_START, ooc_ptr(a->options_params));
}

void ShowMessage(A* a) {
    SM_Free(a->deleg_params);
    // A message is shown either from its stored location or from the copy held here; a location of
    // 0 means that it is not stored.
    if (!a->location && !a->message) {
        Log("no message to show; ended");
        return End(a);
    }
    a->reader = smsreadApplication_create(0, a);
    if (!a->reader) {
        Log("message reader busy; ended");
        return End(a);
    }
    // The location takes precedence over a held message. After use details the message handed over
    // by the first reading is held, yet a stored message is still read again from its place.
    if (a->location) {
        auto* p = SM_AllocZeroed<SmsreadStoredParams>();
        a->deleg_params = p;
        // The message reader is already noted in the object at this point, so End also ends it
        // when there is no memory for its parameters.
        if (!p) return End(a);
        p->location = a->location;
        p->memory = SMSVMBX_READ_FOLDER;
        p->layout = 1;
        p->given_first = 1;
        p->hand_over = 1;  // the message read, for use details
        p->label_a = ooc_ptr(TEXT_ID(SMSVMBX_TXT_READER_LABEL));
        p->given_name = ooc_ptr(TEXT_ID(SMSVMBX_TXT_READER_TITLE));
        a->wait = SMSVMBX_R_READER_STORED;
        ooc_send1(a->reader, SMSREAD_START_STORED, ooc_ptr(p));
    } else {
        auto* p = SM_AllocZeroed<SmsreadMessageParams>();
        a->deleg_params = p;
        if (!p) return End(a);
        p->layout = 1;
        p->given_first = 1;
        // Lent, not given: the message stays with this object, which frees it in FreeOwned.
        p->message = a->message;
        p->given_name = ooc_ptr(TEXT_ID(SMSVMBX_TXT_READER_TITLE));
        a->wait = SMSVMBX_R_READER_MESSAGE;
        ooc_send1(a->reader, SMSREAD_START_MESSAGE, ooc_ptr(p));
    }
}

// Use details fetches its text by asking for it: UddAnswer serves UDD_WANT_TEXT through SendTexts
// and stays in this wait until an ending event comes.
void UseDetails(A* a) {
    a->udd = uddApplication_create(0, a);
    if (!a->udd) {
        Log("use details busy; ended");
        return End(a);
    }
    static const UddStart kNumbers{UDD_START_NUMBERS};
    a->wait = SMSVMBX_R_USE_DETAILS;
    ooc_send1(a->udd, UDD_START, ooc_ptr(&kNumbers));
}

// Sends the sender's address and the text as separate parts, skipping empty ones, then a closing
// part end and the text end. Address "123" with text "Hi" gives: "123", part end, "Hi", part end,
// part end, text end. Without a message only the last two are sent.
void SendTexts(A* a) {
    void* u = a->udd;
    const SmsMessage* m = a->message;
    if (m && m->address[0]) {
        ooc_send1(u, UDD_TEXT_PART, ooc_ptr(m->address));
        ooc_send0(u, UDD_PART_END);
    }
    if (m && m->text && m->text[0]) {
        ooc_send1(u, UDD_TEXT_PART, ooc_ptr(m->text));
        ooc_send0(u, UDD_PART_END);
    }
    ooc_send0(u, UDD_PART_END);
    ooc_send0(u, UDD_TEXT_END);
}

void Begin(A* a, const SmsvmbxReadStart& r) {
    a->index = r.mailbox_index;
    a->kind = r.kind;
    a->location = r.location;
    a->menu_item = r.menu_item;
    // The reader keeps a copy of its own, so it does not depend on the caller's record after the
    // start.
    a->message = r.message ? sms_msg_copy(r.message) : nullptr;
    // Fax and email starts use their own mailbox index whatever the record says; the other kinds
    // keep the given one.
    if (a->kind == SMSVMBX_READ_FAX) a->index = SMSVMBX_INDEX_FAX;
    if (a->kind == SMSVMBX_READ_EMAIL) a->index = SMSVMBX_INDEX_EMAIL;
    // One element more than the longest number, for the ending zero. Being zeroed, it starts as an
    // empty string.
    a->number = SM_AllocZeroed<ucs2_char>(SMSVMBX_NUMBER_MAX + 1u);
    if (!a->number) {
        Log("no memory for the number");
        return End(a);
    }
    if (ShownAtOnce(a->kind)) return ShowMessage(a);
    // The mailbox number's own menu item opens it for editing; a start from another item calls the
    // mailbox.
    if (a->kind == SMSVMBX_READ_MENU_ITEM)
        return a->menu_item == SMSVMBX_MENU_ITEM ? EditNumber(a) : CallMailbox(a);
    if (a->kind == SMSVMBX_READ_CALL) return CallMailbox(a);
    if (WithOptions(a->kind)) {
        // Without the flag the mailbox is called directly. from_options then stays 0, so a refused
        // number query ends the reader instead of opening a list that was never shown.
        if (r.options_flag) {
            a->option_index = 0;
            return ShowOptions(a);
        }
        return CallMailbox(a);
    }
    Log("start of an unknown kind; ended");
    End(a);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smsvmbx_readApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // Kept aside and put back, so that the owner survives the clearing of everything behind the
    // PanelApp part.
    void* owner = a->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    // The state stack lies in the cleared range and is therefore set up after the memset.
    a->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(CM_TIMER_ONESHOT, SMSVMBX_READ_TIMER_USER, o);
    CM_ComMgr_SetReady(o);
    a->wait = SMSVMBX_R_START;
    // The waiting panel is requested during construction, before the start record arrives. From
    // here until the start, the only expected event that begins work is SMSVMBX_READ_START.
    PanelOpen(a);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // Only the first start counts, since Begin leaves this wait on every path.
    if (a->wait != SMSVMBX_R_START) return 0;
    const auto* r = ooc_as<const SmsvmbxReadStart>(a1);
    if (!r) {
        Log("start without a record; ended");
        End(a);
        return 0;
    }
    Begin(a, *r);
    return 0;
}

OocWord NumberAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // An answer outside its wait is dropped, for example one that comes while the reader is
    // ending.
    if (a->wait != SMSVMBX_R_NUMBER) return 0;
    a->number_deleg = nullptr;  // it ends with its answer
    const bool edit = a->number_mode == SMSVMBX_MODE_EDIT;
    const bool menu = a->kind == SMSVMBX_READ_MENU_ITEM;
    if (id == SMSVMBX_CANCELLED) {
        End(a);
    } else if (id == SMSVMBX_NOT_ACCEPTED) {
        if (menu || edit) MenuNotify(a);
        // The user returns to the list only if the call was chosen there; in any other case a
        // refused query ends the reader.
        if (a->from_options && !edit) ShowOptions(a);
        else End(a);
    } else if (edit) {
        MenuNotify(a);
        End(a);
    } else {
        // Copied into the reader's own buffer, as the number is needed after the pause, when the
        // delegate has ended.
        CopyCut(a->number, ooc_as<const ucs2_char>(a1), SMSVMBX_NUMBER_MAX);
        // An empty number in mode GET means that none is stored, so other sources are tried. In
        // mode GET_ASK the user has already been asked, and the reader ends.
        if (a->number[0]) Pause(a, SMSVMBX_STEP_DIAL);
        else if (a->number_mode == SMSVMBX_MODE_GET) NoNumber(a);
        else End(a);
    }
    return 0;
}

// A saved number is still in the buffer and is dialled next. A failed save empties the buffer and
// asks the user instead, with the note first. Any other result, such as a cancelled save, ends the
// reader.
OocWord Saved(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->wait != SMSVMBX_R_SAVING) return 0;
    a->number_deleg = nullptr;
    a->save_result = static_cast<std::uint8_t>(a1);
    if (a1 == SMSVMBX_SAVE_DONE) {
        Pause(a, SMSVMBX_STEP_DIAL);
    } else if (a1 == SMSVMBX_SAVE_FAILED) {
        a->number[0] = 0;
        a->number_mode = static_cast<std::uint8_t>(SMSVMBX_MODE_GET_ASK);
        a->note_first = 1;
        Pause(a, SMSVMBX_STEP_ASK);
    } else {
        End(a);
    }
    return 0;
}

OocWord OptionsAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->wait != SMSVMBX_R_OPTIONS) return 0;
    a->options = nullptr;
    // Back and the key event both end the reader; only a choice goes on.
    if (id != OPT_DELEG_CHOSEN) {
        End(a);
        return 0;
    }
    a->option_index = static_cast<std::uint8_t>(a1);
    Pause(a, SMSVMBX_STEP_OPTION);
    return 0;
}

// The stored message's answer (0x8847) carries the message read; the held
// message's (0x8849) only the answer. Each record is freed with its own
// free function.
OocWord ReaderAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    std::uint8_t answer = 0;
    bool expected = false;
    if (id == SMSREAD_ANSWER_STORED) {
        auto* result = ooc_as<SmsreadResult>(a1);
        expected = a->wait == SMSVMBX_R_READER_STORED;
        if (expected && result) {
            answer = result->answer;
            // Takes the message over by clearing the record's pointer, so that the free function
            // below does not see it. If a message is already held, from an earlier reading, the
            // new one stays in the record.
            if (result->message && !a->message) {
                a->message = result->message;  // the message read, for use details
                result->message = nullptr;
            }
        }
        smsread_result_free(result);
    } else {
        auto* result = ooc_as<SmsreadOutcome>(a1);
        expected = a->wait == SMSVMBX_R_READER_MESSAGE;
        if (expected && result) answer = result->answer;
        smsread_outcome_free(result);
    }
    if (!expected) return 0;  // not awaited: freed above
    a->reader = nullptr;
    SM_Free(a->deleg_params);
    // Kinds that have an options list got here from it, so the two exits return there. For kinds
    // shown at once the same exits end the reader.
    if ((answer == SMSREAD_EXIT_A || answer == SMSREAD_EXIT_B) && WithOptions(a->kind)) ShowOptions(a);
    else if (answer == SMSREAD_EXIT_NOTIFY) UseDetails(a);
    else End(a);
    return 0;
}

OocWord UddAnswer(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->wait != SMSVMBX_R_USE_DETAILS) return 0;
    if (id == UDD_WANT_TEXT) {
        SendTexts(a);
        return 0;
    }
    a->udd = nullptr;
    // Going back from use details opens the message again after a pause; the plain end closes the
    // reader too.
    if (id == UDD_ENDED_BACK) Pause(a, SMSVMBX_STEP_READER_AGAIN);
    else End(a);
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // Expiries of another timer, or ones that arrive once the pause is over, are ignored.
    if (static_cast<std::uint32_t>(a1) != a->timer || a->wait != SMSVMBX_R_PAUSE) return 0;
    a->timer_pending = 0;
    // An empty stack gives step 0, which is meant for the default case and ends the reader.
    const std::uint16_t step = a->stack.depth ? a->stack.ids[a->stack.depth - 1] : 0;
    // Popped before the step runs, because AskNumber and SaveNumber may pause again and push their
    // own step when the number delegate is busy.
    SM_StatePop(a->stack.stack());
    switch (step) {
    case SMSVMBX_STEP_DIAL: Dial(a); break;
    case SMSVMBX_STEP_SAVE: SaveNumber(a); break;
    case SMSVMBX_STEP_ASK: AskNumber(a); break;
    case SMSVMBX_STEP_OPTION:
        if (a->option_index == 0) {
            a->from_options = 1;
            CallMailbox(a);
        } else {
            ShowMessage(a);
        }
        break;
    case SMSVMBX_STEP_READER_AGAIN: ShowMessage(a); break;
    default: End(a); break;
    }
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The last stage, reached from Delete or Closed. The timer and the registration go before the
// object does, and the object must not be used afterwards.
void Free(A* a) {
    if (g_live == a) g_live = nullptr;
    if (a->timer) CM_Timer_Delete(a->timer);
    a->timer = 0;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill) a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // When End ran while the panel was open, the object lives on until this event and is freed
    // here.
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_parent) == SM_Next::end) Free(a);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // Runs twice when the owner ends a working reader. The first pass calls End, which sends this
    // same event again with the wait finished; that second pass asks the panel to close, and frees
    // the object at once if nothing has to be waited for.
    if (a->wait != SMSVMBX_R_FINISHED) {
        // Ended by its owner.
        End(a);
        return 0;
    }
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

// The dialler's answer reaches the class (the requester of its call).
OocWord DialDone(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSVMBX_READ_START, Start},
    {SMSVMBX_NOT_ACCEPTED, NumberAnswer},
    {SMSVMBX_CANCELLED, NumberAnswer},
    {SMSVMBX_NUMBER, NumberAnswer},
    {SMSVMBX_SAVED, Saved},
    {OPT_DELEG_BACK, OptionsAnswer},
    {OPT_DELEG_KEY, OptionsAnswer},
    {OPT_DELEG_CHOSEN, OptionsAnswer},
    {OPT_DELEG_GONE, Ignored},
    {SMSREAD_ANSWER_STORED, ReaderAnswer},
    {SMSREAD_ANSWER_MESSAGE, ReaderAnswer},
    {UDD_WANT_TEXT, UddAnswer},
    {UDD_ENDED_BACK, UddAnswer},
    {UDD_ENDED, UddAnswer},
    {DialCommonDone, DialDone},
    {CM_TIMER_EXPIRY, Timer},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {SMSVMBX_READ_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the table's zero row.
const OocClass smsvmbx_readApplication_Class = {&smsvmbx_readApplication_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                sizeof(smsvmbx_readApplication), "smsvmbx_readApplication"};

void* smsvmbx_readApplication_create(OocWord object, void* owner) {
    return SM_CreateSingle(g_live, &smsvmbx_readApplication_Class, object, owner);
}

// Null from the moment End begins, even if the object still waits for its panel to close.
smsvmbx_readApplication* smsvmbx_read_live() { return g_live; }
