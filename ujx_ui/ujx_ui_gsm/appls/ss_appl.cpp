// The supplementary services application: creation, the event table, the
// routing of received messages into internal events, the panels, the
// start-up reading of the settings, the store's change indications, the
// menu's labels and marks, the item selection and the return to idle.
#include "ss_appl.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "ui_types.h"

namespace {

using App = SsAppl;

App* A(void* o) { return static_cast<App*>(o); }

// Packs a message key with the resource in the high byte and the message id in the low byte, so
// resource 0x18 with id 0x0E becomes 0x180E. Route undoes the high half with key >> 8 and takes
// the id from the payload itself.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// Store items read at start-up, in order.
constexpr std::uint8_t kReadOrder[] = {SS_STORE_ITEM_LINE, SS_STORE_ITEM_LINE2, SS_STORE_ITEM_OWN_NUMBER,
                                       SS_STORE_ITEM_CUG};

// Item focus (menu server 0x01 with byte 5 = 1) into internal events.
struct FocusRow {
    std::uint16_t item;
    std::uint8_t event;
};
// Focus searches this table and dispatches the number in the second column directly, for example
// item 186 gives event 42. The numbers lie in the second range of the default branch of
// ss_appl_Dispatch, so a new row needs an event number inside that range to have an effect.
constexpr FocusRow kFocus[] = {{183, 50}, {186, 42}, {189, 46}, {192, 43}, {195, 47},
                               {260, 49}, {265, 41}, {270, 45}, {275, 44}, {280, 48}};

// Item groups of the selection.
bool DivertFlowItem(std::uint16_t i) { return i == 197 || i == 200 || (i >= 259 && i <= 293); }
// Within 182 to 202 this list leaves out 183, 186, 189, 192 and 195, which kFocus handles when
// they gain the focus, and 197 and 200, which DivertFlowItem has already claimed.
bool DivertRequestItem(std::uint16_t i) {
    switch (i) {
    case 182: case 184: case 185: case 187: case 188: case 190: case 191: case 193: case 194: case 196:
    case 198: case 199: case 201: case 202: return true;
    default: return false;
    }
}

// ---- Start-up and the store ----

void ReadNext(App* a) {
    // The state is set before the request goes out because Route accepts a store read answer in
    // SS_READ_SETTINGS and drops it in other states.
    a->state = SS_READ_SETTINGS;
    ss_appl_store_read(a, kReadOrder[a->read_step]);
}

void StartUp(App* a) {
    a->menu_client = a;
    // This point stays on the stack during the whole series of reads. StoreReadAnswer pops it
    // after the last item and carries on with start-up only if it finds SS_RP_STARTUP there.
    ss_appl_push(a, SS_RP_STARTUP);
    a->read_step = 0;
    ReadNext(a);
}

// A store item's value into the application (status given: 0 valid).
void TakeItem(App* a, std::uint8_t item, const std::uint8_t* value, std::uint32_t n) {
    // Here n counts the value bytes alone. A value that is too short, or absent with n = 0, turns
    // the setting into 0, and the length tests keep a null value pointer from being read. The CUG
    // setting is two bytes, high byte first: 0x01 0x02 gives 258.
    switch (item) {
    case SS_STORE_ITEM_LINE: a->selected_line = n >= 1 ? value[0] : 0; break;
    case SS_STORE_ITEM_LINE2: a->line2_supported = n >= 1 ? value[0] : 0; break;
    case SS_STORE_ITEM_OWN_NUMBER: a->own_number = n >= 1 ? value[0] : 0; break;
    case SS_STORE_ITEM_CUG:
        a->cug_setting = n >= 2 ? static_cast<std::uint16_t>(value[0] << 8 | value[1]) : 0;
        break;
    default: break;
    }
}

// Event 58: {t, 0x03, item, status, value...}.
void StoreReadAnswer(App* a) {
    const std::uint8_t* p = a->received;
    const std::uint32_t n = a->received_length;
    const std::uint8_t wanted = kReadOrder[a->read_step];
    // Four bytes are needed to reach the status in byte 3. On a mismatch read_step is left alone,
    // so ReadNext repeats the request for the same item.
    if (!p || n < 4 || p[2] != wanted) {
        ReadNext(a);  // an answer for another item: asked again
        return;
    }
    const bool valid = p[3] == 0;
    // A non-zero status does not stop the series: the item is taken with no value bytes, which
    // makes it 0, and the next one is read.
    TakeItem(a, wanted, valid ? p + 4 : nullptr, valid ? n - 4 : 0);
    // The CUG item is the last entry of kReadOrder and serves as the end mark, which keeps
    // read_step inside the array. An item appended after it would not be read unless this test
    // changes too.
    if (wanted != SS_STORE_ITEM_CUG) {
        ++a->read_step;
        ReadNext(a);
        return;
    }
    ss_appl_cug_indication(a);
    if (ss_appl_pop(a) != SS_RP_STARTUP) return;
    a->return_item = 0;
    a->indicators_shown = 0;
    a->reset_pending = 0;
    a->panel_to_reopen = SS_REOPEN_NONE;
    a->menu_return_pending = 0;
    // The start-up point has been popped by now, so the new one takes its place and is on the
    // stack before the indicator update begins.
    ss_appl_push(a, SS_RP_STARTUP_INDICATOR);
    ss_appl_divert_indicator_update(a);
}

// Event 9: {0, 0x01, item, value from byte 3}.
void StoreChanged(App* a) {
    // A change indication has no status byte: its value begins at byte 3, while a read answer has
    // the status there and the value from byte 4. That is why TakeItem gets p + 3 and n - 3 here.
    const std::uint8_t* p = a->received;
    const std::uint32_t n = a->received_length;
    if (!p || n < 3) return;
    const std::uint8_t item = p[2];
    switch (item) {
    case SS_STORE_ITEM_LINE:
    case SS_STORE_ITEM_LINE2: TakeItem(a, item, p + 3, n - 3); break;
    case SS_STORE_ITEM_OWN_NUMBER:
        // An indication without a value byte is ignored and the known setting stays, whereas for
        // the two line items above a missing value counts as 0.
        if (n < 4) return;
        TakeItem(a, item, p + 3, n - 3);
        ss_appl_own_number_menu_set(a);
        break;
    case SS_STORE_ITEM_CUG:
        // Three header bytes and the two-byte value make five; anything shorter leaves the CUG
        // setting and its indication as they are.
        if (n < 5) return;
        TakeItem(a, item, p + 3, n - 3);
        ss_appl_cug_indication(a);
        break;
    default: break;
    }
}

// Event 5.
void MenuReentered(App* a) {
    // Labels and marks are sent again from the values the application already holds, without
    // asking the store. The two items below are sent with the hide byte set to 1.
    ss_appl_cug_menu_set(a);
    ss_appl_own_number_menu_set(a);
    ss_appl_menu_visibility(a, SS_ITEM_HIDDEN_211, 1);
    ss_appl_menu_visibility(a, SS_ITEM_HIDDEN_218, 1);
}

// Event 7: the selected item classified; the return points on the stack
// when a service flow starts are the ones each step names.
void ItemSelected(App* a) {
    const std::uint16_t item = a->selected_item;
    // The steps below share one pattern: push the return point of a branch, test the item, and pop
    // the point again if the test fails. The branch that matches therefore starts with just its
    // own point added, and the stack, which has four levels, does not fill up with points of
    // rejected branches.
    ss_appl_push(a, SS_RP_SELECT_DIVERT);
    if (DivertFlowItem(item)) return ss_appl_divert_select(a);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_SELECT_DIVERT_REQUEST);
    if (DivertRequestItem(item)) return ss_appl_divert_select(a);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_SELECT_BARRING);
    if (ss_appl_barring_item(item)) return ss_appl_barring_select(a);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_SELECT_CHANGE);
    if (item == SS_ITEM_BARRING_PASSWORD) return ss_appl_password_change(a);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_SELECT_SETTINGS);
    // Item 207 lies between the two ranges and belongs to neither, so it falls through to the
    // later tests.
    if ((item >= 208 && item <= 210) || (item >= 204 && item <= 206)) return ss_appl_settings_select(a);
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_SELECT_ENTRY);
    // These items start no flow that outlives this call, so their point is popped here and the
    // application goes back to idle at once. The divert entry is handled while the point is still
    // on the stack.
    if (item == SS_ITEM_CUG || item == SS_ITEM_OWN_NUMBER || item == SS_ITEM_DIVERT_ENTRY) {
        if (item == SS_ITEM_DIVERT_ENTRY) ss_appl_divert_entry(a);
        ss_appl_pop(a);
        return ss_appl_return_to_idle(a);
    }
    ss_appl_pop(a);
    ss_appl_push(a, SS_RP_SELECT_CUG);
    // A range test, so it depends on the ids from SS_ITEM_CUG_OFF to SS_ITEM_CUG_PREFERENTIAL
    // being numbered in ascending order with nothing but CUG choices between them.
    if (item >= SS_ITEM_CUG_OFF && item <= SS_ITEM_CUG_PREFERENTIAL) return ss_appl_cug_select(a);
    ss_appl_pop(a);
    // An item that no group claims still ends in idle, with the stack as it was on entry.
    ss_appl_return_to_idle(a);
}

