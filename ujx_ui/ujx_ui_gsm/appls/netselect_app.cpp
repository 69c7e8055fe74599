// netselectApplication: network selection. Its flows push a return point
// before they wait for the network server, the call server, a panel, a note
// or the options list, and the event that ends the wait pops it to choose
// the next step (a stack of three). Every answer is taken only in the state
// that waits for it; the network server's answers are read within their
// lengths.
#include "netselect_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "net_server.h"
#include "opt_app.h"
#include "panel.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

using A = netselectApplication;

// The resource is the high byte of a message key. MessageIn switches on key >> 8, and Construct
// packs resource << 8 | message, so call server message 0x03 has the key 0x0103.
constexpr std::uint8_t kCallResource = 1, kSimResource = 9, kNetResource = NET_SERVER_RESOURCE, kToneResource = 0x1F,
                       kLightResource = 0x3A;
// Network server messages (net_server.h).
constexpr std::uint8_t kRegQuery = NET_REG_QUERY_REQ, kRegAnswer = NET_REG_QUERY_RESP, kRegInd = NET_REG_CHANGE_IND,
                       kSearch = NET_SEARCH_REQ, kSearchAnswer = NET_SEARCH_RESP, kSearchCancel = NET_SEARCH_CANCEL_REQ,
                       kSearchCancelAnswer = NET_SEARCH_CANCEL_RESP, kSelect = NET_SELECT_REQ,
                       kSelectAnswer = NET_SELECT_RESP, kSelectCancel = NET_SELECT_CANCEL_REQ,
                       kSelectCancelAnswer = NET_SELECT_CANCEL_RESP;
// Call server messages.
constexpr std::uint8_t kCallConnected = 0x03, kCallTerminated = 0x04, kCallReleased = 0x09, kCallStatusReq = 0x20,
                       kCallStatusResp = 0x21;
// SIM server messages.
constexpr std::uint8_t kCphsReq = 0x2F, kCphsResp = 0x30, kCspReq = 0x31, kCspResp = 0x32, kSimInd = 0xEF;
// A SIM answer carries the sub-function in byte 2 and the outcome in byte 3; CphsAnswer and
// CspAnswer check both before they read any data byte.
constexpr std::uint8_t kSubCphs = 0x3F, kSubCsp = 0x3B, kSimRead = 0x01, kSimNotReady = 0xFB;
// Selection modes.
constexpr std::uint8_t kModeManual = 1, kModeAutomatic = 2, kModeAutomaticAgain = 3, kModeEndManual = 4;

// Return points.
enum : std::uint16_t {
    // Pushed over RP_MANUAL when a call connects during a search. CallEvent turns it into
    // RP_CALL_SEARCH_ENDS, and RP_MANUAL stays below for CloseAndIdle.
    RP_CALL_IN_SEARCH = 1,
    RP_SEARCH_ASK_CALLS = 2,
    RP_SEARCH_NO_CALLS = 3,
    RP_SEARCH_LEFT = 4,
    RP_WARNED = 5,
    RP_CALL_SEARCH_ENDS = 6,
    RP_CALL_IN_LIST = 7,
    RP_CALL_IN_SELECT = 8,
    RP_SELECT_ASK_CALLS = 9,
    RP_SELECTED = 10,
    RP_LIST_LEFT = 11,
    RP_LIST_ENDED = 12,
    RP_LIST_NOT_CREATED = 13,
    RP_LIST_BACK = 14,
    RP_CANCEL_FAILED = 15,
    RP_CALL_ENDS_SELECT = 16,
    RP_CALL_ENDS_LIST = 17,
    RP_CALL_IDLE = 18,
    // Bottom of the stack from the start of a search until its list arrives; ListAnswer then
    // replaces it with RP_LIST_IN_USE. A step that ends the search expects to find it once the
    // upper point is popped.
    RP_AUTOMATIC = 19,
    RP_MANUAL = 20,
    RP_ITEM_67 = 21,
    // Bottom of the stack while the operator list is in use. ListDone clears the list and goes
    // idle only if it pops this point.
    RP_LIST_FREED = 22,
    RP_LIST_IN_USE = 23,
    RP_MENU_IDLE = 24,
    RP_IN_CALL_IDLE = 25,
};

netselectApplication g_app;
bool g_created = false;
// Filled by netselect_list_read for the search that waits, and cleared by ListDone. ShowList hands
// pointers to the names in it to the options dialog, so it must not change while that list is on
// screen.
NetselectOperatorList g_list;

A* Self(void* o) { return static_cast<A*>(o); }
void Trace(const char* text) { std::fprintf(stderr, "NETSEL : %s\n", text); }

// Points nest: a refused search has RP_WARNED over RP_MANUAL. MenuReturnB pops the first, and
// CloseAndIdle then pops the second, so a push without its matching pop would send a later step
// the wrong way.
void Push(A* a, std::uint16_t point) { SM_StatePush(a->stack.stack(), point); }
std::uint16_t Pop(A* a) { return SM_StatePop(a->stack.stack()); }

// Takes the result of a message builder as it comes, null included. A failure is only traced and
// not reported to the caller, so a flow that has already set its state stays in it.
void Send(A* a, std::uint8_t resource, std::uint8_t* m) {
    if (!m) {
        Trace("no memory for a request");
        return;
    }
    if (CM_ComMgr_SendToResource(resource, a, m) < 0) Trace("a request found no server");
}

// `length` is the size of the message and may be larger than the bytes listed: Mark lists 4 and
// asks for 8. What fills the rest is up to CM_ComMgr_SendBytesToResource.
void SendBytes(A* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes, std::uint32_t length) {
    if (CM_ComMgr_SendBytesToResource(resource, a, bytes, length) < 0) Trace("a request was not sent");
}

// ---- Requests ----

void NetSelect(A* a, std::uint8_t mode, std::uint8_t operator_byte) {
    // The operator byte means something only with kModeManual, where Select passes the one of the
    // chosen entry; the other modes are sent with 0.
    SendBytes(a, kNetResource, {0, kSelect, 0, 1, 2, 4, mode, operator_byte}, 9);
}

// The caller must push its return point first, because CallStatusAnswer pops it to learn who
// asked. MessageIn takes the answer only in the state set here.
void CallStatus(A* a) {
    a->state = NETSELECT_CALL_STATUS;
    SendBytes(a, kCallResource, {0, kCallStatusReq}, 2);
}

