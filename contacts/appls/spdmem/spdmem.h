// The phonebook's speed dials in the UI task.
//   - spdmemApplication: a delegate (one instance; its create function gives
//     the running one) that shows the eight speed-dial positions, keys 2 to
//     9, kept by the phonebook server in memory 14 at the key's location as
//     references to one number of an entry; it calls, changes, deletes and
//     assigns them (mode 2, the list), assigns a given entry's number to a
//     position (mode 1) and asks for a number for one key (mode 4). Started
//     with 0x9A60 and an SpdStart, it reports 0x9A61 (result code) once.
//   - sdmemApplication (object 0xAC of the UI task's start table, made on
//     demand): the Contacts menu's Speed dials; starts the list.
//   - spdmem_emergency_text: the emergency-call delegate's text of a
//     received message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts_frame.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "opt_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

// ---- Events ----

constexpr std::uint16_t SPDMEM_START = 0x9A60;   // (SpdStart*), the starter's; copied
constexpr std::uint16_t SPDMEM_RESULT = 0x9A61;  // to the owner: (result code, 0, 0)
// Phonebook and settings-server replies turned into own events.
constexpr std::uint16_t SPDMEM_EV_READ = 0x8466, SPDMEM_EV_WRITE = 0x8467, SPDMEM_EV_SETTING_READ = 0x8469,
                        SPDMEM_EV_EMPTY = 0x846A, SPDMEM_EV_ERASE = 0x846B, SPDMEM_EV_SETTINGS = 0x846C,
                        SPDMEM_EV_SETTING_WRITE = 0x846F;
// The dialler's answer, the number chooser's answer, the blank screen's end
// (the save application's request and answer are its own, msave_wrapper.h).
constexpr std::uint16_t SPDMEM_DIAL_DONE = 0x6082,
                        SPDMEM_ADM_START = 0x40F1, SPDMEM_ADM_ANSWER = 0x40F2, SPDMEM_BLANK_ENDED = 0x9079;

// Result codes (besides a refused erase's phonebook status).
constexpr std::uint32_t SPDMEM_BACK = 0, SPDMEM_DONE = 1, SPDMEM_FAILED = 2, SPDMEM_ABANDONED = 3;

// Modes of the start record.
constexpr std::uint8_t SPDMEM_MODE_ASSIGN = 1, SPDMEM_MODE_LIST = 2, SPDMEM_MODE_KEY = 4;
constexpr std::uint8_t SPDMEM_POSITIONS = 8;  // keys 2 to 9
constexpr std::uint8_t SPDMEM_FIRST_KEY = 2, SPDMEM_LAST_KEY = 9;

// Texts.
constexpr std::uint16_t SPDMEM_TXT_LINE = 2809, SPDMEM_TXT_FREE = 2804, SPDMEM_TXT_ENTRY_TITLE = 2125,
                        SPDMEM_TXT_ASSIGNED = 2802, SPDMEM_TXT_DELETED = 2803, SPDMEM_TXT_DELETE_Q = 2801,
                        SPDMEM_TXT_REPLACE_Q = 2808, SPDMEM_TXT_ALREADY = 2800, SPDMEM_TXT_OPTIONS_TITLE = 2124,
                        SPDMEM_TXT_VIEW = 2807, SPDMEM_TXT_CHANGE = 2805, SPDMEM_TXT_DELETE = 2806,
                        SPDMEM_TXT_ACTIVATE_Q = 1150, SPDMEM_TXT_ON = 2337, SPDMEM_TXT_FAILED = 928,
                        SPDMEM_TXT_NO_ENTRIES = 2491, SPDMEM_TXT_BUSY = 2231, SPDMEM_TXT_NOT_FOUND = 2468,
                        SPDMEM_TXT_NO_NUMBER = 541, SPDMEM_TXT_SOFT_SELECT = 2731, SPDMEM_TXT_SOFT_BACK = 2776,
                        SPDMEM_TXT_SOFT_ASSIGN = 2730, SPDMEM_TXT_SOFT_OPTIONS = 2767, SPDMEM_TXT_SOFT_OK = 2746,
                        SPDMEM_TXT_SOFT_NO = 2765, SPDMEM_TXT_KEY_NO = 2763, SPDMEM_TXT_KEY_YES = 2795,
                        SPDMEM_TXT_LIST_TITLE = 2126, SPDMEM_TXT_BROWSER_TITLE = 2123;

