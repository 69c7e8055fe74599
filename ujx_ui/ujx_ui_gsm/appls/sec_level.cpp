// second_sec_levelApplication (object 0xC7): the PIN code request and the
// security level of the security settings menu. Every answer it waits for
// continues the step that asked, by the step id on top of its stack.
#include "sec_level.h"

#include <cstring>
#include <initializer_list>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "query_code_panel.h"
#include "sec_common.h"
#include "text.h"

namespace {

using App = second_sec_levelApplication;

// One static instance runs chains of requests: a step id is pushed before a request goes out,
// `mode` says which answer is awaited, and the handler of that answer pops the id to decide what
// follows. Step and mode have to be set together, since several steps share one kind of request.
App g_app;
bool g_created = false;

// The entered codes: the PIN's and the security code's.
ucs2_char g_pin_buffer[SEC_CODE_FIELD];
ucs2_char g_code_buffer[SEC_CODE_FIELD];

// The notes' text parameters: a few in turn, so that a note still queued
// keeps its text when the next is asked.
text_param g_note_params[4];
// Counts on without a reset; the modulo in Note gives slots 0, 1, 2, 3, 0 and so on, so the fifth
// note overwrites the parameter of the first.
unsigned g_note_next = 0;

App* A(void* o) { return static_cast<App*>(o); }

void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(resource, a, m);
}
void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b) {
    CM_ComMgr_SendBytesToResource(resource, a, b, 0);
}

// ---- Requests ----

void StateQuery(App* a, std::uint8_t type, std::uint8_t operation, const char* code = nullptr) {
    // Operation 4 asks for the present setting and 0x28 for the PIN code in use, while
    // ListItemChosen sends 0 to 3 to change a setting. A code is copied as a whole field, so it
    // must have SEC_CODE_FIELD bytes; without one the field stays zero.
    sec_code_state_req r{};
    r.code_type = type;
    r.operation = operation;
    if (code) std::memcpy(r.code, code, SEC_CODE_FIELD);
    Send(a, ZN_SECURITY, sec_msg_code_pack(SEC_CODE_STATE_REQ, &r));
}

void MenuText(App* a, std::uint16_t item, std::uint8_t line, const ucs2_char* text) {
    Send(a, SEC_LEVEL_RES_MENU, MenuServer_item_value_request(item, line, text));
}
void MenuTextId(App* a, std::uint16_t item, std::uint8_t line, std::uint16_t id) { MenuText(a, item, line, TEXT_ID(id)); }

// Request 0x0D: the title of an item, a text pointer in host order.
void MenuTitle(App* a, std::uint16_t item, const ucs2_char* text) {
    // The item number goes high byte first: 0x1234 becomes 0x12, 0x34. Only the pointer travels,
    // so the text must outlive the message. The memcpy spares m + 4 from having to be aligned for
    // a pointer.
    std::uint8_t* m = CM_KMFMes_Alloc(MENU_TITLE_REQ_SIZE);
    if (!m) return;
    std::memset(m, 0, MENU_TITLE_REQ_SIZE);
    m[1] = MENU_REQ_TITLE;
    m[2] = static_cast<std::uint8_t>(item >> 8);
    m[3] = static_cast<std::uint8_t>(item);
    const OocWord v = ooc_ptr(text);
    std::memcpy(m + 4, &v, sizeof v);
    Send(a, SEC_LEVEL_RES_MENU, m);
}
void MenuLeaveList(App* a) { SendBytes(a, SEC_LEVEL_RES_MENU, {0, 0x13, 0, 0}); }
void MenuLeave(App* a) {
    SendBytes(a, SEC_LEVEL_RES_MENU, {0, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// The note refers to the slot in the ring; `note_params` in the application is just a copy of the
// latest one.
void Note(App* a, const PANEL_DEFINITION& note, std::uint16_t text) {
    text_param& p = g_note_params[g_note_next++ % std::size(g_note_params)];
    p = text_param_make(TEXT_ID(text));
    a->note_params = p;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&note), ooc_ptr(&p), 0);
}

// `mode` selects the answer that is awaited, `recorded_mode` is what MenuMessage and Cancel go by.
// Some start-up steps pass false and leave the recorded mode alone; SEC_MODE_MENU is recorded in
// either case, as it is what opens the menu items.
void Mode(App* a, std::uint8_t mode, bool record = true) {
    a->mode = mode;
    if (record || mode == SEC_MODE_MENU) a->recorded_mode = mode;
}

void Push(App* a, std::uint16_t step) { SM_StatePush(a->steps.stack(), step); }
// The step is consumed even if it turns out not to be the one the caller continues, so a handler
// pops once and decides on that value.
std::uint16_t Pop(App* a) { return SM_StatePop(a->steps.stack()); }

// ---- The code entry panel ----

bool EntryOpen(const App* a) {
    return a->panel_id == SEC_PANEL_CODE_ENTRY &&
           (a->panel_state == SM_PANEL_OPEN_REPLACEABLE || a->panel_state == SM_PANEL_OPEN_RELEASABLE);
}
void PanelRequest(App* a) {
    SM_PanelRequest(a, SM_REQUEST_OPEN, SEC_PANEL_CODE_ENTRY, &a->panel_state, const_cast<PANEL_DEFINITION*>(&QUERY_CODE_PANEL),
                    0, &a->pending_descriptor, &a->pending_argument, &a->panel_id);
}
void PanelClose(App* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_id);
}

