// The command flows of the SIM toolkit application.
//
// This file is where the flows of the individual proactive commands go:
// the dialog commands (DISPLAY TEXT, GET INKEY, GET INPUT, PLAY TONE,
// SELECT ITEM, REFRESH) with the application's panels, the options list
// and the tone server, and the action commands (SEND SHORT MESSAGE, SEND
// SS, SEND USSD, SET UP CALL) through the SMS, SS, USSD and call servers.
// A command whose flow cannot run (its record missing) answers the card at
// once that the command is beyond the terminal's capabilities (0x30), or
// with its not-accepted result when the user refused it at the soft
// notification.
// SET UP MENU is built here whole: it installs the card's menu under item
// 862 through the menu server.
#include "simatk_app_commands.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "cm_connlayer.h"
#include "os_mem.h"
#include "simatk_app.h"
#include "simatk_app_actions.h"
#include "simatk_app_dialogs.h"
#include "simatk_text_deleg.h"
#include "srv_atk.h"
#include "srv_simatk_msg.h"
#include "zn.h"

namespace {

using App = ujx2_simatkApplication;

void FreeRecords(App* a) {
    if (a->display_text) simatk_app_free_display_text(a->display_text);
    SM_Free(a->display_text);
    if (a->get_inkey) simatk_app_free_get_inkey(a->get_inkey);
    SM_Free(a->get_inkey);
    if (a->get_input) simatk_app_free_get_input(a->get_input);
    SM_Free(a->get_input);
    if (a->play_tone) simatk_app_free_play_tone(a->play_tone);
    SM_Free(a->play_tone);
    if (a->select_item) simatk_app_free_item_list(a->select_item);
    SM_Free(a->select_item);
    if (a->refresh) simatk_app_free_refresh(a->refresh);
    SM_Free(a->refresh);
    if (a->send_sms) simatk_app_free_send_sms(a->send_sms);
    SM_Free(a->send_sms);
    if (a->send_ss) tlv_text_free(&a->send_ss->alpha);
    SM_Free(a->send_ss);
    if (a->setup_call) tlv_text_free(&a->setup_call->alpha);
    SM_Free(a->setup_call);
    if (a->send_ussd) tlv_text_free(&a->send_ussd->alpha);
    SM_Free(a->send_ussd);
}

// The response of a command that is not carried out, and its end.
void Unsupported(App* a, std::uint8_t command, bool accepted) {
    static const std::uint8_t kZeros[4] = {0, 0, 0, 0};
    const std::uint8_t result = SIMATK_GR_BEYOND;
    switch (command) {
    case SIMATK_CMD_DISPLAY_TEXT: simatk_app_respond(a, SIMATK_DISPLAY_TEXT_CONS_RESP, result, 0); break;
    case SIMATK_CMD_GET_INKEY:
        simatk_app_respond(a, SIMATK_GET_INKEY_CONS_RESP, accepted ? result : SIMATK_GR_TERMINATED, 0, kZeros, 3);
        break;
    case SIMATK_CMD_GET_INPUT:
        simatk_app_respond(a, SIMATK_GET_INPUT_CONS_RESP, accepted ? result : SIMATK_GR_TERMINATED, 0, kZeros, 1);
        break;
    case SIMATK_CMD_PLAY_TONE: simatk_app_respond(a, SIMATK_PLAY_TONE_CONS_RESP, result, 0); break;
    case SIMATK_CMD_SELECT_ITEM:
        // Also the answer to more items than the options list holds.
        simatk_app_respond(a, SIMATK_SELECT_ITEM_CONS_RESP, accepted ? result : SIMATK_GR_TERMINATED, 0);
        break;
    case SIMATK_CMD_REFRESH:
        // The refresh may not go on (byte 3 = 0), additional information 1.
        simatk_app_respond(a, SIMATK_REFRESH_CONS_RESP, 0, 1);
        break;
    case SIMATK_CMD_SEND_SMS:
        simatk_app_respond(a, SIMATK_SEND_SMS_CONS_RESP, accepted ? result : SIMATK_GR_UNABLE, 0);
        break;
    case SIMATK_CMD_SEND_SS:
        simatk_app_respond(a, SIMATK_SEND_SS_RESP, accepted ? result : SIMATK_GR_UNABLE, 0);
        break;
    case SIMATK_CMD_SETUP_CALL:
        simatk_app_respond(a, SIMATK_SETUP_CALL_RESP, accepted ? result : 0x22, 0);
        break;
    case SIMATK_CMD_SEND_USSD:
        simatk_app_respond(a, SIMATK_SEND_USSD_RESP, accepted ? result : SIMATK_GR_UNABLE, 0, kZeros, 3);
        break;
    default: break;
    }
    FreeRecords(a);
    SM_StatePop(a->stack.stack());
    simatk_app_command_end(a);
}

// ---- SET UP MENU ----

constexpr std::uint8_t kStInstall = 22, kStBusy = 23, kStRemove = 24, kStPoll = 25;
constexpr std::uint8_t kInstalled = 3, kNotInstalled = 4, kRemoved = 0;

void FreeMenuRecord(App* a) {
    if (a->setup_menu) simatk_app_free_item_list(a->setup_menu);
    SM_Free(a->setup_menu);
}

// The menu shows the new record's texts from its acknowledgement on: the
// previous record goes then, not before.
void FreeInstalledMenu(App* a) {
    if (a->installed_menu) simatk_app_free_item_list(a->installed_menu);
    SM_Free(a->installed_menu);
}

void MenuInstall(App* a) {
    a->state = kStInstall;
    std::uint8_t* m = a->menu_submenu_msg;
    a->menu_submenu_msg = nullptr;
    simatk_app_menu_send(a, m);
}

void SetupMenu(App* a) {
    SimatkAppItemList* r = a->setup_menu;
    simatk_app_menu_visibility(a, SIMATK_ITEM_CARD_MENU, r->item_count == 0 ? 1 : 0);
    if (simatk_app_menu_build(a, r)) {
        if (a->card_menu_open || a->item_found) {
            a->menu_busy = 1;
            simatk_app_menu_give_back(a);
            // The waiting panel of state 23 starts the poll when shown; the
            // poll starts at once when there is no panel to show.
            if (simatk_cmd_panel(kStBusy)) {
                a->state = kStBusy;
                simatk_app_panel_request(a, SM_REQUEST_OPEN_ANEW, kStBusy);
            } else {
                simatk_app_enter(a, kStPoll);
            }
            return;
        }
        a->menu_busy = 0;
        MenuInstall(a);
        return;
    }
    simatk_app_menu_give_back(a);
    a->state = kStRemove;
    std::uint8_t* m = a->menu_submenu_msg;
    a->menu_submenu_msg = nullptr;
    simatk_app_menu_send(a, m);
}

void SetupMenuRespond(App* a, std::uint16_t value) {
    std::uint8_t result = SIMATK_GR_BEYOND;
    if (a->setup_menu_outcome == kInstalled) {
        if (value & 1) result = SIMATK_GR_PERFORMED;
    } else if (a->setup_menu_outcome == kRemoved) {
        if (value & 0x62) {
            result = SIMATK_GR_PERFORMED;
            a->menu_busy = 0;
        } else {
            a->menu_busy = 1;
        }
    }
    if (a->menu_busy) SM_MenuNotify(a, SIMATK_ITEM_FIRST_CARD);
    simatk_app_respond(a, SIMATK_SETUP_MENU_CONS_RESP, result, 0);
    SM_StatePop(a->stack.stack());
    simatk_app_command_end(a);
}

std::uint16_t AckValue(const std::uint8_t* m) {
    return m ? static_cast<std::uint16_t>(m[4] | m[5] << 8) : 0;
}

}  // namespace