// ---- Event handlers ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    ooc_send_super(&ss_appl_ujx2Application_Class, o, id, a1, a2, a3);
    // The base class has just initialised its own part, so only the bytes after PanelApp are
    // cleared. This relies on the base being the first member of the structure.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    // The stack gets its initial value after the memset, which would otherwise overwrite whatever
    // its initialiser sets.
    a->stack = SM_StateStackN<4>{};
    a->state = SS_CREATED;
    a->panel_state = SM_PANEL_NONE;
    a->panel_id = 0;
    // While this is not 2, item selections, focus changes and menu-left messages are ignored.
    // ss_appl_return_to_idle sets it to 2, so the menu has no effect until start-up has reached
    // idle.
    a->ready = 0;
    a->pending_descriptor = nullptr;
    // The lists are static so that the pointers handed to the communication manager stay valid
    // after this handler returns. Each inner list ends with 0 and the outer one with a null
    // pointer; an entry added after the terminator would not count.
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 Key(SS_APPL_RES_SS, 0x06),
                                                 Key(SS_APPL_RES_SS, 0x07),
                                                 Key(SS_APPL_RES_SS, 0x02),
                                                 Key(SS_APPL_RES_SS, 0x04),
                                                 Key(SS_APPL_RES_SS, 0x09),
                                                 Key(SS_APPL_RES_MENU, 0x0E),
                                                 Key(SS_APPL_RES_RESET, 0x01),
                                                 Key(SS_APPL_RES_STORE, 0x01),
                                                 Key(SS_APPL_RES_SIM, SS_SIM_READY_IND),
                                                 0};
    static const std::uint16_t kBroadcasts[] = {SS_APPL_BROADCAST_RESULT, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, kBroadcasts, nullptr};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class handles the start first, and its result is what the caller gets; the first
    // settings read is sent after that.
    const OocWord r = ooc_send_super(&ss_appl_ujx2Application_Class, o, id, a1, a2, a3);
    ss_appl_Dispatch(A(o), SS_IE_START);
    return r;
}

// An event with the data it carries kept for the machine.
void WithData(App* a, std::uint8_t* p, std::uint8_t event) {
    // The previous payload is put back afterwards, so an event dispatched from within another
    // handler does not take away the outer handler's data. The pointer is lent for the length of
    // the dispatch: a handler that needs the bytes later has to copy them. A null payload is
    // dispatched with length 0.
    std::uint8_t* saved = a->received;
    const std::uint32_t saved_length = a->received_length;
    a->received = p;
    a->received_length = p ? kmf_payload_available(p) : 0;
    ss_appl_Dispatch(a, event);
    a->received = saved;
    a->received_length = saved_length;
}

