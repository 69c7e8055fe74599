// nbrtypeApplication, the number type dialog: the user chooses what kind of
// field a number or a text becomes (one of five number types, or one of
// four other-text field types) and, for most operations, the dialog then
// adds that field to a phonebook entry through the save dialog.
//
// By the start record's operation it shows the options list of the types,
// lets the user first pick the entry in the phonebook browser, asks before
// changing an entry of the SIM memory, reads the entry, runs the save
// dialog with a ready-made start record, shows a note and reports one
// result record to its owner (0x9A21), then ends.
//
// One instance at a time: nbrtypeApplication_create gives null while one
// lives. The start record stays the owner's (the dialog copies it); the
// result record is the dialog's, valid only while the owner's handler runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "msave_dlg.h"
#include "confq_deleg.h"
#include "contacts_frame.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "opt_app.h"
#include "ucs2.h"

// ---- Events ----

constexpr std::uint16_t NBRTYPE_START = 0x9A20;   // (NbrtypeStart*)
constexpr std::uint16_t NBRTYPE_RESULT = 0x9A21;  // to the owner: (NbrtypeResult*), valid during the call
// The phonebook's read reply, turned into an own event while reading.
constexpr std::uint16_t NBRTYPE_EV_READ_REPLY = 0x846B;

// ---- Records ----

constexpr unsigned NBRTYPE_NAME_UNITS = 51;
constexpr unsigned NBRTYPE_TEXT_UNITS = 61;

// The start record (234 bytes, its inline texts included).
struct NbrtypeStart {
    std::uint8_t field_type;    // 7 name, 11 number, 8, 9, 10 or 44 another text
    std::uint8_t read_variant;  // byte 6 of the phonebook read
    std::uint8_t memory;        // logical memory of the entry
    std::int16_t location;      // location of the entry
    std::uint8_t field_index;
    std::uint8_t aux;           // copied, not read
    ucs2_char name[NBRTYPE_NAME_UNITS];  // the entry's name (may be empty)
    ucs2_char text[NBRTYPE_TEXT_UNITS];  // the number or other text to save (may be empty)
    std::uint8_t number_type;   // the number's type (current or given)
    std::uint8_t operation;     // 1 to 14
};
static_assert(sizeof(NbrtypeStart) == 234);
static_assert(offsetof(NbrtypeStart, location) == 4 && offsetof(NbrtypeStart, name) == 8 &&
              offsetof(NbrtypeStart, text) == 110 && offsetof(NbrtypeStart, number_type) == 232 &&
              offsetof(NbrtypeStart, operation) == 233);

// Result codes.
enum : std::uint8_t {
    NBRTYPE_DONE = 1,      // a type chosen, or the field saved
    NBRTYPE_EXIT = 2,      // left with the exit action
    NBRTYPE_BACK = 3,
    NBRTYPE_NO_ENTRY = 4,  // no entry could be chosen (or a step could not run)
};

struct NbrtypeResult {
    std::uint8_t type;         // the chosen number type or field type (7 for operation 14)
    std::uint8_t code;         // NBRTYPE_DONE ...
    std::uint8_t field_index;  // of the saved field (code 1 after a save)
    std::uint8_t memory;       // of the saved entry
    std::uint16_t location;    // of the saved entry
};
static_assert(sizeof(NbrtypeResult) == 6);

// ---- States ----

enum : std::uint8_t {
    NBRTYPE_ENDED = 0,
    NBRTYPE_CONFIRMING = 1,
    NBRTYPE_BROWSING = 2,
    NBRTYPE_LISTING = 3,
    NBRTYPE_LIST_ENDING = 4,
    NBRTYPE_NOTE = 5,
    NBRTYPE_CREATED = 6,
    NBRTYPE_SAVING = 7,
    NBRTYPE_READING = 8,
};

// How the dialog ends (the result code follows from it).
enum : std::uint16_t {
    NBRTYPE_OUT_NO_ENTRY = 0,
    NBRTYPE_OUT_EXIT = 1,
    NBRTYPE_OUT_BACK = 2,
    NBRTYPE_OUT_SAVED = 3,
    NBRTYPE_OUT_CHOSEN = 4,
};

// Options list outcomes.
enum : std::uint8_t { NBRTYPE_LIST_KEY = 32, NBRTYPE_LIST_LEFT = 33, NBRTYPE_LIST_CHOSEN = 34 };

