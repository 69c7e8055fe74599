// fdnApplication: the fixed dialling numbers (object 0xAE of the UI task,
// made at start-up). It keeps the fixed-dialling menu up to date (offered
// only when the SIM has the service, its value text telling on or off),
// switches fixed dialling on and off, and browses, shows, calls and edits
// the fixed dialling list (the phonebook's memory 7). Switching and every
// change of the list are guarded by PIN2, which the security server asks
// for and checks.
#pragma once

#include <cstdint>

#include "contacts_frame.h"
#include "mbr_browser.h"
#include "mea_deleg.h"
#include "mfetch_deleg.h"
#include "msave_wrapper.h"
#include "opt_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t FDN_OBJECT = 0xAE;
constexpr std::uint8_t FDN_MEMORY = 7;

// Menu codes: the fixed-dialling menu (its opening brings the row below up
// to date), the on/off row with its value text, its two choices and the list.
constexpr std::uint16_t FDN_MENU = 0x0889;
constexpr std::uint16_t FDN_MENU_ROW = 0x0051;
constexpr std::uint16_t FDN_MENU_ON = 939, FDN_MENU_OFF = 940;
constexpr std::uint16_t FDN_MENU_LIST = 0x0852;
constexpr std::uint8_t FDN_MENU_VALUE_SLOT = 1;

// States.
enum : std::uint8_t {
    FDN_S_CONSTRUCTED = 0,
    FDN_S_IDLE = 1,
    FDN_S_SERVICE_CHECK = 2,
    FDN_S_CALLING = 3,
    FDN_S_NOTE = 4,
    FDN_S_BROWSING = 5,
    FDN_S_ERASE_ALL = 6,
    FDN_S_ERASE_ONE = 7,
    FDN_S_FETCH = 8,
    FDN_S_SAVING = 9,
    FDN_S_MEM_STATUS = 10,
    FDN_S_OPTIONS = 11,
    FDN_S_OPTIONS_CLOSING = 12,
    FDN_S_PIN2_CHECK = 13,
    FDN_S_QUERY = 14,
    FDN_S_SIZES = 15,
    FDN_S_NUMBER_VIEW = 16,
    FDN_S_SWITCHING = 17,
    FDN_S_STATE_QUERY = 18,
};

// Own events from messages.
constexpr std::uint16_t FDN_EV_MEMSTAT = 0x846A;  // the phonebook's memory-status reply
constexpr std::uint16_t FDN_EV_SIZE = 0x8471;     // the SIM server's data-size reply

// The number view's command and notifications.
constexpr std::uint16_t FDN_CMD_FILL = 149, FDN_CMD_NUMBER = 147, FDN_CMD_REFRESH = 148, FDN_CMD_ROW = 150;
constexpr std::uint16_t FDN_NTF_CALL = 144, FDN_NTF_BACK = 145, FDN_NTF_END = 146;
constexpr std::uint16_t FDN_NTF_RELEASED = 152, FDN_NTF_RECORD = 153;
constexpr std::uint16_t FDN_NTF_NOTE_END = 65;

// SIM answers.
constexpr std::uint8_t FDN_STATE_ON = 46;
constexpr std::uint8_t FDN_SWITCHED_ON = 30;
constexpr std::uint8_t FDN_CODE_LEFT_WITH_EXIT = 15;

// Texts.
enum : std::uint16_t {
    FDN_TXT_OFF = 1898, FDN_TXT_ON = 1900, FDN_TXT_NOTE_OFF = 1899, FDN_TXT_NOTE_ON = 1901,
    FDN_TXT_IS_OFF = 1889, FDN_TXT_EMPTY = 1892, FDN_TXT_FULL = 2476,
    FDN_TXT_OPTIONS = 2053, FDN_TXT_OPT_VIEW = 539, FDN_TXT_OPT_ADD = 1888, FDN_TXT_OPT_EDIT = 1891,
    FDN_TXT_OPT_ERASE = 1893, FDN_TXT_OPT_ERASE_ALL = 1894, FDN_TXT_SELECT = 2776, FDN_TXT_BACK = 2731,
    FDN_TXT_TITLE = 2054, FDN_TXT_LABEL = 2767, FDN_TXT_NO_NAME = 929,
    FDN_TXT_BUSY = 2231, FDN_TXT_NO_ENTRIES = 2491, FDN_TXT_FAILED = 2316,
    FDN_TXT_NUMBER_PROMPT = 2485, FDN_TXT_NAME_PROMPT = 2478, FDN_TXT_NAME_LONG = 2479,
    FDN_TXT_NUMBER_LONG = 2486, FDN_TXT_NOT_SAVED = 928, FDN_TXT_FETCH_TITLE = 2086,
    FDN_TXT_ERASE_ALL_Q = 1890, FDN_TXT_ERASING = 1746, FDN_TXT_ERASED = 1895,
};

