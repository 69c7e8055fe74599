// The SIM toolkit application: its two classes, the start-up and the
// registration with the toolkit server, the routing of every message to an
// internal event, the event table, and the state machine's shared flows.
// The individual commands' flows are simatk_app_commands.cpp's.
#include "simatk_app.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "simatk_app_actions.h"
#include "simatk_app_commands.h"
#include "simatk_app_dialogs.h"
#include "srv_atk.h"
#include "srv_card_data.h"
#include "text.h"
#include "ui_types.h"
#include "user_setting.h"

namespace {

using App = ujx2_simatkApplication;
// The object system hands handlers an untyped object pointer; a handler goes through this cast
// before it touches the application's fields.
App* A(void* o) { return static_cast<App*>(o); }

// These resource numbers are the high byte of a message key. Dispatch splits the key as resource
// << 8 | message id, and the subscription list in Construct is put together the same way, for
// example 9 and 0xEF give 0x09EF.
constexpr std::uint8_t kSimResource = 9;
constexpr std::uint8_t kNetworkResource = 0x0A;
constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint8_t kMenuResource = MENU_SERVER_RESOURCE;
constexpr std::uint8_t kCallResource = 0x01, kSmsResource = 0x02, kSsResource = 0x06, kToneResource = 0x1F,
                       kRes7A = 0x7A;
// Message ids of kSimResource, carried in byte 1. The two settings requests also carry
// kSettingType in byte 2. The two answers are accepted only in the state that waits for them.
constexpr std::uint8_t kSimSettingRead = 0x5C, kSimSettingReadAnswer = 0x5D, kSimSettingWrite = 0x5A,
                       kSimSettingWriteAnswer = 0x5B, kSimIndication = 0xEF, kSettingType = 0x4A;
constexpr std::uint8_t kUserSettingConfirmation = 27;
constexpr std::uint16_t kAttrText = 0x3004;

// Junctions.
constexpr std::uint16_t kJnRegister = 76, kJnSettingRead = 51, kJnNetwork = 79, kJnNetworkWait = 78,
                        kJnAsk = 77, kJnDialog = 80;

// Timer ticks of the states that have one.
std::uint16_t TicksOf(const App* a, std::uint8_t state) {
    // A result of 0 means that simatk_app_enter starts no timer for the state. State 17 takes its
    // length from tone_ticks, so that field has to be set before the state is entered. States 39
    // to 42 are short steps of 2 ticks, whose expiry sends the display time's command to the
    // panel.
    switch (state) {
    case 1: return 1;
    case 3: case 6: case 52: return 12000;
    case 17: return a->tone_ticks;
    case 25: return 400;
    case 36: return 200;
    case 39: case 40: case 41: case 42: return 2;
    case 51: return 3000;
    default: return 0;
    }
}

// ---- Messages ----

std::uint8_t* NewMsg(std::uint32_t length) {
    // The message comes back cleared, so the senders below fill in only the bytes that differ from
    // zero. It is null when the allocation fails, and every caller has to allow for that.
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    return m;
}

// A null message is dropped here, so a failed allocation sends nothing. Nothing in this
// application frees the message after the send.
void ToResource(App* a, std::uint8_t resource, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(resource, a, m);
}

// The item id travels high byte first: 980 is 0x03D4 and goes out as 0x03, 0xD4. A last byte of 0
// shows the item and 1 hides it.
void MenuVisibility(App* a, std::uint16_t item, std::uint8_t hide, std::uint8_t tid = 0) {
    std::uint8_t* m = NewMsg(5);
    if (!m) return;
    m[0] = tid;
    m[1] = 0x05;
    m[2] = static_cast<std::uint8_t>(item >> 8);
    m[3] = static_cast<std::uint8_t>(item);
    m[4] = hide;
    ToResource(a, kMenuResource, m);
}

// The message holds the text's pointer value, not its characters, so whatever it refers to has to
// stay valid for as long as the receiver may read it. That is why the card's menu title is kept in
// the application and not in a local buffer.
void MenuValue(App* a, std::uint16_t item, std::uint8_t slot, const ucs2_char* text, std::uint8_t type,
               std::uint8_t tid = 0) {
    auto* m = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(NewMsg(sizeof(MENU_ITEM_VALUE_REQ)));
    if (!m) return;
    m->transaction = tid;
    m->id = MENU_REQ_ITEM_VALUE;
    m->item[0] = static_cast<std::uint8_t>(item >> 8);
    m->item[1] = static_cast<std::uint8_t>(item);
    m->slot = slot;
    m->value = ooc_ptr(text);
    m->value_type = type;
    ToResource(a, kMenuResource, reinterpret_cast<std::uint8_t*>(m));
}

// Bytes 4 and 5 are left at the zero NewMsg gave them.
void MenuCurrent(App* a, std::uint16_t item) {
    std::uint8_t* m = NewMsg(6);
    if (!m) return;
    m[1] = MENU_REQ_CURRENT;
    m[2] = static_cast<std::uint8_t>(item >> 8);
    m[3] = static_cast<std::uint8_t>(item);
    ToResource(a, kMenuResource, m);
}

void MenuGiveBack(App* a) {
    std::uint8_t* m = NewMsg(2);
    if (!m) return;
    m[1] = 0x06;
    ToResource(a, kMenuResource, m);
}

// A read is 3 bytes long and a write 5. The value goes to byte 4, the position transition 142
// reads it from in the answer, and byte 3 stays zero.
void SimRequest(App* a, std::uint8_t id, bool with_value, std::uint8_t value) {
    std::uint8_t* m = NewMsg(with_value ? 5 : 3);
    if (!m) return;
    m[1] = id;
    m[2] = kSettingType;
    if (with_value) m[4] = value;
    ToResource(a, kSimResource, m);
}

// ---- Timer ----

void TimerStop(App* a) {
    // A tag other than 0 means that the timer counts as running. Clearing the tag also takes care
    // of an expiry that is already on its way, because Expiry drops one that finds the tag at 0.
    if (a->timer_tag) CM_Timer_Stop(a->timer);
    a->timer_tag = 0;
}

// ---- Panels ----

void PanelRequest(App* a, std::uint8_t kind, std::uint8_t state, OocWord argument = 0) {
    // Asking again for the panel that is already open as replaceable, or still opening, does
    // nothing at all. The caller then gets no new report that the panel is shown, so a flow that
    // waits for this report must not rely on a repeated request.
    if (kind == SM_REQUEST_OPEN_ANEW && a->panel_state == state &&
        (a->panel_status == SM_PANEL_OPEN_REPLACEABLE || a->panel_status == SM_PANEL_OPENING))
        return;
    // Giving up needs no descriptor. Any other request for a state without a panel ends here and
    // leaves the panel fields as they were.
    const PANEL_DEFINITION* d = kind == SM_REQUEST_GIVE_UP ? nullptr : simatk_cmd_panel(state);
    if (kind != SM_REQUEST_GIVE_UP && !d) return;
    // The status, the pending descriptor with its argument and the panel's state are passed by
    // address. Opened and Closed later decide by these same fields what comes next, so they must
    // not be changed while a request is under way.
    SM_PanelRequest(a, kind, state, &a->panel_status, const_cast<PANEL_DEFINITION*>(d), argument,
                    &a->pending_descriptor, &a->pending_argument, &a->panel_state);
}

void PanelCancel(App* a) { PanelRequest(a, SM_REQUEST_GIVE_UP, 0); }

// ---- Soft notifications (asking before acting) ----

const PANEL_DEFINITION kSoftGeneral = {nullptr, nullptr, 0x180};
// The three soft notification descriptors have the same contents and differ only in their address.
// SoftAnswer recognises them by that address, so they must stay separate objects and must not be
// merged into one.
const PANEL_DEFINITION kSoftAction = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION kSoftCall = {nullptr, nullptr, 0x180};
// The note panels of the confirmation setting.
const PANEL_DEFINITION& kNoteNotReady = simatk_note_panel_long;  // image 0x800000B9, 3 s
const PANEL_DEFINITION& kNoteSetting = simatk_note_panel_short;  // image 0x800000BE, 1.5 s

// File-scope storage, because the note event receives a pointer to these words and not their
// values. Every call of Note writes them anew.
AttrWord g_note[3];
// Kept apart from g_note so that a note shown in between does not overwrite the words of a soft
// notification.
AttrWord g_soft_note[3];

void Note(App* a, const PANEL_DEFINITION* panel, std::uint16_t text) {
    g_note[0] = 3;
    g_note[1] = attr_long(kAttrText);
    g_note[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(panel), ooc_ptr(g_note), 0);
}

}  // namespace

// ---- Shared flows ----

void simatk_app_enter(App* a, std::uint8_t state) {
    // The state number doubles as the timer tag, and Expiry picks the transition by it: state 3
    // runs for 12000 ticks and then leads to transition 279. A state without ticks returns before
    // the tag is touched, so a timer of the previous state goes on running unless the caller stops
    // it first. Code that assigns the state field directly starts no timer either.
    a->state = state;
    const std::uint16_t ticks = TicksOf(a, state);
    if (ticks == 0) return;
    CM_Timer_Start(a->timer, ticks);
    a->timer_tag = state;
}

