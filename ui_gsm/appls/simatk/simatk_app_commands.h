// The flows of the individual proactive commands of the SIM toolkit
// application: what it does between the command start of its state
// machine (simatk_app.h) and the response. The machine calls these; they
// call back into it through simatk_app.h's functions for the flows it
// shares (responses, the end of a command, the screen busy check, states).
//
// The commands' own dialogs and actions (the text display, editor, tone,
// options list, SMS, SS, USSD and call flows) are built in
// simatk_app_commands.cpp; until they are, every command is answered there
// as beyond the terminal's capabilities (0x30), or with its not-accepted
// result when the user refused it.
#pragma once

#include <cstdint>

#include "ooc.h"

struct ujx2_simatkApplication;
struct PANEL_DEFINITION;

// The commands (the record slot of each holds the command's record).
enum : std::uint8_t {
    SIMATK_CMD_DISPLAY_TEXT = 1,
    SIMATK_CMD_GET_INKEY,
    SIMATK_CMD_GET_INPUT,
    SIMATK_CMD_PLAY_TONE,
    SIMATK_CMD_SELECT_ITEM,
    SIMATK_CMD_SETUP_MENU,
    SIMATK_CMD_REFRESH,
    SIMATK_CMD_SEND_SMS,
    SIMATK_CMD_SEND_SS,
    SIMATK_CMD_SETUP_CALL,
    SIMATK_CMD_SEND_USSD,
};

// The command's flow after the command start: `accepted` is false when the
// user refused it through the soft notification of asking before acting.
void simatk_cmd_run(ujx2_simatkApplication* a, std::uint8_t command, bool accepted);
// A transition of the command flows (an id the shared machine does not
// run) with the event's arguments; false when there is no such
// transition.
bool simatk_cmd_transition(ujx2_simatkApplication* a, std::uint16_t id, OocWord x1, OocWord x2, OocWord x3);
// The end of a dialog run by the shared machine (user outcome set) for the
// junction it was opened under.
void simatk_cmd_dialog_done(ujx2_simatkApplication* a, std::uint16_t junction);
// Expiry of SET UP CALL's call duration timer (its own handle).
void simatk_cmd_call_timer(ujx2_simatkApplication* a);
// The panel of the application for `state` (the waiting panel, the text
// display panel, ...), or null when none is built.
const PANEL_DEFINITION* simatk_cmd_panel(std::uint8_t state);
// Fills the panel opened for `panel_state`.
void simatk_cmd_panel_fill(ujx2_simatkApplication* a, std::uint8_t panel_state);

// The alpha display (the toolkit server's alpha notification, record in
// the application's alpha slot; and the text display delegate's answer).
void simatk_cmd_alpha(ujx2_simatkApplication* a);
void simatk_cmd_alpha_done(ujx2_simatkApplication* a);