// Step 16.
void OpenEntry(App* a) {
    // Nothing about the content is passed here: Opened sends the prompt and the length limit once
    // the panel is up, so both fields must be set before this call. An entry that is already open
    // is left as it is.
    Mode(a, SEC_MODE_ENTRY);
    if (!EntryOpen(a)) PanelRequest(a);
}
// Closed and opened again (the entry emptied, the prompt sent anew).
void ReopenEntry(App* a) {
    PanelClose(a);
    OpenEntry(a);
}

bool PinEntry(std::uint8_t type) { return type == SEC_CODE_PIN || type == SEC_CODE_UPIN; }

const ucs2_char* PromptFor(std::uint8_t entry_type) {
    if (entry_type == SEC_CODE_UPIN) return SEC_MISSING_TEXT;
    return TEXT_ID(entry_type == SEC_CODE_SECURITY ? SEC_TXT_CODE_PROMPT : SEC_TXT_PIN_PROMPT);
}

// ---- Steps ----

void QueryRequestState(App* a) {  // 7
    // The caller pushes its own step first, and the handler of the answer pops it to tell the
    // start-up from the menu item. While the type is unknown the query is about the PIN.
    Mode(a, SEC_MODE_REQUEST_STATE);
    StateQuery(a, a->pin_type == SEC_PIN_TYPE_UNKNOWN ? SEC_CODE_PIN : a->pin_type, 4);
}

void UpdateUpinItems(App* a) {  // 6
    if (a->pin_type != SEC_CODE_UPIN) return;
    MenuText(a, SEC_ITEM_PIN_REQUEST, 0, SEC_MISSING_TEXT);
    MenuTitle(a, SEC_ITEM_PIN_REQUEST, SEC_MISSING_TEXT);
    MenuText(a, SEC_ITEM_UPIN, 1, SEC_MISSING_TEXT);
}

void AskSimState(App* a) {
    sec_state_req r{};
    r.query_kind = SEC_QUERY_SIM_STATE;
    Send(a, ZN_SECURITY, sec_msg_short_pack(SEC_STATE_REQ, &r));
}

// The step has to be on the stack while the SIM state is awaited, because StartUpWaits recognises
// the wait by finding it on top.
void StartUp(App* a) {  // 1
    a->pin_type = SEC_PIN_TYPE_UNKNOWN;
    Push(a, SEC_STEP_STARTUP);
    Mode(a, SEC_MODE_SIM_STATE, false);
    AskSimState(a);
}

