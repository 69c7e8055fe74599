// The erase delegates of the contacts applications.
//
// meaApplication erases every entry of one logical memory (the phone's 5,
// the SIM's 6, the fixed dialling numbers 7): it checks that the memory has
// entries, asks for confirmation, asks for the security code when the start
// record says so, marks the phone memory as being erased (recovery state 3),
// sends the erase, shows a wait panel until the phonebook answers, shows
// the outcome's note and reports 0x99F1 (result). Recovery state 0 goes to
// the phonebook once the erase has been answered, whichever way the flow
// ends.
//
// meoApplication erases one entry, or one field of an entry: it asks for
// confirmation naming the entry, sends the erase or field-erase, tells with
// a note what happened and reports 0x99E1 (0, result, emptied), `emptied`
// saying whether the memory (or, with both memories in use, both) has become
// empty.
//
// Each exists once at a time (create gives null while one lives); the start
// record stays the owner's until the result.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "contacts_frame.h"
#include "panel.h"
#include "ucs2.h"

// ---- Start records ----

// Start of meaApplication (0x99F0). Text fields are text ids (TEXT_ID) or
// UCS-2 strings.
struct MeaStart {
    std::uint8_t memory;           // 5 phone, 6 SIM, 7 fixed dialling
    std::uint8_t code;             // 1: ask for the security code before erasing
    const ucs2_char* question;     // the confirmation question
    const ucs2_char* empty_text;   // the note of an empty memory
    const ucs2_char* wait_text;    // not read here (the erase menu's)
    const ucs2_char* done_text;    // not read here (the erase menu's)
};

// Start of meoApplication (0x99E0).
struct MeoStart {
    std::uint8_t kind;          // 0 the entry, 1 one field, 2 and 3 the entry (other question); 4 and above refused
    std::uint8_t memory;        // logical memory
    std::uint16_t location;
    std::uint8_t field_type;    // 7 name, 11 number, ...
    std::uint8_t field_index;   // kind 1 only
    const ucs2_char* text;      // the entry's name or number, or null
};

// ---- Events ----

constexpr std::uint16_t MEA_START = 0x99F0;
constexpr std::uint16_t MEA_RESULT = 0x99F1;  // to the owner: (result)
constexpr std::uint16_t MEO_START = 0x99E0;
constexpr std::uint16_t MEO_RESULT = 0x99E1;  // to the owner: (0, result, emptied)
// The erase reply, turned into an own event in every state.
constexpr std::uint16_t MEA_EV_ERASE_REPLY = 0x8465;

// meaApplication results.
constexpr OocWord MEA_RESULT_ERROR = 0;   // only after a refused memory in the erase request
constexpr OocWord MEA_RESULT_ERASED = 1;
constexpr OocWord MEA_RESULT_NOTHING = 2;
constexpr OocWord MEA_RESULT_EXIT = 4;
// meoApplication results and `emptied`.
constexpr OocWord MEO_RESULT_ERASED = 0;
constexpr OocWord MEO_RESULT_NO = 1;
constexpr OocWord MEO_RESULT_EXIT = 2;
constexpr OocWord MEO_RESULT_NONE = 3;
constexpr OocWord MEO_RESULT_FAILED = 4;
constexpr OocWord MEO_EMPTIED_UNKNOWN = 2;
constexpr OocWord MEO_EMPTIED_YES = 1;
constexpr OocWord MEO_EMPTIED_NO = 0;

// ---- States ----

enum : std::uint8_t {
    MEA_ENDED = 0,
    MEA_CONFIRMING = 1,
    MEA_CHECKING_CODE = 2,
    MEA_ERASING = 3,
    MEA_RESULT_NOTE = 4,
    MEA_CHECKING_MEMORY = 5,
    MEA_EMPTY_NOTE = 6,
    MEA_CREATED = 7,
    MEA_SETTING_RECOVERY = 8,
};
enum : std::uint8_t {
    MEO_ENDED = 0,
    MEO_CONFIRMING = 1,
    MEO_ERASING = 2,
    MEO_ERASING_FIELD = 3,
    MEO_CREATED = 4,
    MEO_NOTE = 5,
    MEO_CHECKING_MEMORY = 6,
    MEO_READING_SETTING = 7,
    MEO_CHECKING_OTHER = 8,
};

