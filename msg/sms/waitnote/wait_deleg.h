// wait_delegApplication: the wait note that applications show while a
// longer operation (usually a request to a server) runs.
//
// The owner creates the delegate, starts it with 0x8875 and a WaitNoteStart
// block, runs its operation and then sends 0x8870 (done) or 0x8874
// (abandon). The note shows only when the operation outlasts a delay
// (default 250 ms); until then the delegate keeps an empty waiting panel
// that takes the keys. Once shown, the note stays at least its minimum
// display time (default 800 ms), even when the owner is done earlier. The
// note itself is a second instance of the class (the inner delegate) that
// the outer delegate creates when the delay runs out and starts with 0x8873.
// When the user may cancel, a key on the waiting panel or the end key on
// the note gives the owner 0x8877 once.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "panel.h"
#include "panel_app.h"

// Events.
constexpr std::uint16_t WAIT_DELEG_DONE = 0x8870;         // owner: the operation is done
constexpr std::uint16_t WAIT_DELEG_END_AFTER_MIN = 0x8871; // outer to inner: end after the minimum time
constexpr std::uint16_t WAIT_DELEG_END_NOW = 0x8872;      // outer to inner: end at once
constexpr std::uint16_t WAIT_DELEG_START_INNER = 0x8873;  // outer to inner: start
constexpr std::uint16_t WAIT_DELEG_ABANDON = 0x8874;      // owner: end at once
constexpr std::uint16_t WAIT_DELEG_START = 0x8875;        // owner: start
constexpr std::uint16_t WAIT_DELEG_NOTE_CANCELLED = 0x8876; // inner to outer: the user cancelled the note
constexpr std::uint16_t WAIT_DELEG_CANCELLED = 0x8877;    // outer to owner: the user cancelled the wait
constexpr std::uint16_t WAIT_DELEG_PANEL_STATE = 0x8464;  // to itself: the panel server's indication 0x54
constexpr std::uint16_t WAIT_DELEG_DELETE = 0x8460;       // to itself: delete

// The start block of 0x8875, the caller's (read when the event arrives).
struct WaitNoteStart {
    std::uint8_t show;             // 1 show a note; 0 none (only wait for the owner's end)
    std::uint8_t unused1;
    std::uint16_t display_ms;      // minimum display time of the note; 0: 800 ms
    OocWord text;                  // note text: a text id reference or a UCS-2 string
    OocWord value;                 // second note value (the animation)
    std::uint16_t delay_ms;        // before the note shows; 0: 250 ms
    std::uint8_t stay;             // with parent 0: stay after 0x8870 until 0x8874
    std::uint8_t may_cancel;       // 1: the user may cancel the wait
    std::uint8_t unused2;
    std::uint8_t parent;           // 1: the waiting panel under parent handle 7
};

// The start block of 0x8873 (the outer delegate's own, handed to the inner).
struct WaitNoteInnerStart {
    OocWord text;
    OocWord value;
    std::uint16_t display_ms;      // 0: 800 ms
    std::uint8_t may_cancel;
};

// States.
enum : std::uint8_t {
    WAIT_ENDED = 0,
    WAIT_IDLE = 2,
    WAIT_DISABLED = 3,
    WAIT_DELAYING = 4,          // without a parent
    WAIT_SHOWING_INNER = 5,
    WAIT_WAIT_START = 6,
    WAIT_SHOWN_LONG = 7,
    WAIT_SHOWN = 8,
    WAIT_DELAYING_PARENT = 9,   // under parent handle 7
};

// Flags.
enum : std::uint8_t {
    WAIT_FLAG_END_REQUESTED = 0x01,
    WAIT_FLAG_STAY = 0x02,
    WAIT_FLAG_MAY_CANCEL = 0x04,
    WAIT_FLAG_VISIBLE = 0x08,
};

// One tick of the framework timer is 5 ms.
constexpr std::uint16_t WAIT_MS_PER_TICK = 5;
constexpr std::uint16_t WAIT_DEFAULT_DELAY_TICKS = 50;     // 250 ms
constexpr std::uint16_t WAIT_DEFAULT_DISPLAY_TICKS = 160;  // 800 ms
// The parent handle of the note and of the waiting panel with parent 1.
constexpr OocWord WAIT_PARENT_HANDLE = 7;
// The panel-state indication's byte the delegate follows.
constexpr unsigned WAIT_PANEL_STATE_BYTE = 45;

// The panels: the waiting panel (no content; a key notifies 0x90) and the
// note (the text of command 0x11A above the animation; the end key
// notifies 0xF4). Commands 0x12D (second value), 0x101, 0x93 and 0x91 are
// taken without a change.
extern const PANEL_DEFINITION wait_deleg_waiting_panel;
extern const PANEL_DEFINITION wait_deleg_note_panel;
constexpr std::uint16_t WAIT_CMD_TEXT = 0x11A;
constexpr std::uint16_t WAIT_CMD_VALUE = 0x12D;
constexpr std::uint16_t WAIT_CMD_SHOW = 0x101;
constexpr std::uint16_t WAIT_CMD_PAUSE = 0x93;
constexpr std::uint16_t WAIT_CMD_RESUME = 0x91;
constexpr std::uint16_t WAIT_NTF_KEY = 0x90;
constexpr std::uint16_t WAIT_NTF_END_KEY = 0xF4;

struct wait_delegApplication {
    PanelApp app;
    void* pending_descriptor;
    OocWord pending_parent;
    void* owner;
    void* inner;                   // outer: the inner delegate while it shows the note
    OocWord text;
    WaitNoteInnerStart inner_start;
    const WaitNoteStart* start;    // the caller's, not owned
    OocWord value;
    std::uint16_t display_ticks;
    std::uint16_t delay_ticks;
    std::uint8_t flags;
    std::uint16_t timer;
    std::uint8_t timer_state;      // the state the timer was started in; 0 stopped
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t open_panel;       // the state the panel was opened for
    std::uint8_t expiry_mark;      // outer: 0 the delay expired, 1 the owner ended first
};

extern const OocClass wait_delegApplication_Class;

// A new delegate for `owner` (the first argument is not used); null without
// memory. It can always be created.
void* wait_delegApplication_create(OocWord unused, void* owner);