void Tone(A* a) {
    SendBytes(a, kToneResource,
              {0, 0x01, NETSELECT_TONE_LOST >> 8, NETSELECT_TONE_LOST & 0xFF, 4, 0, 0, 0, 0xFF}, 20);
}

void LightsOn(A* a) { SendBytes(a, kLightResource, {0, 0x05, 3, 1, 0, 0, 0, 0}, 8); }

// ---- Menu ----

void MenuLabel(A* a) {
    Send(a, MENU_SERVER_RESOURCE,
         MenuServer_item_value_request(NETSELECT_ITEM_MENU, NETSELECT_MENU_TEXT_SLOT, TEXT_ID(a->mode_text)));
}

// The mode text, kept in item 67's label.
void ModeText(A* a, std::uint16_t text) {
    // Until the start-up chain has reached Idle, `ready` is not 2 and the text is only stored;
    // ItemFocus sends it later. After that a change goes to the menu at once, and an unchanged
    // text sends nothing.
    const bool changed = a->mode_text != text;
    a->mode_text = text;
    if (changed && a->ready == 2) MenuLabel(a);
}

void Mark(A* a, std::uint16_t item) {
    SendBytes(a, MENU_SERVER_RESOURCE,
              {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item)}, 8);
}

void HideItem(A* a, std::uint16_t item) {
    a->hidden_item = item;
    SendBytes(a, MENU_SERVER_RESOURCE,
              {0, 0x05, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1}, 8);
}

// ---- Notes, the soft notification, the wait panel ----

const text_param* TextParam(std::uint16_t text) {
    // Static, because the address of an entry goes out with the note message. The two tables run
    // in step: entry i of kIds names the text of entry i here, so a new text needs a line at the
    // same place in both.
    static const text_param kParams[] = {
        text_param_make(TEXT_ID(NETSELECT_TXT_IN_CALL)),    text_param_make(TEXT_ID(NETSELECT_TXT_SELECTED)),
        text_param_make(TEXT_ID(NETSELECT_TXT_NOT_NOW)),    text_param_make(TEXT_ID(NETSELECT_TXT_REFUSED)),
        text_param_make(TEXT_ID(NETSELECT_TXT_AUTOMATIC_ON)), text_param_make(TEXT_ID(NETSELECT_TXT_CANCELLED)),
        text_param_make(TEXT_ID(NETSELECT_TXT_NETWORK_LOST)), text_param_make(TEXT_ID(NETSELECT_TXT_REGISTERED_TO)),
    };
    static const std::uint16_t kIds[] = {NETSELECT_TXT_IN_CALL,    NETSELECT_TXT_SELECTED,
                                         NETSELECT_TXT_NOT_NOW,    NETSELECT_TXT_REFUSED,
                                         NETSELECT_TXT_AUTOMATIC_ON, NETSELECT_TXT_CANCELLED,
                                         NETSELECT_TXT_NETWORK_LOST, NETSELECT_TXT_REGISTERED_TO};
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        if (kIds[i] == text) return &kParams[i];
    // A text that is not in the table shows the first entry, NETSELECT_TXT_IN_CALL, instead of
    // passing a null pointer on.
    return &kParams[0];
}

void Note(A* a, const PANEL_DEFINITION* note, std::uint16_t text) {
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(TextParam(text)), 0);
}
void Warning(A* a, std::uint16_t text) { Note(a, &NOTE_WARNING, text); }

// The operator's name under the heading: kept here, so that the note keeps
// it after the list is gone.
ucs2_char g_note_name[NETSELECT_NAME_MAX + 1];
// Static for the same reason as the name it is made from: the note message carries its address,
// which must outlive SelectAnswer.
text_param g_note_body;

bool SecondNameShown() {
    switch (text_current_language) {
    case 22: case 23: case 33: case 34: return true;
    default: return false;
    }
}
// An operator without a second name has an empty string there, so the first name is shown even in
// the languages that prefer the second.
const ucs2_char* ShownName(const NetselectOperator& e) {
    return SecondNameShown() && e.second[0] ? e.second : e.first;
}

void SoftNotificationShow(A* a) {
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(softnotif_network_lost()),
             ooc_ptr(TextParam(NETSELECT_TXT_NETWORK_LOST)), 0);
}
void SoftNotificationRemove(A* a) { ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(softnotif_network_lost()), 0, 0); }