void simatk_cmd_run(App* a, std::uint8_t command, bool accepted) {
    if (command == SIMATK_CMD_SETUP_MENU && a->setup_menu) {
        SetupMenu(a);
        return;
    }
    if (simatk_dlg_run(a, command, accepted)) return;
    if (simatk_act_run(a, command, accepted)) return;
    Unsupported(a, command, accepted);
}

bool simatk_cmd_transition(App* a, std::uint16_t id, OocWord x1, OocWord x2, OocWord x3) {
    const auto* m = ooc_as<const std::uint8_t>(x1);
    switch (id) {
    case 290:  // the waiting panel is up: poll until the card menu closes
        simatk_app_enter(a, kStPoll);
        return true;
    case 300:
        if (a->card_menu_open) {
            simatk_app_enter(a, kStPoll);
        } else {
            simatk_app_panel_request(a, SM_REQUEST_GIVE_UP, 0);
            MenuInstall(a);
        }
        return true;
    case 304: {  // the install acknowledged
        const std::uint16_t value = AckValue(m);
        if (value & 1) {
            simatk_app_menu_title_send(a);
            a->setup_menu_outcome = kInstalled;
            FreeInstalledMenu(a);
            a->installed_menu = a->setup_menu;
            a->setup_menu = nullptr;
        } else {
            FreeMenuRecord(a);
            a->setup_menu_outcome = kNotInstalled;
        }
        SetupMenuRespond(a, value);
        return true;
    }
    case 310:
        a->setup_menu_outcome = kRemoved;
        FreeMenuRecord(a);
        FreeInstalledMenu(a);
        SetupMenuRespond(a, AckValue(m));
        return true;
    default:
        return simatk_dlg_transition(a, id, x1, x2, x3) || simatk_act_transition(a, id, x1, x2, x3);
    }
}