void Route(App* a, std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    // Two bytes are the minimum because the message id is read from byte 1. Longer fields are
    // checked in the branches that use them.
    if (!p || n < 2) return;
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    const std::uint8_t id = p[1];
    const OocWord m = ooc_ptr(p);
    switch (resource) {
    case SS_APPL_RES_PHONEBOOK:
        if (id != 0x08) break;
        // The same phonebook answer serves two different reads, and the state tells which one is
        // outstanding. An answer arriving in another state is dropped, a rule the SIM and store
        // answers below follow as well.
        if (a->state == SS_MAILBOX_PHONEBOOK) {
            a->option_group = 51;
            WithData(a, p, SS_IE_PB_MAILBOX);
        } else if (a->state == SS_NAME_LOOKUP) {
            a->option_group = 0;
            WithData(a, p, SS_IE_PB_NAME);
        }
        break;
    case SS_APPL_RES_SS:
        // Byte 0 is kept for each message from this resource, before the id is looked at, so the
        // handlers that run next already see the new transaction.
        a->transaction = p[0];
        switch (id) {
        // These are sent to the object itself as events and come back through kEvents to Kept,
        // which stores the payload. The USSD indication goes to Plain instead and carries no
        // payload.
        case SS_SERVICE_RESP: ooc_send1(a, SS_APPL_EV_RESULT, m); break;
        case SS_ERROR_RESP: ooc_send1(a, SS_APPL_EV_ERROR, m); break;
        case SS_USSD_IND: ooc_send0(a, SS_APPL_EV_USSD); break;
        case SS_NOTIFY_IND: ooc_send1(a, SS_APPL_EV_NOTIFY, m); break;
        case SS_ACCEPTED_RESP: ooc_send1(a, SS_APPL_EV_ACCEPTED, m); break;
        default: break;
        }
        break;
    case SS_APPL_RES_SIM:
        switch (id) {
        case SS_SIM_MAILBOX_ANSWER:
            if (a->state == SS_MAILBOX_SIM) WithData(a, p, SS_IE_SIM_MAILBOX);
            break;
        case SS_SIM_FLAGS_ANSWER:
            // Flags are read both after a service result and on their own; the state picks the
            // event, so the request must be sent with the matching state already set.
            if (a->state == SS_RESULT_FLAGS) WithData(a, p, SS_IE_RESULT_FLAGS);
            else if (a->state == SS_READ_FLAGS) WithData(a, p, SS_IE_SIM_FLAGS);
            break;
        case SS_SIM_CPHS_ANSWER:
            if (a->state == SS_MAILBOX_CPHS) WithData(a, p, SS_IE_MAILBOX_CPHS);
            else if (a->state == SS_RESULT_CPHS) WithData(a, p, SS_IE_RESULT_CPHS);
            else if (a->state == SS_CSP_CPHS) WithData(a, p, SS_IE_CSP_CPHS);
            break;
        case SS_SIM_CSP_ANSWER:
            if (a->state == SS_READ_CSP) WithData(a, p, SS_IE_CSP);
            break;
        case SS_SIM_IMSI_ANSWER:
            if (a->state == SS_CHECK_IMSI) WithData(a, p, SS_IE_SIM_IMSI);
            break;
        case SS_SIM_READY_IND: ooc_send0(a, SS_APPL_EV_SIM_READY); break;
        default: break;
        }
        break;
    case SS_APPL_RES_MENU:
        switch (id) {
        case MENU_OWNER_ACTIVATED:
            // Byte 4 is read below, hence the five bytes. The item id is sent high byte first:
            // 0x00 0xC5 is item 197. It is stored before the dispatch because ItemSelected reads
            // selected_item and not the payload.
            if (a->ready != 2 || n < 5) break;
            a->selected_item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            a->menu_byte = p[4];
            WithData(a, p, SS_IE_ITEM_SELECTED);
            break;
        case MENU_OWNER_REQUEST:
            // The item id travels as the first argument and the message as the second, which is
            // how Focus and MenuLeft expect them.
            if (n >= 6 && p[5] == 1) ooc_send(a, SS_APPL_EV_FOCUS, static_cast<std::uint16_t>(p[2] << 8 | p[3]), m, 0);
            break;
        case MENU_OWNER_CLOSED:
            // Four bytes cover the item id; MenuLeft checks for itself that byte 5 is present
            // before it reads it.
            if (n >= 4) ooc_send(a, SS_APPL_EV_MENU_LEFT, static_cast<std::uint16_t>(p[2] << 8 | p[3]), m, 0);
            break;
        case 0x0E: ooc_send0(a, SS_APPL_EV_MENU_REENTERED); break;
        default: break;
        }
        break;
    case SS_APPL_RES_RESET:
        if (id == 0x01) ooc_send0(a, SS_APPL_EV_FACTORY_RESET);
        break;
    case SS_APPL_RES_STORE:
        switch (id) {
        case 0x01: ooc_send1(a, SS_APPL_EV_STORE_CHANGED, m); break;
        case 0x03:
            if (a->state == SS_READ_SETTINGS) WithData(a, p, SS_IE_STORE_READ);
            break;
        case 0x05:
            // The write confirmation is not checked for its item. Which write it confirms follows
            // from the state, so a writer has to enter SS_STORE_CUG or SS_STORE_OWN_NUMBER for the
            // confirmation to be noticed.
            if (a->state == SS_STORE_CUG) WithData(a, p, SS_IE_CUG_STORED);
            else if (a->state == SS_STORE_OWN_NUMBER) WithData(a, p, SS_IE_OWN_NUMBER_STORED);
            break;
        default: break;
        }
        break;
    default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The base class receives the same message after Route has finished with it, whether or not
    // Route used it, so code reached from Route must leave the payload intact and allocated.
    Route(A(o), p, key, p ? kmf_payload_available(p) : 0);
    return ooc_send_super(&ss_appl_ujx2Application_Class, o, id, a1, a2, a3);
}

// The events that keep their payload for the machine.
OocWord Kept(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    std::uint8_t event = 0;
    // A result can arrive as a message through Route or as a broadcast; both become SS_IE_RESULT
    // and are handled alike from here on.
    switch (id) {
    case SS_APPL_EV_ERROR: event = SS_IE_ERROR; break;
    case SS_APPL_EV_RESULT:
    case SS_APPL_BROADCAST_RESULT: event = SS_IE_RESULT; break;
    case SS_APPL_EV_ACCEPTED: event = SS_IE_ACCEPTED; break;
    case SS_APPL_EV_STORE_CHANGED: event = SS_IE_STORE_CHANGED; break;
    case SS_APPL_EV_NOTIFY: event = SS_IE_NOTIFY; break;
    default: return 0;
    }
    WithData(a, ooc_as<std::uint8_t>(a1), event);
    return 0;
}

OocWord Plain(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    App* a = A(o);
    switch (id) {
    case SS_APPL_EV_USSD: ss_appl_Dispatch(a, SS_IE_USSD); break;
    case SS_APPL_EV_MENU_REENTERED: ss_appl_Dispatch(a, SS_IE_MENU_REENTERED); break;
    case SS_APPL_EV_FACTORY_RESET: ss_appl_Dispatch(a, SS_IE_FACTORY_RESET); break;
    case SS_APPL_EV_SIM_READY: ss_appl_Dispatch(a, SS_IE_SIM_READY); break;
    default: break;
    }
    return 0;
}

OocWord Focus(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a->ready != 2) return 0;
    const auto item = static_cast<std::uint16_t>(a1);
    // The search does not stop at a match, but the item numbers in the table are distinct, so at
    // most one event is dispatched. Items not in the table are ignored.
    for (const FocusRow& r : kFocus)
        if (r.item == item) ss_appl_Dispatch(a, r.event);
    return 0;
}