constexpr unsigned FDN_NAME_UNITS = 51, FDN_NUMBER_UNITS = 49, FDN_TEXT_UNITS = 50;

// Whether a service table (from its first byte) offers fixed dialling: both
// bits of service 3 (allocated 0x10, activated 0x20) in its first byte.
bool fdn_service_offered(const std::uint8_t* table, std::uint32_t length);

struct fdnApplication {
    GenApp g;
    SM_StateStackN<8> stack;
    void* browser;
    void* eraser_all;
    void* eraser_one;
    void* fetcher;
    void* options;
    void* query;
    ucs2_char name[FDN_NAME_UNITS];
    ucs2_char number[FDN_NUMBER_UNITS];
    MbrListStart* browser_params;
    ucs2_char erase_all_texts[4][FDN_TEXT_UNITS];
    MeaStart erase_all_params;
    MeoStart erase_one_params;
    MfetchStart* fetch_params;
    ucs2_char note_text[FDN_TEXT_UNITS];
    AttrWord note_attrs[3];
    std::uint8_t code_reply[3];
    std::uint8_t switch_params[5];
    std::int16_t location;
    std::uint8_t service_table[12];
    AttrWord title_text[3];
    std::uint8_t options_outcome;
    MbrPosition* browse_position;
    MemSaveAnswer* save_answer;
    OptListDelegStart* options_params;
    QueryParams* query_params;
    OocWord view_arg;
    std::uint16_t menu_code;
    std::uint8_t fdn_on;
    std::uint8_t call_answer;
    std::uint8_t note_end[2];
    std::uint8_t restore;
    std::uint8_t erase_all_result;
    std::uint8_t erase_one_result, erase_one_emptied;
    std::uint8_t name_again, number_again;
    std::uint8_t name_max, number_max;
    std::uint8_t save_kind;
    std::uint8_t choice;
    std::uint8_t query_answer;
    std::uint8_t size_selector;
    std::uint8_t app_state;
    std::uint8_t ready;
    // What a flow goes on with (internal bookkeeping).
    std::uint8_t pin2_for;      // FDN_FOR_*
    std::uint8_t note_for;      // FDN_NOTE_*
    std::uint8_t view_from;     // 0 the browser, 1 the options list
    std::uint8_t call_from;     // 0 the browser, 1 the number view
    std::uint8_t adding;        // 1 add, 0 edit
    std::uint8_t query_for;     // 0 number, 1 name
    std::uint8_t memstat_for;   // FDN_MEMSTAT_*
};

// What the PIN2 check goes on with.
enum : std::uint8_t { FDN_FOR_SWITCH = 1, FDN_FOR_EMPTY_ADD, FDN_FOR_ITEM };
// What a note's end goes on with.
enum : std::uint8_t {
    FDN_NOTE_IDLE = 1, FDN_NOTE_OFF, FDN_NOTE_EMPTY, FDN_NOTE_FULL, FDN_NOTE_NAME, FDN_NOTE_NUMBER, FDN_NOTE_SAVE,
};
// What a memory status goes on with.
enum : std::uint8_t { FDN_MEMSTAT_OPEN = 1, FDN_MEMSTAT_ADD, FDN_MEMSTAT_REOPEN };

extern const OocClass fdnApplication_Class;
void fdnApplication_create(std::uint16_t object);
fdnApplication* fdnApplication_instance();
void fdnApplication_forget();