// The cover panel's content while the entry is read.
constexpr std::uint8_t NBRTYPE_CONTENT_COVER = 8;

// Texts.
constexpr std::uint16_t NBRTYPE_TXT_NO_ENTRY = 2324, NBRTYPE_TXT_SAVED = 2468, NBRTYPE_TXT_TITLE = 929,
                        NBRTYPE_TXT_SELECT = 2776, NBRTYPE_TXT_BACK = 2731, NBRTYPE_TXT_QUESTION = 904,
                        NBRTYPE_TXT_NO = 2763, NBRTYPE_TXT_YES = 2795, NBRTYPE_TXT_BROWSE_TITLE = 2086,
                        NBRTYPE_TXT_LABEL_NAME = 2743, NBRTYPE_TXT_LABEL = 2728;

// The types of the two lists, item by item.
struct NbrtypeChoice {
    std::uint16_t text;
    std::uint32_t icon;
    std::uint8_t type;
};
extern const NbrtypeChoice nbrtype_number_choices[5];
extern const NbrtypeChoice nbrtype_text_choices[4];

// The working copy of the start record.
struct NbrtypeWork {
    std::uint8_t field_type;
    std::uint8_t read_variant;
    std::uint8_t memory;
    std::int16_t location;
    std::uint8_t field_index;
    std::uint8_t aux;
    std::uint8_t kind;         // 1 number, 2 text
    std::uint8_t chosen_type;
    std::uint8_t chosen_is_text;  // the chosen type is a field type of another text
    std::uint8_t operation;
    ucs2_char name[NBRTYPE_NAME_UNITS];
    ucs2_char text[NBRTYPE_TEXT_UNITS];
};

struct nbrtypeApplication {
    GenApp g;
    SM_StateStackN<3> stack;
    std::uint16_t outcome;
    void* confq_deleg;
    void* browser;
    void* options_deleg;
    void* save_dialog;
    ConfqDelegQuestion* confq_params;
    NbrtypeStart start;
    NbrtypeWork* work;
    MbrListStart* browse_params;
    ucs2_char* title;                 // NBRTYPE_TEXT_UNITS + 1 units
    OptListDelegStart* options_params;
    MsaveStart* save_request;
    kmf_sb_node* save_fields;         // the field list handed to the save dialog
    NbrtypeResult result;
    MbrPosition* browse_position;
    kmf_sb_node* entry;               // the chosen or read entry
    AttrWord note_attrs[3];
    std::uint8_t confq_answer;
    std::uint8_t keep_position;
    std::uint8_t list_outcome;
    std::uint8_t chosen_index;
    std::uint8_t type_chosen;
    std::uint8_t preselect;
    std::uint8_t note_values[2];
    std::uint8_t saved_field_index;
    std::uint8_t note_purpose;        // 0 the browser's failure, 1 saved
};
extern const OocClass nbrtypeApplication_Class;

// Null while an instance exists; owners pass object number 0.
void* nbrtypeApplication_create(OocWord object, void* owner);
// Whether an instance exists.
bool nbrtype_exists();

// The item of a list preselected for a number type and for a field type.
std::uint8_t nbrtype_number_item(std::uint8_t number_type);
std::uint8_t nbrtype_text_item(std::uint8_t field_type);

// The entry of a phonebook read reply (a copy of its record sub-block, the
// caller's), or null when the reply is malformed or holds none.
kmf_sb_node* nbrtype_reply_entry(const std::uint8_t* payload);
// The entry's name (NBRTYPE_NAME_UNITS units, terminated; empty without a
// name field).
void nbrtype_entry_name(const kmf_sb_node* entry, ucs2_char* name);
// Adds the field the save dialog is to save: for type 7 (not a text type)
// the entry's name field, whose field index becomes `field_index`, or an
// empty one; for a text field type a field of it with `text`; else a
// number field with `text` under the number type (1 written as 10). False
// when nothing could be added.
bool nbrtype_add_field(kmf_sb_node* fields, std::uint8_t type, bool text_type, const ucs2_char* text,
                       std::uint8_t* field_index);

// The dialog's frame kind (a bare instance's routing, the fuzz target's).
const ContactsFrameKind* nbrtype_kind();