// States.
enum : std::uint8_t {
    SPDMEM_S_ENDED = 0,
    SPDMEM_S_ENTRY = 1,
    SPDMEM_S_BROWSER = 2,
    SPDMEM_S_BROWSER_NOTE = 3,
    SPDMEM_S_BLANK_WAIT = 4,
    SPDMEM_S_VIEW = 5,
    SPDMEM_S_LIST_VIEW = 6,
    SPDMEM_S_READ = 7,
    SPDMEM_S_READ_NOTE = 8,
    SPDMEM_S_WRITE = 9,
    SPDMEM_S_ON_NOTE = 10,
    SPDMEM_S_DIAL = 11,
    SPDMEM_S_ALREADY_NOTE = 12,
    SPDMEM_S_SETTING_READ = 13,
    SPDMEM_S_LIST_RETURN = 14,
    SPDMEM_S_EMPTY = 15,
    SPDMEM_S_DELETED_NOTE = 16,
    SPDMEM_S_ERASE = 17,
    SPDMEM_S_SETTINGS = 18,
    SPDMEM_S_SAVE = 19,
    SPDMEM_S_CHOICE = 20,
    SPDMEM_S_CHOICE_NOTE = 21,
    SPDMEM_S_ASSIGNED_NOTE = 22,
    SPDMEM_S_SETTING_WRITE = 23,
    SPDMEM_S_LIST = 24,
    SPDMEM_S_WAIT_START = 25,
    SPDMEM_S_QUERY = 27,
    SPDMEM_S_OPTIONS = 28,
    SPDMEM_S_OPTIONS_GONE = 29,
};

// The start record of 0x9A60 (the starter's, read once).
struct SpdStart {
    std::uint8_t mode;          // SPDMEM_MODE_*
    std::uint8_t memory;        // mode 1: the entry's memory
    std::uint8_t kind;          // filled by starters, not read
    std::uint8_t number_index;  // mode 1: the number's index within the entry
    std::uint16_t location;     // mode 1: the entry's location; mode 4: the key, 2 to 9
};

// One speed-dial position (index 0 key 2 .. index 7 key 9).
struct SpdPosition {
    std::uint8_t ref_memory;        // 0 free
    std::uint16_t ref_location;     // 0 free: occupied when not 0
    std::uint8_t ref_number_index;  // 0 free
    ucs2_char* line_text;           // owned: the entry's name, else its number, or the free text
    ucs2_char* label;               // owned: the key's line label
    std::uint8_t shows_name;        // 1 name or free text, 0 a number
};

// The speed-dial reference as the phonebook keeps it (sub-block 26; bytes
// in host order).
struct SpdReference {
    std::uint8_t memory;
    std::uint16_t location;
    std::uint8_t field_type;
    std::uint8_t number_index;
};

// A phonebook read reply as the speed dials read it: the status (0 none,
// 0xFF unreadable), whether it had a record, the record's speed-dial
// reference (memory 0 none), the name and the number of the given index
// (cut to their fields) and the number's type.
struct SpdReadReply {
    std::uint8_t status;
    bool record;
    SpdReference ref;
    ucs2_char name[51];
    ucs2_char number[49];
    std::uint8_t number_type;
    bool has_number;
};
void spdmem_read_reply(const std::uint8_t* payload, std::uint8_t number_index, SpdReadReply* out);
// A phonebook reply's status sub-block's status, 0 without; 0xFF unreadable.
std::uint8_t spdmem_reply_status(const std::uint8_t* payload);
// The location of an empty-location reply's location sub-block, 0 without.
std::uint16_t spdmem_empty_location(const std::uint8_t* payload);
// The number-type icon of the number view.
std::uint32_t spdmem_number_icon(std::uint8_t number_type);

// The emergency-call delegate's text of a received message: when byte 2 is
// not 0, a new text (the caller frees it) of the big-endian characters
// from byte 4 on, as many as byte 3 says but no more than the message
// holds, a zero character ending them early; 1. 0 (nothing stored) when
// byte 2 is 0 or the message is shorter than 4 bytes.
int spdmem_emergency_text(ucs2_char** text, const std::uint8_t* message);
// The same over a message of `length` bytes (the length a KMF message
// carries in its link header).
int spdmem_emergency_text_n(ucs2_char** text, const std::uint8_t* message, std::uint32_t length);

enum : std::uint8_t {
    SPDMEM_QUERY_NONE = 0,
    SPDMEM_QUERY_ACTIVATE,
    SPDMEM_QUERY_REPLACE,
    SPDMEM_QUERY_DELETE,
};