// Builds a 5-byte head followed by the optional extra bytes, and answers with the transaction
// number that Read took from the toolkit message. It sends over held_proxy, so it has to be called
// before simatk_app_command_end, which gives that reference back. The result is true only when the
// message was handed over.
bool simatk_app_respond(App* a, std::uint8_t id, std::uint8_t result, std::uint8_t info, const std::uint8_t* extra,
                        std::uint32_t extra_length) {
    std::uint8_t* m = NewMsg(5 + extra_length);
    if (!m) return false;
    m[0] = a->transaction;
    m[1] = id;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    m[3] = result;
    m[4] = info;
    if (extra && extra_length) std::memcpy(m + 5, extra, extra_length);
    // Without a connection the message was never handed on, so it is still owned here and has to
    // be freed.
    if (!a->held_proxy) {
        CM_KMFMes_Free(m);
        return false;
    }
    ConnLayer_SendWithResource(a->held_proxy, a, ZN_SIM_ATK, m);
    return true;
}

// Closes every command: it releases the reference CommandStart duplicated and then enters the
// state in which the next command is accepted. The old timer is stopped before the state is
// entered, since entering may start a new one.
void simatk_app_command_end(App* a) {
    if (a->held_proxy) ooc_send0(a->held_proxy, CL_RELEASE);
    a->held_proxy = nullptr;
    a->registered_idle = 0;
    a->add_info = 0;
    TimerStop(a);
    simatk_app_enter(a, SIMATK_ST_COMMAND_DONE);
}

// Selector 32 also accepts display bit 0x08; the others look at the lowest three bits alone. With
// ds_bits at 0x08, selector 32 passes and any other fails, unless the user came through the card
// menu. On failure the additional information becomes 1 and the outcome 5, ready for the flow's
// response.
bool simatk_app_screen_usable(App* a, std::uint8_t selector) {
    const std::uint8_t mask = selector == 32 ? 0x0F : 0x07;
    if ((a->ds_bits & mask) || a->menu_item_selected || a->card_menu_open) return true;
    a->add_info = 1;
    a->user_outcome = 5;
    return false;
}

namespace {

// Registration becomes 2 here and nowhere else, and Registered tests for that value. Menu messages
// are therefore ignored until the machine has been idle once. The marks of a chosen menu item are
// cleared as well, so that the next command does not count as the result of an old selection.
void EnterIdle(App* a) {
    TimerStop(a);
    a->state = SIMATK_ST_IDLE;
    a->registered_idle = 1;
    a->menu_item_selected = 0;
    a->item_found = 0;
    a->registration = 2;
}

// Menu update after reading or changing the confirmation setting.
void MenuUpdate(App* a) {
    // An item hidden by OuterStart must not reappear because the setting was read, so only the
    // visibility request depends on the flag. The value and the current choice are sent in both
    // cases.
    if (!a->item980_hidden) MenuVisibility(a, SIMATK_ITEM_SETTING, 0);
    MenuValue(a, SIMATK_ITEM_SETTING, 1, TEXT_ID(a->setting ? SIMATK_TXT_SETTING_ON : SIMATK_TXT_SETTING_OFF), 1);
    MenuCurrent(a, a->setting ? SIMATK_ITEM_SETTING_ON : SIMATK_ITEM_SETTING_OFF);
}

// 279: the end of the toolkit session.
void SessionEnd(App* a) {
    // The first session end after the start goes by way of reading the confirmation setting and
    // reaches idle when transition 142 gets the answer. Later ones go to idle at once.
    TimerStop(a);
    // Outcome 2 is set by transition 549 in a dialog. It matters here only if the session began
    // with a menu selection; rewriting it to 3 keeps the menu from being given back a second time
    // for the same outcome.
    if (a->menu_item_selected && a->user_outcome == 2) {
        a->user_outcome = 3;
        MenuGiveBack(a);
    }
    // Either mark, 1 or 2, means that a panel was left up between commands. It has to go now,
    // because no further command of this session will replace it.
    if (a->dialog_mark) {
        a->dialog_mark = 0;
        PanelCancel(a);
    }
    SM_Free(a->text_buffer);
    SM_Free(a->number_text);
    if (a->setting_read) {
        EnterIdle(a);
        return;
    }
    // Set when the read is requested, not when its answer arrives, so that the request goes out
    // for one session end only. The junction pushed next is the one transition 142 pops.
    a->setting_read = 1;
    SM_StatePush(a->stack.stack(), kJnSettingRead);
    SimRequest(a, kSimSettingRead, false, 0);
    a->state = SIMATK_ST_SETTING_READ;
}

// 280: after the end of a command. The REFRESH panel stays up while the
// application waits for the card's next command: its mark stays 2, so
// that the next command takes it down before it shows anything.
void AfterCommand(App* a) {
    // Waits in one of three ways. A REFRESH panel stays as it is, a dialog or a menu selection
    // gets the waiting panel, and without either nothing is shown and no further time limit runs.
    if (a->dialog_mark == 2) {
        simatk_app_enter(a, SIMATK_ST_WAIT_NEXT);
    } else if (a->dialog_mark == 1 || a->menu_item_selected) {
        // The waiting panel counts as a dialog left up, so the mark is set even if only the menu
        // selection led here. Without it, SessionEnd would not take the panel down.
        a->dialog_mark = 1;
        simatk_app_enter(a, SIMATK_ST_WAIT_NEXT_PANEL);
        PanelRequest(a, SM_REQUEST_OPEN_ANEW, SIMATK_ST_WAIT_NEXT_PANEL);
    } else {
        // Assigned directly and not through simatk_app_enter, so no timer is started. The next
        // command or the session's end leads out of this state.
        a->state = SIMATK_ST_COMMAND_DONE;
    }
}

// Asking before acting for `command`: the soft notification, or the
// command's flow at once.
void Ask(App* a, std::uint8_t command) {
    // Stays false when the display status did not set SIMATK_DS_ASK, and the command then runs
    // without a question.
    bool shown = false;
    const PANEL_DEFINITION* d = &kSoftGeneral;
    // Defaults for the commands that share the general notification. The cases below that need
    // another text, selector or descriptor replace all three together.
    std::uint16_t text = 2559, selector = 6;
    if (a->ds_bits & SIMATK_DS_ASK) {
        switch (command) {
        case SIMATK_CMD_GET_INKEY: case SIMATK_CMD_GET_INPUT: case SIMATK_CMD_REFRESH: case SIMATK_CMD_SELECT_ITEM:
            shown = true;
            break;
        // SEND SMS and SEND SS ask only while the confirmation setting is on. SEND USSD and SET UP
        // CALL ask whatever the setting is.
        case SIMATK_CMD_SEND_SMS: shown = a->setting; d = &kSoftAction; text = 2555; selector = 4; break;
        case SIMATK_CMD_SEND_SS: shown = a->setting; d = &kSoftAction; text = 2557; selector = 3; break;
        case SIMATK_CMD_SEND_USSD: shown = true; d = &kSoftAction; text = 2557; selector = 2; break;
        case SIMATK_CMD_SETUP_CALL: shown = true; d = &kSoftCall; text = 2537; selector = 5; break;
        default: break;
        }
    }
    if (!shown) {
        simatk_cmd_run(a, command, true);
        return;
    }
    a->outcome_selector = selector;
    // A panel left from an earlier command is cancelled before the notification opens, and its
    // mark is cleared so that SessionEnd does not cancel it again.
    if (a->dialog_mark) {
        a->dialog_mark = 0;
        PanelCancel(a);
    }
    g_soft_note[0] = 3;
    g_soft_note[1] = 0x30040002;
    g_soft_note[2] = ooc_ptr(TEXT_ID(text));
    // SoftAnswer receives only the notification's code and descriptor, so the command to carry on
    // with has to be remembered here.
    a->command = command;
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(d), ooc_ptr(g_soft_note), 0);
    a->state = SIMATK_ST_SOFT_NOTIFICATION;
}

void SoftAnswer(App* a, OocWord code, OocWord descriptor) {
    // The answer is matched by the descriptor's address; one for another panel is ignored. Codes
    // 59 and 61 count as consent. With 60 and 62 the flow still runs, but is told that the user
    // refused.
    const auto* d = ooc_as<const PANEL_DEFINITION>(descriptor);
    if (d != &kSoftGeneral && d != &kSoftAction && d != &kSoftCall) return;
    const bool positive = code == 59 || code == 61;
    if (positive) {
        // This bit lasts only until the next display status, which rebuilds ds_bits from scratch.
        // The separate call_confirmed field is not touched by that.
        a->ds_bits |= SIMATK_DS_CONFIRMED;
        a->call_confirmed = 1;
    }
    simatk_cmd_run(a, a->command, positive);
}

bool NeedsNetworkCheck(std::uint8_t command) {
    // CommandStart and CommandGoOn both rely on this list: the first pushes an additional junction
    // for these commands, and the second enters the network check after popping it. A command
    // added here changes both places at once.
    return command == SIMATK_CMD_SEND_SMS || command == SIMATK_CMD_SEND_SS || command == SIMATK_CMD_SETUP_CALL ||
           command == SIMATK_CMD_SEND_USSD;
}

