// sec_changeApplication: changing the security code, the PIN (or the
// universal PIN) and the PIN2 from the menu.
#include "sec_change.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "query_code_panel.h"
#include "sec_common.h"
#include "text.h"

// Runs the menu dialogues that change a security code, a PIN or universal PIN, or the PIN2, as one
// static application driven by messages. At start-up it asks which code is in use; after that a
// menu selection starts a flow of code entries, each opened with the same entry panel. `state`
// says which answer or entry is awaited, and replies that do not fit it are dropped. A small stack
// of return points records how deep the flow is, and End goes back to idle when the popped points
// form a known pair. The typed codes live in four static buffers that End wipes.
const ucs2_char SEC_CHANGE_MISSING_TEXT[] = {'M', 'i', 's', 's', 'i', 'n', 'g', ' ', 't', 'e', 'x', 't', 0};

namespace {

using App = sec_changeApplication;

App g_app;
bool g_created = false;

// The application's four code pointers are set to these buffers when a menu item is selected, so
// they are null until the first selection. End wipes the contents but leaves the pointers set.
ucs2_char g_new_code[SEC_CHANGE_BUFFER];
ucs2_char g_old_code[SEC_CHANGE_BUFFER];
ucs2_char g_entered[SEC_CHANGE_BUFFER];
ucs2_char g_confirmation[SEC_CHANGE_BUFFER];

App* A(void* o) { return static_cast<App*>(o); }

// Return points.
enum : std::uint16_t {
    // The kRpEnd... values are pushed just before End and name the way the flow finished. The
    // others name the step in progress, and End checks that the two belong together.
    kRpEndWait = 1, kRpEndSecurity = 2, kRpOldSecurity = 3, kRpVerifySecurity = 4, kRpEndCode = 5,
    kRpEndVerify = 7, kRpEndWarning = 8, kRpStartup = 9, kRpPinKind = 10, kRpSecurityKind = 11,
    kRpPinChange = 12, kRpChangeSent = 13, kRpSecurityChange = 14, kRpStateQuery = 15, kRpInUse = 16,
    kRpPuk2Verify = 17,
};

void Push(App* a, std::uint16_t id) { SM_StatePush(a->stack.stack(), id); }
std::uint16_t Pop(App* a) { return SM_StatePop(a->stack.stack()); }

const ucs2_char* Text(std::uint16_t id) { return TEXT_ID(id); }

// A null string counts as empty, so its length is 0.
std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Both strings must be non-null. The loop stops at the first difference or at the end of x, and
// comparing that last position also catches a longer y: "1234" and "12345" stop at index 4, where
// 0 differs from '5'.
bool Same(const ucs2_char* x, const ucs2_char* y) {
    std::size_t k = 0;
    for (; x[k] && x[k] == y[k]; ++k) {
    }
    return x[k] == y[k];
}

// Copies at most SEC_CHANGE_BUFFER - 1 characters and zeroes the rest, so the result is terminated
// and no digits of a longer earlier code stay behind. A null source empties the buffer. The target
// must hold SEC_CHANGE_BUFFER characters.
void Copy(ucs2_char* to, const ucs2_char* from) {
    std::size_t n = 0;
    for (; from && from[n] && n < SEC_CHANGE_BUFFER - 1; ++n) to[n] = from[n];
    std::memset(to + n, 0, (SEC_CHANGE_BUFFER - n) * sizeof(ucs2_char));
}

void Wipe(ucs2_char* buffer) { std::memset(buffer, 0, SEC_CHANGE_BUFFER * sizeof(ucs2_char)); }

// These records hold codes in their request fields, so the memory is zeroed before it goes back to
// the allocator. A null record skips the zeroing.
template <typename T>
void FreeWiped(T*& record) {
    if (record) std::memset(record, 0, sizeof *record);
    SM_Free(record);
}

// A null message and a refused send both end in the same trace line. Callers get no result and
// have set their state before calling.
void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    if (m && CM_ComMgr_SendToResource(resource, a, m) == 0) return;
    SimTraceWrite("sec_change: the request could not be sent\n");
}

// ---- Panel, notes, tone, label ----

// OPEN(n): the code entry for owner n.
void Open(App* a, std::uint8_t owner) {
    a->state = owner;
    SM_PanelRequest(a, SM_REQUEST_OPEN, owner, &a->panel_state, const_cast<PANEL_DEFINITION*>(&QUERY_CODE_PANEL), 0,
                    &a->pending_descriptor, &a->pending_argument, &a->panel_owner);
}