// ---- The wait panel ----

// Commands: 257 the soft key's text, 282 the text, 301 the animation.
// Notifications: 244 the end key (the user leaves), 254 the back soft key.
constexpr std::uint16_t MEA_WAIT_CMD_KEY = 257;
constexpr std::uint16_t MEA_WAIT_CMD_TEXT = 282;
constexpr std::uint16_t MEA_WAIT_CMD_ANIMATION = 301;
constexpr std::uint16_t MEA_WAIT_NTF_EXIT = 244;
constexpr std::uint16_t MEA_WAIT_NTF_BACK = 254;
constexpr std::uint8_t MEA_WAIT_CONTENT = 3;
constexpr std::uint16_t MEA_WAIT_CHILD_TEXT = 1, MEA_WAIT_CHILD_KEY = 2;
extern const PANEL_DEFINITION mea_wait_panel;

// ---- Notes ----

// The note kinds of the contacts applications: A a confirmation (1.5 s), B
// information and C an error (3 s), D the confirmation with a second text.
const PANEL_DEFINITION* mea_note_kind(char kind);
// The note-ended notification.
constexpr std::uint16_t MEA_NTF_NOTE_ENDED = 65;

// ---- Instances ----

struct meaApplication {
    GenApp g;
    void* query_deleg;
    ConfQueryStruct query_params;
    ucs2_char wait_text[50];
    AttrWord note_attrs[7];
    const MeaStart* params;
    OocWord wait_animation;
    std::uint8_t code_flag;
    std::uint8_t result;
    std::uint8_t answer;
    std::uint8_t back_pressed;
    std::uint8_t note_value;
    std::uint8_t erase_replied;
    std::uint8_t recovery_state;
    std::uint8_t reported;       // the result has gone to the owner
    std::uint8_t recovery_after; // recovery state 0 to send once the erase is answered
};

struct meoApplication {
    GenApp g;
    void* query_deleg;
    ConfqDelegArgQuestion query_params;
    AttrWord note_attrs[6];
    AttrWord note_attrs2[8];
    ucs2_char* entry_text;
    const MeoStart* params;
    OocWord emptied;
    std::uint16_t location;
    std::uint8_t result;
    std::uint8_t field_type;
    std::uint8_t logmem;
    std::uint8_t answer;
    std::uint8_t kind;
    std::uint8_t field_index;
    std::uint8_t note_value;
};

extern const OocClass meaApplication_Class;
extern const OocClass meoApplication_Class;

void* meaApplication_create(OocWord object, void* owner);
void* meoApplication_create(OocWord object, void* owner);

// ---- The requests (mea_act) ----

// The erase of every entry of memory 5, 6 or 7 as a built message; any other
// memory is a caller's error (asserted) and gives null.
std::uint8_t* MEA_CreateEraseAllReq(std::uint8_t memory);
// One entry (location) of a memory.
std::uint8_t* MEA_CreateEraseOneReq(std::uint8_t memory, std::uint16_t location);
std::uint8_t* MEA_CreateFieldEraseReq(std::uint8_t memory, std::uint16_t location, std::uint8_t field_type,
                                      std::uint8_t field_index);
std::uint8_t* MEA_CreateMemStatReq(std::uint8_t memory);
// Recovery state of the phone memory (5).
std::uint8_t* MEA_CreateRecoveryReq(std::uint8_t state);
// The memory-in-use setting (21).
std::uint8_t* MEA_CreateSettingReq();

// What a phonebook reply says, read with the message parameters.
struct MeaReply {
    bool parsed;           // false: malformed, nothing else is set
    bool has_status;
    std::uint8_t status;   // with has_status
    bool has_used;         // a memory-status (0x10) or call-log (2) sub-block
    std::uint16_t used;
    std::uint16_t capacity;  // 0x10 only
    std::uint8_t percent;    // 0x10 only
    bool has_setting;
    std::uint8_t setting;
};
MeaReply MEA_ReadReply(const std::uint8_t* payload);