// Whether the start-up still waits for a SIM state it can go on with: the
// server answers 22 until the card has told it its state.
bool StartUpWaits(const App* a) {
    // Looks at the top step without popping it, as the wait goes on. The depth is tested first,
    // since an empty stack has no entry at depth - 1.
    return a->mode == SEC_MODE_SIM_STATE && a->steps.depth > 0 && a->steps.ids[a->steps.depth - 1] == SEC_STEP_STARTUP;
}

// Detail 20 leads straight to the request state query, 21 first asks which PIN code is in use.
void SimStateKnown(App* a) {  // 2
    switch (a->security_state.detail) {
    case 20:
        if (Pop(a) == SEC_STEP_STARTUP) {
            Push(a, SEC_STEP_STARTUP_REQUEST);
            QueryRequestState(a);
        }
        break;
    case 21:
        if (Pop(a) == SEC_STEP_STARTUP) {
            Push(a, SEC_STEP_CODE_IN_USE);
            Mode(a, SEC_MODE_CODE_IN_USE, false);
            StateQuery(a, SEC_CODE_PIN, 0x28);
        }
        break;
    // Mode and step both stay in place, which is what lets Security ask again at the server's next
    // event.
    default: break;
    }
}

// Each start-up step replaces the one it popped, so the stack stays one deep throughout the
// start-up.
void CodeInUseTyped(App* a) {  // 3, after the type is set
    UpdateUpinItems(a);
    if (Pop(a) == SEC_STEP_CODE_IN_USE) {
        Push(a, SEC_STEP_STARTUP_REQUEST);
        QueryRequestState(a);
    }
}

// 41 selects the PIN and 42 the UPIN. Another value leaves the type unknown, and QueryRequestState
// then falls back to the PIN.
void CodeInUseKnown(App* a) {  // 3
    if (a->state_answer.value == 41) a->pin_type = SEC_CODE_PIN;
    if (a->state_answer.value == 42) a->pin_type = SEC_CODE_UPIN;
    CodeInUseTyped(a);
}

void SecurityEvent(App* a) {  // 5
    if (a->last_event.code_type != SEC_CODE_PIN && a->last_event.code_type != SEC_CODE_UPIN) return;
    a->pin_type = SEC_CODE_PIN;
    CodeInUseTyped(a);
}

// `entered` is pointed at the PIN buffer before the entry can open, because Notified takes an
// entry only when it is set. A value of 1 or 0 updates the item's text and `request_on` together;
// other values leave both. The popped step then decides between the level query and the code
// entry.
void RequestStateKnown(App* a) {  // 8
    a->entered = g_pin_buffer;
    if (a->state_answer.value == 1) {
        MenuTextId(a, SEC_ITEM_PIN_REQUEST, 1, SEC_TXT_REQUEST_ON);
        a->request_on = 1;
    } else if (a->state_answer.value == 0) {
        MenuTextId(a, SEC_ITEM_PIN_REQUEST, 1, SEC_TXT_REQUEST_OFF);
        a->request_on = 0;
    }
    switch (Pop(a)) {
    case SEC_STEP_STARTUP_REQUEST:
        Push(a, SEC_STEP_STARTUP_LEVEL);
        Mode(a, SEC_MODE_LEVEL, false);
        StateQuery(a, SEC_CODE_SECURITY, 4);
        break;
    case SEC_STEP_ITEM_REQUEST: OpenEntry(a); break;
    default: break;
    }
}

// A failure during the start-up ends it here, without the level query; menu mode then makes the
// items usable.
void RequestStateFailed(App* a) {  // 9
    if (a->state_error.value == SEC_CAUSE_CODE_BLOCKED) Note(a, NOTE_WARNING, SEC_TXT_BLOCKED);
    const std::uint16_t s = Pop(a);
    if (s == SEC_STEP_STARTUP_REQUEST || s == SEC_STEP_ITEM_REQUEST) Mode(a, SEC_MODE_MENU);
}