// Step 2 of the command start: the network check, asking before acting,
// or the command's flow at once.
void CommandGoOn(App* a, std::uint8_t command) {
    // For a command with a network check this removes junction 79 and leaves the command's own
    // junction below it. For the others it removes the command's junction itself. A SET UP CALL
    // therefore has its command at the bottom of the stack during the check, with 78 on top.
    SM_StatePop(a->stack.stack());
    // More items than the options list holds: beyond the terminal's
    // capabilities, before anything is shown.
    if (command == SIMATK_CMD_SELECT_ITEM && a->select_item && a->select_item->item_count > SIMATK_SELECT_ITEM_MAX) {
        // The response goes first because it needs the held proxy that simatk_app_command_end
        // releases. The list's contents are freed before the record that points to them.
        simatk_app_respond(a, SIMATK_SELECT_ITEM_CONS_RESP, SIMATK_GR_BEYOND, 0);
        simatk_app_free_item_list(a->select_item);
        SM_Free(a->select_item);
        simatk_app_command_end(a);
        return;
    }
    if (NeedsNetworkCheck(command)) {
        SM_StatePush(a->stack.stack(), kJnNetworkWait);
        std::uint8_t* m = NewMsg(2);
        if (m) ToResource(a, kNetworkResource, m);
        // Transition 586 receives only the server's answer and takes the command from this field.
        a->command = command;
        a->state = SIMATK_ST_NETWORK_CHECK;
        return;
    }
    // GET INKEY, GET INPUT and SELECT ITEM always pass through Ask, but a REFRESH does so only if
    // its record is present and its kind is 1. Everything else starts its flow directly.
    const bool asks = command == SIMATK_CMD_GET_INKEY || command == SIMATK_CMD_GET_INPUT ||
                      command == SIMATK_CMD_SELECT_ITEM ||
                      (command == SIMATK_CMD_REFRESH && a->refresh && a->refresh->kind == 1);
    if (asks)
        Ask(a, command);
    else
        simatk_cmd_run(a, command, true);
}

// The command start: a proxy reference, the junction, a REFRESH panel
// still up cancelled first. A REFRESH takes the panel down too: its own
// request for the refresh panel already open would not open it anew, and
// the report that it is shown would never come.
void CommandStart(App* a, std::uint8_t command) {
    a->command = command;
    if (a->held_proxy) ooc_send0(a->held_proxy, CL_RELEASE);
    // Read lends the proxy only while the event runs and sets the field back to null afterwards. A
    // command is answered much later, so it needs a reference of its own, which
    // simatk_app_command_end releases.
    a->held_proxy = a->proxy ? ooc_as<void>(ooc_send0(a->proxy, CL_DUPLICATE)) : nullptr;
    a->registered_idle = 0;
    SM_StatePush(a->stack.stack(), static_cast<std::uint16_t>(command));
    if (NeedsNetworkCheck(command)) SM_StatePush(a->stack.stack(), kJnNetwork);
    if (a->dialog_mark == 2) {
        // Cleared before the command goes on, so that neither Ask nor SessionEnd cancels the same
        // panel again. Transition 199 later takes the command from the field set at the top of
        // this function.
        a->dialog_mark = 0;
        a->state = SIMATK_ST_CANCEL_PANEL;
        PanelCancel(a);
        // The command goes on once the panel is closed (Closed); a panel
        // already gone leaves nothing to wait for.
        if (a->panel_status != SM_PANEL_NONE) return;
    }
    CommandGoOn(a, command);
}

// The card menu selection (132).
void MenuSelection(App* a) {
    a->item_found = 0;
    std::uint16_t m = a->menu_item;
    const std::uint8_t e = a->menu_event;
    if (m == SIMATK_ITEM_CARD_MENU) {
        // For the card menu entry itself, event 0xFF is let through only when the menu consists of
        // a single item, because it then refers to that item. With several items there is nothing
        // yet that help could be given for.
        if (!(e == 0 || e == 2 || (e == 0xFF && a->single_item_menu))) {
            EnterIdle(a);
            return;
        }
        // Without an item list no card menu is installed, so the menu is given back and nothing is
        // sent to the card.
        if (!a->item_ids) {
            MenuGiveBack(a);
            EnterIdle(a);
            return;
        }
        // With several items the selection only opens the submenu. The user's choice there comes
        // in as another message with that item's id and takes the lower part of this function.
        if (!a->single_item_menu) {
            a->card_menu_open = 1;
            SM_MenuNotify(a, SIMATK_ITEM_FIRST_CARD);
            EnterIdle(a);
            return;
        }
        // The only item stands for the whole menu. Its menu id is the upper half of the list's
        // first word, and from here on the selection is handled as if that item had been chosen.
        m = static_cast<std::uint16_t>(a->item_ids[0] >> 16);
    }
    if (e == 1) {
        a->card_menu_open = 0;
        EnterIdle(a);
        return;
    }
    std::uint8_t help = 0;
    // Event 0xFF on an item asks for help. It is passed to the card only if the SET UP MENU record
    // offered help; otherwise the selection ends in idle.
    if (e == 0xFF) {
        if (!a->menu_has_help) {
            EnterIdle(a);
            return;
        }
        help = 1;
    }
    std::uint8_t sel[6] = {0, SIMATK_MENU_SELECTION_REQ, 0, 0, 0, 0};
    // The list ends with a zero word. The upper half of a word is the menu item id and its low
    // byte the identifier sent to the card. If no item matches, the bytes after the message id
    // stay zero.
    for (const std::uint32_t* p = a->item_ids; p && *p; ++p) {
        if ((*p >> 16) != m) continue;
        a->item_found = 1;
        sel[2] = SIMATK_NO_SERVICE_TYPE;
        sel[3] = static_cast<std::uint8_t>(*p);
        sel[4] = help;
        // Remembered until the machine is idle again: it lets simatk_app_screen_usable pass, makes
        // AfterCommand show the waiting panel and lets SessionEnd give the menu back.
        a->menu_item_selected = 1;
        break;
    }
    std::uint8_t* msg = NewMsg(5);
    if (msg) {
        std::memcpy(msg, sel, 5);
        ToResource(a, kSimResource, msg);
    }
    // Ends like a command, without a proxy reference to give back.
    a->registered_idle = 0;
    a->add_info = 0;
    TimerStop(a);
    simatk_app_enter(a, SIMATK_ST_COMMAND_DONE);
}

// Entering a dialog of the text display panel is the command flows'
// (simatk_cmd_run); the shared running of it follows.
void RunDialog(App* a);

void DialogGoOn(App* a) {
    // A dialog that waits for the user does not go on while the application lacks the display, and
    // transition 539 resumes it later. One that waits for nobody runs on unseen.
    if ((a->ds_bits & SIMATK_DS_FOCUS) || !a->waits_for_user) {
        PanelApp_SendPanelCommand0(a, 148);
        a->dialog_mark = 1;
        a->state = SIMATK_ST_DIALOG_ACTIVE;
    } else {
        a->state = SIMATK_ST_DIALOG_PAUSED;
    }
}

// The panel's time-out for the display time, as the display time's timer
// sends it (transitions 553, 552, 555 and 556). A start while it runs is
// ignored by the panel.
void TimeOutAgain(App* a) {
    switch (a->display_time) {
    case 3000: PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_3S); return;
    case 60000: PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_60S); return;
    case 15000:
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_15S);
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_60S);
        return;
    case 1000:
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_1S);
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_3S);
        return;
    // Another display time has no time-out to start again.
    default: return;
    }
}

void RunDialog(App* a) {
    // The display time is in milliseconds. For 3000, state 40 is entered for 2 ticks, its expiry
    // runs transition 553, which sends the 3-second command, and DialogGoOn then makes the dialog
    // active. A time other than these four skips the timer step.
    switch (a->display_time) {
    case 3000: simatk_app_enter(a, 40); return;
    case 60000: simatk_app_enter(a, 41); return;
    case 15000: simatk_app_enter(a, 39); return;
    case 1000: simatk_app_enter(a, 42); return;
    default: DialogGoOn(a); return;
    }
}

// The common end of a dialog. It pops junction 80, which transition 574 pushed, so that the new
// top of the stack names the flow the outcome belongs to; 0 stands for an empty stack. The outcome
// is stored first because simatk_cmd_dialog_done gets only the junction.
void DialogOutcome(App* a, std::uint8_t outcome) {
    a->user_outcome = outcome;
    PanelApp_SendPanelCommand0(a, 147);
    const std::uint16_t junction = SM_StatePop(a->stack.stack());
    (void)junction;
    simatk_cmd_dialog_done(a, a->stack.depth ? a->stack.ids[a->stack.depth - 1] : 0);
}

}  // namespace

void simatk_app_run_dialog(App* a) { RunDialog(a); }

std::uint8_t* simatk_app_msg_new(std::uint32_t length) { return NewMsg(length); }

void simatk_app_to_resource(App* a, std::uint8_t resource, std::uint8_t* msg) { ToResource(a, resource, msg); }

