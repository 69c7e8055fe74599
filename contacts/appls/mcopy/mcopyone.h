// mcopyoneApplication: copies or moves one phonebook entry (or one of its
// numbers) between the phone memory (5) and the SIM memory (6).
//
// The owner gives the entry (a record sequence it keeps) or its memory and
// location. The delegate reads the target's field limits, fits the name
// and the numbers to them, looks for an entry of the same name in the
// target, writes the entry (on the SIM one entry per number, the names
// numbered), erases the source entry or the copied number for a move, and
// reports one McopyoneResult with MCOPYONE_RESULT (result, final mode).
//
// One instance at a time: mcopyoneApplication_create gives the running
// instance while one exists, its owner unchanged. It is also object 0xB1
// of the UI task's start table (made on demand).
#pragma once

#include <cstddef>
#include <cstdint>

#include "contacts_frame.h"
#include "kmf_params.h"
#include "opt_app.h"
#include "ucs2.h"

// ---- Events ----

constexpr std::uint16_t MCOPYONE_START = 0x9A40;   // (McopyoneStart*), copied at once
constexpr std::uint16_t MCOPYONE_RESULT = 0x9A41;  // to the owner: (McopyoneResult*, final mode), valid during the call

constexpr std::uint16_t MCOPYONE_OBJECT = 0xB1;

// ---- Records ----

// Modes.
enum : std::uint8_t {
    MCOPYONE_COPY = 1,         // copy the entry, keep the source
    MCOPYONE_MOVE = 2,         // move the entry
    MCOPYONE_COPY_NUMBER = 3,  // copy the number given by number_type / number_index
    MCOPYONE_MOVE_NUMBER = 4,  // move that number
    MCOPYONE_ASK = 5,          // ask keep or move, the first copy of a series
    MCOPYONE_ASK_NUMBER = 6,   // ask keep or move for the number
    MCOPYONE_ASK_AGAIN = 7,    // ask keep or move, a following copy of a series
};

struct McopyoneStart {
    std::uint8_t mode;
    std::uint8_t source_memory;  // 5 or 6; 0: the entry is given in `entry`
    std::uint16_t location;
    std::uint8_t number_type;
    std::uint8_t number_index;
    kmf_sb_node* entry;          // record sequence when source_memory is 0; the caller's
    std::uint8_t target_memory;  // 5 or 6
    std::uint8_t target_kind;    // not read here
    std::uint8_t quiet;          // 1: limits give no note
    std::uint8_t first_number_only;
    std::uint8_t no_code_check;
};

// Result statuses (besides them: the phonebook's status of a failed read
// or field-limits request, 0 for a read reply without an entry).
enum : std::uint8_t {
    MCOPYONE_COPIED = 1,
    MCOPYONE_COPIED_CHANGED = 2,  // the name shortened or numbered
    MCOPYONE_NOT_COPIED = 3,
    MCOPYONE_LEFT = 4,            // list left without a choice, or no security code
    MCOPYONE_FULL = 5,
    MCOPYONE_INVALID = 6,
    MCOPYONE_EXIT = 7,
};

struct McopyoneResult {
    std::uint8_t status;
    std::uint8_t written;          // entries written or found already there
    std::uint8_t not_written;
    std::uint8_t not_transferred;  // fields left behind
};

// ---- States ----

enum : std::uint8_t {
    MCOPYONE_FINISHED = 0,
    MCOPYONE_CODE_ENTRY = 1,
    MCOPYONE_CODE_STATE = 2,
    MCOPYONE_NOTE_CODE = 3,
    MCOPYONE_ERASING_FIELD = 4,
    MCOPYONE_ERASING_ENTRY = 5,
    MCOPYONE_IN_LIST = 6,
    MCOPYONE_LIST_GONE = 7,
    MCOPYONE_NOTE_LIMITS = 8,
    MCOPYONE_FIELD_LIMITS = 9,
    MCOPYONE_WRITING_SIM = 10,
    MCOPYONE_SIM_WRITE_NOTE = 12,
    MCOPYONE_READING_ENTRY = 13,
    MCOPYONE_SEARCHING = 15,
    MCOPYONE_PHONE_WRITE_NOTE = 16,
    MCOPYONE_WRITING_PHONE = 17,
    MCOPYONE_READY = 18,
};

// Texts.
constexpr std::uint16_t MCOPYONE_TXT_KEEP = 2217, MCOPYONE_TXT_MOVE = 2216, MCOPYONE_TXT_SELECT = 2776,
                        MCOPYONE_TXT_BACK = 2731, MCOPYONE_TXT_NO_NAME = 929, MCOPYONE_TXT_CODE = 2379,
                        MCOPYONE_TXT_BUSY = 2231, MCOPYONE_TXT_NOT_PRESENT = 2491,
                        MCOPYONE_TXT_NOT_READY = 2532, MCOPYONE_TXT_FAILED = 928, MCOPYONE_TXT_FULL = 1841,
                        MCOPYONE_TXT_NUMBER_LONG = 2486;