struct spdmemApplication {
    GenApp g;
    SM_StateStackN<6> stack;
    SpdStart start_copy;
    std::uint8_t mode;
    std::uint8_t memory;            // of the entry being handled
    std::int16_t location;          // of the entry being handled
    std::uint8_t number_index;
    std::uint8_t write_number_index;
    std::uint8_t start_number_index;
    std::uint8_t number_type;
    std::uint32_t number_icon;
    std::uint16_t selected;         // 0..7
    std::uint8_t highlight;
    std::uint8_t keep_selection;
    std::uint8_t option;            // 0 view, 1 change, 2 delete, 3 a call from the list
    std::uint8_t key_down;
    std::uint8_t load_index;
    std::uint8_t read_purpose;      // 0 a position, 2 the selected's entry, 3 a loading reference, 4 a given entry
    std::uint8_t after_read;        // what the read leads to
    std::uint8_t setting_asked;
    std::uint8_t blank_shown;
    std::uint8_t query_kind;        // SPDMEM_QUERY_*
    std::uint8_t query_answer;
    std::uint8_t options_outcome;   // 0 chosen, 1 back, 2 a key
    std::uint8_t dial_answer;
    std::uint8_t note_next;         // what follows the note
    std::uint8_t entry_from;        // the number entry's starting point
    std::uint8_t search_enabled;
    std::uint32_t result;
    std::uint16_t softkey_text;
    std::uint16_t entry_softkey;
    SpdPosition* positions;         // SPDMEM_POSITIONS, while loaded
    ucs2_char* name;                // 51 characters
    ucs2_char* number;              // 49 characters
    ucs2_char* name_backup;         // across the replace question
    ucs2_char* number_backup;
    ucs2_char input[50];            // the typed number
    ucs2_char* title_text;          // owned
    ucs2_char* note_text;           // owned
    ucs2_char* query_text;          // owned
    ucs2_char* options_title;       // owned
    AttrWord title_attr[3];
    AttrWord note_attr[3];
    void* blank;
    void* query;
    void* options;
    void* query_record;             // while the query runs
    OptListDelegStart* options_record;
    void* browser;                  // the phonebook browser while it runs
    void* adm;                      // the number choice while it runs
    MbrListStart* browser_params;   // while the browser runs
    MbrPosition* browser_context;   // the browser's last position, handed back on a restart
    std::uint32_t browse_kind;      // 1: the browser's first read runs backward
    std::uint8_t browser_restart;   // 1: the next browser start resumes at `location`
    ucs2_char row_text[SPDMEM_POSITIONS][48];
};

extern const OocClass spdmemApplication_Class;
void* spdmemApplication_create(OocWord object, void* owner);
// The running instance, else null (tests).
spdmemApplication* spdmem_instance();

// The panels' commands and notifications (the list, the number entry and
// the number view).
enum : std::uint16_t {
    SPDMEM_CMD_ROW = 200,        // rows 0..7: (0, text)
    SPDMEM_CMD_HEADING = 208,    // (0, text)
    SPDMEM_CMD_SOFTKEY = 209,    // (0, text)
    SPDMEM_CMD_TEXT = 210,       // the entry's and the view's second line: (0, text)
    SPDMEM_NTF_SELECT_UP = 150,
    SPDMEM_NTF_BACK = 151,
    SPDMEM_NTF_CALL = 165,
    SPDMEM_NTF_SELECT = 166,
    SPDMEM_NTF_HIGHLIGHT = 167,  // (0, line)
    SPDMEM_NTF_END = 168,
    SPDMEM_NTF_OPTIONS = 169,
    SPDMEM_NTF_CHARACTER = 178,  // (0, character)
    SPDMEM_NTF_SEARCH = 179,
    SPDMEM_NTF_ENTRY_BACK = 185,
    SPDMEM_NTF_NUMBER = 188,     // (0, text)
    SPDMEM_NTF_VIEW_BACK = 190,
    SPDMEM_NTF_VIEW_CALL = 197,
    SPDMEM_NTF_UP = 220, SPDMEM_NTF_DOWN = 221,
    // The number entry's own keys: the left soft key (the typed number
    // confirmed, or the search on an empty entry) and the right soft and
    // clear keys (the last character taken back, or back on an empty entry).
    SPDMEM_NTF_ENTRY_OK = 222, SPDMEM_NTF_ENTRY_DELETE = 223,
    SPDMEM_NTF_NOTE_ENDED = 65,
};
extern const PANEL_DEFINITION spdmem_list_panel;
extern const PANEL_DEFINITION spdmem_entry_panel;
extern const PANEL_DEFINITION spdmem_view_panel;

// ---- The menu's launcher ----

constexpr std::uint16_t SDMEM_OBJECT = 0xAC;
constexpr std::uint16_t SDMEM_MENU_CODE = 0x003A;
struct sdmemApplication {
    GenApp g;
    void* speed_dials;
    SpdStart* start_record;
    std::uint16_t menu_code;
    std::uint8_t app_state;  // 0 constructed, 1 idle, 2 the speed dials run
    std::uint8_t started;
};
extern const OocClass sdmemApplication_Class;
void sdmemApplication_create(std::uint16_t object);
sdmemApplication* sdmemApplication_instance();
void sdmemApplication_forget();