// Transitions of the shared machine; the others are the command flows'.
void simatk_app_transition(App* a, std::uint16_t id) {
    // The message is present only if the transition was started through WithKept. Timers and panel
    // codes run transitions without one, which is why the cases below test it for null.
    const std::uint8_t* kept = a->aux;
    switch (id) {
    case 497:  // start: registration
        // The confirmation setting is read at the first session's end; until
        // then it is taken as on (a new phone's), so that a SEND SHORT
        // MESSAGE or SEND SS the card asks for before that is not sent
        // without the user's confirmation.
        a->setting = 1;
        // Makes the first SessionEnd request the setting from the card server.
        a->setting_read = 0;
        SM_StatePush(a->stack.stack(), kJnRegister);
        a->state = SIMATK_ST_REGISTERING;
        if (std::uint8_t* m = NewMsg(2)) {
            m[1] = SIMATK_UI_REG_REQ;
            ToResource(a, ZN_SIM_ATK, m);
        }
        return;
    case 502:  // registration answer
        SM_StatePop(a->stack.stack());
        // Any status other than done leaves the machine in the registering state, where
        // AcceptsCommand refuses commands.
        if (kept && kept[2] == SIMATK_UI_REG_DONE) EnterIdle(a);
        return;
    case 142:  // the setting read
        // Only a value of 1 switches the setting on. Dispatch has already made sure that byte 4
        // lies inside the message.
        a->setting = kept && kept[4] == 1 ? 1 : 0;
        MenuUpdate(a);
        SM_StatePop(a->stack.stack());
        EnterIdle(a);
        return;
    case 147:  // SIM card server indication in idle
        // Type 0x4B reports NVTMem's write: the setting is read again.
        if (kept && kept[2] == SIM_SRV_NVT_IND_TYPE) {
            SM_StatePush(a->stack.stack(), kJnSettingRead);
            SimRequest(a, kSimSettingRead, false, 0);
            a->state = SIMATK_ST_SETTING_READ;
        }
        return;
    case 278:  // the same while waiting for the card's next command
        // Both bytes have to match: the type is 1 or 5 and the following byte 11 or 2. So 5 with 2
        // ends the session, while 5 with 3 changes nothing. Dispatch lets through only indications
        // of at least 4 bytes, so byte 3 can be read.
        if (kept && (kept[2] == 1 || kept[2] == 5) && (kept[3] == 11 || kept[3] == 2)) SessionEnd(a);
        return;
    case 279: SessionEnd(a); return;
    case 280: AfterCommand(a); return;
    case 143:  // item 980 chosen
        // Until the first session end has asked for the setting, the user gets a note that it is
        // not ready.
        if (!a->setting_read) Note(a, &kNoteNotReady, SIMATK_TXT_NOT_READY);
        EnterIdle(a);
        return;
    case 154:
    case 155:
        Note(a, &kNoteSetting, id == 154 ? SIMATK_TXT_SETTING_ON_NOTE : SIMATK_TXT_SETTING_OFF_NOTE);
        a->outcome_selector = id == 154 ? SIMATK_ITEM_SETTING_ON : SIMATK_ITEM_SETTING_OFF;
        // The new value takes effect at once, in the application and in the menu, before the write
        // is answered. Transition 18 does not look into that answer and only returns to idle.
        a->setting = a->outcome_selector == SIMATK_ITEM_SETTING_ON ? 1 : 0;
        MenuUpdate(a);
        SimRequest(a, kSimSettingWrite, true, a->setting);
        a->state = SIMATK_ST_SETTING_WRITE;
        return;
    case 18: EnterIdle(a); return;
    case 132: MenuSelection(a); return;
    case 130: a->card_menu_open = 1; return;
    case 131: a->card_menu_open = 0; return;
    case 199: CommandGoOn(a, a->command); return;  // the REFRESH panel is gone
    case 586:  // the network server answered (not evaluated)
        SM_StatePop(a->stack.stack());
        // This push and the pop after it cancel out. What remains is the command's own junction,
        // since the one of the network wait was popped just before.
        SM_StatePush(a->stack.stack(), kJnAsk);
        SM_StatePop(a->stack.stack());
        Ask(a, a->command);
        return;
    case 574:  // the text display panel is shown
        // Neither a time nor the user has to be waited for, so the command is done as soon as its
        // text is visible. The panel stays up with mark 1, and AfterCommand or SessionEnd deals
        // with it.
        if (a->display_time == 0 && !a->waits_for_user) {
            a->dialog_mark = 1;
            simatk_cmd_dialog_done(a, a->stack.depth ? a->stack.ids[a->stack.depth - 1] : 0);
            return;
        }
        // Balanced by the pop in DialogOutcome.
        SM_StatePush(a->stack.stack(), kJnDialog);
        RunDialog(a);
        return;
    // The display time over the panel's time-out: 3 s, 60 s, 15 s, 1 s.
    case 553: PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_3S); DialogGoOn(a); return;
    case 552: PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_60S); DialogGoOn(a); return;
    case 555:
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_15S);
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_60S);
        DialogGoOn(a);
        return;
    case 556:
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_1S);
        PanelApp_SendPanelCommand0(a, SIMATK_PCMD_TIMEOUT_3S);
        DialogGoOn(a);
        return;
    case 539:
        // The display back: the time-out that 538's pause stopped runs
        // again, for the whole display time.
        if (a->ds_bits & SIMATK_DS_FOCUS) {
            TimeOutAgain(a);
            DialogGoOn(a);
        }
        return;
    case 538:
        // A dialog that does not wait for the user is not paused when the display is lost.
        if (!(a->ds_bits & SIMATK_DS_FOCUS) && a->waits_for_user) {
            PanelApp_SendPanelCommand0(a, 147);
            a->state = SIMATK_ST_DIALOG_PAUSED;
        }
        return;
    case 536:
        // The dialog kind decides which codes count. This one ends all four kinds from 156 to 159,
        // transition 537 only 157 and 159, and 535 all of them but 158. For a kind that does not
        // accept the code the dialog simply stays.
        if (a->dialog_kind >= 156 && a->dialog_kind <= 159) DialogOutcome(a, 0);
        return;
    case 537:
        if (a->dialog_kind == 157 || a->dialog_kind == 159) DialogOutcome(a, 0);
        return;
    case 535:
        if (a->dialog_kind == 156 || a->dialog_kind == 157 || a->dialog_kind == 159) DialogOutcome(a, 1);
        return;
    case 549: DialogOutcome(a, 2); return;
    case 550: DialogOutcome(a, 4); return;
    case 547: DialogOutcome(a, 6); return;
    case 600: return;  // display status in another state: the bits alone
    case 729:  // list message 0x06 passed on
        // Uses the proxy lent for the current message and not the held one, since a list message
        // belongs to no command and may arrive while one is running. The answer repeats the
        // message's own transaction byte.
        if (kept && a->proxy) {
            if (std::uint8_t* m = NewMsg(3)) {
                m[0] = kept[0];
                m[1] = 0x08;
                m[2] = 0x01;
                ConnLayer_SendWithResource(a->proxy, a, ZN_SIM_ATK, m);
            }
        }
        return;
    case 745: simatk_cmd_alpha_done(a); return;
    case 746: simatk_cmd_alpha(a); return;
    default: simatk_cmd_transition(a, id, ooc_ptr(kept), 0, 0); return;
    }
}

// ---- Card menu ----