OocWord MenuLeft(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    App* a = A(o);
    const auto* p = ooc_as<std::uint8_t>(a2);
    // Six bytes are needed to read byte 5, and closing the menu counts only when that byte is 6.
    // Other closings leave the machine alone.
    if (a->ready != 2 || !p || kmf_payload_available(p) < 6 || p[5] != 6) return 0;
    ss_appl_Dispatch(a, SS_IE_NAMES_DONE);
    return 0;
}

OocWord Delegate(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    // Answers are taken in the state that waits for them, so a delegate that reports after the
    // machine has moved on changes nothing. Values they bring are stored before the dispatch,
    // since the event number is all the machine receives.
    switch (id) {
    case SS_APPL_OPT_BACK:
        if (a->state == SS_OPTIONS) ss_appl_Dispatch(a, SS_IE_OPT_BACK);
        break;
    case SS_APPL_OPT_LEFT:
        if (a->state == SS_OPTIONS) ss_appl_Dispatch(a, SS_IE_OPT_LEFT);
        break;
    case SS_APPL_OPT_CHOSEN:
        if (a->state == SS_OPTIONS) {
            a->delay_choice = static_cast<std::uint8_t>(a1);
            ss_appl_Dispatch(a, SS_IE_OPT_CHOSEN);
        }
        break;
    // Unlike the other answers this one has no state check and reaches the machine even after the
    // options state has been left, so its handler has to cope with any state.
    case SS_APPL_OPT_ENDED: ss_appl_Dispatch(a, SS_IE_OPT_ENDED); break;
    case SS_APPL_QUERY_CANCELLED:
        if (a->state == SS_QUERY) {
            a->query_result = static_cast<std::uint8_t>(a1);
            ss_appl_Dispatch(a, SS_IE_QUERY_CANCELLED);
        }
        break;
    case SS_APPL_QUERY_ACCEPTED:
        if (a->state == SS_QUERY) ss_appl_Dispatch(a, SS_IE_QUERY_ACCEPTED);
        break;
    case SS_APPL_MAILBOX_9922:
        if (a->state == SS_MAILBOX_APP) ss_appl_Dispatch(a, SS_IE_MAILBOX_9922);
        break;
    case SS_APPL_MAILBOX_9923:
        if (a->state == SS_MAILBOX_APP) ss_appl_Dispatch(a, SS_IE_MAILBOX_9923);
        break;
    case SS_APPL_MAILBOX_9924:
        if (a->state == SS_MAILBOX_APP) ss_appl_Dispatch(a, SS_IE_MAILBOX_9924);
        break;
    default: break;
    }
    return 0;
}