// OPEN10: the confirmation entry, replacing what is open.
void OpenConfirm(App* a) {
    a->state = SEC_CHANGE_NEW_CODE_CONFIRM;
    // The confirmation may already be the panel's owner, and then only the state is set again,
    // with no second request.
    if (a->panel_owner == SEC_CHANGE_NEW_CODE_CONFIRM) return;
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, SEC_CHANGE_NEW_CODE_CONFIRM, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&QUERY_CODE_PANEL), 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// Used where an answer or a cancel ends a step whose panel may still be up, chiefly the
// confirmation entry, which stays open while its request is on the way.
void Close(App* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// Used by the entries that Configure marks as releasable, before the next entry is opened.
void Release(App* a) { SM_PanelRelease(a, &a->panel_state, &a->pending_descriptor, &a->panel_owner); }

// The note service reads a note's text parameter when the note opens,
// which may be after the flow has ended (a success note is followed at once
// by the end): the parameters live in static memory, the last few in turn.
text_param g_note_params[4];
// With four slots the indices run 0, 1, 2, 3, 0, so a note's parameter stays untouched until the
// fourth note after it.
unsigned g_next_note = 0;

void ShowNote(App* a, const PANEL_DEFINITION* note, const ucs2_char* text) {
    a->note_text = &g_note_params[g_next_note];
    g_next_note = (g_next_note + 1) % std::size(g_note_params);
    *a->note_text = text_param_make(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(a->note_text), 0);
}
void Warning(App* a, std::uint16_t text) { ShowNote(a, &NOTE_WARNING, Text(text)); }
void Success(App* a, std::uint16_t text) { ShowNote(a, &NOTE_WAIT, Text(text)); }

void Tone(App* a) { sec_error_tone(a); }

// Only the PIN has a text of its own here; with another code in use, or none known yet, the menu
// item gets the missing-text string.
void Label(App* a) {
    const ucs2_char* label = a->code_in_use == SEC_CODE_PIN ? Text(SEC_CHANGE_TXT_PIN_LABEL) : SEC_CHANGE_MISSING_TEXT;
    Send(a, MENU_SERVER_RESOURCE, MenuServer_item_value_request(SEC_CHANGE_ITEM_PIN, SEC_CHANGE_LABEL_SLOT, label));
}

// menu_owner is set along with state because MenuMessage tests menu_owner, not state, before it
// takes a selection.
void Idle(App* a) {
    a->state = SEC_CHANGE_IDLE;
    a->menu_owner = SEC_CHANGE_IDLE;
}

// END: the records freed, the codes wiped; idle when the return points
// popped are those of a complete flow.
void End(App* a) {
    // Both records stay allocated through retries, where FillPair fills them again; this is where
    // a flow gives them up.
    FreeWiped(a->verify_request);
    FreeWiped(a->change_request);
    // Only the application's pointer is dropped. The parameter itself stays in its static slot for
    // a note that has yet to open.
    a->note_text = nullptr;
    Wipe(a->new_code);
    Wipe(a->old_code);
    Wipe(a->entered);
    Wipe(a->confirmation);
    // The end marker lies on top and the interrupted step below it. A successful PIN change leaves
    // kRpChangeSent, the end of its note pushes kRpEndWait, and popping the two gives the pair
    // that means idle. A pair not listed leaves the state as it is.
    const std::uint16_t marker = Pop(a);
    const std::uint16_t next = Pop(a);
    bool idle = false;
    switch (marker) {
    case kRpEndWait: idle = next == kRpChangeSent; break;
    case kRpEndSecurity: idle = next == kRpSecurityChange; break;
    case kRpEndCode: idle = next == kRpPinChange; break;
    // A verification of the security code lies one level deeper, on top of kRpSecurityChange, so a
    // third point is popped in that case. The PUK2 verification has replaced kRpPinChange and
    // needs no third pop.
    case kRpEndVerify: idle = next == kRpPuk2Verify || (next == kRpVerifySecurity && Pop(a) == kRpSecurityChange); break;
    case kRpEndWarning: idle = next == kRpStateQuery; break;
    default: break;
    }
    if (idle) Idle(a);
}

// ---- Prompts ----

bool IsPin2(const App* a) { return a->code_type == SEC_CODE_PIN2 || a->code_type == SEC_CODE_PUK2; }

const ucs2_char* OldPrompt(const App* a) {
    switch (a->code_type) {
    case SEC_CODE_PIN2: return Text(SEC_CHANGE_TXT_OLD_PIN2);
    case SEC_CODE_UPIN: return Text(SEC_CHANGE_TXT_UPIN);
    default: return Text(SEC_CHANGE_TXT_OLD_PIN);
    }
}
// A PUK2 flow asks for a new PIN2 once the PUK2 has been entered, so both types share the PIN2
// texts.
const ucs2_char* NewPrompt(const App* a) {
    if (a->code_type == SEC_CODE_UPIN) return Text(SEC_CHANGE_TXT_UPIN);
    return Text(IsPin2(a) ? SEC_CHANGE_TXT_NEW_PIN2 : SEC_CHANGE_TXT_NEW_PIN);
}
const ucs2_char* ConfirmPrompt(const App* a) {
    if (a->code_type == SEC_CODE_UPIN) return Text(SEC_CHANGE_TXT_UPIN);
    return Text(IsPin2(a) ? SEC_CHANGE_TXT_CONFIRM_PIN2 : SEC_CHANGE_TXT_CONFIRM_PIN);
}

// OLD_ENTRY: the old PIN, PIN2 or universal PIN, or the PUK2.
void OldEntry(App* a) {
    switch (a->code_type) {
    case SEC_CODE_PIN:
    case SEC_CODE_PIN2:
    case SEC_CODE_UPIN:
        a->prompt = OldPrompt(a);
        Open(a, SEC_CHANGE_OLD_CODE_ENTRY);
        break;
    case SEC_CODE_PUK2:
        a->prompt = Text(SEC_CHANGE_TXT_PUK2);
        Open(a, SEC_CHANGE_PUK2_ENTRY);
        break;
    // The security code has its own entry in OldSecurity, so nothing is opened for it here.
    default: break;
    }
}

// Adds a level on top of kRpSecurityChange, giving the stack kRpSecurityChange, kRpOldSecurity.
// Whoever leaves this entry has to take the upper one off first.
void OldSecurity(App* a) {
    Push(a, kRpOldSecurity);
    a->prompt = Text(SEC_CHANGE_TXT_OLD_SECURITY);
    Open(a, SEC_CHANGE_OLD_SECURITY_ENTRY);
}

void NewSecurity(App* a) {
    a->prompt = Text(SEC_CHANGE_TXT_NEW_SECURITY);
    Open(a, SEC_CHANGE_NEW_SECURITY_ENTRY);
}

// Back to the PIN change's old-code entry (PUK2 entry for a PUK2 type).
void ToOldEntry(App* a) {
    // Replaces the point of the step just finished, such as kRpStateQuery after the state query or
    // kRpChangeSent after a refused change. The depth stays the same, so retries do not fill the
    // stack. code_type must be set before the call, because OldEntry picks the panel by it.
    Pop(a);
    Push(a, kRpPinChange);
    OldEntry(a);
}

// Swaps kRpChangeSent for kRpSecurityChange, and OldSecurity then adds its own level, so a retry
// starts with the same stack as the first try.
void ToOldSecurity(App* a) {
    Pop(a);
    Push(a, kRpSecurityChange);
    OldSecurity(a);
}

// ---- Requests ----

void Change(App* a) {
    // The caller has popped the flow's own point, so kRpChangeSent takes its place and later forms
    // End's pair with kRpEndWait.
    Push(a, kRpChangeSent);
    a->state = SEC_CHANGE_CHANGING;
    sec_code_pair_req* r = a->change_request;
    if (!r) return;
    r->id = SEC_CODE_CHANGE_REQ;
    Send(a, ZN_SECURITY, sec_code_change_req_pack(SEC_CODE_CHANGE_REQ, r));
}

// Leaves state and stack alone; the callers set SEC_CHANGE_VERIFYING and their return point first,
// since these differ between the security code and the PUK2.
void Verify(App* a) {
    sec_code_pair_req* r = a->verify_request;
    if (!r) return;
    r->id = SEC_CODE_VERIFY_REQ;
    Send(a, ZN_SECURITY, sec_code_verify_req_pack(SEC_CODE_VERIFY_REQ, r));
}

// The record is zeroed first, so without a second code new_code stays all zero. The security code
// is verified that way, while the PUK2 is sent together with the new PIN2.
void FillPair(sec_code_pair_req* r, std::uint8_t type, const ucs2_char* code, const ucs2_char* second) {
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    r->code_type = type;
    sec_code_from_ucs2(code, r->code);
    if (second) sec_code_from_ucs2(second, r->new_code);
}

// ---- Start-up: the code in use ----

void StateAnswer(App* a) {
    // The first answer settles the matter when only the PIN is possible. When either code may be
    // in use, a second query follows and its answer arrives in InUseDone.
    switch (a->state_answer.detail) {
    case SEC_CHANGE_SIM_PIN:
        a->code_in_use = SEC_CODE_PIN;
        SM_Free(a->state_request);
        Pop(a);
        Idle(a);
        break;
    case SEC_CHANGE_SIM_EITHER: {
        SM_Free(a->state_request);
        Pop(a);
        // kRpInUse replaces kRpStartup and stays on the stack until InUseDone, or Event after a
        // failed query, pops it.
        Push(a, kRpInUse);
        sec_code_state_req* r = SM_Alloc(&a->startup_request);
        a->state = SEC_CHANGE_IN_USE_CHECK;
        if (!r) break;
        std::memset(r, 0, sizeof *r);
        r->id = SEC_CODE_STATE_REQ;
        r->code_type = SEC_CODE_PIN;
        r->operation = SEC_CHANGE_OP_IN_USE;
        Send(a, ZN_SECURITY, sec_msg_code_pack(SEC_CODE_STATE_REQ, r));
        break;
    }
    default:
        // The SIM has not reported yet (the server answers 22 until it
        // has): the code in use stays unknown, the state 1, but the menu's
        // selections are taken, item 90 then changing the universal PIN.
        // Without them the items would stay dead, for the state is asked
        // only once.
        a->menu_owner = SEC_CHANGE_IDLE;
        break;
    }
}

// A value that names neither code leaves code_in_use unchanged, but start-up still finishes and
// the menu item gets its label.
void InUseDone(App* a, std::uint8_t value) {
    if (value == SEC_CHANGE_IN_USE_PIN) a->code_in_use = SEC_CODE_PIN;
    else if (value == SEC_CHANGE_IN_USE_UPIN) a->code_in_use = SEC_CODE_UPIN;
    SM_Free(a->startup_request);
    Label(a);
    Pop(a);
    Idle(a);
}

void Event(App* a) {
    const sec_event_ind& e = a->last_event;
    // After a failed in-use query the answer comes from an event instead. Only one about the PIN
    // or the universal PIN ends the wait; events about other codes are ignored until then.
    if (a->state == SEC_CHANGE_IN_USE_WAIT) {
        if (e.code_type != SEC_CODE_PIN && e.code_type != SEC_CODE_UPIN) return;
        a->code_in_use = e.code_type;
        Label(a);
        Pop(a);
        Idle(a);
        return;
    }
    // Outside that wait an event only updates the code in use and the label, and a running flow
    // keeps its state and stack.
    if (e.state != SEC_CHANGE_STATUS_IN_USE) return;
    a->code_in_use = e.code_type;
    Label(a);
}

// ---- A change ----

void ItemSelected(App* a) {
    const bool pin_kind = a->menu_item == SEC_CHANGE_ITEM_PIN || a->menu_item == SEC_CHANGE_ITEM_PIN2;
    // A code in use that is still unknown counts as the universal PIN here, because only
    // SEC_CODE_PIN selects the PIN.
    if (a->menu_item == SEC_CHANGE_ITEM_PIN)
        a->code_type = a->code_in_use == SEC_CODE_PIN ? SEC_CODE_PIN : SEC_CODE_UPIN;
    else if (a->menu_item == SEC_CHANGE_ITEM_PIN2)
        a->code_type = SEC_CODE_PIN2;
    else
        a->code_type = SEC_CODE_SECURITY;
    Push(a, pin_kind ? kRpPinKind : kRpSecurityKind);
    // Both records are allocated for either kind, since a PIN2 change can turn into a PUK2
    // verification midway.
    SM_Alloc(&a->change_request);
    SM_Alloc(&a->verify_request);
    a->new_code = g_new_code;
    a->old_code = g_old_code;
    a->entered = g_entered;
    a->confirmation = g_confirmation;
    // The point pushed above is taken off again at once and only chooses the branch. The PIN kinds
    // first ask for the code's state, while the security code goes straight to its old-code entry.
    if (Pop(a) == kRpPinKind) {
        Push(a, kRpStateQuery);
        a->state = SEC_CHANGE_STATE_QUERY;
        sec_code_state_req* r = SM_Alloc(&a->code_state_request);
        if (!r) return;
        std::memset(r, 0, sizeof *r);
        r->id = SEC_CODE_STATE_REQ;
        r->code_type = a->code_type;
        r->operation = SEC_CHANGE_OP_READ;
        Send(a, ZN_SECURITY, sec_msg_code_pack(SEC_CODE_STATE_REQ, r));
    } else {
        Push(a, kRpSecurityChange);
        OldSecurity(a);
    }
}

void CodeStateDone(App* a) {
    const std::uint8_t value = a->code_state_answer.value;
    // The request has served its purpose on every path below, so it is freed before the value is
    // judged.
    SM_Free(a->code_state_request);
    if (value == 0 && a->code_type == SEC_CODE_PIN) {
        Warning(a, SEC_CHANGE_TXT_REQUEST_OFF);
        // kRpStateQuery is still on the stack. When the note ends, Notification adds
        // kRpEndWarning, and End recognises the pair and goes idle.
        a->state = SEC_CHANGE_WARNING_NOTE;
        return;
    }
    if (value == 0 && a->code_type == SEC_CODE_UPIN) {
        ShowNote(a, &NOTE_WARNING, SEC_CHANGE_MISSING_TEXT);
        a->state = SEC_CHANGE_WARNING_NOTE;
        return;
    }
    const bool pin_type = a->code_type == SEC_CODE_PIN || a->code_type == SEC_CODE_UPIN;
    if ((value == 0 || value == 1) && !(value == 1 && pin_type)) a->code_type = SEC_CODE_PIN2;
    ToOldEntry(a);
}

void CodeStateError(App* a) {
    SM_Free(a->code_state_request);
    switch (a->code_state_error.value) {
    case SEC_CHANGE_CAUSE_PUK2_NEEDED:
        // Set before ToOldEntry so that the PUK2 entry opens instead of the old PIN2's.
        a->code_type = SEC_CODE_PUK2;
        Warning(a, SEC_CHANGE_TXT_PIN2_BLOCKED);
        ToOldEntry(a);
        break;
    case SEC_CAUSE_CODE_BLOCKED:
        Warning(a, SEC_CHANGE_TXT_PIN2_BLOCKED);
        a->state = SEC_CHANGE_WARNING_NOTE;
        break;
    case SEC_CHANGE_CAUSE_CANCELLED:
        // A cancelled query shows no note, so the end marker is pushed here and not at a note's
        // end.
        Push(a, kRpEndWarning);
        End(a);
        break;
    default:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        a->state = SEC_CHANGE_WARNING_NOTE;
        break;
    }
}

void ChangeDone(App* a) {
    // The confirmation entry is still open while the change is under way and is taken away before
    // the success note.
    Close(a);
    std::uint16_t text = SEC_CHANGE_TXT_SECURITY_CHANGED;
    // The security code keeps the default text. A PUK2 flow does not come this way, as it ends in
    // VerifyDone.
    if (a->code_type == SEC_CODE_PIN) text = SEC_CHANGE_TXT_PIN_CHANGED;
    else if (a->code_type == SEC_CODE_PIN2) text = SEC_CHANGE_TXT_PIN2_CHANGED;
    else if (a->code_type == SEC_CODE_UPIN) text = SEC_CHANGE_TXT_ACCEPTED;
    Success(a, text);
    a->state = SEC_CHANGE_DONE_NOTE;
}

void ChangeError(App* a) {
    Close(a);
    // A refusal has three outcomes: ending without a note, a note whose end finishes the flow, or
    // a warning followed by the old code's entry for another try.
    const std::uint8_t cause = a->change_error.value;
    const bool security = a->code_type == SEC_CODE_SECURITY;
    switch (cause) {
    case SEC_CHANGE_CAUSE_CANCELLED:
        Push(a, kRpEndWait);
        End(a);
        return;
    case 3:
    case 45:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        a->state = SEC_CHANGE_FAIL_NOTE;
        return;
    case SEC_CAUSE_CODE_BLOCKED:
        // A blocked PIN or universal PIN ends the flow after the note. A blocked PIN2 goes on with
        // the PUK2 entry.
        if (a->code_type == SEC_CODE_PIN || a->code_type == SEC_CODE_UPIN) {
            Warning(a, SEC_CHANGE_TXT_PIN_BLOCKED);
            a->state = SEC_CHANGE_FAIL_NOTE;
        } else if (a->code_type == SEC_CODE_PIN2) {
            Warning(a, SEC_CHANGE_TXT_PIN2_BLOCKED);
            // Changed before ToOldEntry, which reads the type to decide which entry to open.
            a->code_type = SEC_CODE_PUK2;
            ToOldEntry(a);
        } else if (security) {
            Warning(a, SEC_CHANGE_TXT_PIN2_BLOCKED);
            ToOldSecurity(a);
        } else {
            Warning(a, SEC_CHANGE_TXT_WRONG);
            ToOldEntry(a);
        }
        return;
    case SEC_CHANGE_CAUSE_PUK2_NEEDED:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        a->code_type = SEC_CODE_PUK2;
        ToOldEntry(a);
        return;
    case SEC_CAUSE_WRONG_CODE:
    case SEC_CAUSE_NOT_ALLOWED:
    case SEC_CHANGE_CAUSE_NETWORK:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        // The user starts again from the old code, because the refused request carried both the
        // old and the new one.
        if (security) ToOldSecurity(a);
        else ToOldEntry(a);
        return;
    default:
        // OLD_ENTRY does nothing for the security code: the application
        // stays where it is.
        Warning(a, SEC_CHANGE_TXT_WRONG);
        ToOldEntry(a);
        return;
    }
}

// Back to the entry after a refused verification.
void BackToEntry(App* a) {
    // The popped point tells which verification was refused. kRpVerifySecurity becomes
    // kRpOldSecurity with kRpSecurityChange still below it, and kRpPuk2Verify becomes
    // kRpPinChange.
    const std::uint16_t popped = Pop(a);
    if (popped == kRpVerifySecurity) {
        Push(a, kRpOldSecurity);
        a->state = SEC_CHANGE_OLD_SECURITY_ENTRY;
        a->prompt = Text(SEC_CHANGE_TXT_OLD_SECURITY);
        Open(a, SEC_CHANGE_OLD_SECURITY_ENTRY);
    } else if (popped == kRpPuk2Verify) {
        Push(a, kRpPinChange);
        OldEntry(a);
    }
}

void VerifyDone(App* a) {
    Close(a);
    if (a->code_type == SEC_CODE_SECURITY) {
        // Takes off kRpVerifySecurity and leaves kRpSecurityChange, the point that both the
        // new-code entries and their cancelling expect on top.
        Pop(a);
        NewSecurity(a);
        return;
    }
    // An accepted PUK2 has already set the new PIN2 sent with it, so no change request follows and
    // the flow ends at once.
    Success(a, SEC_CHANGE_TXT_ACCEPTED);
    Push(a, kRpEndVerify);
    End(a);
}

void VerifyError(App* a) {
    Close(a);
    const std::uint8_t cause = a->verify_error.value;
    const std::uint8_t type = a->code_type;
    switch (cause) {
    case SEC_CHANGE_CAUSE_CANCELLED:
        Push(a, kRpEndVerify);
        End(a);
        return;
    case SEC_CAUSE_CODE_BLOCKED:
        if (type == SEC_CODE_SECURITY) {
            Warning(a, SEC_CHANGE_TXT_WRONG);
            BackToEntry(a);
        } else if (type != SEC_CODE_PIN && type != SEC_CODE_PIN2 && type != SEC_CODE_UPIN) {
            // A blocked PUK2 offers no further entry: the flow ends after the warning, while the
            // other types return to theirs.
            Warning(a, SEC_CHANGE_TXT_PIN2_BLOCKED);
            Push(a, kRpEndVerify);
            End(a);
        } else {
            Warning(a, SEC_CHANGE_TXT_WRONG);
            BackToEntry(a);
        }
        return;
    case SEC_CAUSE_REQUEST_OFF:
        Warning(a, SEC_CHANGE_TXT_REQUEST_OFF);
        BackToEntry(a);
        return;
    case 3:
    case 45:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        Push(a, kRpEndVerify);
        End(a);
        return;
    case SEC_CHANGE_CAUSE_PUK2_NEEDED:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        a->code_type = SEC_CODE_PUK2;
        BackToEntry(a);
        return;
    default:
        Warning(a, SEC_CHANGE_TXT_WRONG);
        BackToEntry(a);
        return;
    }
}

// ---- Entries ----

void OldSecurityEntered(App* a) {
    Release(a);
    FillPair(a->verify_request, SEC_CODE_SECURITY, a->entered, nullptr);
    // Kept beyond the verification, because the change request built in SecurityConfirmed needs
    // the old code again, and `entered` is wiped when this handler returns.
    Copy(a->old_code, a->entered);
    // Swaps kRpOldSecurity for kRpVerifySecurity, which tells End and BackToEntry that a
    // verification was under way.
    Pop(a);
    Push(a, kRpVerifySecurity);
    a->state = SEC_CHANGE_VERIFYING;
    Verify(a);
}

void NewSecurityEntered(App* a) {
    Release(a);
    // The panel limits the length to 10, so a new security code has 5 to 10 characters. "1234" is
    // refused and the same entry opens again.
    if (Length(a->entered) < 5) {
        Warning(a, SEC_CHANGE_TXT_WRONG);
        NewSecurity(a);
        return;
    }
    Copy(a->new_code, a->entered);
    a->prompt = Text(SEC_CHANGE_TXT_CONFIRM_SECURITY);
    Open(a, SEC_CHANGE_NEW_SECURITY_CONFIRM);
}

void SecurityConfirmed(App* a) {
    Release(a);
    Copy(a->confirmation, a->entered);
    // On a mismatch only the new code is asked for again; the old one has been verified and stays
    // in old_code.
    if (!Same(a->confirmation, a->new_code)) {
        Warning(a, SEC_CHANGE_TXT_MISMATCH);
        NewSecurity(a);
        return;
    }
    FillPair(a->change_request, SEC_CODE_SECURITY, a->old_code, a->confirmation);
    // Removes kRpSecurityChange so that Change can put kRpChangeSent in its place.
    Pop(a);
    Change(a);
}

void OldCodeEntered(App* a) {
    Release(a);
    // One handler serves both entries, and the state tells them apart. It is read before an Open
    // below changes it.
    if (a->state == SEC_CHANGE_PUK2_ENTRY) {
        // The entry takes at most 8 characters, so a PUK2 must have exactly 8.
        if (Length(a->entered) < 8) {
            Tone(a);
            a->prompt = Text(SEC_CHANGE_TXT_PUK2);
            Warning(a, SEC_CHANGE_TXT_WRONG);
            Open(a, SEC_CHANGE_PUK2_ENTRY);
            return;
        }
        Copy(a->old_code, a->entered);
        a->prompt = Text(SEC_CHANGE_TXT_NEW_PIN2);
        Open(a, SEC_CHANGE_NEW_CODE_ENTRY);
        return;
    }
    // Together with the panel's limit this allows 4 to 8 characters. A shorter code costs no
    // attempt, since it is refused here without a request.
    if (Length(a->entered) < 4) {
        Tone(a);
        a->prompt = OldPrompt(a);
        Open(a, SEC_CHANGE_OLD_CODE_ENTRY);
        return;
    }
    Copy(a->old_code, a->entered);
    a->prompt = NewPrompt(a);
    Open(a, SEC_CHANGE_NEW_CODE_ENTRY);
}

void NewCodeEntered(App* a) {
    Release(a);
    if (Length(a->entered) < 4) {
        Tone(a);
        a->prompt = NewPrompt(a);
        Open(a, SEC_CHANGE_NEW_CODE_ENTRY);
        return;
    }
    Copy(a->new_code, a->entered);
    a->prompt = ConfirmPrompt(a);
    OpenConfirm(a);
}

// Unlike the other entry handlers, this one does not release the panel. It stays open for a retry
// and while the request is out, and the answer's handler or Cancel closes it.
void CodeConfirmed(App* a) {
    if (Length(a->entered) < 4) {
        Tone(a);
        a->prompt = ConfirmPrompt(a);
        PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_RESERVED, 0);
        return;
    }
    Copy(a->confirmation, a->entered);
    // After a mismatch the new code is entered afresh, so `confirmation` is compared with a newly
    // copied new_code next time.
    if (!Same(a->confirmation, a->new_code)) {
        a->prompt = NewPrompt(a);
        Warning(a, SEC_CHANGE_TXT_MISMATCH);
        Open(a, SEC_CHANGE_NEW_CODE_ENTRY);
        return;
    }
    // For a PUK2, old_code holds the PUK2 and `confirmation` the new PIN2. Both go out in a verify
    // request, and kRpPuk2Verify replaces kRpPinChange.
    if (a->code_type == SEC_CODE_PUK2) {
        FillPair(a->verify_request, SEC_CODE_PUK2, a->old_code, a->confirmation);
        Pop(a);
        Push(a, kRpPuk2Verify);
        a->state = SEC_CHANGE_VERIFYING;
        Verify(a);
        return;
    }
    FillPair(a->change_request, a->code_type, a->old_code, a->confirmation);
    Pop(a);
    Change(a);
}