// Builds the card menu from the SET UP MENU record: true when built (the
// install message 0x88 kept in the application's submenu slot for the
// command flow to send), false when the card removes its menu (the removal
// message 0x89 kept there instead).
bool simatk_app_menu_build(App* a, SimatkAppItemList* r) {
    // The old list goes first, since its item ids and identifiers no longer apply once the new
    // record is accepted.
    SM_Free(a->item_ids);
    // Drop the items without text, keeping the order.
    std::uint8_t n = 0;
    // The items are moved forward in place. As n never exceeds i, no item is overwritten before it
    // was looked at. From A, empty, C the record ends up as A, C with a count of 2; the third
    // place still holds C's pointer, but lies beyond the count.
    for (std::uint8_t i = 0; i < r->item_count; ++i) {
        const SimatkAppItem& item = r->items[i];
        const bool has_text = item.count > 0 && item.text && item.text[0] != 0;
        if (!has_text) {
            // The shortened count hides this item from whoever frees the record later, so its text
            // has to be released now.
            os_block_dealloc(item.text);
            continue;
        }
        r->items[n++] = item;
    }
    r->item_count = n;
    a->menu_has_help = r->help_available;
    // A message still in this slot counts as unsent and is freed here. A flow that sends it
    // therefore has to clear the slot, or the message would be freed twice.
    if (a->menu_submenu_msg) CM_KMFMes_Free(a->menu_submenu_msg);
    a->menu_submenu_msg = nullptr;
    if (n == 0) {
        a->single_item_menu = 0;
        std::uint8_t* m = NewMsg(4);
        if (m) {
            m[0] = a->transaction;
            m[1] = 0x89;
            m[2] = static_cast<std::uint8_t>(SIMATK_ITEM_CARD_MENU >> 8);
            m[3] = static_cast<std::uint8_t>(SIMATK_ITEM_CARD_MENU);
        }
        a->menu_submenu_msg = m;
        return false;
    }
    // Compares two texts that may end either at their count or at a zero character. "AB" with
    // count 2 equals "AB" plus a zero with count 3, because both have nothing left at position 2.
    // Against "ABC" the remaining C makes the result false. A missing text equals nothing.
    auto SameText = [](const ucs2_char* x, std::uint32_t xn, const ucs2_char* y, std::uint32_t yn) {
        if (!x || !y) return false;
        std::uint32_t i = 0;
        for (; i < xn && i < yn && x[i] && y[i]; ++i)
            if (x[i] != y[i]) return false;
        const ucs2_char xe = i < xn ? x[i] : 0, ye = i < yn ? y[i] : 0;
        return xe == 0 && ye == 0;
    };
    // A lone item that repeats the menu's title would make a submenu with nothing to choose from.
    // MenuSelection then takes the menu entry itself for that item.
    a->single_item_menu = n == 1 && SameText(r->alpha, r->alpha_count, r->items[0].text, r->items[0].count) ? 1 : 0;
    // One header followed by n rows of equal length. The copy loop below places row i at the
    // header size plus i times the row size, so the two calculations have to agree.
    const std::uint32_t size = static_cast<std::uint32_t>(sizeof(MENU_RUNTIME_HEADER) +
                                                          n * SIMATK_MENU_ENTRY_VALUES * sizeof(MENU_RUNTIME_VALUE));
    std::uint8_t* m = NewMsg(size);
    if (m) {
        MENU_RUNTIME_HEADER h{a->transaction, 0x88,
                              {static_cast<std::uint8_t>(SIMATK_ITEM_CARD_MENU >> 8),
                               static_cast<std::uint8_t>(SIMATK_ITEM_CARD_MENU)},
                              n, SIMATK_MENU_ENTRY_VALUES, {0, 0}};
        std::memcpy(m, &h, sizeof h);
        for (std::uint8_t i = 0; i < n; ++i) {
            // A row carries pointers, and the item texts still belong to the SET UP MENU record.
            // That record must not be freed while the installed menu may still show them.
            const MENU_RUNTIME_VALUE v[SIMATK_MENU_ENTRY_VALUES] = {
                {ooc_ptr(r->items[i].text), ooc_ptr(r->items[i].text)},
                {ooc_ptr(TEXT_ID(SIMATK_TXT_ITEM_SELECT)), ooc_ptr(TEXT_ID(SIMATK_TXT_ITEM_SELECT))},
                {ooc_ptr(TEXT_ID(SIMATK_TXT_ITEM_BACK)), ooc_ptr(TEXT_ID(SIMATK_TXT_ITEM_BACK))},
                {0, 0}};
            std::memcpy(m + sizeof h + i * sizeof v, v, sizeof v);
        }
    }
    a->menu_submenu_msg = m;
    // The title is copied into memory of the application, with one character more than the count
    // for the closing zero. When the card gives no title, simatk_app_menu_title_send uses the
    // standard one.
    SM_Free(a->menu_title);
    if (r->alpha_count > 0 && r->alpha && r->alpha[0]) {
        a->menu_title = static_cast<ucs2_char*>(SM_ZeroedAlloc((r->alpha_count + 1u) * sizeof(ucs2_char)));
        if (a->menu_title) simatk_app_text_copy(a->menu_title, r->alpha, r->alpha_count, r->alpha_count);
    }
    // One word more than there are items, so that the cleared last word ends the list for
    // MenuSelection. The second item with identifier 7 is stored as SIMATK_ITEM_FIRST_CARD + 1 in
    // the upper half and 7 in the lower.
    a->item_ids = static_cast<std::uint32_t*>(SM_ZeroedAlloc((n + 1u) * sizeof(std::uint32_t)));
    if (a->item_ids)
        for (std::uint8_t i = 0; i < n; ++i)
            a->item_ids[i] = static_cast<std::uint32_t>(SIMATK_ITEM_FIRST_CARD + i) << 16 | r->items[i].identifier;
    return true;
}

void simatk_app_menu_title_send(App* a) {
    const ucs2_char* title = a->menu_title ? a->menu_title : TEXT_ID(SIMATK_TXT_MENU_TITLE);
    if (std::uint8_t* h = NewMsg(MENU_TITLE_REQ_SIZE)) {
        h[0] = a->transaction;
        h[1] = MENU_REQ_TITLE;
        h[2] = static_cast<std::uint8_t>(SIMATK_ITEM_CARD_MENU >> 8);
        h[3] = static_cast<std::uint8_t>(SIMATK_ITEM_CARD_MENU);
        // The card's title alone goes into this request, zero if there is none; the fallback text
        // is used only for the value request below. The pointer is copied bytewise because offset
        // 4 need not be aligned for it.
        const OocWord copy = ooc_ptr(a->menu_title);
        std::memcpy(h + 4, &copy, sizeof copy);
        ToResource(a, kMenuResource, h);
    }
    MenuValue(a, SIMATK_ITEM_CARD_MENU, 3, title, 2, a->transaction);
}

void simatk_app_menu_send(App* a, std::uint8_t* m) { ToResource(a, kMenuResource, m); }

void simatk_app_menu_visibility(App* a, std::uint16_t item, std::uint8_t hide) {
    // Only requests for the card menu belong to a card command and carry its transaction number.
    // Those for other items carry 0.
    MenuVisibility(a, item, hide, item == SIMATK_ITEM_CARD_MENU ? a->transaction : 0);
}

void simatk_app_menu_give_back(App* a) { MenuGiveBack(a); }

void simatk_app_panel_request(App* a, std::uint8_t kind, std::uint8_t state, OocWord argument) {
    PanelRequest(a, kind, state, argument);
}

std::uint32_t simatk_app_text_copy(ucs2_char* out, const ucs2_char* text, std::uint32_t count, std::uint32_t room) {
    // Copying stops at the count, at the room or at a zero character, whichever comes first, and a
    // null text gives an empty one. The closing zero is written in addition: with count 10 and
    // room 4 it goes to out[4], so the target needs room + 1 characters.
    std::uint32_t n = 0;
    if (text)
        for (; n < count && n < room && text[n] != 0; ++n) out[n] = text[n];
    out[n] = 0;
    return n;
}

std::uint32_t simatk_app_text_to_buffer(ucs2_char* buffer, const ucs2_char* text, std::uint32_t count) {
    // The buffer must hold SIMATK_TEXT_BUFFER_CHARS characters and one more for the closing zero.
    return simatk_app_text_copy(buffer, text, count, SIMATK_TEXT_BUFFER_CHARS);
}

namespace {

// ---- Event handlers of ujx2_simatkApplication ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    // The base class is constructed first. The clearing that follows starts right behind the
    // PanelApp part, so what the base has set up survives.
    ooc_send_super(&ujx2_simatkApplication_Class, o, id, a1, a2, a3);
    // The command data after the PanelApp base, all cleared.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    // The clearing went over the stack as well, so it gets its initial value only now. It has room
    // for four junctions.
    a->stack = SM_StateStackN<4>{};
    a->state = SIMATK_ST_CONSTRUCTED;
    // The call server and the SS server send the answers the action
    // commands wait for (the call connected, terminated, released, an
    // incoming call; the SS results and errors) to their subscribers.
    static const std::uint16_t kIndications[] = {
        0xFFFF, static_cast<std::uint16_t>(kSimResource << 8 | kSimIndication),
        static_cast<std::uint16_t>(kPanelResource << 8 | 0x54),
        static_cast<std::uint16_t>(kCallResource << 8 | 0x03), static_cast<std::uint16_t>(kCallResource << 8 | 0x04),
        static_cast<std::uint16_t>(kCallResource << 8 | 0x05), static_cast<std::uint16_t>(kCallResource << 8 | 0x09),
        static_cast<std::uint16_t>(kSsResource << 8 | 0x02), static_cast<std::uint16_t>(kSsResource << 8 | 0x03),
        static_cast<std::uint16_t>(kSsResource << 8 | 0x04), 0};
    // A zero word ends the inner list and a null pointer the outer one. Both are static, so the
    // pointers passed on stay valid after the constructor returns.
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    // The one timer behind timer_tag. Expiry compares against this handle, and
    // simatkApplication_destroy deletes it.
    a->timer = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_ONESHOT, SIMATK_TIMER_USER, o));
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class starts first; the registration request goes out after that.
    const OocWord r = ooc_send_super(&ujx2_simatkApplication_Class, o, id, a1, a2, a3);
    simatk_app_transition(A(o), 497);
    return r;
}

// Runs transition `id` with the message kept for it.
void WithKept(App* a, const std::uint8_t* m, std::uint16_t id) {
    // The message is lent to the transition for the length of this call. Setting the field back to
    // null keeps a later transition, started by a timer for instance, from reading a message that
    // is gone. A transition that needs the data longer has to copy it.
    a->aux = const_cast<std::uint8_t*>(m);
    simatk_app_transition(a, id);
    a->aux = nullptr;
}

bool Registered(const App* a) { return a->registration == 2; }