constexpr unsigned MCOPYONE_TEXT_UNITS = 51;

struct mcopyoneApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    std::uint16_t pass;           // 0 first preparation, 1 list answered, 2 a later number
    void* options_deleg;
    AttrWord note_attrs[3];
    McopyoneResult result;
    McopyoneStart request;        // the start record's copy
    std::uint8_t code_state_reply[3];
    ucs2_char name_text[MCOPYONE_TEXT_UNITS];
    OptListDelegStart* options_params;
    ucs2_char list_title[MCOPYONE_TEXT_UNITS];
    ucs2_char note_text[50];
    std::uint8_t field30_value;
    ucs2_char number_text[MCOPYONE_TEXT_UNITS];
    std::uint8_t number_type;     // of the number being written
    kmf_sb_node* entry;
    std::int16_t suffix_pos;
    kmf_sb_node* number_cursor;   // the number field being copied; null: none
    std::uint16_t base_len;
    std::uint16_t space;
    std::uint8_t note_value;
    std::uint8_t first_number_only;
    std::uint8_t mode;
    std::uint8_t name_max;
    std::uint8_t list_index;
    std::uint8_t repeat_copy;
    std::uint8_t number_max;
    std::uint8_t quiet;
    std::uint8_t ucs2_name;
    std::uint8_t entry_erased;
    std::uint8_t name_space;
    std::uint8_t own_entry;
    std::uint8_t waiting;         // the waiting panel is requested
};
extern const OocClass mcopyoneApplication_Class;

// The running instance, or a new one in Ready (object number 0 for a free
// one). Its owner stays as it was made.
void* mcopyoneApplication_create(OocWord object, void* owner);
// The instance, or null.
mcopyoneApplication* mcopyone_instance();
// The item chosen last in the keep-or-move list (all instances).
std::uint8_t mcopyone_last_list_choice();
void mcopyone_last_list_choice_set(std::uint8_t item);

// ---- The name's fitting and numbering ----

// The suffix position of a fitted name (`name_max` the current limit in
// characters): a name that fills it takes its suffix over its last
// characters; with field 30 it loses one character more (and status 2)
// and the limit drops by one. Sets *changed when the name was cut.
std::int16_t mcopyone_suffix_position(ucs2_char* name, std::uint8_t* name_max, bool field30, bool* changed);
// The next numbering suffix: 1 to 9, 10 to 99, 100 to 999, then 001.
// `base_len` is set from the name the first time (0: not yet).
void mcopyone_suffix_advance(ucs2_char* name, std::int16_t* suffix_pos, std::uint16_t* base_len,
                             std::uint8_t name_max);
// Fits a name to the SIM's name field of `name_space` bytes (`name_max`
// characters): UCS-2 forms lose whole characters until it fits, the GSM
// default alphabet is cut to `name_max` characters. The coding chosen goes
// to *coding; true when the name was cut.
bool mcopyone_fit_sim_name(ucs2_char* name, std::uint8_t name_space, std::uint8_t name_max, std::uint8_t* coding,
                           std::uint16_t* space);

// ---- Reading the phonebook's replies ----

// The status of a reply's status sub-block, 0 without one; -1 when the
// reply cannot be read.
int mcopyone_reply_status(const std::uint8_t* payload);
// The field-limits reply (0x26): the name's and the number's lengths in
// characters (at most 50) where it has them; true when it had either.
bool mcopyone_reply_limits(const std::uint8_t* payload, std::uint8_t* name_max, std::uint8_t* number_max);
// The entry of a read reply (a copy, the caller's), or null.
kmf_sb_node* mcopyone_reply_entry(const std::uint8_t* payload);
// What a name search's reply means for the entry to write.
enum McopyoneFound : std::uint8_t {
    MCOPYONE_FOUND_NONE = 0,     // the reply holds no entry
    MCOPYONE_FOUND_WRITE = 1,    // nothing alike: write
    MCOPYONE_FOUND_THERE = 2,    // the entry is there already
    MCOPYONE_FOUND_RENAME = 3,   // the name is taken: the next suffix, search again
    MCOPYONE_FOUND_FAILED = 4,   // the search failed
};
McopyoneFound mcopyone_search_outcome(const std::uint8_t* payload, const ucs2_char* name, const ucs2_char* number);

// The delegate's frame kind (the fuzz target's bare instance).
const ContactsFrameKind* mcopyone_kind();
