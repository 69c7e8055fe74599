// msave_dlgApplication, the save dialog: stores a contact, or one field of
// a contact, in the phonebook. Its owner hands it a start record with a
// field list (a record sequence: header byte, logical memory, location and
// the field sub-blocks) and a mode that says which texts the user types.
// The dialog asks for them with the text query, checks that a new name is
// not in use, lets the user choose a number type when a number joins an
// existing entry, writes the entry or the field, moves a SIM entry to the
// phone memory when the SIM cannot hold what is added, erases a field whose
// text was emptied, offers the other memory when one is full, explains a
// failed write with a note, reads the saved entry back and reports it to
// its owner (0x97E1), then ends.
//
// The dialog's instance and states are in msave_dlg_app.h.
//
// One instance at a time: msave_dlgApplication_create gives null while one
// lives. The start record and its field list stay the owner's; the result
// record and the entry in it become the owner's, who frees both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kmf_params.h"
#include "ooc.h"

// ---- Events ----

constexpr std::uint16_t MSAVE_DLG_START = 0x97E0;   // (MsaveStart*)
constexpr std::uint16_t MSAVE_DLG_RESULT = 0x97E1;  // to the owner: (MsaveResult*)

// Replies turned into own events (any state; acted on in their state).
constexpr std::uint16_t MSAVE_EV_READ = 0x846D;
constexpr std::uint16_t MSAVE_EV_WRITE = 0x8470;
constexpr std::uint16_t MSAVE_EV_FIELD_WRITE = 0x846F;
constexpr std::uint16_t MSAVE_EV_ERASE = 0x846A;
constexpr std::uint16_t MSAVE_EV_FIELD_ERASE = 0x8469;
constexpr std::uint16_t MSAVE_EV_MEMORY = 0x8472;
constexpr std::uint16_t MSAVE_EV_CODE_STATE = 0x8466;
constexpr std::uint16_t MSAVE_EV_CODE_FAILED = 0x8465;
constexpr std::uint16_t MSAVE_EV_SIM = 0x8471;

// ---- Records ----

// The start record (argument of 0x97E0).
struct MsaveStart {
    std::int32_t mode;          // 0 to 6: what the user types
    std::uint8_t field_index;   // of the field to edit; 128 a new field
    kmf_sb_node* fields;        // the field list (the owner's)
    std::uint8_t notes;         // 1 notes and retries, 0 silent
    std::uint8_t follow_up;     // 1 the tools application after saving
};

// The result record (argument of 0x97E1; the owner frees it and its entry).
struct MsaveResult {
    std::uint32_t code;         // MSAVE_SAVED ...
    kmf_sb_node* entry;         // the saved entry as read back, or null
    std::uint8_t field_index;   // of the saved field
    std::uint8_t status;        // 1 success, else the phonebook's cause
};

enum : std::uint32_t { MSAVE_SAVED = 0, MSAVE_NOTHING = 1, MSAVE_BACK = 2, MSAVE_LEFT = 3 };

// Modes.
enum : std::int32_t {
    MSAVE_MODE_NAME = 0, MSAVE_MODE_NUMBER = 1, MSAVE_MODE_OTHER = 2, MSAVE_MODE_NEW = 3,
    MSAVE_MODE_NEW_THIRD = 4, MSAVE_MODE_AS_GIVEN = 5, MSAVE_MODE_NEW_PHONE = 6,
};

// Null while an instance exists; owners pass object number 0.
void* msave_dlgApplication_create(OocWord object, void* owner);