// A level without a text, such as 1, changes neither the menu item nor `shown_level`, from which
// CodeAccepted later picks the list item.
void ShowLevel(App* a, std::uint8_t level) {
    switch (level) {
    case 0: MenuTextId(a, SEC_ITEM_LEVEL, 1, SEC_TXT_LEVEL_0); break;
    case 2: MenuTextId(a, SEC_ITEM_LEVEL, 1, SEC_TXT_LEVEL_2); break;
    case 3: MenuTextId(a, SEC_ITEM_LEVEL, 1, SEC_TXT_LEVEL_3); break;
    default: return;
    }
    a->shown_level = level;
}

// This is the last step of the start-up: once menu mode is recorded, MenuMessage begins to accept
// activations.
void LevelKnown(App* a) {  // 10
    ShowLevel(a, a->state_answer.value);
    if (Pop(a) == SEC_STEP_STARTUP_LEVEL) Mode(a, SEC_MODE_MENU);
}

// The start-up is completed without a level too. `shown_level` then keeps its earlier value, which
// is 0 after construction.
void LevelFailed(App* a) {  // 11
    Note(a, NOTE_WARNING, SEC_TXT_WRONG_CODE);
    if (Pop(a) == SEC_STEP_STARTUP_LEVEL) Mode(a, SEC_MODE_MENU);
}

// Choosing the item starts three waits in a row: for the SIM's answer, for the request state and
// for the typed code. Type, prompt and limit are settled now, because Opened needs them at the end
// of that chain.
void RequestItem(App* a) {  // 12
    a->max_length = 8;
    // Where the card's code in use was never asked (SIM state 20) the PIN
    // is taken, as for the request state query.
    a->entry_type = a->pin_type == SEC_PIN_TYPE_UNKNOWN ? SEC_CODE_PIN : a->pin_type;
    a->prompt = PromptFor(a->entry_type);
    Push(a, SEC_STEP_SERVICE_TABLE);
    Mode(a, SEC_MODE_SERVICE_TABLE);
    SendBytes(a, SEC_LEVEL_RES_SIM, {0, 0x13, 0x11, 0});
}

// Also the way out when the menu closes during the wait. An answer that still comes is ignored,
// because the mode is no longer SEC_MODE_SERVICE_TABLE.
void ServiceTableEnd(App* a) {  // 14
    a->sim_answer_kept = false;
    std::memset(a->sim_answer, 0, sizeof a->sim_answer);
    if (Pop(a) == SEC_STEP_SERVICE_TABLE) Mode(a, SEC_MODE_MENU);
}

// Both low bits of byte 4 must be set: 0x0F passes, 0x01 does not. MessageIn leaves that byte 0
// when the answer does not have the expected form, which therefore ends in the not-allowed note.
void ServiceTableKnown(App* a) {  // 13
    if ((a->sim_answer[4] & 0x03) == 0x03) {
        if (Pop(a) == SEC_STEP_SERVICE_TABLE) {
            Push(a, SEC_STEP_ITEM_REQUEST);
            QueryRequestState(a);
        }
        return;
    }
    Note(a, NOTE_WARNING, SEC_TXT_NOT_ALLOWED);
    ServiceTableEnd(a);
}

// The security code is asked for at once, with no query before it, so the buffer is chosen here.
// No step is pushed yet; CodeEntered does that when there is a code to verify.
void LevelItem(App* a) {  // 15
    a->entered = g_code_buffer;
    a->max_length = 10;
    a->entry_type = SEC_CODE_SECURITY;
    a->prompt = TEXT_ID(SEC_TXT_CODE_PROMPT);
    OpenEntry(a);
}

