// mms_save_delegApplication: stores a composed MMS message into the drafts
// folder for another application of the UI task, as a new message or over
// the stored message being edited. The owner creates it, sends it one save
// request (0x8950) and hears 0x8951 (result, pointer to the result
// reference field) once, then 0x8952 when the delegate is gone. While the
// engine works the delegate shows a wait note for at least 200 ticks; an
// information or error note tells the outcome. A full store offers the MMS
// folder dialog to free memory, and the store is tried again.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "mms_deleg_dialogs.h"
#include "note_panels.h"
#include "panel_app.h"
#include "sm_runtime.h"

class Folder;
class MessageReference;
class MessageStorage;
class MmsMessage;

// The save request of 0x8950 (the owner's; copied).
struct MmsSaveRequest {
    std::uint8_t mode;           // 0 new message, 1 replace after a question, other: replace
    MessageReference* target;    // the stored message to replace (modes other than 0)
    MmsMessage* message;         // the message to store; the owner's
};

constexpr std::uint16_t MMS_SAVE_DELEG_REQUEST = 0x8950;
constexpr std::uint16_t MMS_SAVE_DELEG_RESULT = 0x8951;
constexpr std::uint16_t MMS_SAVE_DELEG_ENDED = 0x8952;

// Results of 0x8951.
enum : std::uint32_t {
    MMS_SAVE_STORED = 0,
    MMS_SAVE_NOT_STORED = 1,
    MMS_SAVE_CANCELLED = 2,
    MMS_SAVE_FAILED = 3,
    MMS_SAVE_STORED_CANCELLED = 4,
};

// Engine completions (from the event adapters of the function interface).
constexpr std::uint16_t MMS_SAVE_EV_STORED = 0x8465;
constexpr std::uint16_t MMS_SAVE_EV_STORE_FAILED = 0x8466;
constexpr std::uint16_t MMS_SAVE_EV_REPLACE_FAILED = 0x8467;
constexpr std::uint16_t MMS_SAVE_EV_REPLACED = 0x8468;

// Top states.
enum : std::uint8_t {
    MMS_SAVE_IDLE = 0,
    MMS_SAVE_WAIT_REQUEST = 1,
    MMS_SAVE_WAIT_CONFIRMATION = 2,
    MMS_SAVE_NOTE = 3,
    MMS_SAVE_WAIT_ENGINE = 4,
    MMS_SAVE_WAIT_FOLDER = 5,
};

// Outcome codes.
enum : std::uint16_t {
    MMS_SAVE_OUTCOME_NONE = 0,
    MMS_SAVE_OUTCOME_QUESTION = 1,
    MMS_SAVE_OUTCOME_REPLACED = 4,
    MMS_SAVE_OUTCOME_REPLACE_FAILED = 5,
    MMS_SAVE_OUTCOME_STORED = 6,
    MMS_SAVE_OUTCOME_STORE_FAILED = 7,
    MMS_SAVE_OUTCOME_TIME_OVER = 8,
};

// The minimum display time of the wait note, in ticks.
constexpr std::uint16_t MMS_SAVE_WAIT_TICKS = 200;

struct mms_save_delegApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    std::uint16_t outcome;
    void* pending_data;
    OocWord pending_argument;
    void* owner;
    void* confirmation;            // the confirmation query, while it runs
    void* folder_deleg;            // the folder dialog, while it runs
    ConfqDelegQuestion* confirmation_block;
    MmsFolderStart* folder_request;
    text_param* note_block;
    Folder* drafts;
    MessageReference* result_reference;
    MmsMessage* message;
    MessageReference* target;
    MmsSaveRequest request;
    MessageStorage* storage;
    std::uint32_t result;
    MessageReference* new_reference;
    std::uint32_t shortfall;
    std::uint32_t confirmation_answer;
    std::uint32_t engine_answer;   // 255 waiting, 0 succeeded, 3 failed
    std::uint32_t failure_code;
    OocWord extra;
    std::uint32_t folder_answer;
    ucs2_char* note_text;
    std::uint8_t cancel_requested;
    std::uint8_t minimum_pending;
    std::uint16_t timer;
    std::uint8_t timer_state;
    std::uint8_t top_state;
    std::uint8_t panel_state;
    std::uint8_t shown_state;
    OocWord note_detail;
    // An engine operation whose completion has not come; a delete that came
    // meanwhile, done once it has (its adapter names this object).
    std::uint8_t engine_busy;
    std::uint8_t delete_deferred;
};

extern const OocClass mms_save_delegApplication_Class;

void* mms_save_delegApplication_create(OocWord unused, void* owner);
