// The TextBox's editor: CTextBox, the framework object that runs the phone's
// text editor delegate for a MIDlet's TextBox (TextBox$EditorAdapter) in the
// Java task, copies the user's changes into the Java objects and turns the
// user's command choices and the end of editing into Java events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

namespace eldric_ui {


// CTextBox's events.
constexpr std::uint16_t CTB_START = 0x7031;    // (adapter)
constexpr std::uint16_t CTB_DESTROY = 0x7032;  // (1: the thread is released elsewhere)
constexpr std::uint16_t CTB_STEP = 0x7033;     // (step)

// The Java events of the editor (type 4): subtype 1 a command chosen (its
// index), subtype 2 the editor ended.
constexpr int CTB_JAVA_EVENT = 4;
constexpr int CTB_JAVA_COMMAND = 1;
constexpr int CTB_JAVA_ENDED = 2;

// The largest text the editor takes.
constexpr std::int32_t CTB_EDITING_CAPACITY = 900;

extern const OocClass CTextBox_Class;

// The editor's input mode and whether predictive input is allowed, for a
// TextBox's constraints.
struct CtbInputMode {
    std::uint8_t mode;
    bool predictive;
};
CtbInputMode ctb_input_mode(std::int32_t constraints);

// The state code kept from the Java server (-1 before any).
bool ctb_app_state_handler(void* context, std::uint32_t event, void* sender, std::uint8_t* payload,
                           std::uint16_t key);
int ctb_app_state();

// ---- Test view ----
// What the live CTextBox gave its editor; false when none lives.
struct CtbView {
    bool editor = false;        // an editor delegate runs
    bool fetch = false;         // a phonebook fetch runs
    bool waiting = false;       // a Java thread waits
    std::u16string prompt;
    std::u16string text;        // the editor's start buffer: the MIDlet's text as last synced to the
                                // editor (and the editor's at its end), not what is typed meanwhile
    std::u16string java_text;   // the TextBox's text on the Java side: what is typed reaches it at once
    std::uint16_t maximum = 0;
    std::uint8_t input_mode = 0;
    std::uint8_t predictive = 0;
    std::vector<std::u16string> labels;
    std::uint32_t fetch_mode = 0;  // the last fetch request's number mode
    bool options_shown = false;  // the editor's options list is open on the screen
    bool editing = false;        // the editor's text panel is open and takes keys
};
bool ctb_view(CtbView* out);
// Sends the live CTextBox an event as its dialogs send it (from the task the
// phone runs the test in); false when none lives.
bool ctb_send(std::uint16_t event, OocWord a1, OocWord a2);

}  // namespace eldric_ui