// A PIN is checked only for its length here and stays in `entered` until ListItemChosen sends it
// with the change. The security code is verified before the list is offered. For the PIN "123" n
// is 3, so the tone sounds and the entry opens again.
void CodeEntered(App* a, const ucs2_char* text) {  // 17
    std::size_t n = 0;
    if (text)
        for (; text[n] && n + 1 < SEC_CODE_FIELD; ++n) a->entered[n] = text[n];
    a->entered[n] = 0;
    if (PinEntry(a->entry_type)) {
        if (n >= 4) {
            PanelClose(a);
            // Names the item of the present setting to the menu; the user's choice comes back
            // later through MenuMessage as an activated item.
            SM_MenuNotify(a, a->request_on ? SEC_ITEM_ON : SEC_ITEM_OFF);
            Mode(a, SEC_MODE_MENU);
        } else {
            sec_error_tone(a);
            a->prompt = PromptFor(a->entry_type);
            ReopenEntry(a);
        }
        return;
    }
    if (a->entry_type == SEC_CODE_SECURITY) {
        sec_code_pair_req r{};
        r.code_type = SEC_CODE_SECURITY;
        sec_code_from_ucs2(a->entered, r.code);
        // Step and mode are in place before the request leaves, as the answer is taken only in
        // SEC_MODE_VERIFY.
        Push(a, SEC_STEP_VERIFY);
        Mode(a, SEC_MODE_VERIFY);
        Send(a, ZN_SECURITY, sec_code_verify_req_pack(SEC_CODE_VERIFY_REQ, &r));
        return;
    }
    ReopenEntry(a);
}

// The verified code stays in `entered`, because ListItemChosen sends it once more with the new
// level. A shown level other than 2 or 3 proposes SEC_ITEM_LEVEL_0.
void CodeAccepted(App* a) {  // 18
    PanelClose(a);
    if (Pop(a) == SEC_STEP_VERIFY) {
        const std::uint16_t item = a->shown_level == 3   ? SEC_ITEM_LEVEL_3
                                   : a->shown_level == 2 ? SEC_ITEM_LEVEL_2
                                                         : SEC_ITEM_LEVEL_0;
        SM_MenuNotify(a, item);
    }
    Mode(a, SEC_MODE_MENU);
}

// The panel is closed first so that opening it again sends the prompt and empties the field. Type,
// prompt and limit are still those of the refused entry.
void CodeRefused(App* a) {  // 19
    PanelClose(a);
    Note(a, NOTE_WARNING, SEC_TXT_WRONG_CODE);
    if (Pop(a) == SEC_STEP_VERIFY) {
        OpenEntry(a);
    }
}

// Serves both lists, told apart by the entry type that the code entry left behind. OFF and level 0
// share operation 0, and level 2 takes the default branch. Level 3 after a security code, for
// example, goes out as type SEC_CODE_SECURITY with operation 3.
void ListItemChosen(App* a) {  // 20
    sec_code_state_req r{};
    r.code_type = a->entry_type;
    if (a->entered) sec_code_from_ucs2(a->entered, r.code);
    switch (a->chosen_item) {
    case SEC_ITEM_ON: r.operation = 1; break;
    case SEC_ITEM_OFF:
    case SEC_ITEM_LEVEL_0: r.operation = 0; break;
    case SEC_ITEM_LEVEL_3: r.operation = 3; break;
    default: r.operation = 2; break;
    }
    Mode(a, SEC_MODE_CHANGE);
    Send(a, ZN_SECURITY, sec_msg_code_pack(SEC_CODE_STATE_REQ, &r));
}

// The texts follow the value in the answer, not the item that was chosen. A value without a text
// shows no note, but the list is left and menu mode restored all the same.
void ChangeDone(App* a) {  // 21
    const std::uint8_t s = a->state_answer.value;
    if (PinEntry(a->entry_type)) {
        if (s == 0) {
            MenuTextId(a, SEC_ITEM_PIN_REQUEST, 1, SEC_TXT_REQUEST_OFF);
            a->request_on = 0;
            Note(a, NOTE_NOTICE, SEC_TXT_NOTE_OFF);
        } else if (s == 1) {
            MenuTextId(a, SEC_ITEM_PIN_REQUEST, 1, SEC_TXT_REQUEST_ON);
            a->request_on = 1;
            Note(a, NOTE_NOTICE, SEC_TXT_NOTE_ON);
        }
    } else if (a->entry_type == SEC_CODE_SECURITY) {
        if (s == 0 || s == 2 || s == 3) {
            ShowLevel(a, s);
            Note(a, NOTE_NOTICE, s == 0 ? SEC_TXT_NOTE_LEVEL_0 : s == 2 ? SEC_TXT_NOTE_LEVEL_2 : SEC_TXT_NOTE_LEVEL_3);
        }
    }
    MenuLeaveList(a);
    Mode(a, SEC_MODE_MENU);
}