void Dispatch(App* a, void* sender, std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    // Two bytes are needed to read the message id. Messages with more content have their length
    // checked at their own case, always against the highest byte their handler reads.
    if (!p || n < 2) return;
    const std::uint8_t id = p[1];
    const OocWord m = ooc_ptr(p);
    switch (resource) {
    case kCallResource:
        switch (id) {
        case 0x03: ooc_send0(a, SIMATK_EV_CALL_03); break;
        case 0x04: ooc_send1(a, SIMATK_EV_CALL_04, m); break;
        case 0x05: ooc_send1(a, SIMATK_EV_CALL_05, m); break;
        case 0x09: ooc_send1(a, SIMATK_EV_CALL_09, m); break;
        case 0x21:
            // The same message serves two flows, and only the state tells which of them is
            // waiting. In any other state it is ignored.
            if (a->state == 31) WithKept(a, p, 437);
            else if (a->state == 35) WithKept(a, p, 476);
            break;
        case 0x23: ooc_send1(a, SIMATK_EV_CALL_23, m); break;
        default: break;
        }
        break;
    case kSmsResource:
        if (id == 0x03) ooc_send1(a, SIMATK_EV_SMS_03, m);
        break;
    case kSsResource:
        // The SS server's answers, read by the SEND SS flow.
        if (id == 0x02) ooc_send1(a, SIMATK_EV_SS_02, m);
        else if (id == 0x03) ooc_send1(a, SIMATK_EV_SS_03, m);
        else if (id == 0x04) ooc_send1(a, SIMATK_EV_SS_04, m);
        break;
    case kSimResource:
        // The answers count only while the machine waits for them. A late one would otherwise pop
        // a junction that is not its own or throw the machine out of a running command.
        if (id == kSimSettingWriteAnswer && a->state == SIMATK_ST_SETTING_WRITE) WithKept(a, p, 18);
        else if (id == kSimSettingReadAnswer && a->state == SIMATK_ST_SETTING_READ && n >= 5) WithKept(a, p, 142);
        else if (id == kSimIndication && n >= 4) ooc_send1(a, SIMATK_EV_SIM_IND, m);
        break;
    case kNetworkResource:
        if (id == 0x01 && a->state == SIMATK_ST_NETWORK_CHECK) WithKept(a, p, 586);
        break;
    case kPanelResource:
        // DisplayStatus reads up to byte 40, hence the 41 bytes.
        if (id == 0x54 && n >= 41) ooc_send1(a, SIMATK_EV_DISPLAY_STATUS, m);
        break;
    case kMenuResource:
        if (id == MENU_OWNER_ACTIVATED && Registered(a) && n >= 5) {
            // The item id arrives high byte first, as MenuVisibility sends it. The three items of
            // the confirmation setting each react to one event only; every other item is taken as
            // part of the card menu.
            const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            if (item == SIMATK_ITEM_SETTING) {
                if (p[4] == 2) WithKept(a, p, 143);
            } else if (item == SIMATK_ITEM_SETTING_OFF) {
                if (p[4] == 1) WithKept(a, p, 155);
            } else if (item == SIMATK_ITEM_SETTING_ON) {
                if (p[4] == 1) WithKept(a, p, 154);
            } else {
                a->menu_item = item;
                a->menu_event = p[4];
                WithKept(a, p, 132);
            }
        } else if (id == MENU_OWNER_REQUEST && n >= 6 && p[5] == 1) {
            ooc_send(a, SIMATK_EV_MENU_REQUEST, static_cast<std::uint16_t>(p[2] << 8 | p[3]), m, 0);
        } else if (id == MENU_OWNER_CLOSED && n >= 6) {
            // MenuClosed reads byte 5 without a check of its own and relies on the six bytes
            // required here.
            ooc_send(a, SIMATK_EV_MENU_CLOSED, static_cast<std::uint16_t>(p[2] << 8 | p[3]), m, 0);
        } else if (id == 0x0A && n >= 6) {
            if (a->state == 22) WithKept(a, p, 304);
            else if (a->state == 24) WithKept(a, p, 310);
        }
        break;
    case kToneResource: break;
    case ZN_SIM_ATK:
        if (id == SIMATK_UI_REG_RESP && a->state == SIMATK_ST_REGISTERING && n >= 3) WithKept(a, p, 502);
        break;
    case kRes7A:
        if (id == 0x03 && a->state == 32) WithKept(a, p, 424);
        break;
    default: break;
    }
    (void)sender;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // A toolkit message is read into its record first, then routed by resource, and the base class
    // gets the message last. The pointer is not used after that call.
    ooc_send(a, SIMATK_EV_READ, a1, a2, a3);
    Dispatch(a, ooc_as<void>(a1), p, key, n);
    return ooc_send_super(&ujx2_simatkApplication_Class, o, id, a1, a2, a3);
}

// 0x8460: a toolkit message read into its record and handed to its event.
OocWord Read(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Other resources are none of this handler's business; Dispatch takes care of them.
    if (!p || key >> 8 != ZN_SIM_ATK) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    // The list message has no record. It goes on as it came, with the proxy lent for the answer
    // that transition 729 sends.
    if (p[1] == 0x06) {
        a->proxy = ooc_as<void>(a1);
        a->transaction = p[0];
        ooc_send1(a, SIMATK_EV_LIST, a2);
        a->proxy = nullptr;
        return 0;
    }
    std::uint16_t event = 0;
    void* record = simatk_app_record_read(p, n, &event);
    if (!record) return 0;  // no reader, or a message its counts overrun: dropped
    a->proxy = ooc_as<void>(a1);
    a->transaction = p[0];
    ooc_send1(a, event, ooc_ptr(record));
    a->proxy = nullptr;
    // If Command took the record over, Take has cleared it and only its shell is left to free. If
    // the command was refused, the record still owns its texts, and they are released here too.
    simatk_app_record_free(event, record);
    return 0;
}

bool AcceptsCommand(App* a) {
    // A yes also stops the time limit of the waiting state, so this is to be called only for a
    // command that is then started. Idle has no timer to stop, because EnterIdle already did so.
    switch (a->state) {
    case SIMATK_ST_COMMAND_DONE: case SIMATK_ST_WAIT_NEXT: case SIMATK_ST_WAIT_NEXT_PANEL:
        TimerStop(a);
        return true;
    case SIMATK_ST_IDLE: return true;
    default: return false;
    }
}

// Moves the record into its slot: the event's record keeps nothing to free.
template <typename R>
R* Take(R** slot, OocWord record, std::uint16_t event) {
    // The record of an earlier command of the same kind stays in its slot until the next one
    // comes, and is freed here together with what it points to.
    if (*slot) simatk_app_record_free(event, *slot);
    *slot = nullptr;
    // If there is no memory, the incoming record is left untouched, so Read still frees its
    // contents.
    R* r = SM_Alloc(slot);
    if (!r) return nullptr;
    // The bytes are copied, pointers included, and the source is then cleared. Without the
    // clearing, Read would free texts that the slot still uses. This works only for record types
    // that can be copied as plain memory.
    std::memcpy(static_cast<void*>(r), ooc_as<void>(record), sizeof(R));
    std::memset(ooc_as<void>(record), 0, sizeof(R));
    return r;
}

OocWord Command(void* o, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (!AcceptsCommand(a)) return 0;  // dropped without a response
    std::uint8_t command = 0;
    bool ok = true;
    switch (event) {
    case SIMATK_EV_DISPLAY_TEXT: ok = Take(&a->display_text, a1, event); command = SIMATK_CMD_DISPLAY_TEXT; break;
    case SIMATK_EV_GET_INKEY: ok = Take(&a->get_inkey, a1, event); command = SIMATK_CMD_GET_INKEY; break;
    case SIMATK_EV_GET_INPUT: ok = Take(&a->get_input, a1, event); command = SIMATK_CMD_GET_INPUT; break;
    case SIMATK_EV_PLAY_TONE: ok = Take(&a->play_tone, a1, event); command = SIMATK_CMD_PLAY_TONE; break;
    case SIMATK_EV_REFRESH: ok = Take(&a->refresh, a1, event); command = SIMATK_CMD_REFRESH; break;
    case SIMATK_EV_SEND_SMS: ok = Take(&a->send_sms, a1, event); command = SIMATK_CMD_SEND_SMS; break;
    case SIMATK_EV_SEND_SS: ok = Take(&a->send_ss, a1, event); command = SIMATK_CMD_SEND_SS; break;
    case SIMATK_EV_SETUP_MENU: ok = Take(&a->setup_menu, a1, event); command = SIMATK_CMD_SETUP_MENU; break;
    case SIMATK_EV_SETUP_CALL: ok = Take(&a->setup_call, a1, event); command = SIMATK_CMD_SETUP_CALL; break;
    case SIMATK_EV_SELECT_ITEM: ok = Take(&a->select_item, a1, event); command = SIMATK_CMD_SELECT_ITEM; break;
    case SIMATK_EV_SEND_USSD: ok = Take(&a->send_ussd, a1, event); command = SIMATK_CMD_SEND_USSD; break;
    default: return 0;
    }
    // A record that could not be stored starts nothing, as the flow would find its slot empty.
    if (!ok) return 0;
    CommandStart(a, command);
    return 0;
}