// ---- Panels ----

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // Saved before SM_PanelOpened is given the state to update; the result list below needs the
    // old value to tell a first opening from a refresh.
    const std::uint8_t was = a->panel_state;
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    auto Cmd = [a](std::uint16_t code, OocWord v) { PanelApp_SendPanelCommand1(a, code, v); };
    switch (a->panel_id) {
    case SS_PANEL_CODE_ENTRY:
        Cmd(279, ooc_ptr(TEXT_ID(2373)));
        Cmd(253, 4);
        // The three entry panels end up releasable because Notified releases them as soon as the
        // user answers or leaves. The other panels are marked replaceable.
        a->panel_state = SM_PANEL_OPEN_RELEASABLE;
        break;
    case SS_PANEL_PASSWORD_CHANGE:
        Cmd(253, 4);
        Cmd(279, ooc_ptr(TEXT_ID(a->prompt)));
        a->panel_state = SM_PANEL_OPEN_RELEASABLE;
        break;
    case SS_PANEL_CUG_ENTRY:
        Cmd(253, 5);
        Cmd(246, ooc_ptr(TEXT_ID(1986)));
        Cmd(245, ooc_ptr(TEXT_ID(2765)));
        Cmd(247, 13);
        Cmd(262, ooc_ptr(a->cug_entry_text));
        a->panel_state = SM_PANEL_OPEN_RELEASABLE;
        break;
    case SS_PANEL_DELAY_DETAIL:
        Cmd(147, ooc_ptr(a->text_buffer));
        Cmd(148, ooc_ptr(a->detail_title));
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        break;
    case SS_PANEL_NUMBER_DETAIL:
    case SS_PANEL_DETAIL:
        Cmd(147, ooc_ptr(a->text_buffer));
        Cmd(148, ooc_ptr(a->detail_title));
        Cmd(159, a->detail_flags[0]);
        Cmd(160, a->detail_flags[1]);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        break;
    case SS_PANEL_RESULT_LIST:
        // The texts are sent when the panel has just been opened. On a refresh only the current
        // row and the row count go out.
        if (was == SM_PANEL_OPENING) {
            Cmd(157, ooc_ptr(a->row_status_text));
            Cmd(153, a->row_text_id);
            Cmd(154, ooc_ptr(a->row_service_text));
        }
        Cmd(155, a->current_row);
        Cmd(156, a->row_count);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        break;
    case SS_PANEL_WAIT:
        Cmd(282, ooc_ptr(a->wait_text));
        Cmd(301, a->wait_graphic);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        break;
    default: a->panel_state = SM_PANEL_OPEN_REPLACEABLE; break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    switch (a->panel_state) {
    case SM_PANEL_CLOSING: a->panel_state = SM_PANEL_NONE; break;
    case SM_PANEL_CLOSING_REOPEN:
        // The request that had to wait for the old panel to close is opened now. Descriptor and
        // argument are cleared after they have been passed on, so the same request is not opened
        // again at the next closing.
        ooc_send(a, PANELAPP_OPEN, ooc_ptr(a->pending_descriptor), 1, a->pending_argument);
        a->pending_descriptor = nullptr;
        a->pending_argument = 0;
        a->panel_state = SM_PANEL_OPENING;
        break;
    default: a->panel_state = SM_PANEL_NONE; break;
    }
    return 0;
}

// The entered text (UCS-2) copied as 8-bit characters, at most `room` - 1.
void CopyCode(char* out, std::uint32_t room, const ucs2_char* text) {
    // The room includes the terminating zero: with 10, at most nine characters are copied. A null
    // text gives an empty string. Only the low byte of each character is kept, so the digit 0x0031
    // becomes '1'.
    std::uint32_t k = 0;
    if (text)
        for (; k + 1 < room && text[k]; ++k) out[k] = static_cast<char>(text[k]);
    out[k] = 0;
}
void CopyText(ucs2_char* out, std::uint32_t room, const ucs2_char* text) {
    std::uint32_t k = 0;
    if (text)
        for (; k + 1 < room && text[k]; ++k) out[k] = text[k];
    out[k] = 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord code, OocWord arg, OocWord) {
    App* a = A(o);
    // Panel and state are copied first because releasing a panel or dispatching an event can
    // change them, and the tests after the release still need to know which panel sent the
    // notification.
    const std::uint8_t panel = a->panel_id;
    const std::uint8_t s = a->state;
    const bool view = panel == SS_PANEL_DELAY_DETAIL || panel == SS_PANEL_NUMBER_DETAIL;
    const bool entry = panel == SS_PANEL_CODE_ENTRY || panel == SS_PANEL_PASSWORD_CHANGE || panel == SS_PANEL_CUG_ENTRY;
    switch (code) {
    case 144:
    case 146:
        if (view) ss_appl_Dispatch(a, SS_IE_VIEW_KEY);
        else if (panel == SS_PANEL_RESULT_LIST) ss_appl_Dispatch(a, SS_IE_LIST_KEY);
        else if (panel == SS_PANEL_DETAIL) ss_appl_Dispatch(a, SS_IE_DETAIL_KEY);
        break;
    case 145:
        if (view) ss_appl_Dispatch(a, SS_IE_VIEW_BACK);
        else if (panel == SS_PANEL_RESULT_LIST) ss_appl_Dispatch(a, SS_IE_LIST_BACK);
        else if (panel == SS_PANEL_DETAIL) ss_appl_Dispatch(a, SS_IE_DETAIL_BACK);
        break;
    case 149:
        // Here the state decides and not the panel, because the toggle belongs to the two detail
        // states.
        if (s == SS_DELAY_DETAIL || s == SS_NUMBER_DETAIL) ss_appl_Dispatch(a, SS_IE_VIEW_TOGGLE);
        break;
    case 152:
        if (panel == SS_PANEL_RESULT_LIST) ss_appl_Dispatch(a, SS_IE_LIST_SELECT);
        break;
    case 158:
        if (s == SS_RESULT_LIST) {
            // The direction is stored first because the scroll event itself carries no argument.
            a->scroll_direction = static_cast<std::uint8_t>(arg);
            ss_appl_Dispatch(a, SS_IE_LIST_SCROLL);
        }
        break;
    case 244:
    case 254: {
        // Code 244 means leave and 254 means back. The code entry, CUG entry and wait panels tell
        // them apart; the password change panel reports both as SS_IE_CHANGE_LEAVE.
        const bool leave = code == 244;
        if (entry) {
            ss_appl_panel_release(a);
            if (panel == SS_PANEL_CODE_ENTRY) ss_appl_Dispatch(a, leave ? SS_IE_CODE_LEAVE : SS_IE_CODE_BACK);
            else if (panel == SS_PANEL_PASSWORD_CHANGE) ss_appl_Dispatch(a, SS_IE_CHANGE_LEAVE);
            else ss_appl_Dispatch(a, leave ? SS_IE_CUG_LEAVE : SS_IE_CUG_BACK);
        } else if (panel == SS_PANEL_WAIT) {
            ss_appl_Dispatch(a, leave ? SS_IE_WAIT_LEAVE : SS_IE_WAIT_BACK);
        }
        break;
    }
    case 255:
        if (panel == SS_PANEL_CUG_ENTRY) {
            ss_appl_panel_release(a);
            // Six characters hold five plus the terminating zero. The buffer is reused for a
            // second entry and is freed by ss_appl_return_to_idle. If it cannot be allocated the
            // event is still dispatched, so its handler may find a null pointer.
            if (!a->cug_entry_text) a->cug_entry_text = SM_AllocZeroed<ucs2_char>(6);
            if (a->cug_entry_text) CopyText(a->cug_entry_text, 6, ooc_as<const ucs2_char>(arg));
            ss_appl_Dispatch(a, SS_IE_CUG_TYPED);
        }
        break;
    case 280:
        if (panel == SS_PANEL_CODE_ENTRY || panel == SS_PANEL_PASSWORD_CHANGE) {
            ss_appl_panel_release(a);
            // Both code panels share this buffer of nine characters plus zero, so a later entry
            // overwrites the earlier one. A flow that has to compare two entries must copy the
            // first before asking for the second.
            if (!a->entered_code) a->entered_code = SM_AllocZeroed<char>(10);
            if (a->entered_code) CopyCode(a->entered_code, 10, ooc_as<const ucs2_char>(arg));
            ss_appl_Dispatch(a, panel == SS_PANEL_CODE_ENTRY ? SS_IE_CODE_TYPED : SS_IE_CHANGE_TYPED);
        }
        break;
    default: break;
    }
    return 0;
}

