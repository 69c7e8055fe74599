// The voice mailbox number delegate's instance, wait states and texts, for
// its own code and its tests.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "sms_vmbx_number.h"
#include "ucs2.h"

struct QueryParams;
struct text_param;

// Wait states.
enum : std::uint8_t {
    SMSVMBX_NUMBER_W_FINISHED = 0,
    SMSVMBX_NUMBER_W_START,       // 0x9920, 0x9921
    SMSVMBX_NUMBER_W_LINE,        // the settings store's 0x03
    SMSVMBX_NUMBER_W_SIM_INFO,    // the SIM's 0x30
    SMSVMBX_NUMBER_W_SIM_CHECK,   // the SIM's 0x1A
    SMSVMBX_NUMBER_W_READ,        // the phonebook's 0x08 or 0x29
    SMSVMBX_NUMBER_W_QUERY,       // 0x9092, 0x9093
    SMSVMBX_NUMBER_W_CHECK,       // the call server's 0x62
    SMSVMBX_NUMBER_W_WRITE,       // the phonebook's 0x0C or 0x29
    SMSVMBX_NUMBER_W_NOTE,        // the note's end
};

// What follows a note that ends by itself.
enum : std::uint8_t {
    SMSVMBX_AFTER_QUERY = 1,
    SMSVMBX_AFTER_ANSWER,
    SMSVMBX_AFTER_CANCEL,
    SMSVMBX_AFTER_SAVE_FAILED,
};

constexpr std::uint8_t SMSVMBX_MENU_UPDATE_PENDING = 9;
// The query's input mode byte.
constexpr std::uint8_t SMSVMBX_QUERY_INPUT_MODE = 2;

// Texts.
enum : std::uint16_t {
    SMSVMBX_TXT_PROMPT = 0x0B96,
    SMSVMBX_TXT_QUERY_HEADER = 0x0ABC,
    SMSVMBX_TXT_QUERY_LABEL = 0x0ACD,
    SMSVMBX_TXT_NO_NUMBER_3 = 0x08FF,
    SMSVMBX_TXT_NO_NUMBER_4 = 0x0900,
    SMSVMBX_TXT_NO_NUMBER_VOICE = 0x090A,
    SMSVMBX_TXT_PHONEBOOK_ERROR = 0x09BB,
    SMSVMBX_TXT_NOT_VALID = 0x086D,
    SMSVMBX_TXT_SAVED_OTHER = 0x0744,
    SMSVMBX_TXT_SAVED_VOICE = 0x09BD,
    SMSVMBX_TXT_TOO_LONG = 0x09B6,  // %N: 20
    SMSVMBX_TXT_NO_NUMBER = 0x0390,
};

struct smsvmbx_numberApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    void* owner;
    void* query;                  // while the number is asked
    text_param* note;             // the text of the note shown
    ucs2_char* number;            // SMSVMBX_NUMBER_MAX + 1 units
    QueryParams* query_params;
    ucs2_char* formatted_note;    // text 0x09B6 formatted with 20
    std::uint32_t note_reason;    // the note's end reason, or the query's result code
    std::uint32_t note_detail;
    std::uint8_t mode;            // SMSVMBX_MODE_*
    std::uint8_t sim_mailboxes;   // 1: the SIM keeps the mailbox numbers
    std::uint8_t started_to_get;  // 1: 0x9920, 0: 0x9921
    std::uint8_t index;           // 1 to 4 once the line is known
    std::uint8_t note_first;
    std::uint8_t after_note;      // SMSVMBX_AFTER_*
    std::uint8_t wait;            // SMSVMBX_NUMBER_W_*
    std::uint8_t panel_state;
    std::uint8_t menu_update;     // SMSVMBX_MENU_UPDATE_PENDING
};

// The living delegate, or null (UI task).
smsvmbx_numberApplication* smsvmbx_number_live();