// The current state is handed over as the panel's owner, so the state must be set before this
// call. Opened later compares the owner with the searching and selecting states to decide whether
// to fill the panel.
void PanelRequest(A* a) {
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, a->state, &a->panel_state, const_cast<PANEL_DEFINITION*>(&netselect_wait_panel),
                    0, &a->pending_descriptor, &a->pending_argument, &a->panel_owner);
}
// Some paths come here twice: NetIn ends the panel on a select answer, and MenuReturnA ends it
// again for RP_SELECTED. Giving up a panel that is already given up therefore has to do nothing.
void PanelEnd(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// ---- The procedures ----

void Idle(A* a) {
    // The start-up chain (CPHS, then CSP when it applies, then registration) ends here for the
    // first time, and `ready` at 2 opens the menu items in MenuIn and the label updates in
    // ModeText.
    a->state = NETSELECT_IDLE;
    a->ready = 2;
}

// First step of the start-up chain, and also the point where SimIndication resumes it after a wait
// for the SIM.
void SimCphs(A* a) {
    a->state = NETSELECT_CPHS;
    SendBytes(a, kSimResource, {0, kCphsReq, kSubCphs, 0}, 4);
}

void RegRequest(A* a) {
    a->state = NETSELECT_REGISTRATION;
    SendBytes(a, kNetResource, {0, kRegQuery}, 2);
}

void RegAnswer(A* a) {
    // Byte 0 is the result, byte 1 the registration, byte 2 the mode. NetIn clears the record
    // before it reads an answer, so an unreadable one gives result 0 and mode 0 and ends in the
    // default case: automatic text, `mode` untouched. A result other than 0 changes nothing, but
    // the flow still goes idle.
    if (a->registration[0] == 0) {
        switch (a->registration[2]) {
        case kModeManual:
            ModeText(a, NETSELECT_TXT_MANUAL);
            a->mode = 1;
            Mark(a, NETSELECT_ITEM_MANUAL);
            break;
        case kModeAutomatic:
            ModeText(a, NETSELECT_TXT_AUTOMATIC);
            a->mode = 2;
            Mark(a, NETSELECT_ITEM_AUTOMATIC);
            break;
        default: ModeText(a, NETSELECT_TXT_AUTOMATIC); break;
        }
    }
    Idle(a);
}

void RegUpdate(A* a) {
    switch (a->registration[2]) {
    case kModeManual:
        // The user's automatic choice (mode 2) wins over an indication that still reports manual,
        // so the label and the mark stay on automatic.
        if (a->mode == 2) {
            ModeText(a, NETSELECT_TXT_AUTOMATIC);
            Mark(a, NETSELECT_ITEM_AUTOMATIC);
        } else {
            ModeText(a, NETSELECT_TXT_MANUAL);
            Mark(a, NETSELECT_ITEM_MANUAL);
        }
        break;
    case kModeAutomatic:
        ModeText(a, NETSELECT_TXT_AUTOMATIC);
        Mark(a, NETSELECT_ITEM_AUTOMATIC);
        break;
    default: break;
    }
    const std::uint8_t reg = a->registration[1];
    if (reg < 2) {
        // The flag keeps one notification per loss: it is removed only if it was shown, and
        // further indications of the same loss neither show it again nor repeat the tone.
        if (a->notification_shown) {
            SoftNotificationRemove(a);
            a->notification_shown = 0;
        }
    } else if (reg == NETSELECT_REG_NO_NETWORK_MANUAL) {
        // Only a loss outside automatic mode is announced. During a search the notification is
        // shown without the tone.
        if (!a->notification_shown && a->mode != 2) {
            if (!a->searching) Tone(a);
            SoftNotificationShow(a);
            a->notification_shown = 1;
        }
    }
}

// Expects RP_MANUAL on top of the stack, pushed by MenuIn or by Notified. The state and the wait
// text are set before the panel is requested, since the request uses the state as owner and Opened
// reads the text.
void Search(A* a) {
    a->searching = 1;
    SendBytes(a, kNetResource, {0, kSearch, 0, 0, 0}, 5);
    a->state = NETSELECT_SEARCHING;
    a->wait_text = NETSELECT_TXT_SEARCHING;
    a->wait_graphic = NETSELECT_WAIT_GRAPHIC;
    // A search panel that is already there is kept; a new one is requested only when there is no
    // panel or it belongs to another state.
    if (a->panel_owner != NETSELECT_SEARCHING || a->panel_state == SM_PANEL_NONE) PanelRequest(a);
}

void ListDone(A* a) {
    // The popped point is consumed even when it does not match, and then neither the list nor the
    // state is touched.
    if (Pop(a) != RP_LIST_IN_USE) return;
    Push(a, RP_LIST_FREED);
    std::memset(&g_list, 0, sizeof g_list);
    // RP_LIST_FREED is popped straight after its push, so nothing waits between clearing the list
    // and going idle.
    if (Pop(a) != RP_LIST_FREED) return;
    a->searching = 0;
    Idle(a);
}

// Tells the network server that manual selection is over, then releases the list. RP_LIST_IN_USE
// has to be on top of the stack, so callers pop their own point first.
void CancelSelection(A* a) {
    NetSelect(a, kModeEndManual, 0);
    ListDone(a);
}

// End of a search that has produced no list: there is nothing to free, and RP_MANUAL must be the
// next point on the stack.
void CloseAndIdle(A* a) {
    PanelEnd(a);
    if (Pop(a) == RP_MANUAL) {
        a->searching = 0;
        Idle(a);
    }
}

// The menu is told first, then the popped point picks the clean-up. The search points leave
// RP_MANUAL below them for CloseAndIdle, the list points leave RP_LIST_IN_USE for ListDone. After
// a search left by key, for instance, RP_SEARCH_LEFT is popped here and RP_MANUAL in CloseAndIdle.
void MenuReturnA(A* a) {
    if (a->in_submenu) SendBytes(a, MENU_SERVER_RESOURCE, {0, 0x06}, 16);
    switch (Pop(a)) {
    case RP_SEARCH_NO_CALLS:
    case RP_SEARCH_LEFT: CloseAndIdle(a); break;
    case RP_SELECTED: PanelEnd(a); ListDone(a); break;
    case RP_LIST_LEFT:
    case RP_LIST_NOT_CREATED: CancelSelection(a); break;
    default: break;
    }
}

void MenuReturnB(A* a) {
    // Needed when the flow did not start in the submenu, as after a search from the soft
    // notification, which sets in_submenu to 0.
    if (!a->in_submenu) SM_MenuNotify(a, NETSELECT_ITEM_MANUAL);
    switch (Pop(a)) {
    case RP_WARNED: CloseAndIdle(a); break;
    case RP_LIST_BACK: CancelSelection(a); break;
    case RP_CANCEL_FAILED:
        Warning(a, NETSELECT_TXT_CANCELLED);
        PanelEnd(a);
        CancelSelection(a);
        break;
    default: break;
    }
}

// Way out for the flows ended by a call, and for item 67. Points that belong to the list go
// through CancelSelection, those of a search through CloseAndIdle, and the idle ones have nothing
// to release.
void MenuReturnC(A* a) {
    if (a->in_submenu) SendBytes(a, MENU_SERVER_RESOURCE, {0, 0x13}, 2);
    else SM_MenuNotify(a, NETSELECT_ITEM_MENU);
    switch (Pop(a)) {
    case RP_CALL_SEARCH_ENDS: CloseAndIdle(a); break;
    case RP_CALL_ENDS_SELECT: PanelEnd(a); CancelSelection(a); break;
    case RP_CALL_ENDS_LIST: CancelSelection(a); break;
    case RP_MENU_IDLE:
    case RP_IN_CALL_IDLE: Idle(a); break;
    default: break;
    }
}

void ShowList(A* a) {
    // Static, as the dialog gets its address with OPT_DELEG_START; it is cleared on each showing
    // so that no item of an earlier, longer list remains.
    static OptListDelegStart params;
    std::memset(&params, 0, sizeof params);
    const unsigned n = g_list.count > NETSELECT_LIST_MAX ? NETSELECT_LIST_MAX : g_list.count;
    for (unsigned i = 0; i < n; ++i) params.items[i] = ShownName(g_list.entries[i]);
    params.title = TEXT_ID(NETSELECT_TXT_LIST_TITLE);
    params.texts[0] = TEXT_ID(NETSELECT_TXT_SELECT);
    params.texts[1] = TEXT_ID(NETSELECT_TXT_BACK);
    // ListAnswer sets the index to 0 for a new list. When the list comes back after a refusal, the
    // index still names the last choice, so the list opens on it.
    params.selected = a->chosen_index;
    params.count = static_cast<std::uint8_t>(n);
    LightsOn(a);
    a->options = opt_delegApplication_create(0, a);
    if (a->options) {
        ooc_send1(a->options, OPT_DELEG_START, ooc_ptr(&params));
        PanelEnd(a);
        a->state = NETSELECT_LIST;
    } else {
        // Without a dialog no event would ever end the list state, so the flow is cancelled here:
        // this point is popped by MenuReturnA, and RP_LIST_IN_USE below it by ListDone.
        Push(a, RP_LIST_NOT_CREATED);
        MenuReturnA(a);
    }
}

void ListAnswer(A* a) {
    a->chosen_index = 0;
    switch (a->list_header[2]) {
    case NETSELECT_DONE:
        PanelEnd(a);
        // The bottom point changes from RP_MANUAL to RP_LIST_IN_USE: from here on, leaving the
        // flow also has to clear the list.
        if (Pop(a) == RP_MANUAL) {
            Push(a, RP_LIST_IN_USE);
            ShowList(a);
        }
        break;
    // No answer is due in this state; it is left when a call connects or ends, through
    // CallConnected or CallEnded. RP_MANUAL stays on the stack for them.
    case NETSELECT_NOT_NOW: a->state = NETSELECT_SEARCH_BLOCKED; break;
    case NETSELECT_REFUSED:
        Warning(a, NETSELECT_TXT_REFUSED);
        Push(a, RP_WARNED);
        MenuReturnB(a);
        break;
    default:
        // Any other result may come from a call in progress, so the call server is asked. With
        // calls the search counts as blocked, without any it ends through RP_SEARCH_NO_CALLS.
        Push(a, RP_SEARCH_ASK_CALLS);
        CallStatus(a);
        break;
    }
}

void Select(A* a) {
    a->state = NETSELECT_SELECTING;
    // `count` is never above NETSELECT_LIST_MAX, so the index NETSELECT_LIST_MAX that ListChosen
    // stores for a choice out of range always ends here.
    if (a->chosen_index >= g_list.count) {
        // Not an entry of the list: the manual flow ends.
        Trace("a choice outside the list");
        CancelSelection(a);
        return;
    }
    NetselectOperator& e = g_list.entries[a->chosen_index];
    e.mode = kModeManual;
    // Kept apart from the cursor position so that SelectAnswer can find the name of the operator
    // that was asked for.
    a->current_entry = a->chosen_index;
    a->wait_text = NETSELECT_TXT_SELECTING;
    a->wait_graphic = NETSELECT_WAIT_GRAPHIC;
    NetSelect(a, e.mode, e.operator_byte);
    PanelRequest(a);
}

void SelectAnswer(A* a) {
    switch (a->select_answer[2]) {
    case NETSELECT_DONE:
        if (a->notification_shown) {
            SoftNotificationRemove(a);
            a->notification_shown = 0;
        }
        ModeText(a, NETSELECT_TXT_MANUAL);
        a->mode = 1;
        Mark(a, NETSELECT_ITEM_MANUAL);
        // Registration byte 1 is the one last received. At 0 the short note is shown and the flow
        // ends at once; otherwise the note names the operator and the flow waits in NETSELECT_NOTE
        // until Notified reports it closed, then takes the same RP_SELECTED way.
        if (a->registration[1] == 0) {
            Note(a, &NOTE_WAIT, NETSELECT_TXT_SELECTED);
            Push(a, RP_SELECTED);
            MenuReturnA(a);
        } else {
            const NetselectOperator& e = g_list.entries[a->current_entry];
            ucs2_strncpy(g_note_name, ShownName(e), NETSELECT_NAME_MAX);
            // The buffer has one character more than NETSELECT_NAME_MAX, so a name cut at the
            // maximum is still terminated.
            g_note_name[NETSELECT_NAME_MAX] = 0;
            g_note_body = text_param_make(g_note_name);
            ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE_HEADED), ooc_ptr(TextParam(NETSELECT_TXT_REGISTERED_TO)),
                     ooc_ptr(&g_note_body));
            a->state = NETSELECT_NOTE;
        }
        break;
    case NETSELECT_NOT_NOW: a->state = NETSELECT_SELECT_BLOCKED; break;
    case NETSELECT_REFUSED:
        Warning(a, NETSELECT_TXT_REFUSED);
        // RP_LIST_IN_USE is still on the stack and the list is still filled, so the user can
        // simply choose again.
        ShowList(a);
        break;
    default:
        Push(a, RP_SELECT_ASK_CALLS);
        CallStatus(a);
        break;
    }
}