// An event the application is to react to needs a row here; adding a case to Kept, Plain or
// Delegate alone is not enough, since the handlers are reached through this table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {SS_APPL_EV_ERROR, Kept},
    {SS_APPL_EV_USSD, Plain},
    {SS_APPL_EV_RESULT, Kept},
    {SS_APPL_BROADCAST_RESULT, Kept},
    {SS_APPL_EV_ACCEPTED, Kept},
    {SS_APPL_EV_STORE_CHANGED, Kept},
    {SS_APPL_EV_MENU_REENTERED, Plain},
    {SS_APPL_EV_FACTORY_RESET, Plain},
    {SS_APPL_EV_SIM_READY, Plain},
    {SS_APPL_EV_NOTIFY, Kept},
    {SS_APPL_EV_FOCUS, Focus},
    {SS_APPL_EV_MENU_LEFT, MenuLeft},
    {SS_APPL_OPT_BACK, Delegate},
    {SS_APPL_OPT_LEFT, Delegate},
    {SS_APPL_OPT_CHOSEN, Delegate},
    {SS_APPL_OPT_ENDED, Delegate},
    {SS_APPL_QUERY_CANCELLED, Delegate},
    {SS_APPL_QUERY_ACCEPTED, Delegate},
    {SS_APPL_MAILBOX_9922, Delegate},
    {SS_APPL_MAILBOX_9923, Delegate},
    {SS_APPL_MAILBOX_9924, Delegate},
    {0, nullptr},
};

App g_app;
bool g_created = false;

}  // namespace

// The row count leaves out the closing {0, nullptr} row, hence the minus 1. It is computed from
// the table, so new rows are counted without further changes.
const OocClass ss_appl_ujx2Application_Class = {&ss_appl_ujx2Application_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                                sizeof(ss_appl_ujx2Application), "ss_appl_ujx2Application"};

void ss_appl_ujx2Application_create(std::uint16_t object) {
    // A second call does nothing while the instance is registered. If its registration has gone,
    // the instance is cleared and built anew.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Set after the memset, which would leave index 0, and before the constructor runs, so the
    // object counts as unregistered until CM_ComMgr_Register is called.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&ss_appl_ujx2Application_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    // On a first creation ss_appl_get returns null up to this point, even while the calls above
    // are running.
    g_created = true;
}

SsAppl* ss_appl_get() { return g_created ? &g_app : nullptr; }

void ss_appl_destroy() {
    if (!g_created) return;
    App* a = &g_app;
    // Must come first: it ends the running flow, but it also allocates the list title, note text,
    // text buffer and detail title again, and the lines below free those.
    ss_appl_return_to_idle(a);
    SM_Free(a->note_text);
    SM_Free(a->list_title);
    SM_Free(a->text_buffer);
    SM_Free(a->detail_title);
    SM_Free(a->notification);
    SM_Free(a->result);
    SM_Free(a->error);
    SM_Free(a->options_params);
    SM_Free(a->query_params);
    // The loop variable is a reference so that SM_Free works on the pointers in the array and not
    // on a copy.
    for (ucs2_char*& n : a->names) SM_Free(n);
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}

// ---- The state machine ----

