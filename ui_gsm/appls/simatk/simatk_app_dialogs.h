// The dialog commands of the SIM toolkit application: DISPLAY TEXT, GET
// INKEY, GET INPUT, PLAY TONE, SELECT ITEM and REFRESH, carried out with
// the application's own panels (the text display panel, the editor, the
// tone panel, the refresh panel), the input length note, the options list
// dialog and the tone server. The panels of the other flows (the waiting
// panel, SET UP CALL's number editor and redial panel) are described here
// too. simatk_app_commands.cpp's dispatch calls these for the commands
// they own; each ends with its response and the end of the command.
#pragma once

#include <cstdint>

#include "ooc.h"

struct ujx2_simatkApplication;
struct PANEL_DEFINITION;

// The command's flow after the command start (`accepted` false when the
// user refused it at the soft notification); false when `command` is not
// one of these.
bool simatk_dlg_run(ujx2_simatkApplication* a, std::uint8_t command, bool accepted);
// A transition of these flows (panel notifications, the options list's
// results, the tone timer); false when `id` is not theirs.
bool simatk_dlg_transition(ujx2_simatkApplication* a, std::uint16_t id, OocWord x1, OocWord x2, OocWord x3);
// The end of a dialog run by the shared machine; false when the current
// command is not one of these.
bool simatk_dlg_dialog_done(ujx2_simatkApplication* a);
// The panel of `state` (text display, editor, tone, refresh, the waiting
// panel of states 6, 20, 21, 23 and 30, the number editor of 27, the
// redial panel of 29), or null.
const PANEL_DEFINITION* simatk_dlg_panel(std::uint8_t state);
// Fills the panel opened for `state`; false when it is not one of these.
bool simatk_dlg_panel_fill(ujx2_simatkApplication* a, std::uint8_t state);

// The note of image 0x800000B8 (3 s) with the text `text`; its end comes
// to the application as code 65.
void simatk_dlg_note(ujx2_simatkApplication* a, std::uint16_t text);
// Whether an event of the options list dialog (0x9052 to 0x9056) is the
// open list's: false for the end (0x9055) of a list whose command already
// has its answer, which the dialog reports without saying which list it
// was (the event is then taken here and nothing else is to be done).
bool simatk_dlg_list_event_is_current(ujx2_simatkApplication* a, std::uint16_t event);

// The tone id the tone server plays for the card's tone byte.
std::uint16_t simatk_dlg_tone_id(std::uint8_t card_tone);
// The duration of PLAY TONE in timer ticks (5 ms) from its unit and
// interval: 600 without an interval or with an unknown unit; at most
// 0xFFFF.
std::uint16_t simatk_dlg_tone_ticks(std::uint8_t unit, std::uint8_t interval);

// The note panels the application has the note service show: the note
// record's text in a label, ended after 1.5 s (short) or 3 s (long) or by
// the right soft key.
extern const PANEL_DEFINITION simatk_note_panel_short;
extern const PANEL_DEFINITION simatk_note_panel_long;

// Panel commands of the application's panels.
enum : std::uint16_t {
    SIMATK_PCMD_PAUSE = 147,      // the dialog paused (keys off; its time-out stopped)
    SIMATK_PCMD_ACTIVE = 148,     // the dialog active
    // The dialog's time-out started (code 169 at its end); while one runs a
    // second start changes nothing.
    SIMATK_PCMD_TIMEOUT_1S = 151,
    SIMATK_PCMD_TIMEOUT_15S = 153,
    SIMATK_PCMD_TIMEOUT_60S = 154,
    SIMATK_PCMD_TIMEOUT_3S = 155,
    SIMATK_PCMD_TEXT = 161,       // (text): the shown text or the edited text
    SIMATK_PCMD_MAX_LENGTH = 166, // (0, maximum characters)
    SIMATK_PCMD_INPUT_MODE = 167, // (10 alphabet, 18 digits, 25 hidden)
    SIMATK_PCMD_REMAINING = 168,  // (0, note record): the remaining-characters counter
    SIMATK_PCMD_PROMPT = 172,     // (prompt): the editor's prompt
    SIMATK_PCMD_REDIAL_STEP = 172, // the redial panel's progress one step on
    SIMATK_PCMD_HIDDEN = 173,     // the input field masked
};

// The dialog panels' time-out timer (a TimerWidget child).
enum : std::uint16_t { SIMATK_CHILD_TIMEOUT_TIMER = 9 };
// The running time-out timer (a TimerWidget) of the application's open
// dialog panel, or null; in the UI task.
void* simatk_dlg_timeout_timer(ujx2_simatkApplication* a);
