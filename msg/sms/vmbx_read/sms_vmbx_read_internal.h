// The voice mail reader's instance, wait states, pause steps and texts, for
// its own code and its tests.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "sms_vmbx_number.h"
#include "sms_vmbx_read.h"
#include "ucs2.h"

struct OptListDelegStart;
struct SmsMessage;

// Wait states.
enum : std::uint8_t {
    SMSVMBX_R_FINISHED = 0,
    SMSVMBX_R_START,            // 0x88A0
    SMSVMBX_R_USE_DETAILS,      // 0x6125, 0x6126, 0x6127
    SMSVMBX_R_PAUSE,            // 0x1A1A
    SMSVMBX_R_NUMBER,           // 0x9922, 0x9923, 0x9924
    SMSVMBX_R_OPTIONS,          // 0x9052, 0x9053, 0x9054
    SMSVMBX_R_READER_STORED,    // 0x8847
    SMSVMBX_R_READER_MESSAGE,   // 0x8849
    SMSVMBX_R_SAVING,           // 0x9926
};

// What the pause leads to (the return point on the state stack).
enum : std::uint16_t {
    SMSVMBX_STEP_DIAL = 1,
    SMSVMBX_STEP_SAVE,
    SMSVMBX_STEP_ASK,            // the number delegate (again, or once free)
    SMSVMBX_STEP_OPTION,         // the options list's choice
    SMSVMBX_STEP_READER_AGAIN,
};

constexpr std::uint16_t SMSVMBX_READ_PAUSE_TICKS = 4;
constexpr std::uint8_t SMSVMBX_READ_PANEL = 9;
constexpr std::uint8_t SMSVMBX_READ_TIMER_USER = 1;
constexpr std::uint8_t SMSVMBX_READ_TIMER_PENDING = 3;
// The message reader's folder (the inbox) for a stored message.
constexpr std::uint8_t SMSVMBX_READ_FOLDER = 2;

// Texts.
enum : std::uint16_t {
    SMSVMBX_TXT_OPTIONS_TITLE = 0x0454,
    SMSVMBX_TXT_CALL = 0x0911,
    SMSVMBX_TXT_CALL_MAILBOX = 0x0AC3,
    SMSVMBX_TXT_SHOW_MESSAGE = 0x0ABF,
    SMSVMBX_TXT_EXIT = 0x0ABA,
    SMSVMBX_TXT_SELECT = 0x0AD8,
    SMSVMBX_TXT_READER_LABEL = 0x0AAB,
    SMSVMBX_TXT_READER_TITLE = 0x0478,
    SMSVMBX_TXT_CALL_NAME = 0x0B95,
};

// Call kinds of the dial request by mailbox index.
constexpr std::uint8_t SMSVMBX_CALL_KIND_EMAIL = 1;  // index 3
constexpr std::uint8_t SMSVMBX_CALL_KIND_FAX = 8;    // index 4
constexpr std::uint8_t SMSVMBX_CALL_KIND_VOICE = 5;

struct smsvmbx_readApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    void* owner;
    void* options;              // the delegates while they run
    void* reader;
    void* number_deleg;
    void* udd;
    ucs2_char* number;          // SMSVMBX_NUMBER_MAX + 1 units
    OptListDelegStart* options_params;
    void* deleg_params;         // the message reader's start block
    SmsMessage* message;        // the announcing message's copy, or null
    SmsvmbxSaveRecord save;     // the save request's record (its number: `number`)
    void* pending_descriptor;
    OocWord pending_parent;
    std::uint32_t timer;
    std::uint16_t location;
    std::uint16_t menu_item;
    std::uint8_t index;
    std::uint8_t number_mode;
    std::uint8_t note_first;
    std::uint8_t option_index;
    std::uint8_t kind;
    std::uint8_t save_result;
    std::uint8_t timer_pending;   // SMSVMBX_READ_TIMER_PENDING while the timer runs
    std::uint8_t from_options;    // the call was chosen in the options list
    std::uint8_t wait;
    std::uint8_t panel_state;
    std::uint8_t panel_id;
};

// The living reader, or null (UI task).
smsvmbx_readApplication* smsvmbx_read_live();