void ss_appl_Dispatch(SsAppl* a, std::uint8_t event) {
    // The state is not examined here. Whether an event fits the state is decided by the senders,
    // such as Route, Delegate and Notified, or by the handler itself.
    switch (event) {
    case SS_IE_START: StartUp(a); return;
    case SS_IE_STORE_READ: StoreReadAnswer(a); return;
    case SS_IE_STORE_CHANGED: StoreChanged(a); return;
    case SS_IE_MENU_REENTERED: MenuReentered(a); return;
    case SS_IE_ITEM_SELECTED: ItemSelected(a); return;
    case SS_IE_SIM_READY: ss_appl_sim_ready(a); return;
    case SS_IE_SIM_IMSI: ss_appl_imsi_answer(a); return;
    case SS_IE_SIM_FLAGS: ss_appl_flags_answer(a); return;
    case SS_IE_CSP: ss_appl_csp_answer(a); return;
    case SS_IE_CSP_CPHS: ss_appl_cphs_answer(a); return;
    case SS_IE_FACTORY_RESET: ss_appl_factory_reset(a); return;
    case SS_IE_OWN_NUMBER_STORED: {
        // Both the factory reset and the settings menu write this item, and the return point tells
        // which of them is waiting. It is popped here and handed on as a value, so
        // ss_appl_store_written works with the argument instead of popping again.
        const std::uint16_t point = ss_appl_pop(a);
        if (point == SS_RP_RESET_STORED) ss_appl_reset_stored(a);
        else ss_appl_store_written(a, event, point);
        return;
    }
    case SS_IE_CUG_STORED: {
        const std::uint16_t point = ss_appl_pop(a);
        if (point == SS_RP_CHAIN_CUG_STORED) ss_appl_chain_cug_stored(a);
        else ss_appl_store_written(a, event, point);
        return;
    }
    case SS_IE_NOTIFY:
    case SS_IE_ACCEPTED:
    case SS_IE_WAIT_LEAVE:
    case SS_IE_WAIT_BACK:
    case SS_IE_RESULT:
    case SS_IE_RESULT_FLAGS:
    case SS_IE_RESULT_CPHS:
    case SS_IE_USSD:
    case SS_IE_LIST_BACK:
    case SS_IE_DETAIL_KEY:
    case SS_IE_LIST_KEY:
    case SS_IE_LIST_SELECT:
    case SS_IE_DETAIL_BACK:
    case SS_IE_LIST_SCROLL:
    case SS_IE_VIEW_KEY:
    case SS_IE_VIEW_TOGGLE:
    case SS_IE_VIEW_BACK:
    case SS_IE_ERROR: ss_appl_request_event(a, event); return;
    case SS_IE_CUG_LEAVE:
    case SS_IE_CUG_TYPED:
    case SS_IE_CUG_BACK: ss_appl_cug_event(a, event); return;
    case SS_IE_CHANGE_LEAVE:
    case SS_IE_CHANGE_TYPED:
    case SS_IE_CODE_LEAVE:
    case SS_IE_CODE_BACK:
    case SS_IE_CODE_TYPED: ss_appl_password_event(a, event); return;
    default:
        // 23 to 28 (the delegates), 40 to 57 (names, focus, mailboxes).
        if ((event >= SS_IE_QUERY_CANCELLED && event <= SS_IE_OPT_BACK) ||
            (event >= SS_IE_NAMES_DONE && event <= SS_IE_MAILBOX_9922))
            ss_appl_divert_event(a, event);
        return;
    }
}

// A flow pushes the point at which to continue before it sends a request, and the handler of the
// answer pops it. Each push needs its pop on every way out of the flow, cancelling included.
void ss_appl_push(SsAppl* a, std::uint16_t point) { SM_StatePush(a->stack.stack(), point); }
std::uint16_t ss_appl_pop(SsAppl* a) { return SM_StatePop(a->stack.stack()); }

void ss_appl_return_to_idle(SsAppl* a) {
    // With the state at idle, Route and Delegate drop the state-bound answers to requests still
    // under way. The return stack is not emptied here, which is why ItemSelected pops its point
    // before it calls this.
    a->state = SS_IDLE;
    SM_Free(a->wait_text);
    SM_Free(a->list_texts);
    SM_Free(a->query_text);
    SM_Free(a->divert_number);
    SM_Free(a->new_password);
    SM_Free(a->cug_entry_text);
    SM_Free(a->entered_code);
    SM_Free(a->old_password);
    SM_Free(a->list_kinds);
    SM_Free(a->list_numbers);
    // These four buffers stay allocated in idle, ready for the next flow, while the ones freed
    // above belong to a single flow.
    SM_Alloc(&a->list_title, SS_LIST_TITLE_SIZE);
    SM_Alloc(&a->note_text, SS_NOTE_TEXT_SIZE);
    SM_Alloc(&a->text_buffer, 200);
    SM_Alloc(&a->detail_title, 200);
    ss_appl_panel_cancel(a);
    // Opens the menu to the application: item selections, focus changes and menu-left messages are
    // accepted from now on.
    a->ready = 2;
}

std::uint8_t* ss_appl_msg(std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    // The builders below fill in just the bytes they need and count on the rest, byte 0 included,
    // being zero. Without memory the result is null and they send nothing.
    if (m) std::memset(m, 0, length);
    return m;
}

void ss_appl_send(SsAppl* a, std::uint8_t resource, std::uint8_t* msg) {
    // Null is accepted so that the result of a message builder can be passed straight in, as
    // ss_appl_menu_label does. The senders here do not touch a message once it has been passed on.
    if (msg) CM_ComMgr_SendToResource(resource, a, msg);
}

void ss_appl_store_read(SsAppl* a, std::uint8_t item) {
    if (std::uint8_t* m = ss_appl_msg(3)) {
        // Request 0x02 is answered with 0x03, which StoreReadAnswer matches by the item in byte 2.
        m[1] = 0x02;
        m[2] = item;
        ss_appl_send(a, SS_APPL_RES_STORE, m);
    }
}

void ss_appl_store_write(SsAppl* a, std::uint8_t item, const std::uint8_t* value, std::uint32_t length) {
    // Three header bytes plus the value, so a two-byte setting makes a message of five. With
    // length 0 nothing is copied and the value pointer may be null. The store confirms with 0x05.
    if (std::uint8_t* m = ss_appl_msg(3 + length)) {
        m[1] = 0x04;
        m[2] = item;
        if (length) std::memcpy(m + 3, value, length);
        ss_appl_send(a, SS_APPL_RES_STORE, m);
    }
}

void ss_appl_menu_visibility(SsAppl* a, std::uint16_t item, std::uint8_t hide) {
    if (std::uint8_t* m = ss_appl_msg(8)) {
        m[1] = 0x05;
        // The item id goes high byte first, as in the messages Route reads: item 470 is sent as
        // 0x01 0xD6. Bytes 5 to 7 stay zero.
        m[2] = static_cast<std::uint8_t>(item >> 8);
        m[3] = static_cast<std::uint8_t>(item);
        m[4] = hide;
        ss_appl_send(a, SS_APPL_RES_MENU, m);
    }
}

void ss_appl_menu_label(SsAppl* a, std::uint16_t item, std::uint16_t text) {
    // The menu server is in this task and copies the reference before the
    // text could change: a text id of the language pack stays valid.
    ss_appl_send(a, SS_APPL_RES_MENU, MenuServer_item_value_request(item, 1, TEXT_ID(text)));
}