void SearchCancel(A* a) {
    a->state = NETSELECT_SEARCH_CANCELLING;
    SendBytes(a, kNetResource, {0, kSearchCancel}, 2);
}

void SearchCancelled(A* a) {
    // Notified sets cancel_key to 0 for the back key and 1 for the leave key. Back gives a warning
    // and returns through MenuReturnB, leave goes out silently through MenuReturnA; both end in
    // CloseAndIdle.
    if (a->cancel_key == 0) {
        Warning(a, NETSELECT_TXT_CANCELLED);
        Push(a, RP_WARNED);
        MenuReturnB(a);
    } else {
        Push(a, RP_SEARCH_LEFT);
        MenuReturnA(a);
    }
}

void SelectCancel(A* a) {
    a->state = NETSELECT_SELECT_CANCELLING;
    SendBytes(a, kNetResource, {0, kSelectCancel}, 2);
}

void SelectCancelled(A* a) {
    // 0 means the selection was cancelled: back shows the list again, leave ends the manual flow.
    // Any other value, including the 0xFF that NetIn stores for a short answer, takes the
    // RP_CANCEL_FAILED way.
    if (a->cancel_answer == 0) {
        Warning(a, NETSELECT_TXT_CANCELLED);
        if (a->cancel_key == 0) {
            ShowList(a);
        } else {
            PanelEnd(a);
            CancelSelection(a);
        }
    } else {
        Push(a, RP_CANCEL_FAILED);
        MenuReturnB(a);
    }
}