// After a wrong code the list is not left: the code is asked for again so that the choice can be
// repeated. Causes 22 and 26 leave the list without a note, and a blocked code uses the other
// leave request.
void ChangeFailed(App* a) {  // 22
    switch (a->state_error.value) {
    case SEC_CAUSE_WRONG_CODE:
    case SEC_CAUSE_NOT_ALLOWED:
        a->prompt = PromptFor(a->entry_type);
        Note(a, NOTE_WARNING, SEC_TXT_WRONG_CODE);
        OpenEntry(a);
        break;
    case SEC_CAUSE_CODE_BLOCKED:
        MenuLeave(a);
        Mode(a, SEC_MODE_MENU);
        break;
    case 22:
    case 26:
        MenuLeaveList(a);
        Mode(a, SEC_MODE_MENU);
        break;
    default:
        Note(a, NOTE_WARNING, SEC_TXT_WRONG_CODE);
        MenuLeaveList(a);
        Mode(a, SEC_MODE_MENU);
        break;
    }
}

void CancelEntry(App* a) {  // 23
    PanelClose(a);
    Mode(a, SEC_MODE_MENU);
}
// Going back differs from a plain cancel in that the menu is also told to leave its list.
void LeaveEntry(App* a) {
    MenuLeaveList(a);
    CancelEntry(a);
}

// The step is dropped when the menu closes during the query. A late answer finds menu mode, for
// which Waits is false, and is ignored.
void RequestQueryEnd(App* a) {  // 24
    const std::uint16_t s = Pop(a);
    if (s == SEC_STEP_STARTUP_REQUEST || s == SEC_STEP_ITEM_REQUEST) Mode(a, SEC_MODE_MENU);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&second_sec_levelApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    // The memset has blanked the step stack too, so it is set up again from its initialiser before
    // Start pushes the first step.
    a->steps = SM_StateStackN<2>{};
    a->mode = SEC_MODE_CREATED;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Static storage keeps the lists at valid addresses after the constructor has returned.
    static const std::uint16_t kIndications[] = {0xFFFF, SEC_LEVEL_RES_RESTORE << 8 | 0x01,
                                                 ZN_SECURITY << 8 | SEC_EVENT_IND, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&second_sec_levelApplication_Class, o, id, a1, a2, a3);
    StartUp(A(o));
    return r;
}

// These four modes send the same SEC_CODE_STATE_REQ, so the id of an answer cannot tell what was
// asked. The mode does, both here and in the dispatch of StateDone and StateFailed.
bool Waits(const App* a) {
    return a->mode == SEC_MODE_CODE_IN_USE || a->mode == SEC_MODE_LEVEL || a->mode == SEC_MODE_CHANGE ||
           a->mode == SEC_MODE_REQUEST_STATE;
}

void StateDone(App* a) {
    switch (a->mode) {
    case SEC_MODE_CODE_IN_USE: CodeInUseKnown(a); break;
    case SEC_MODE_LEVEL: LevelKnown(a); break;
    case SEC_MODE_CHANGE: ChangeDone(a); break;
    case SEC_MODE_REQUEST_STATE: RequestStateKnown(a); break;
    default: break;
    }
}
void StateFailed(App* a) {
    switch (a->mode) {
    // The step stays on the stack: a later PIN event reaches CodeInUseTyped, which pops it and
    // resumes the start-up.
    case SEC_MODE_CODE_IN_USE: Mode(a, SEC_MODE_WAIT_PIN_EVENT); break;  // 4
    case SEC_MODE_LEVEL: LevelFailed(a); break;
    case SEC_MODE_CHANGE: ChangeFailed(a); break;
    case SEC_MODE_REQUEST_STATE: RequestStateFailed(a); break;
    default: break;
    }
}