OocWord SimInd(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    // In idle the indication can lead to a new read of the setting, while waiting it can end the
    // session. In the remaining states it is ignored.
    if (a->state == SIMATK_ST_IDLE) {
        WithKept(a, ooc_as<std::uint8_t>(a1), 147);
    } else if (a->state == SIMATK_ST_WAIT_NEXT) {
        TimerStop(a);
        WithKept(a, ooc_as<std::uint8_t>(a1), 278);
    }
    return 0;
}

OocWord SessionEndEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // The session's end is accepted only between two commands; while one is running the event has
    // no effect.
    if (a->state == SIMATK_ST_COMMAND_DONE || a->state == SIMATK_ST_WAIT_NEXT ||
        a->state == SIMATK_ST_WAIT_NEXT_PANEL) {
        TimerStop(a);
        simatk_app_transition(a, 279);
    }
    return 0;
}

OocWord MenuClosed(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    App* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (!Registered(a) || !p) return 0;
    // Byte 5 tells what happened: 8 marks the card menu as closed and 2 as open. The item id is
    // not looked at.
    if (p[5] == 8) simatk_app_transition(a, 131);
    else if (p[5] == 2) simatk_app_transition(a, 130);
    return 0;
}

OocWord DisplayStatus(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (!p) return 0;
    // The bits are built anew from every message and never merged with the old ones. They have to
    // be stored before the transitions below, since 538 and 539 test the focus bit to decide
    // whether to pause or resume.
    a->ds_bits = static_cast<std::uint8_t>((p[40] ? SIMATK_DS_FOCUS : 0) | (p[27] ? SIMATK_DS_CONFIRMED : 0) |
                                           (p[30] ? SIMATK_DS_ASK : 0) | (p[5] ? SIMATK_DS_BIT3 : 0) |
                                           (p[34] ? SIMATK_DS_BIT4 : 0));
    if (a->state == SIMATK_ST_DIALOG_PAUSED) simatk_app_transition(a, 539);
    else if (a->state == SIMATK_ST_DIALOG_ACTIVE) simatk_app_transition(a, 538);
    else simatk_app_transition(a, 600);
    return 0;
}

// The events of the command flows: by state, to their transitions.
OocWord FlowEvent(void* o, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    // The same event can belong to different flows, so the state decides about the transition. An
    // id still at 0 afterwards means that nobody was waiting, and the event is dropped.
    const std::uint8_t s = a->state;
    std::uint16_t id = 0;
    switch (event) {
    case SIMATK_EV_CALL_05: if (s == 29) { TimerStop(a); id = 402; } break;
    case SIMATK_EV_CALL_03: if (s == 30) id = 441; break;
    case SIMATK_EV_CALL_09: if (s == 30) id = 459; else if (s == 34) id = 480; break;
    case SIMATK_EV_CALL_04: if (s == 30) id = 411; break;
    case SIMATK_EV_CALL_23: if (s == 33) id = 477; break;
    case SIMATK_EV_SS_04: if (s == 37) id = 491; break;
    case SIMATK_EV_SS_02: if (s == 37) id = 490; break;
    case SIMATK_EV_SS_03: if (s == 37) id = 492; break;
    case SIMATK_EV_SMS_03: if (s == 53) id = 657; break;
    case 0x9052: case 0x9053: case 0x9054: case 0x9055: case 0x9056:
        // Events of a list that is no longer the current one must not stop the timer or end the
        // command that runs now.
        if (!simatk_dlg_list_event_is_current(a, event)) break;
        if (s == 51 || s == 52) {
            TimerStop(a);
            id = event == 0x9056 ? 629 : 630;
            // Two of the list events bring an information byte for the response. Event 0x9054 in
            // state 51, for example, stores the low byte of its argument, sets selector 11 and
            // runs transition 630; 0x9056 sets the same selector but runs 629.
            if (event == 0x9054 || event == 0x9056) a->add_info = static_cast<std::uint8_t>(a1);
            a->outcome_selector = event == 0x9052 ? 8 : event == 0x9053 ? 12 : event == 0x9055 ? 10 : 11;
        }
        break;
    case 0x99B1: case 0x99B2: if (s == 54) id = 670; break;
    case 0x99B3: if (s == 54) id = 666; break;
    case 0x9343: case 0x9344: case 0x9347: case 0x9349: case 0x934A:
        if (s == 55) {
            id = 688;
            // Event 0x9344 is the one that falls through to selector 10.
            a->outcome_selector = event == 0x9347 ? 8 : event == 0x9343 ? 1 : event == 0x9349 ? 7
                                : event == 0x934A ? 11 : 10;
        }
        break;
    default: break;
    }
    if (id) simatk_cmd_transition(a, id, a1, a2, a3);
    return 0;
}

OocWord ListEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    WithKept(A(o), ooc_as<std::uint8_t>(a1), 729);
    return 0;
}

OocWord AlphaEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    // Taken in any state, unlike a command: the state is neither checked nor changed here, and
    // AcceptsCommand is not asked, so a running timer goes on.
    Take(&a->alpha, a1, SIMATK_EV_ALPHA);
    simatk_app_transition(a, 746);
    return 0;
}

OocWord DelegDone(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    // Both values are stored first, because transition 745 is started without arguments.
    a->deleg_outcome = static_cast<std::uint8_t>(a1);
    a->deleg_tid = static_cast<std::uint8_t>(a2);
    simatk_app_transition(a, 745);
    return 0;
}