// The popped point tells who asked. For a search that failed, a count of 2 leaves the state at
// NETSELECT_SEARCH_BLOCKED with RP_MANUAL on the stack, while a count of 0 pushes
// RP_SEARCH_NO_CALLS and ends the flow.
void CallStatusAnswer(A* a) {
    const std::uint16_t point = Pop(a);
    if (a->call_count) {
        switch (point) {
        case RP_SEARCH_ASK_CALLS: a->state = NETSELECT_SEARCH_BLOCKED; break;
        case RP_SELECT_ASK_CALLS: a->state = NETSELECT_SELECT_BLOCKED; break;
        case RP_ITEM_67:
            Warning(a, NETSELECT_TXT_IN_CALL);
            Push(a, RP_IN_CALL_IDLE);
            MenuReturnC(a);
            break;
        default: break;
        }
    } else {
        switch (point) {
        case RP_SEARCH_ASK_CALLS: Push(a, RP_SEARCH_NO_CALLS); MenuReturnA(a); break;
        case RP_SELECT_ASK_CALLS: Warning(a, NETSELECT_TXT_NOT_NOW); ShowList(a); break;
        case RP_ITEM_67: Idle(a); break;
        default: break;
        }
    }
}

// Turns the point that says where the call came in into the one that says how to end, then lets
// MenuReturnC pop that.
void CallEvent(A* a) {
    switch (Pop(a)) {
    case RP_CALL_IN_SEARCH: Push(a, RP_CALL_SEARCH_ENDS); break;
    case RP_CALL_IN_LIST:
        // The dialog is withdrawn before the flow ends, because CancelSelection clears the list
        // whose names it shows.
        if (a->options) ooc_send0(a->options, OPT_DELEG_WITHDRAW);
        Push(a, RP_CALL_ENDS_LIST);
        break;
    case RP_CALL_IN_SELECT: Push(a, RP_CALL_ENDS_SELECT); break;
    case RP_CALL_IDLE:
        // Outside the submenu there is no menu to leave, so the application stays idle and
        // MenuReturnC sends nothing.
        if (a->in_submenu != 1) {
            Idle(a);
            return;
        }
        Push(a, RP_MENU_IDLE);
        break;
    default: break;
    }
    MenuReturnC(a);
}

void Automatic(A* a) {
    Push(a, RP_AUTOMATIC);
    ModeText(a, NETSELECT_TXT_AUTOMATIC);
    Mark(a, NETSELECT_ITEM_AUTOMATIC);
    // Choosing automatic from another mode sends 2 and sets `mode` to 2; choosing it again sends
    // 3. `mode` may already be 2 from the registration answer, in which case the first choice
    // sends 3 as well.
    std::uint8_t selection = kModeAutomaticAgain;
    if (a->mode != 2) {
        a->mode = 2;
        selection = kModeAutomatic;
    }
    NetSelect(a, selection, 0);
    Note(a, &NOTE_WAIT, NETSELECT_TXT_AUTOMATIC_ON);
    if (Pop(a) == RP_AUTOMATIC) Idle(a);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&netselectApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // Clears only what this class adds after its PanelApp part. It has to follow the super call
    // and start at sizeof(PanelApp), or it would wipe what the base constructor has set up.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    // Assigned after the clearing, so that the stack starts with its own initial values and not
    // just zeros.
    a->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Each entry is resource << 8 | message, for example 0x09EF for the SIM indication, and the
    // list ends with 0. A message that is meant to arrive unasked needs an entry here and a case
    // in MessageIn.
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 kCallResource << 8 | kCallConnected,
                                                 kCallResource << 8 | kCallReleased,
                                                 kCallResource << 8 | kCallTerminated,
                                                 kNetResource << 8 | kSearchAnswer,
                                                 kNetResource << 8 | kRegInd,
                                                 kSimResource << 8 | kCphsResp,
                                                 kSimResource << 8 | kSimInd,
                                                 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->state = NETSELECT_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&netselectApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // A second start is passed to the base class but does not restart the chain or reset the mode.
    if (a->state != NETSELECT_CONSTRUCTED) return r;
    a->mode_text = NETSELECT_TXT_AUTOMATIC;
    a->mode = 0;
    a->searching = 0;
    a->notification_shown = 0;
    a->in_submenu = 0;
    SimCphs(a);
    return r;
}

// Copied byte by byte because the payload offset need not be aligned; the word is in host byte
// order. The caller checks that at + 4 bytes are present.
std::uint32_t Word(const std::uint8_t* p, std::uint32_t at) {
    std::uint32_t w;
    std::memcpy(&w, p + at, sizeof w);
    return w;
}

void CphsAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    // The word at bytes 12 to 15 is why 16 bytes are needed. Both low bits must be set for the CSP
    // to be asked for: 0x07 passes, 0x01 does not.
    if (n >= 4 && p[3] == kSimRead && p[2] == kSubCphs && n >= 16 && (Word(p, 12) & 3u) == 3u) {
        a->state = NETSELECT_CSP;
        SendBytes(a, kSimResource, {0, kCspReq, kSubCsp, 0, 0}, 5);
    } else if (n >= 4 && p[3] == kSimNotReady) {
        a->state = NETSELECT_SIM_WAIT;
    } else {
        // A short, failed or unexpected answer skips the CSP step and does not stop the start-up;
        // only a SIM that is not ready makes it wait.
        RegRequest(a);
    }
}

void CspAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Byte 40 is the last one read, hence 41 bytes. Item 67 is hidden only if a valid answer has
    // bit 7 clear, as with 0x7F; a failed or short read leaves it visible.
    if (n >= 41 && p[3] == kSimRead && p[2] == kSubCsp && !(p[40] & 0x80)) HideItem(a, NETSELECT_ITEM_MENU);
    RegRequest(a);
}

