// WML_WaitNoteApp (object 0x57 of the UI task): the browser's loading note.
// The load-progress services show (0x4301) and hide (0x4302) it for the
// browser application; its soft keys go to the owner as 0x4308 (0: stop the
// load, 1: stop and leave). Show and hide may cross while the panel server
// has not yet confirmed an open or a close.
#pragma once

#include <cstdint>

#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t WAIT_NOTE_APP_OBJECT = 0x57;

constexpr std::uint16_t WAIT_NOTE_SHOW = 0x4301;      // (owner, panel descriptor)
constexpr std::uint16_t WAIT_NOTE_HIDE = 0x4302;      // (any)
constexpr std::uint16_t WAIT_NOTE_IS_SHOWN = 0x4303;  // result 1 while opening, shown or to be reopened
constexpr std::uint16_t WAIT_NOTE_KEY = 0x4308;       // to the owner: (0 stop, 1 leave)

// Panel commands and notifications of the note panels.
constexpr std::uint16_t WAIT_NOTE_CMD_TEXT = 144;   // (0x3004, text)
constexpr std::uint16_t WAIT_NOTE_CMD_LEFT = 145;   // (0, 0)
constexpr std::uint16_t WAIT_NOTE_CMD_RIGHT = 146;  // (0, 0)
constexpr std::uint16_t WAIT_NOTE_NTF_STOP = 147;
constexpr std::uint16_t WAIT_NOTE_NTF_LEAVE = 148;
constexpr std::uint16_t WAIT_NOTE_NTF_END = 149;

// The note's text: 1431 while the active connection set's state byte is 4,
// else 3167.
constexpr std::uint16_t WAIT_NOTE_TEXT_STATE_4 = 1431;
constexpr std::uint16_t WAIT_NOTE_TEXT_LOADING = 3167;

enum : std::uint8_t {
    WAIT_NOTE_HIDDEN = 0,
    WAIT_NOTE_OPENING = 1,
    WAIT_NOTE_SHOWN = 2,
    WAIT_NOTE_CLOSING = 3,
    WAIT_NOTE_OPENING_TO_CLOSE = 4,
    WAIT_NOTE_CLOSING_TO_REOPEN = 5,
};

struct WML_WaitNoteApp {
    PanelApp base;
    void* owner;                              // receives 0x4308
    const PANEL_DEFINITION* pendingPanel;     // shown once the closing note has closed
    std::uint8_t state;                       // WAIT_NOTE_*
};

extern const OocClass WML_WaitNoteApp_Class;
// The two note panels: before the first page and while a page is shown.
extern const PANEL_DEFINITION WML_WaitNote_FirstLoadPanel;
extern const PANEL_DEFINITION WML_WaitNote_PageLoadPanel;

// The UI task's start-table entry: the static instance as `object` (0x57).
void WML_WaitNoteApp_Create(std::uint16_t object);
WML_WaitNoteApp* WML_WaitNoteApp_Instance();