void SecurityMessage(App* a, void* o, const std::uint8_t* p, std::uint8_t id) {
    switch (id) {
    case SEC_CODE_STATE_DONE_RESP:
        if (Waits(a) && sec_code_state_done_resp_unpack(p, &a->state_answer)) StateDone(a);
        break;
    case SEC_CODE_STATE_ERROR_RESP: {
        sec_resp r{};
        if (!Waits(a) || !sec_code_state_error_resp_unpack(p, &r)) break;
        // Unpacked into a local first, so that an error of the level query does not replace the
        // stored cause; LevelFailed does not read one.
        if (a->mode != SEC_MODE_LEVEL) a->state_error = r;
        StateFailed(a);
        break;
    }
    case SEC_CODE_VERIFY_DONE_RESP:
        if (a->mode == SEC_MODE_VERIFY && sec_code_verify_done_resp_unpack(p, &a->verify_done)) CodeAccepted(a);
        break;
    case SEC_CODE_VERIFY_ERROR_RESP:
        if (a->mode == SEC_MODE_VERIFY && sec_code_verify_error_resp_unpack(p, &a->verify_error)) CodeRefused(a);
        break;
    case SEC_EVENT_IND: {
        sec_event_ind e{};
        // The event lives in this stack frame, so a handler must copy what it wants to keep, as
        // Security does.
        if (sec_msg_unpack7(p, &e)) ooc_send1(o, SEC_LEVEL_EV_SECURITY, ooc_ptr(&e));
        break;
    }
    case SEC_STATE_INFO_RESP:
        if (a->mode == SEC_MODE_SIM_STATE && sec_msg_unpack5(p, &a->security_state)) SimStateKnown(a);
        break;
    default: break;
    }
}

void MenuMessage(App* a, void* o, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    MENU_OWNER_MSG m{};
    if (!menu_owner_msg_decode(p, key, n, &m)) return;
    switch (m.kind) {
    case MENU_OWNER_ACTIVATED:
        // Activations are dropped until menu mode is recorded, so an item cannot start a second
        // chain while the first still waits.
        if (a->recorded_mode != SEC_MODE_MENU || m.length < 4) break;
        if (m.item == SEC_ITEM_LEVEL) {
            if (m.activation == SEC_ACTIVATION_LEVEL) LevelItem(a);
        } else if (m.item == SEC_ITEM_PIN_REQUEST) {
            if (m.activation == SEC_ACTIVATION_PIN_REQUEST) RequestItem(a);
        } else {
            // What is neither of the two entry items is taken as a choice from one of the lists.
            a->chosen_item = m.item;
            ListItemChosen(a);
        }
        break;
    case MENU_OWNER_REQUEST:
        if (m.flag == 1) ooc_send0(o, SEC_LEVEL_EV_IGNORED);
        break;
    case MENU_OWNER_CLOSED: ooc_send0(o, SEC_LEVEL_EV_CANCEL); break;
    default: break;
    }
}

// A payload of fewer than two bytes is not looked at here, but like the handled messages it still
// goes on to the base class.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) {
        if (key >> 8 == ZN_SECURITY) {
            SecurityMessage(a, o, p, static_cast<std::uint8_t>(key));
        } else if (key == (SEC_LEVEL_RES_SIM << 8 | 0x14)) {
            if (a->mode == SEC_MODE_SERVICE_TABLE && n >= 4) {
                // Cleared first, so that an answer of another form leaves zeros behind its first
                // four bytes. The twelve bytes of data follow those four, hence the minimum of 16.
                std::memset(a->sim_answer, 0, sizeof a->sim_answer);
                std::memcpy(a->sim_answer, p, 4);
                if (p[1] == 0x14 && p[2] == 0x11 && p[3] == 1 && n >= 16) std::memcpy(a->sim_answer + 4, p + 4, 12);
                a->sim_answer_kept = true;
                ServiceTableKnown(a);
            }
        } else if (key >> 8 == SEC_LEVEL_RES_MENU) {
            MenuMessage(a, o, p, key, n);
        } else if (key == (SEC_LEVEL_RES_RESTORE << 8 | 0x01)) {
            if (n >= 3) ooc_send1(o, SEC_LEVEL_EV_RESTORE, p[2]);
        }
    }
    return ooc_send_super(&second_sec_levelApplication_Class, o, id, a1, a2, a3);
}