// Only this exact triple restarts the chain from the CPHS request; every other indication keeps
// the application waiting for the SIM.
void SimIndication(A* a, const std::uint8_t* p, std::uint32_t n) {
    if (n >= 5 && p[2] == 13 && p[3] == 11 && p[4] == 8) SimCphs(a);
    else a->state = NETSELECT_SIM_WAIT;
}

void MenuIn(void* o, A* a, const std::uint8_t* p, std::uint32_t n, OocWord message) {
    if (n < 4) return;
    const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    switch (p[1]) {
    case MENU_OWNER_ACTIVATED:
        if (a->ready != 2 || n < 5) break;
        if (item == NETSELECT_ITEM_MENU && p[4] == NETSELECT_SLOT_MENU) {
            // Pushed before the request, as CallStatusAnswer pops it to tell this menu request
            // from those of a failed search or selection.
            Push(a, RP_ITEM_67);
            CallStatus(a);
        } else if (item == NETSELECT_ITEM_AUTOMATIC && p[4] == NETSELECT_SLOT_CHOICE) {
            Automatic(a);
        } else if (item == NETSELECT_ITEM_MANUAL && p[4] == NETSELECT_SLOT_CHOICE) {
            Push(a, RP_MANUAL);
            Search(a);
        }
        break;
    case MENU_OWNER_REQUEST:
        if (n >= 6 && p[5] == 1) ooc_send(o, NETSELECT_EV_ITEM_FOCUS, item, 0, 0);
        break;
    // The whole payload goes along because ItemMove needs byte 5, which only 4 bytes checked here
    // do not guarantee; it checks the length itself.
    case MENU_OWNER_CLOSED: ooc_send(o, NETSELECT_EV_ITEM_MOVE, item, message, 0); break;
    default: break;
    }
}

void NetIn(void* o, A* a, const std::uint8_t* p, std::uint32_t n) {
    switch (p[1]) {
    case kRegAnswer:
        if (a->state != NETSELECT_REGISTRATION) break;
        std::memset(a->registration, 0, sizeof a->registration);
        netselect_registration_read(p, n, a->registration);
        RegAnswer(a);
        break;
    case kRegInd: {
        std::uint8_t record[4] = {};
        // The record lives on this stack frame, and Registration copies it. An indication that
        // cannot be read raises no event, so the last known registration stays in place.
        if (netselect_registration_read(p, n, record)) ooc_send1(o, NETSELECT_EV_REGISTRATION, ooc_ptr(record));
        break;
    }
    case kSearchAnswer: {
        // The list the options list shows is rebuilt only for the search
        // that waits for it.
        if (a->state != NETSELECT_SEARCHING) break;
        netselect_list_read(p, n, &g_list);
        std::uint8_t header[5] = {};
        // Copies at most 5 bytes into a zeroed header, so a shorter answer reads as zeros in the
        // missing places and nothing past the payload is touched.
        std::memcpy(header, p, n < 5 ? n : 5);
        ooc_send1(o, NETSELECT_EV_LIST_HEADER, ooc_ptr(header));
        break;
    }
    case kSearchCancelAnswer:
        if (a->state != NETSELECT_SEARCH_CANCELLING) break;
        SearchCancelled(a);
        break;
    case kSelectAnswer:
        if (a->state != NETSELECT_SELECTING) break;
        // The wait panel goes before the answer is handled, whatever the result; this is why
        // CallConnected and CallEnded have no panel to end once the selection is blocked.
        PanelEnd(a);
        std::memset(a->select_answer, 0, sizeof a->select_answer);
        std::memcpy(a->select_answer, p, n < 4 ? n : 4);
        SelectAnswer(a);
        break;
    case kSelectCancelAnswer:
        if (a->state != NETSELECT_SELECT_CANCELLING) break;
        // A missing result byte must not look like the 0 that means cancelled, hence 0xFF.
        a->cancel_answer = n >= 3 ? p[2] : 0xFF;
        SelectCancelled(a);
        break;
    default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Two bytes are enough to read the message number in p[1]; each handler checks for the further
    // bytes it uses.
    if (p && n >= 2) {
        switch (key >> 8) {
        case kCallResource:
            switch (p[1]) {
            case kCallConnected: ooc_send1(o, NETSELECT_EV_CALL_CONNECTED, a2); break;
            case kCallTerminated: ooc_send1(o, NETSELECT_EV_CALL_TERMINATED, a2); break;
            case kCallReleased: ooc_send1(o, NETSELECT_EV_CALL_RELEASED, a2); break;
            case kCallStatusResp:
                if (a->state == NETSELECT_CALL_STATUS && n >= 3) {
                    a->call_count = p[2];
                    CallStatusAnswer(a);
                }
                break;
            default: break;
            }
            break;
        case kSimResource:
            if (p[1] == kCphsResp) ooc_send1(o, NETSELECT_EV_CPHS_ANSWER, a2);
            else if (p[1] == kCspResp && a->state == NETSELECT_CSP) CspAnswer(a, p, n);
            else if (p[1] == kSimInd) ooc_send1(o, NETSELECT_EV_SIM_INDICATION, a2);
            break;
        case kNetResource: NetIn(o, a, p, n); break;
        case MENU_SERVER_RESOURCE: MenuIn(o, a, p, n, a2); break;
        default: break;
        }
    }
    // Reached for every message, handled or not, so the base class sees them all.
    return ooc_send_super(&netselectApplication_Class, o, id, a1, a2, a3);
}

OocWord Registration(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* r = ooc_as<const std::uint8_t>(a1);
    if (!r) return 0;
    std::memcpy(a->registration, r, sizeof a->registration);
    RegUpdate(a);
    return 0;
}

OocWord CallConnected(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    a->call_argument = a1;
    switch (a->state) {
    case NETSELECT_IDLE: Push(a, RP_CALL_IDLE); CallEvent(a); break;
    case NETSELECT_SEARCHING:
    case NETSELECT_SEARCH_BLOCKED: Push(a, RP_CALL_IN_SEARCH); CallEvent(a); break;
    case NETSELECT_LIST: Push(a, RP_CALL_IN_LIST); CallEvent(a); break;
    case NETSELECT_SELECTING:
    case NETSELECT_SELECT_BLOCKED:
        // Only a running selection still has its wait panel; in the blocked state NetIn has
        // already ended it.
        if (a->state == NETSELECT_SELECTING) PanelEnd(a);
        Push(a, RP_CALL_IN_SELECT);
        CallEvent(a);
        break;
    default: break;
    }
    return 0;
}

// Serves both the terminated and the released message. It pushes the ending point directly,
// without CallEvent, and does nothing in the idle or list state.
OocWord CallEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    a->call_argument = a1;
    switch (a->state) {
    case NETSELECT_SEARCHING:
    case NETSELECT_SEARCH_BLOCKED: Push(a, RP_CALL_SEARCH_ENDS); MenuReturnC(a); break;
    case NETSELECT_SELECTING:
    case NETSELECT_SELECT_BLOCKED:
        if (a->state == NETSELECT_SELECTING) PanelEnd(a);
        Push(a, RP_CALL_ENDS_SELECT);
        MenuReturnC(a);
        break;
    default: break;
    }
    return 0;
}

