// MemSaveApplication: the UI task's one object through which any of its
// applications stores a name, a number or another text in the phonebook.
// The requester sends it 0x8560 with a save parameter record; it turns the
// record into a start record of the save dialog (msave_dlg.h), runs the
// dialog with itself as owner and answers the requester 0x8561 with the
// outcome. It is a plain object (no object number, no panel), statically
// made.
//
// Ownership: the parameter record and the texts it points to are allocated
// by the sender (os_block_alloc) and belong to MemSaveApplication from the
// send on; it frees them. The answer record is allocated here and belongs
// to the requester.
//
// While a dialog of its own runs, or when the save dialog cannot be made
// (another owner runs one), a request is answered at once with kind 1 and
// an answer of status 33; a record with a kind this object does not know
// is reported as a failed check and answered the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "msave_dlg.h"
#include "ooc.h"
#include "ucs2.h"

// ---- Events ----

constexpr std::uint16_t MEMSAVE_APP_SAVE = 0x8560;    // (MemSaveParams*)
constexpr std::uint16_t MEMSAVE_APP_ANSWER = 0x8561;  // to the requester: (answer kind, MemSaveAnswer*)

// Answer kinds.
enum : std::uint8_t { MEMSAVE_SAVED = 0, MEMSAVE_NOTHING = 1, MEMSAVE_LEFT = 2 };

// Kinds of save.
enum : std::uint8_t {
    MEMSAVE_KIND_NEW = 0,        // a new entry: name and number asked for
    MEMSAVE_KIND_NUMBER = 1,     // the number given, the name asked for
    MEMSAVE_KIND_AS_GIVEN = 3,   // saved as given (also 4)
    MEMSAVE_KIND_AS_GIVEN_2 = 4,
    MEMSAVE_KIND_SILENT = 11,    // as 1, without notes and retries
};

constexpr std::size_t MEMSAVE_APP_NAME_MAX = 50;
constexpr std::size_t MEMSAVE_APP_NUMBER_MAX = 48;
constexpr std::size_t MEMSAVE_APP_OTHER_MAX = 60;
// The status of the answer to a request that was not served.
constexpr std::uint8_t MEMSAVE_STATUS_BUSY = 33;

// ---- Records ----

// The save parameter record (argument of 0x8560).
struct MemSaveParams {
    void* requester;         // answered with 0x8561, or null
    ucs2_char* name;         // or null; at most 50 characters taken
    ucs2_char* number;       // or null; at most 48
    ucs2_char* other_text;   // or null; at most 60
    std::uint16_t location;  // the entry to add to, 0xFFFF a new one
    std::uint8_t entry_header;
    std::uint8_t memory;     // logical memory, 0xFE the memory in use
    std::uint8_t sub_type;   // the number's type, the other text's field type
    std::uint8_t field_index;
    std::uint8_t kind;       // MEMSAVE_KIND_*
    std::uint8_t follow_up;
};

// The save answer (argument 2 of 0x8561).
struct MemSaveAnswer {
    std::uint16_t location;     // of the saved entry, 0 without one
    std::uint8_t entry_header;
    std::uint8_t memory;
    std::uint8_t left_how;      // 129 left with Back, 128 left otherwise, else 0
    std::uint8_t status;        // 1 success, else the phonebook's status
    std::uint8_t field_index;
};

// ---- The object ----

struct MemSaveApplication {
    const OocClass* cls;
    void* requester;
    MsaveStart* save_request;
    void* save_dialog;  // non-null: busy
};
extern const OocClass MemSaveApplication_Class;

// The static instance.
MemSaveApplication* MemSaveApplication_object();

// The translation of a parameter record (null allowed) into a start record
// with a new field list; false for a kind not known (reported), the start
// record then untouched. The record stays the caller's.
bool msave_wrapper_translate(const MemSaveParams* params, MsaveStart* request, void** requester);
// Frees a parameter record and its texts.
void msave_wrapper_free_params(MemSaveParams* params);
