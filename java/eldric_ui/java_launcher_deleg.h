// java_launcher_delegApplication: runs one MIDlet suite on the screen.
//
// Its owner (the MIDlet explorer, the per-suite options, the download
// delegate after an installation, or the start-URL application for a JAD or
// JAR opened from the PC) creates it and sends StartLauncher (0x7009) with
// the suite's folder. The launcher opens the Java panel, whose JavaWidget
// starts the suite on the Java VM and reports the run as panel
// notifications; the launcher shows a wait note while the VM starts and
// stops, sets the status bar, indicators, soft keys and layout the MIDlet
// asks for, forwards keys, hides the widget when another panel covers it,
// shows a note or the exception query when the start fails or the MIDlet
// throws, asks the VM to stop on the End key, and finally answers its owner
// with LAUNCHER_DELEG_EXIT (0x700A) and destroys itself. At most one
// launcher exists; it runs in the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "java_deleg.h"
#include "panel.h"
#include "wgt_java.h"

// ---- Events ----
constexpr std::uint16_t StartLauncher = JAVA_LAUNCHER_START;          // (start record)
constexpr std::uint16_t LAUNCHER_DELEG_EXIT = JAVA_LAUNCHER_REPORT;   // (exit record)

// The start record of StartLauncher: it stays the starter's; the launcher
// copies it. Only the suite folder id is read; the two words after it are
// the starter's (the options give their start mode and 0, the e-mail mode 2
// and 0, the download delegate the fields after its launch folder).
struct JavaLauncherStart {
    std::uint32_t folder;
    std::uint32_t word1;
    std::uint32_t word2;
};
static_assert(sizeof(JavaLauncherStart) == 12);

// The report record of LAUNCHER_DELEG_EXIT: the owner copies it during the
// call.
struct JavaLauncherExit {
    std::uint32_t value;
};
constexpr std::uint32_t JAVA_LAUNCHER_EXIT_NORMAL = 0;
constexpr std::uint32_t JAVA_LAUNCHER_EXIT_END_KEY = 3;  // the End key was held

// Creates the launcher owned by `owner` and registered with the start value
// as its object number; null while a launcher exists.
void* java_launcher_delegApplication_Create(std::uint16_t start, void* owner);
inline void* java_launcher_delegApplication_create(void* owner) {
    return java_launcher_delegApplication_Create(0, owner);
}

// ---- The Java panel ----

// The JavaWidget's launch record, written by the launcher before it opens
// its panel: {suite folder id, 2 (the initial zone), 5000 (the start value)}.
extern JAVA_LAUNCH JavaWidgetParams;
constexpr std::uint32_t JAVA_WIDGET_INITIAL_ZONE = 2;
constexpr std::uint16_t JAVA_WIDGET_START_VALUE = 5000;

// The Java panel: 1 JavaWidget, 4 WidgetLA (the status bar), 5 the title
// label, 6 and 8 the soft-key buttons, 10 to 12 the key timers. Its layout
// follows the zone the MIDlet asks for (978 with the title and the soft
// keys, 826 with the soft keys, 824 the whole screen).
extern const PANEL_DEFINITION java_launcher_panel;
constexpr std::uint16_t JAVA_PANEL_WIDGET = 1;
constexpr std::uint16_t JAVA_PANEL_STATUS_BAR = 4;
constexpr std::uint16_t JAVA_PANEL_TITLE = 5;
constexpr std::uint16_t JAVA_PANEL_LEFT_SOFTKEY = 6;
constexpr std::uint16_t JAVA_PANEL_RIGHT_SOFTKEY = 8;
constexpr std::uint16_t JAVA_PANEL_DELAY_TIMER = 10;
constexpr std::uint16_t JAVA_PANEL_REPEAT_TIMER = 11;
constexpr std::uint16_t JAVA_PANEL_SPARE_TIMER = 12;

// The error note of the launcher (UI texts 739, 741, 744, 745): its end by
// the End key, a key or its time-out comes back as PNL_NOTE_NOTELOST (1 by
// the End key, else 2).
extern const PANEL_DEFINITION java_launcher_error_note;

// The indicators: IND_JAVA_RUNNING (the Java-running indicator, with a text
// content) and IND_PATH_LOCATION (the dynamic number indicator the menu
// server shows too).
constexpr std::uint16_t JAVA_INDICATOR_RUNNING_ID = 0x3E;
const PANEL_CHILD_ENTRY* java_ind_running();
const PANEL_CHILD_ENTRY* java_ind_path_location();
#define IND_JAVA_RUNNING (java_ind_running())
#define IND_PATH_LOCATION (java_ind_path_location())

