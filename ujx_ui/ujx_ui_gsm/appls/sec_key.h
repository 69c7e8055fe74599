// sec_keyApplication (object 0xC8 of the UI task): the PIN and PIN2 key
// sequences typed on the idle screen. Once the idle editor's key-sequence
// checker has recognised "**04*", "**042*", "**05*" or "**052*" (its match
// indication 0x0E66) the application follows the editor's text; as soon as
// the text is a whole sequence with its closing '#'
//   **04*old*new*new#   change the PIN        **042*... the PIN2
//   **05*PUK*new*new#   unblock the PIN       **052*... with the PUK2
// it checks the codes' lengths and the repetition, asks the security server
// (resource 8) for the change or the unblocking and shows the outcome in a
// note. The answers are not matched by transaction id.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "sec_msg.h"
#include "ucs2.h"

constexpr std::uint16_t SEC_KEY_OBJECT = 0xC8;

// The application's own event: start following the idle editor.
constexpr std::uint16_t SEC_KEY_ACTIVATE = 0x8465;
// The key-sequence checker's match indication (resource 0x0E).
constexpr std::uint8_t SEC_KEY_KEYSEQ_RESOURCE = 0x0E;
constexpr std::uint8_t SEC_KEY_KEYSEQ_MATCH = 0x66;
// The note service's notification: the note has ended.
constexpr std::uint16_t SEC_KEY_NOTE_ENDED = 65;

// Characters of the editor text read, of a code buffer.
constexpr unsigned SEC_KEY_TEXT_MAX = 49;
constexpr unsigned SEC_KEY_BUFFER = 50;

// Code type while no sequence runs.
constexpr std::uint8_t SEC_KEY_NO_TYPE = 99;

// Texts.
constexpr std::uint16_t SEC_KEY_TXT_PIN_BLOCKED = 1698;
constexpr std::uint16_t SEC_KEY_TXT_UNBLOCKED = 1780;
constexpr std::uint16_t SEC_KEY_TXT_WRONG = 1781;
constexpr std::uint16_t SEC_KEY_TXT_MISMATCH = 1782;
constexpr std::uint16_t SEC_KEY_TXT_NETWORK = 2282;
constexpr std::uint16_t SEC_KEY_TXT_PIN2_BLOCKED = 2387;
constexpr std::uint16_t SEC_KEY_TXT_PIN2_CHANGED = 2389;
constexpr std::uint16_t SEC_KEY_TXT_PUK2_BLOCKED = 2390;
constexpr std::uint16_t SEC_KEY_TXT_PIN_CHANGED = 2393;
constexpr std::uint16_t SEC_KEY_TXT_REQUEST_OFF = 2395;

// Causes of the error answers it tells apart.
constexpr std::uint8_t SEC_KEY_CAUSE_NETWORK = 21;
constexpr std::uint8_t SEC_KEY_CAUSE_CANCELLED = 22;

// States.
enum : std::uint8_t {
    SEC_KEY_CREATED = 0,
    SEC_KEY_CHANGING = 1,      // waiting for the change answer
    SEC_KEY_LISTENING = 2,     // following the idle editor
    SEC_KEY_IDLE = 3,          // not listening
    SEC_KEY_UNBLOCKING = 4,    // waiting for the unblocking answer
    SEC_KEY_ENTRY_NOTE = 5,    // the note of an invalid entry
    SEC_KEY_CHANGE_NOTE = 6,   // the note of a change answer
    SEC_KEY_UNBLOCK_NOTE = 7,  // the note of an unblocking answer
};

struct sec_keyApplication {
    PanelApp app;
    sec_code_pair_req* change_request;   // allocated on demand
    text_param* note_params;             // allocated on demand
    sec_code_pair_req* unblock_request;  // allocated on demand
    ucs2_char* new_code;                 // field 4 of the sequence
    ucs2_char* old_code;                 // field 3: the old code or the PUK
    ucs2_char* editor_text;              // the idle editor's text
    ucs2_char* repeated_code;            // field 5
    sec_resp change_answer;              // the last change error answer
    sec_resp unblock_answer;             // the last unblocking error answer
    std::uint8_t code_type;              // SEC_CODE_PIN, _PIN2, _PUK, _PUK2; SEC_KEY_NO_TYPE
    std::uint8_t state;
    std::uint8_t subscribed;             // to the idle editor
};

extern const OocClass sec_keyApplication_Class;

// The start-table entry's create function: the instance lives in static
// memory; a second call while it is registered does nothing.
void sec_keyApplication_create(std::uint16_t object);
// The instance once created, else null (tests).
sec_keyApplication* sec_keyApplication_get();
// Unregisters the instance and frees what it holds (tests).
void sec_keyApplication_destroy();