OocWord ListHeader(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* h = ooc_as<const std::uint8_t>(a1);
    if (!h || a->state != NETSELECT_SEARCHING) return 0;
    std::memcpy(a->list_header, h, sizeof a->list_header);
    ListAnswer(a);
    return 0;
}

OocWord CphsEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (!p || a->state != NETSELECT_CPHS) return 0;
    CphsAnswer(a, p, kmf_payload_available(p));
    return 0;
}

OocWord SimIndicationEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (!p || a->state != NETSELECT_SIM_WAIT) return 0;
    SimIndication(a, p, kmf_payload_available(p));
    return 0;
}

OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != NETSELECT_LIST) return 0;
    a->chosen_index = static_cast<std::uint8_t>(a1);
    // The cast alone would turn 256 into 0 and select the first operator. The full value is
    // therefore compared, and anything out of range becomes NETSELECT_LIST_MAX, which Select
    // refuses.
    if (static_cast<std::uint32_t>(a1) >= NETSELECT_LIST_MAX) a->chosen_index = NETSELECT_LIST_MAX;
    Select(a);
    return 0;
}

OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != NETSELECT_LIST) return 0;
    Push(a, RP_LIST_BACK);
    MenuReturnB(a);
    return 0;
}

OocWord ListLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != NETSELECT_LIST) return 0;
    Push(a, RP_LIST_LEFT);
    MenuReturnA(a);
    return 0;
}

OocWord ListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // Cleared in every state, before the state check, so that CallEvent cannot send a withdrawal
    // to a dialog that no longer exists.
    a->options = nullptr;  // the dialog has freed itself
    if (a->state != NETSELECT_LIST) return 0;
    Push(a, RP_LIST_ENDED);
    MenuReturnA(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // Notes and the soft notification report through the same event; the descriptor's address
    // tells them apart, so softnotif_network_lost must return the same pointer each time.
    const bool from_soft = ooc_as<const void>(a2) == softnotif_network_lost();
    switch (code) {
    case 60:
    case 62:
        if (from_soft && a->state == NETSELECT_IDLE) {
            SoftNotificationRemove(a);
            a->notification_shown = 0;
            Idle(a);
        }
        break;
    case NETSELECT_NOTIFY_SOFT_SEARCH:
        if (from_soft && a->state == NETSELECT_IDLE) {
            // This search starts outside the menu, and the return steps use the flag to choose
            // what to tell the menu server.
            a->in_submenu = 0;
            SoftNotificationRemove(a);
            a->notification_shown = 0;
            Push(a, RP_MANUAL);
            Search(a);
        }
        break;
    case NETSELECT_NOTIFY_NOTE_CLOSED:
        if (a->state == NETSELECT_NOTE) {
            Push(a, RP_SELECTED);
            MenuReturnA(a);
        }
        break;
    case NETSELECT_NOTIFY_BACK:
    case NETSELECT_NOTIFY_LEAVE:
        a->cancel_key = code == NETSELECT_NOTIFY_BACK ? 0 : 1;
        if (a->state == NETSELECT_SEARCHING) {
            // The search panel stays up until the cancel is answered and CloseAndIdle ends it,
            // whereas a selection's panel is ended at once.
            SearchCancel(a);
        } else if (a->state == NETSELECT_SELECTING) {
            PanelEnd(a);
            SelectCancel(a);
        }
        break;
    default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // The text is sent only when the state machine asks for the panel to be filled and a search or
    // a selection owns it. Command 282 is mapped to kSetText in kWaitMap.
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill &&
        (a->panel_owner == NETSELECT_SEARCHING || a->panel_owner == NETSELECT_SELECTING)) {
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        PanelApp_SendPanelCommand1(a, 282, ooc_ptr(TEXT_ID(a->wait_text)));
        PanelApp_SendPanelCommand1(a, 301, a->wait_graphic);
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

OocWord ItemFocus(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->ready == 2) MenuLabel(a);
    return 0;
}

OocWord ItemMove(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (!p || kmf_payload_available(p) < 6) return 0;
    const auto item = static_cast<std::uint16_t>(a1);
    const std::uint8_t how = p[5];
    // Value 4 on either choice item means the submenu is entered; 4 or 8 on item 67 means it is
    // left. Any other combination keeps the flag as it is.
    if ((item == NETSELECT_ITEM_AUTOMATIC || item == NETSELECT_ITEM_MANUAL) && how == 4) a->in_submenu = 1;
    else if (item == NETSELECT_ITEM_MENU && (how == 4 || how == 8)) a->in_submenu = 0;
    return 0;
}

// The closing {0, nullptr} is not counted in netselectApplication_Class, which takes the table
// size minus one; a new event goes above it.
const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {NETSELECT_EV_REGISTRATION, Registration},
    {NETSELECT_EV_CALL_CONNECTED, CallConnected},
    {NETSELECT_EV_CALL_TERMINATED, CallEnded},
    {NETSELECT_EV_CALL_RELEASED, CallEnded},
    {NETSELECT_EV_LIST_HEADER, ListHeader},
    {NETSELECT_EV_CPHS_ANSWER, CphsEvent},
    {NETSELECT_EV_SIM_INDICATION, SimIndicationEvent},
    {OPT_DELEG_CHOSEN, ListChosen},
    {OPT_DELEG_BACK, ListBack},
    {OPT_DELEG_KEY, ListLeft},
    {OPT_DELEG_GONE, ListGone},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {NETSELECT_EV_ITEM_FOCUS, ItemFocus},
    {NETSELECT_EV_ITEM_MOVE, ItemMove},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {0, nullptr},
};