void ss_appl_menu_mark(SsAppl* a, std::uint16_t item) {
    if (std::uint8_t* m = ss_appl_msg(8)) {
        m[1] = MENU_REQ_CURRENT;
        m[2] = static_cast<std::uint8_t>(item >> 8);
        m[3] = static_cast<std::uint8_t>(item);
        ss_appl_send(a, SS_APPL_RES_MENU, m);
    }
}

void ss_appl_menu_show(SsAppl* a, std::uint16_t item) { SM_MenuNotify(a, item); }

void ss_appl_cug_menu_set(SsAppl* a) {
    // The setting is one number with two reserved values, off and preferential; any other value is
    // taken as the index of a group and gets the index label.
    if (a->cug_setting == SS_CUG_OFF) {
        ss_appl_menu_label(a, SS_ITEM_CUG, SS_TXT_CUG_OFF);
        ss_appl_menu_mark(a, SS_ITEM_CUG_OFF);
    } else if (a->cug_setting == SS_CUG_PREFERENTIAL) {
        ss_appl_menu_label(a, SS_ITEM_CUG, SS_TXT_CUG_PREFERENTIAL);
        ss_appl_menu_mark(a, SS_ITEM_CUG_PREFERENTIAL);
    } else {
        ss_appl_menu_label(a, SS_ITEM_CUG, SS_TXT_CUG_INDEX);
        ss_appl_menu_mark(a, SS_ITEM_CUG_INDEX);
    }
}

void ss_appl_own_number_menu_set(SsAppl* a) {
    switch (a->own_number) {
    case 1:
        ss_appl_menu_label(a, SS_ITEM_OWN_NUMBER, SS_TXT_OWN_ON);
        ss_appl_menu_mark(a, SS_ITEM_OWN_ON);
        break;
    case 2:
        ss_appl_menu_label(a, SS_ITEM_OWN_NUMBER, SS_TXT_OWN_OFF);
        ss_appl_menu_mark(a, SS_ITEM_OWN_OFF);
        break;
    default:
        // 0, and a value the store should not hold, as the network default.
        ss_appl_menu_label(a, SS_ITEM_OWN_NUMBER, SS_TXT_OWN_DEFAULT);
        ss_appl_menu_mark(a, SS_ITEM_OWN_DEFAULT);
        break;
    }
}

void ss_appl_cug_indication(SsAppl* a) {
    const std::uint16_t cug = a->cug_setting;
    // These two settings have no index to display. Returning here also leaves the index saved
    // under SS_SET_CUG_INDEX untouched, so the last one used survives while the group is switched
    // off.
    if (cug == SS_CUG_OFF || cug == SS_CUG_PREFERENTIAL) {
        ooc_send1(a, PANELAPP_SOFT_IND_3, ooc_ptr(softind_cug()));
        return;
    }
    ss_settings_write_field(SS_SET_CUG_INDEX, &cug, 2);
    // The index in decimal, at most five digits.
    char digits[6];
    // Digits come out last first and are reversed by the second loop: 307 is collected as 7, 0, 3
    // and written as "307". The largest 16-bit value, 65535, needs five places, which fits. A
    // value of 0 collects no digit and leaves the text empty.
    unsigned n = 0;
    for (unsigned v = cug; v; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    for (unsigned k = 0; k < n; ++k) a->cug_index_text[k] = static_cast<ucs2_char>(digits[n - 1 - k]);
    a->cug_index_text[n] = 0;
    // The text and its parameter are members and not locals because their addresses go out with
    // the indication and must stay valid after this function returns.
    a->cug_indication = text_param_make(a->cug_index_text);
    ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(softind_cug()), ooc_ptr(&a->cug_indication), 0);
}

void ss_appl_panel_open(SsAppl* a, std::uint8_t mode, std::uint8_t panel, OocWord argument) {
    // The wait panel is opened once however many acceptances come.
    if (panel == SS_PANEL_WAIT && a->panel_id == panel && a->panel_state != SM_PANEL_NONE) return;
    // Looked up before anything is changed, so a panel number without a descriptor leaves the
    // current panel and any waiting request as they were.
    const void* descriptor = ss_appl_panel_descriptor(panel);
    if (!descriptor) {
        SimTraceWrite("ss_appl: no panel for the request\n");
        return;
    }
    // If another panel is still closing, the request can wait in the pending fields, and Closed
    // opens it later. The panel number kept in panel_id is what Opened and Notified use to choose
    // their branch.
    SM_PanelRequest(a, mode, panel, &a->panel_state, const_cast<void*>(descriptor), argument, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_id);
}

void ss_appl_panel_cancel(SsAppl* a) {
    // Works on the same fields as ss_appl_panel_open, with no descriptor and panel number 0, so
    // the panel and a waiting request are dealt with together.
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_id);
}

// Used for the entry panels, which Opened marks releasable; Notified calls it before the dispatch
// so that the handler can open the next panel.
void ss_appl_panel_release(SsAppl* a) { SM_PanelRelease(a, &a->panel_state, &a->pending_descriptor, &a->panel_id); }

void ss_appl_note(SsAppl* a, const void* note) {
    // The buffer normally exists once idle has been reached; this covers a note shown earlier.
    // Without memory the note is dropped, since the panel is given the address of this buffer.
    if (!a->note_text) SM_Alloc(&a->note_text, SS_NOTE_TEXT_SIZE);
    if (!a->note_text) return;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(a->note_text), 0);
}

// The three functions below fetch a definition by its id on each call and keep no copy, so callers
// use them in place of constants.
const PANEL_CHILD_ENTRY* indicator_divert() { return indicator_descriptor(SS_INDICATOR_DIVERT_ID); }
const PANEL_CHILD_ENTRY* indicator_text() { return indicator_descriptor(SS_INDICATOR_TEXT_ID); }
const PANEL_CHILD_ENTRY* softind_cug() { return soft_ind_definition(SS_SOFTIND_CUG_ITEM); }