// Timer expiry: by the timer tag, for the application's own timer only.
// SET UP CALL's duration timer has a handle of its own and goes to its
// flow; an expiry of neither is stale and dropped.
OocWord Expiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const auto handle = static_cast<std::uint32_t>(a1);
    // A handle of 0 means that no call timer exists, so it must not be compared.
    if (a->call_timer && handle == a->call_timer) {
        simatk_cmd_call_timer(a);
        return 0;
    }
    if (handle != a->timer || a->timer_tag == 0) return 0;
    const std::uint8_t tag = a->timer_tag;
    // Cleared before the transition runs, because the transition may start the next timer and set
    // its own tag: 280, for one, enters a waiting state. Clearing it afterwards would lose that
    // tag, and the new timer's expiry would be dropped.
    a->timer_tag = 0;
    switch (tag) {
    case 1: simatk_app_transition(a, 280); break;
    case 3: case 6: simatk_app_transition(a, 279); break;
    case 17: simatk_cmd_transition(a, 176, 0, 0, 0); break;
    case 25: simatk_cmd_transition(a, 300, 0, 0, 0); break;
    case 29: simatk_cmd_transition(a, 406, 0, 0, 0); break;
    case 36: simatk_cmd_transition(a, 465, 0, 0, 0); break;
    case 39: simatk_app_transition(a, 555); break;
    case 40: simatk_app_transition(a, 553); break;
    case 41: simatk_app_transition(a, 552); break;
    case 42: simatk_app_transition(a, 556); break;
    case 51: simatk_cmd_transition(a, 626, 0, 0, 0); break;
    case 52: simatk_cmd_transition(a, 625, 0, 0, 0); break;
    default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // SM_PanelOpened may find that the panel is no longer wanted. Only when it asks for the
    // contents is the panel marked open and filled.
    if (SM_PanelOpened(a, &a->panel_status) != SM_Next::fill) return 0;
    // The panel of state 27 is marked releasable, and Notified gives it back as soon as the user
    // answers. The check for repeated requests in PanelRequest does not apply to a panel with this
    // mark.
    a->panel_status = a->panel_state == 27 ? SM_PANEL_OPEN_RELEASABLE : SM_PANEL_OPEN_REPLACEABLE;
    simatk_cmd_panel_fill(a, a->panel_state);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord code, OocWord x2, OocWord x3) {
    App* a = A(o);
    // A panel code has a meaning only together with the state. Code 146 runs transition 177 in
    // state 17, 404 in state 29, and in state 44 it ends the dialog with outcome 2.
    const std::uint8_t s = a->state;
    auto Flow = [&](std::uint16_t id) { simatk_cmd_transition(a, id, code, x2, x3); };
    switch (code) {
    case 59: case 60: case 61: case 62:
        if (s == SIMATK_ST_SOFT_NOTIFICATION) SoftAnswer(a, code, x2);
        break;
    case 65:
        if (s == 13) Flow(58);
        else if (s == 27) Flow(SIMATK_TR_NUMBER_NOTE_END);
        break;
    case 144: if (s == 44) simatk_app_transition(a, 537); break;
    case 145:
        // The key runs the same transition as the tone's timer. That timer has to be stopped
        // first, or its expiry would run the transition a second time.
        if (s == 17) { TimerStop(a); Flow(176); }
        else if (s == 27) { SM_PanelRelease(a, &a->panel_status, &a->pending_descriptor, &a->panel_state); Flow(373); }
        else if (s == 44) simatk_app_transition(a, 536);
        break;
    case 146:
        if (s == 17) { TimerStop(a); Flow(177); }
        else if (s == 27) { SM_PanelRelease(a, &a->panel_status, &a->pending_descriptor, &a->panel_state); Flow(374); }
        else if (s == 29) { TimerStop(a); Flow(404); }
        else if (s == 44) simatk_app_transition(a, 549);
        break;
    case 162: if (s == 44) simatk_app_transition(a, 550); break;
    case 163:
        if (s == 27) { SM_PanelRelease(a, &a->panel_status, &a->pending_descriptor, &a->panel_state); Flow(367); }
        else if (s == 29) { TimerStop(a); Flow(405); }
        else if (s == 44) simatk_app_transition(a, 535);
        break;
    case 164: if (s == SIMATK_ST_CANCEL_PANEL) simatk_app_transition(a, 199); break;
    case 165:
        // The panel has reported itself shown, and the flow whose panel it is goes on. State 8,
        // for example, lies between 7 and 12 and leads to transition 37, while the two text dialog
        // states lead to 574.
        if (s == 4 || s == 5) Flow(6);
        else if (s >= 7 && s <= 12) Flow(37);
        else if (s == 14) Flow(113);
        else if (s == 18) Flow(187);
        else if (s == 20) Flow(227);
        else if (s == 21) Flow(260);
        else if (s == 23) Flow(290);
        else if (s == SIMATK_ST_TEXT_DIALOG_A || s == SIMATK_ST_TEXT_DIALOG_B) simatk_app_transition(a, 574);
        else if (s == 47) Flow(581);
        break;
    case 169: if (s == 44) simatk_app_transition(a, 547); break;
    case 170: if (s == 44) Flow(544); break;
    case 171: if (s == 44) Flow(540); break;
    default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    switch (a->panel_status) {
    case SM_PANEL_CLOSING:
        // Set before the command goes on, since its flow may request a panel at once and the
        // status must then say that none is there.
        a->panel_status = SM_PANEL_NONE;
        // The REFRESH panel taken down before a new command: the command
        // goes on.
        if (a->state == SIMATK_ST_CANCEL_PANEL) simatk_app_transition(a, 199);
        break;
    case SM_PANEL_CLOSING_REOPEN:
        // The panel requested while the old one was closing is opened now. Its descriptor and
        // argument are used before they are cleared, and Opened then fills it according to
        // panel_state.
        ooc_send(a, PANELAPP_OPEN, ooc_ptr(a->pending_descriptor), 1, a->pending_argument);
        a->pending_descriptor = nullptr;
        a->pending_argument = 0;
        a->panel_status = SM_PANEL_OPENING;
        break;
    case SM_PANEL_CLOSING_END:
        CM_ComMgr_Unregister(a);
        break;
    default: break;
    }
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Dispatch and Read only send events; which handler gets them is settled here, so a new event
// needs an entry of its own. The empty last entry ends the table and is not part of the count in
// the class record.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SIMATK_EV_READ, Read},
    {SIMATK_EV_MENU_REQUEST, Nothing},
    {SIMATK_EV_MENU_CLOSED, MenuClosed},
    {SIMATK_EV_DISPLAY_TEXT, Command},
    {SIMATK_EV_GET_INKEY, Command},
    {SIMATK_EV_GET_INPUT, Command},
    {SIMATK_EV_SIM_IND, SimInd},
    {SIMATK_EV_PLAY_TONE, Command},
    {SIMATK_EV_REFRESH, Command},
    {SIMATK_EV_SEND_SMS, Command},
    {SIMATK_EV_SEND_SS, Command},
    {SIMATK_EV_SESSION_END, SessionEndEvent},
    {SIMATK_EV_SETUP_MENU, Command},
    {SIMATK_EV_CALL_05, FlowEvent},
    {SIMATK_EV_CALL_03, FlowEvent},
    {SIMATK_EV_CALL_09, FlowEvent},
    {SIMATK_EV_CALL_04, FlowEvent},
    {SIMATK_EV_SETUP_CALL, Command},
    {SIMATK_EV_CALL_23, FlowEvent},
    {SIMATK_EV_SS_04, FlowEvent},
    {SIMATK_EV_SS_02, FlowEvent},
    {SIMATK_EV_SS_03, FlowEvent},
    {SIMATK_EV_DISPLAY_STATUS, DisplayStatus},
    {0x9052, FlowEvent},
    {0x9053, FlowEvent},
    {0x9055, FlowEvent},
    {0x9054, FlowEvent},
    {0x9056, FlowEvent},
    {SIMATK_EV_SELECT_ITEM, Command},
    {SIMATK_EV_SMS_03, FlowEvent},
    {0x99B1, FlowEvent},
    {0x99B2, FlowEvent},
    {0x99B3, FlowEvent},
    {SIMATK_EV_SEND_USSD, Command},
    {0x9347, FlowEvent},
    {0x9343, FlowEvent},
    {0x9349, FlowEvent},
    {0x934A, FlowEvent},
    {0x9344, FlowEvent},
    {SIMATK_EV_LIST, ListEvent},
    {SIMATK_EV_TEXT_DELEG_DONE, DelegDone},
    {SIMATK_EV_ALPHA, AlphaEvent},
    {CM_TIMER_EXPIRY, Expiry},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

// ---- simatkApplication ----

simatkApplication g_app;
// True from the end of a successful creation until the destruction. The object lies in static
// memory, so its address alone does not tell whether it is in use.
bool g_created = false;

OocWord OuterConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The inherited constructor clears only up to the end of ujx2_simatkApplication. The fields
    // added behind it are set here.
    const OocWord r = ooc_send_super(&simatkApplication_Class, o, id, a1, a2, a3);
    auto* s = static_cast<simatkApplication*>(o);
    s->list = nullptr;
    s->soft_indicator = nullptr;
    std::memset(s->area, 0, sizeof s->area);
    return r;
}

OocWord OuterStart(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    a->item980_hidden = 0;
    // Starts at 1 so that the menu item stays visible if the setting cannot be read. It is hidden
    // only when the read succeeds and gives 0.
    std::uint8_t value = 1;
    if (user_setting_get(kUserSettingConfirmation, 0, &value) == 0 && value == 0) {
        MenuVisibility(a, SIMATK_ITEM_SETTING, 1);
        a->item980_hidden = 1;
    }
    // Called last, so that item980_hidden is already decided when the machine starts and
    // MenuUpdate can rely on it.
    return ooc_send_super(&simatkApplication_Class, o, id, a1, a2, a3);
}

// The list message 0x06 of resource 0x5A: only the kind 5/5 goes on to the
// machine; every other one is answered here at once.
OocWord OuterMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (p && key == (ZN_SIM_ATK << 8 | 0x06)) {
        const std::uint32_t n = kmf_payload_available(p);
        // The length is tested before bytes 2 and 4 are read. A shorter message counts as another
        // kind and is answered below.
        if (n >= 5 && p[2] == 5 && p[4] == 5)
            return ooc_send_super(&simatkApplication_Class, o, id, a1, a2, a3);
        void* sender = ooc_as<void>(a1);
        if (n >= 1 && sender) {
            if (std::uint8_t* m = NewMsg(3)) {
                m[0] = p[0];
                m[1] = 0x08;
                m[2] = 0x01;
                ConnLayer_SendWithResource(sender, o, ZN_SIM_ATK, m);
            }
        }
        // The message does not go on to the base class, so it has to be freed on this path.
        CM_KMFMes_Free(p);
        return 0;
    }
    return ooc_send_super(&simatkApplication_Class, o, id, a1, a2, a3);
}

// The class record below gives the number of entries as a plain 3, without the closing one. An
// added handler needs that number raised too.
const OocEvent kOuterEvents[] = {
    {OOC_CONSTRUCT, OuterConstruct}, {CL_START, OuterStart}, {CL_MESSAGE_IN, OuterMessageIn}, {0, nullptr}};

}  // namespace

const OocClass ujx2_simatkApplication_Class = {&ujx2_simatkApplication_Class, &PanelApp_Class, kEvents,
                                               static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                               sizeof(ujx2_simatkApplication), "ujx2_simatkApplication"};
const OocClass simatkApplication_Class = {&simatkApplication_Class, &ujx2_simatkApplication_Class, kOuterEvents, 3,
                                          sizeof(simatkApplication), "simatkApplication"};

void simatkApplication_create(std::uint16_t object) {
    // An object that exists and is still registered is kept as it is. Closed can have unregistered
    // it in the meantime; it is then cleared and constructed again in the same memory.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Has to come after the clearing, which would overwrite it, and before ooc_new, whose
    // constructor registers the object.
    g_app.base.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&simatkApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

simatkApplication* simatkApplication_get() { return g_created ? &g_app : nullptr; }

void simatkApplication_destroy() {
    if (!g_created) return;
    App* a = &g_app.base;
    // The timer is stopped before it is deleted, since TimerStop still uses its handle.
    TimerStop(a);
    CM_Timer_Delete(a->timer);
    if (a->held_proxy) ooc_send0(a->held_proxy, CL_RELEASE);
    if (a->alpha_proxy) ooc_send0(a->alpha_proxy, CL_RELEASE);
    // Closed may already have unregistered the object, so its record is checked first. The memory
    // is static and is not freed; the next creation clears it.
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