OocWord Security(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const auto* e = ooc_as<const sec_event_ind>(a1);
    // Started before the card was read, the application would wait for
    // good with its items dead: each event of the server while it waits
    // asks again.
    if (e && StartUpWaits(a)) {
        AskSimState(a);
        return 0;
    }
    // Once the SIM state is known, an event matters only where the query for the code in use has
    // failed.
    if (!e || a->mode != SEC_MODE_WAIT_PIN_EVENT) return 0;
    a->last_event = *e;
    SecurityEvent(a);
    return 0;
}

OocWord Restore(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    a->restore_extent = static_cast<std::uint8_t>(a1);
    // Only the menu text and `shown_level` return to level 0; no request goes to the security
    // server. Other extents are merely stored.
    if (a->restore_extent == 0xFF) ShowLevel(a, 0);  // 25
    return 0;
}

// Verification and change have no case here: when the menu closes during one of them, its answer
// is still awaited and handled.
OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    switch (a->recorded_mode) {
    case SEC_MODE_SERVICE_TABLE: ServiceTableEnd(a); break;
    case SEC_MODE_ENTRY: CancelEntry(a); break;
    case SEC_MODE_REQUEST_STATE: RequestQueryEnd(a); break;
    default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // The panel needs content only when the result is `fill`. The limit sent below is 8 for a PIN
    // and 10 for the security code.
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    if (a->panel_id != SEC_PANEL_CODE_ENTRY) return 0;
    PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_PROMPT, ooc_ptr(a->prompt));
    PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_CLEAR, 0);
    PanelApp_SendPanelCommand1(a, QUERY_CODE_CMD_MAX_LENGTH, a->max_length);
    return 0;
}

// Panel keys count only in entry mode, so one that arrives while a verification runs has no
// effect.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    if (a->mode != SEC_MODE_ENTRY) return 0;
    switch (static_cast<std::uint16_t>(a1)) {
    case QUERY_CODE_NOTIFY_LEAVE: CancelEntry(a); break;
    case QUERY_CODE_NOTIFY_BACK: LeaveEntry(a); break;
    case QUERY_CODE_NOTIFY_ENTERED:
        if (EntryOpen(a) && a->entered) CodeEntered(a, ooc_as<const ucs2_char>(a2));
        break;
    default: break;
    }
    return 0;
}

// The record check avoids unregistering twice. Afterwards the create function finds no record and
// can build the instance anew.
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument) == SM_Next::end &&
        CM_ComMgr_Record(a))
        CM_ComMgr_Unregister(a);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SEC_LEVEL_EV_SECURITY, Security},
    {SEC_LEVEL_EV_RESTORE, Restore},
    {SEC_LEVEL_EV_IGNORED, Nothing},
    {SEC_LEVEL_EV_CANCEL, Cancel},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

// MenuTitle sends this text by address, which static storage keeps valid. It stands in the UPIN's
// items and prompt.
const ucs2_char SEC_MISSING_TEXT[] = {'M', 'i', 's', 's', 'i', 'n', 'g', ' ', 't', 'e', 'x', 't', 0};

// Eleven table entries less the closing zero entry give a count of 10.
const OocClass second_sec_levelApplication_Class = {
    &second_sec_levelApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
    sizeof(second_sec_levelApplication), "second_sec_levelApplication"};

// The memset returns modes, steps and panel state to their beginning, so a rebuilt instance runs
// the whole start-up again.
void second_sec_levelApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&second_sec_levelApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

second_sec_levelApplication* sec_level_get() { return g_created ? &g_app : nullptr; }

// Clearing the flag makes sec_level_get answer null and lets the next create call build the
// instance again.
void sec_level_destroy() {
    if (!g_created) return;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