void simatk_cmd_dialog_done(App* a, std::uint16_t junction) {
    if (!simatk_dlg_dialog_done(a)) simatk_act_dialog_done(a, junction);
}

void simatk_cmd_call_timer(App* a) { simatk_act_call_timer(a); }

const PANEL_DEFINITION* simatk_cmd_panel(std::uint8_t state) { return simatk_dlg_panel(state); }

void simatk_cmd_panel_fill(App* a, std::uint8_t state) { simatk_dlg_panel_fill(a, state); }

// ---- The alpha display ----

namespace {

// The answer to the toolkit server's alpha notification: through the proxy
// of the notification while one is held, else to the server's resource.
void AlphaResult(App* a, std::uint8_t transaction, std::uint8_t result) {
    const SimatkResultNtf ntf{transaction, SIMATK_RESULT_NTF, result};
    std::uint8_t* m = simatk_result_ntf_pack(&ntf);
    void* proxy = a->alpha_proxy;
    a->alpha_proxy = nullptr;
    if (m) {
        if (proxy)
            ConnLayer_SendWithResource(proxy, a, ZN_SIM_ATK, m);
        else
            CM_ComMgr_SendToResource(ZN_SIM_ATK, a, m);
    }
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

// The parameter block alone: the delegate took over its text and icon
// record with its copy.
void FreeDelegParams(App* a) {
    if (a->text_deleg_params) os_block_dealloc(a->text_deleg_params);
    a->text_deleg_params = nullptr;
}

}  // namespace

void simatk_cmd_alpha(App* a) {
    SimatkTextDelegParams* params = a->alpha ? simatk_text_deleg_params_new(a->alpha) : nullptr;
    const std::uint8_t transaction = a->alpha ? a->alpha->transaction : a->transaction;
    if (a->alpha) tlv_text_free(&a->alpha->alpha);
    SM_Free(a->alpha);
    a->alpha = nullptr;
    if (a->alpha_proxy) ooc_send0(a->alpha_proxy, CL_RELEASE);
    a->alpha_proxy = a->proxy ? ooc_as<void>(ooc_send0(a->proxy, CL_DUPLICATE)) : nullptr;
    simatk_text_deleg_Instance* d = params ? simatk_text_deleg_create(0, a) : nullptr;
    if (!d) {
        AlphaResult(a, transaction, 0);
        simatk_text_deleg_params_free(params);
        return;
    }
    // A notification while a display is up replaces the reference; the
    // earlier block is no longer needed by its delegate.
    FreeDelegParams(a);
    a->text_deleg = d;
    a->text_deleg_params = params;
    ooc_send1(d, SIMATK_TEXT_DELEG_START, ooc_ptr(params));
}

void simatk_cmd_alpha_done(App* a) {
    const std::uint8_t result = a->deleg_outcome == SIMATK_TEXT_OUTCOME_OTHER ? 0 : 1;
    if (a->text_deleg) ooc_send0(a->text_deleg, SIMATK_TEXT_DELEG_CLOSE);
    a->text_deleg = nullptr;
    AlphaResult(a, a->deleg_tid, result);
    FreeDelegParams(a);
}