// The end of an entry by its leave or back key.
void Cancel(App* a, std::uint16_t marker, bool release) {
    // `release` is true for the plain entries and false for the confirmation or a request under
    // way. The marker must fit the point now on top, or End does not go idle.
    if (release) Release(a);
    else Close(a);
    Push(a, marker);
    End(a);
}

// ---- Panel events ----

void Configure(App* a) {
    // The length, the prompt, for some the reserved command, the entry
    // emptied; then the panel's state.
    const auto entry = [a](OocWord length, bool reserved, std::uint8_t state) {
        PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_MAX_LENGTH, length);
        PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_PROMPT, ooc_ptr(a->prompt));
        if (reserved) PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_RESERVED, 0);
        PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_CLEAR, 0);
        a->panel_state = state;
    };
    // panel_owner chooses the limits: 10 characters for the security code, 8 for the others. Only
    // the confirmation is marked replaceable, as it is not released by its handler.
    switch (a->panel_owner) {
    case SEC_CHANGE_NEW_SECURITY_ENTRY:
    case SEC_CHANGE_NEW_SECURITY_CONFIRM:
    case SEC_CHANGE_OLD_SECURITY_ENTRY: entry(10, false, SM_PANEL_OPEN_RELEASABLE); break;
    case SEC_CHANGE_NEW_CODE_ENTRY:
    case SEC_CHANGE_OLD_CODE_ENTRY: entry(8, true, SM_PANEL_OPEN_RELEASABLE); break;
    case SEC_CHANGE_PUK2_ENTRY: entry(8, false, SM_PANEL_OPEN_RELEASABLE); break;
    case SEC_CHANGE_NEW_CODE_CONFIRM: entry(8, true, SM_PANEL_OPEN_REPLACEABLE); break;
    default: break;
    }
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The panel gets its length and prompt only when the panel logic asks for it to be filled. The
    // prompt must therefore be set by the time the panel opens, as the entry functions do before
    // Open.
    if (SM_PanelOpened(o, &A(o)->panel_state) == SM_Next::fill) Configure(A(o));
    return 0;
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class handles the closing first, then the panel logic is given any request left
    // pending.
    ooc_send_super(&sec_changeApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    SM_PanelClosed(o, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

void Notification(App* a, std::uint16_t code, OocWord value) {
    const std::uint8_t s = a->state;
    const std::uint8_t owner = a->panel_owner;
    switch (code) {
    case SEC_CHANGE_NOTE_ENDED:
        // Only these states wait for a note. A warning shown along with a reopened entry, as after
        // a mismatch, leaves the entry's state set, so the end of that note changes nothing.
        if (s == SEC_CHANGE_DONE_NOTE || s == SEC_CHANGE_FAIL_NOTE) {
            Push(a, kRpEndWait);
            End(a);
        } else if (s == SEC_CHANGE_WARNING_NOTE) {
            Push(a, kRpEndWarning);
            End(a);
        }
        return;
    case QUERY_CODE_NOTIFY_LEAVE:
        // Leaving does not wait for the answer. Once the flow is idle, a late reply no longer fits
        // the state and SecurityMessage drops it.
        if (s == SEC_CHANGE_CHANGING) {
            Cancel(a, kRpEndWait, false);
            return;
        }
        if (s == SEC_CHANGE_NEW_CODE_CONFIRM) {
            Cancel(a, kRpEndCode, false);
            return;
        }
        if (s == SEC_CHANGE_VERIFYING) {
            Cancel(a, kRpEndVerify, false);
            return;
        }
        // Drops a notification when the panel's owner is not the entry the flow is waiting for.
        if (owner != s) return;
        if (owner == SEC_CHANGE_NEW_SECURITY_ENTRY || owner == SEC_CHANGE_NEW_SECURITY_CONFIRM)
            Cancel(a, kRpEndSecurity, true);
        else if (owner == SEC_CHANGE_NEW_CODE_ENTRY || owner == SEC_CHANGE_PUK2_ENTRY ||
                 owner == SEC_CHANGE_OLD_CODE_ENTRY)
            Cancel(a, kRpEndCode, true);
        else if (owner == SEC_CHANGE_OLD_SECURITY_ENTRY) {
            Release(a);
            // kRpOldSecurity lies above kRpSecurityChange here and has to go first, because End
            // pairs kRpEndSecurity with kRpSecurityChange. Cancel does not do this extra pop.
            Pop(a);
            Push(a, kRpEndSecurity);
            End(a);
        }
        return;
    case QUERY_CODE_NOTIFY_BACK:
        // While a change or verification is under way the back key does nothing; only the leave
        // key ends those steps.
        if (s == SEC_CHANGE_NEW_CODE_CONFIRM) {
            Cancel(a, kRpEndCode, false);
            return;
        }
        if (owner != s) return;
        if (owner == SEC_CHANGE_NEW_SECURITY_ENTRY || owner == SEC_CHANGE_NEW_SECURITY_CONFIRM)
            Cancel(a, kRpEndSecurity, true);
        else if (owner == SEC_CHANGE_NEW_CODE_ENTRY || owner == SEC_CHANGE_PUK2_ENTRY ||
                 owner == SEC_CHANGE_OLD_CODE_ENTRY)
            // The back key on the old code's entry ends the change as it
            // does on the new code's.
            Cancel(a, kRpEndCode, true);
        else if (owner == SEC_CHANGE_OLD_SECURITY_ENTRY) {
            Release(a);
            Pop(a);
            Push(a, kRpEndSecurity);
            End(a);
        }
        return;
    case QUERY_CODE_NOTIFY_ENTERED:
        if (s != SEC_CHANGE_NEW_CODE_CONFIRM && owner != s) return;
        // Copied first, because most handlers release the panel before they read the code.
        Copy(a->entered, ooc_as<const ucs2_char>(value));
        switch (s) {
        case SEC_CHANGE_NEW_CODE_CONFIRM: CodeConfirmed(a); break;
        case SEC_CHANGE_NEW_SECURITY_ENTRY: NewSecurityEntered(a); break;
        case SEC_CHANGE_NEW_SECURITY_CONFIRM: SecurityConfirmed(a); break;
        case SEC_CHANGE_NEW_CODE_ENTRY: NewCodeEntered(a); break;
        case SEC_CHANGE_PUK2_ENTRY:
        case SEC_CHANGE_OLD_CODE_ENTRY: OldCodeEntered(a); break;
        case SEC_CHANGE_OLD_SECURITY_ENTRY: OldSecurityEntered(a); break;
        default: break;
        }
        // The handlers have copied what later steps need. The pointer is still valid even if the
        // handler ended the flow, as End does not clear it.
        Wipe(a->entered);
        return;
    default: return;
    }
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class sees the notification before the flow acts on it, and its result is the one
    // returned.
    const OocWord r = ooc_send_super(&sec_changeApplication_Class, o, id, a1, a2, a3);
    Notification(A(o), static_cast<std::uint16_t>(a1), a2);
    return r;
}

// ---- Messages ----

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void SecurityMessage(App* a, const std::uint8_t* p, std::uint8_t id) {
    switch (id) {
    case SEC_CODE_STATE_DONE_RESP:
        // Both state queries are answered with the same message, so the state decides whether this
        // belongs to a selected item or to start-up.
        if (a->state == SEC_CHANGE_STATE_QUERY && sec_code_state_done_resp_unpack(p, &a->code_state_answer))
            CodeStateDone(a);
        else if (a->state == SEC_CHANGE_IN_USE_CHECK && sec_code_state_done_resp_unpack(p, &a->code_state_answer))
            InUseDone(a, a->code_state_answer.value);
        break;
    case SEC_CODE_STATE_ERROR_RESP:
        if (a->state == SEC_CHANGE_STATE_QUERY && sec_code_state_error_resp_unpack(p, &a->code_state_error)) {
            CodeStateError(a);
        } else if (a->state == SEC_CHANGE_IN_USE_CHECK) {
            SM_Free(a->startup_request);
            // The code in use could not be read, so the application waits for an event to name it.
            // kRpInUse stays on the stack for Event to pop.
            a->state = SEC_CHANGE_IN_USE_WAIT;
        }
        break;
    case SEC_CODE_CHANGE_DONE_RESP:
        if (a->state == SEC_CHANGE_CHANGING) ChangeDone(a);
        break;
    case SEC_CODE_CHANGE_ERROR_RESP:
        if (a->state == SEC_CHANGE_CHANGING && sec_code_change_error_resp_unpack(p, &a->change_error)) ChangeError(a);
        break;
    case SEC_CODE_VERIFY_DONE_RESP:
        if (a->state == SEC_CHANGE_VERIFYING) VerifyDone(a);
        break;
    case SEC_CODE_VERIFY_ERROR_RESP:
        if (a->state == SEC_CHANGE_VERIFYING && sec_code_verify_error_resp_unpack(p, &a->verify_error)) VerifyError(a);
        break;
    case SEC_EVENT_IND: {
        auto* copy = SM_AllocZeroed<sec_event_ind>();
        if (!copy) break;
        // The event goes through the application's own event table to EventIn, which copies it
        // into last_event, since this record is freed right after the send.
        if (sec_msg_unpack7(p, copy)) ooc_send1(a, SEC_CHANGE_EVENT, ooc_ptr(copy));
        SM_Free(copy);
        break;
    }
    case SEC_STATE_INFO_RESP:
        if (a->state == SEC_CHANGE_STARTUP_CHECK && sec_msg_unpack5(p, &a->state_answer)) StateAnswer(a);
        break;
    default: break;
    }
}

void MenuMessage(App* a, const std::uint8_t* p, std::uint32_t n) {
    switch (p[1]) {
    case MENU_OWNER_ACTIVATED:
        // The item number takes bytes 2 and 3, hence at least 4 bytes. Until start-up has set
        // menu_owner to idle, selections are ignored.
        if (n >= 4 && a->menu_owner == SEC_CHANGE_IDLE) {
            a->menu_item = Be16(p + 2);
            ItemSelected(a);
        }
        break;
    case MENU_OWNER_REQUEST:
        // Byte 5 is read only when the payload holds at least 6 bytes.
        if (n >= 6 && p[5] == 1) ooc_send(a, SEC_CHANGE_MENU_FOCUS, Be16(p + 2), ooc_ptr(p), 0);
        break;
    case MENU_OWNER_CLOSED:
        // A message too short to carry an item number is passed on with item 0.
        ooc_send(a, SEC_CHANGE_MENU_LEFT, n >= 4 ? Be16(p + 2) : 0, ooc_ptr(p), 0);
        break;
    default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // The key holds the resource in its high byte and the message id in its low byte, so 0x1234
    // would mean resource 0x12, message 0x34. The length check covers the id byte that MenuMessage
    // reads at p[1].
    if (p && n >= 2 && (key >> 8) == ZN_SECURITY) SecurityMessage(A(o), p, static_cast<std::uint8_t>(key));
    else if (p && n >= 2 && (key >> 8) == MENU_SERVER_RESOURCE) MenuMessage(A(o), p, n);
    return ooc_send_super(&sec_changeApplication_Class, o, id, a1, a2, a3);
}

OocWord EventIn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* e = ooc_as<const sec_event_ind>(a1)) {
        A(o)->last_event = *e;
        Event(A(o));
    }
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&sec_changeApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // Clears only the part after the PanelApp base, which the base class constructor has just set
    // up.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    // Set up after the clearing, which would otherwise overwrite it. The flows use at most four
    // levels: kRpStartup, if start-up left it, then kRpSecurityChange, kRpVerifySecurity and
    // kRpEndVerify.
    a->stack = SM_StateStackN<4>{};
    a->state = SEC_CHANGE_CONSTRUCTED;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, ZN_SECURITY << 8 | SEC_EVENT_IND, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&sec_changeApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // The start-up query goes out once; a later start finds another state and only passes through
    // the base class.
    if (a->state != SEC_CHANGE_CONSTRUCTED) return r;
    Push(a, kRpStartup);
    a->state = SEC_CHANGE_STARTUP_CHECK;
    sec_state_req* q = SM_Alloc(&a->state_request);
    if (!q) return r;
    *q = sec_state_req{0, SEC_STATE_REQ, SEC_QUERY_SIM_STATE, 0};
    Send(a, ZN_SECURITY, sec_msg_short_pack(SEC_STATE_REQ, q));
    return r;
}

// Ends the two menu events here: nothing is done and the base class handler is not called.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {SEC_CHANGE_EVENT, EventIn},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {SEC_CHANGE_MENU_FOCUS, Nothing},
    {SEC_CHANGE_MENU_LEFT, Nothing},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry, so the ten table rows give 9.
const OocClass sec_changeApplication_Class = {&sec_changeApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(sec_changeApplication), "sec_changeApplication"};

void sec_changeApplication_create(std::uint16_t object) {
    // A second call changes nothing while the instance is registered. If it has lost its
    // registration, it is built again from zeroed memory.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Zeroing has left index 0, so the field is marked as unregistered before the constructor
    // registers the object.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&sec_changeApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

sec_changeApplication* sec_changeApplication_get() { return g_created ? &g_app : nullptr; }

void sec_changeApplication_destroy() {
    if (!g_created) return;
    // May run in the middle of a flow, so it frees the records End would free and also the query
    // requests.
    FreeWiped(g_app.verify_request);
    FreeWiped(g_app.change_request);
    g_app.note_text = nullptr;
    SM_Free(g_app.state_request);
    SM_Free(g_app.code_state_request);
    SM_Free(g_app.startup_request);
    // Wiped through the buffers themselves, because the application's pointers are null if no item
    // was ever selected.
    for (ucs2_char* b : {g_new_code, g_old_code, g_entered, g_confirmation}) Wipe(b);
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