// Commands of the Java panel (argument: the second of the three words).
// The key events are 8 bytes, the key's code at offset 2.
constexpr std::uint16_t PNL_STOP_TIMERS = 0x93;
constexpr std::uint16_t SET_LEFT_SOFTKEY_TEXT = 0x94;   // text
constexpr std::uint16_t SET_RIGHT_SOFTKEY_TEXT = 0x95;  // text
constexpr std::uint16_t HIDE_JAVA_WIDGET = 0x96;
constexpr std::uint16_t DESTROY_KVM = 0x97;             // time-out in ms
constexpr std::uint16_t PNL_START_DELAY_TIMER = 0x98;
constexpr std::uint16_t FWD_KEYACT_REPEAT = 0x99;       // key event
constexpr std::uint16_t FWD_KEYACT_RELEASE = 0x9A;      // key event
constexpr std::uint16_t FWD_KEYACT_PRESS = 0x9B;        // key event
constexpr std::uint16_t SET_STATUSBAR_TEXT = 0x9C;      // content
constexpr std::uint16_t SET_LAYOUT_FULL_CANVAS = 0x9D;
constexpr std::uint16_t SET_LAYOUT_CANVAS = 0x9E;
constexpr std::uint16_t SET_LAYOUT_SCREEN = 0x9F;
constexpr std::uint16_t SET_LAYOUT_TIMED_ALERT = 0xA0;

// Notifications of the Java panel (first value, second value).
constexpr std::uint16_t PNL_NOTE_NOTELOST = 0x41;          // note exit reason
constexpr std::uint16_t PNL_END_KEY_PRESSED = 0x90;
constexpr std::uint16_t PNL_KEY_RELEASED = 0x91;           // key event, key code
constexpr std::uint16_t PNL_KEY_PRESSED = 0x92;            // key event, key code
constexpr std::uint16_t PNL_END_KEY_REPEATED = 0xA1;
constexpr std::uint16_t PNL_KVM_STARTING = 0xA2;
constexpr std::uint16_t PNL_KVM_READY = 0xA3;
constexpr std::uint16_t PNL_KVM_DESTROY_DENIED = 0xA4;
constexpr std::uint16_t PNL_KVM_EXITING = 0xA5;
constexpr std::uint16_t PNL_KVM_DESTROYED = 0xA6;
constexpr std::uint16_t PNL_KVM_START_ERROR = 0xA7;        // reason (9 invalid JAR, 10 invalid JAD)
constexpr std::uint16_t PNL_KVM_RUNTIME_EXCEPTION = 0xA8;  // summary, details
constexpr std::uint16_t PNL_SET_LAYOUT = 0xA9;             // layout id
constexpr std::uint16_t PNL_SET_SOFTKEY_TEXT = 0xAA;       // soft-key id, text
constexpr std::uint16_t PNL_SET_STATUSBAR_INDEX = 0xAB;    // index
constexpr std::uint16_t PNL_SET_STATUSBAR_TITLE = 0xAC;    // -, text
constexpr std::uint16_t PNL_SET_INDICATOR = 0xAD;          // indicator id, visible
constexpr std::uint16_t PNL_KEY_REPEATED = 0xAF;

// The launcher's states.
enum JavaLauncherState : std::uint8_t {
    JAVA_LAUNCHER_EXIT_STATE = 0,
    STATE_WaitingForExceptionNote = 1,
    STATE_WaitingForErrorNote = 2,
    STATE_ExitingGracefully = 3,
    WaitingForKvmEvent = 5,
    STATE_CatchingEndKey = 6,
    STATE_WaitingForConfQuery = 7,
    STATE_WaitingForJavaInfo = 8,
    STATE_WaitNoteClosing = 9,
    STATE_AllowTidyUp = 10,
    STATE_Idle = 11,
};

// ---- Views (the UI task's) ----
// The launcher that exists (null none; may be read from any thread), its state and its wait-note status
// (0 running, 0xFF none created, else the note's exit reason).
void* java_launcher_deleg_instance();
std::uint8_t java_launcher_deleg_state(const void* launcher);
std::uint8_t java_launcher_deleg_wait_note_status(const void* launcher);
// The panel commands the launchers sent so far, in order (code, argument).
struct JavaLauncherCommand {
    std::uint16_t code;
    OocWord argument;
};
std::vector<JavaLauncherCommand> java_launcher_deleg_commands();
void java_launcher_deleg_commands_clear();
// The panel notifications the launchers heard, in order, with copies of
// the texts they carry (soft-key text and title: the second value; an
// exception: both).
struct JavaLauncherNotice {
    std::uint16_t code;
    OocWord first, second;
    std::u16string text1, text2;
};
std::vector<JavaLauncherNotice> java_launcher_deleg_notices();
void java_launcher_deleg_notices_clear();
// The suite folders started so far (StartLauncher), and the handle of the
// open Java panel (0 none); both may be read from any thread.
std::vector<std::uint32_t> java_launcher_deleg_started();
void java_launcher_deleg_started_clear();
std::uint32_t java_launcher_deleg_panel();