// ---- The wait panel ----

constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kChildText = 3, kChildRight = 5;
constexpr std::uint16_t kKeyEnd = 0xE002, kKeyRight = 0xE004, kKeyClear = 0xE006;
const PanelActionWord kSetText[] = {pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0,
                                    ATTR_TEXT};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, NETSELECT_NOTIFY_LEAVE, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, NETSELECT_NOTIFY_BACK, PA_LAST | PA_NONE)};
// The right and clear keys both report back, the end key reports leave, and Notified turns these
// into cancel_key 0 and 1. The entry with PANEL_MAP_LAST has to stay the last one in use.
const PANEL_MAP_ENTRY kWaitMap[] = {
    {282, UI_KIND_COMMAND, kSetText},
    {kKeyRight | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {kKeyClear | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {kKeyEnd | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
// The label starts empty and gets its real text from Opened, since the one panel serves both
// searching and selecting.
const ucs2_char kNoText[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const AttrWord* BackAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(NETSELECT_TXT_BACK))};
    return a;
}
const PANEL_CHILD_ENTRY kWaitChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, 0x03, 0, kTextAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, BackAttrs(), nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION netselect_wait_panel = {kWaitChildren, kWaitMap, kLayout};

const PANEL_DEFINITION* softnotif_network_lost() { return soft_notif_descriptor(NETSELECT_SOFTNOTIF_PRIORITY); }

namespace {

// A name of `count` UCS-2 big-endian characters at `p`, `room` bytes
// readable, into `out` (`max` characters kept, terminated).
void ReadName(const std::uint8_t* p, std::uint32_t room, std::uint32_t count, ucs2_char* out, std::uint32_t max) {
    std::uint32_t k = 0;
    // Stops at the announced count, at `max` or before a character that is not wholly readable:
    // with room 5 two characters are taken and the odd byte is dropped. `out` needs max + 1
    // elements for the terminator.
    for (; k < count && k < max && 2 * k + 1 < room; ++k)
        out[k] = static_cast<ucs2_char>(p[2 * k] << 8 | p[2 * k + 1]);
    out[k] = 0;
}

}  // namespace

// Looks for the first sub-block with id 0 and at least 4 bytes. {0, msg, 0, 1, 0, 4, 1, 2} gives
// out = {0, 1, 2, 1}: result, registration, mode and a mark that a record was found. On false
// `out` is unchanged, so callers clear it first.
bool netselect_registration_read(const std::uint8_t* p, std::uint32_t n, std::uint8_t out[4]) {
    if (!p || !out || n < 4) return false;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < p[3] && at + 2 <= n; ++i) {
        const std::uint8_t length = p[at + 1];
        // A length below 2 does not even cover the sub-block's own id and length, and 0 would keep
        // the loop on the same place; one that runs past the payload ends the reading too.
        if (length < 2 || at + length > n) break;
        if (p[at] == 0 && length >= 4) {
            out[0] = p[2];
            out[1] = p[at + 2];
            out[2] = p[at + 3];
            out[3] = 1;
            return true;
        }
        at += length;
    }
    return false;
}

unsigned netselect_list_read(const std::uint8_t* p, std::uint32_t n, NetselectOperatorList* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    if (!p || n < 4 || p[2] != NETSELECT_DONE) return 0;
    // Names (id 1) and infos (id 11) are counted separately and paired by their order: the second
    // info gives its status to the second name, wherever the two stand in the message.
    unsigned names = 0, infos = 0;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < p[3] && at + 2 <= n; ++i) {
        const std::uint8_t id = p[at];
        const std::uint32_t length = p[at + 1];
        if (length < 2 || at + length > n) break;
        const std::uint8_t* s = p + at;
        if (id == 1 && names < NETSELECT_LIST_MAX && length >= 6) {
            NetselectOperator& e = out->entries[names++];
            e.network = s[2];
            e.operator_byte = s[3];
            const std::uint32_t first = s[5];
            ReadName(s + 6, length - 6, first, e.first, NETSELECT_NAME_MAX);
            // Start of what follows the first name. With 3 characters it is 6 + 6 = 12, so the
            // second name's length is at byte 13 and its text begins at 14. `first` is the
            // announced length, even when fewer characters are kept.
            const std::uint32_t after = 6 + 2 * first;
            // With the flag: a byte, the second name's length and the name.
            if (s[4] && after + 2 <= length)
                ReadName(s + after + 2, length - after - 2, s[after + 1], e.second, NETSELECT_SECOND_MAX);
        } else if (id == 11 && infos < NETSELECT_LIST_MAX) {
            // Byte 7 exists only from a length of 8 on; a shorter info still counts for the
            // pairing, with status 0.
            out->entries[infos++].status = length > 7 ? s[7] : 0;
        }
        at += length;
    }
    // Three names and two infos give two entries; the third is blanked below.
    out->count = static_cast<std::uint8_t>(names < infos ? names : infos);
    // Entries without both sub-blocks are not offered.
    for (unsigned i = out->count; i < NETSELECT_LIST_MAX; ++i) out->entries[i] = NetselectOperator{};
    return out->count;
}

// Points to the live list, not to a copy: it is emptied when the manual flow ends and refilled by
// the next search.
const NetselectOperatorList* netselect_operator_list() { return &g_list; }

const OocClass netselectApplication_Class = {&netselectApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(netselectApplication), "netselectApplication"};

void netselectApplication_create(std::uint16_t object) {
    // A repeated call keeps the running object as long as it is still registered; one that has
    // lost its record is built anew.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Must come after the clearing and before the constructor registers the object, since the zero
    // left by memset would otherwise stand as the index.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&netselectApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

netselectApplication* netselectApplication_get() { return g_created ? &g_app : nullptr; }

// Unregisters only if a record exists, and can be called twice. The object's own bytes stay as
// they are until the next create clears them, but netselectApplication_get returns null from here
// on.
void netselectApplication_destroy() {
    if (!g_created) return;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    std::memset(&g_list, 0, sizeof g_list);
    g_created = false;
}
