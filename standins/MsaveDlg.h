// Stand-in for the contacts applications' save-to-phonebook dialog
// (msave_dlgApplication): 0x97E0 with a save block records the kind and the
// texts it would offer; the dialog stays until a test ends it, then answers
// its owner 0x97E1 with the result the test gives and goes. It stores
// nothing. Deleted by the issue that builds the contacts applications.
//
// Its owners that hand it a phonebook field list (the contacts applications'
// MsaveStart, whose layout the save block shares) have it take the record
// as such once a test says so (msave_dlg_standin_take_fields); it then
// records the request and the fields, and a test ends it with an
// MsaveResult (msave_dlg_standin_finish). A test may also have its create
// refuse (null), as a dialog that exists already does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kmf_params.h"
#include "../contacts/appls/msave/msave_dlg.h"
#include "ooc.h"
#include "ucs2.h"

// 0x97E0 (save block or start record) and 0x97E1 (result) as the real
// dialog has them, with its records.

// Sub-block ids of the save block's sequence, and the mark each carries.
constexpr std::uint8_t MSAVE_SUB_NAME = 7;
constexpr std::uint8_t MSAVE_SUB_EMAIL = 8;
constexpr std::uint8_t MSAVE_SUB_NUMBER = 11;
constexpr std::uint8_t MSAVE_MARK = 128;
// The kinds: name and number, or with an e-mail address.
constexpr std::uint8_t MSAVE_KIND_NUMBER = 3;
constexpr std::uint8_t MSAVE_KIND_EMAIL = 4;
constexpr std::uint8_t MSAVE_SEQUENCE_FIRST = 254;
constexpr std::uint8_t MSAVE_SEQUENCE_LAST = 0xFF;

struct MSAVE_SUB_BLOCK {
    std::uint8_t id;
    std::uint8_t mark;  // 128
    ucs2_char* text;    // null: empty
};
// The sequence {254, 0xFF, count, sub-blocks}.
struct MSAVE_SEQUENCE {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t count;
    MSAVE_SUB_BLOCK items[3];
};
// The save block {kind, 128, sequence, 1, 0}.
struct MSAVE_BLOCK {
    std::uint8_t kind;
    std::uint32_t mark;
    MSAVE_SEQUENCE* sequence;
    std::uint8_t one;
    std::uint8_t zero;
};

// Named apart from the real save dialog's create (contacts/appls/msave)
// while these callers still meet the stand-in.
void* msave_dlg_standin_create(OocWord memory, void* owner);

// ---- Test view ----
struct MsaveSeen {
    std::uint8_t kind;
    std::uint32_t mark;
    std::uint8_t first, last, one, zero;
    std::vector<std::uint8_t> ids;        // in order
    std::vector<std::uint8_t> marks;
    std::vector<std::u16string> texts;
};
std::vector<MsaveSeen> msave_dlg_standin_started();
// Ends the open dialog with 0x97E1 (result); false when none is open. The
// UI task's.
bool msave_dlg_standin_end(OocWord result);
int msave_dlg_standin_alive();
void msave_dlg_standin_reset();

// The field-list owners' view.
void msave_dlg_standin_take_fields(bool on);
void msave_dlg_standin_refuse(bool refuse);
struct MsaveFieldSeen {
    std::uint8_t id, index, number_type;
    std::u16string text;
};
struct MsaveStartSeen {
    std::int32_t mode;
    std::uint8_t field_index, notes, follow_up;
    std::uint8_t memory;
    std::uint16_t location;
    std::vector<MsaveFieldSeen> fields;
};
std::vector<MsaveStartSeen> msave_dlg_standin_field_starts();
// Ends the open dialog with an MsaveResult: `entry` a copy of the field list
// given, with `memory` and `location` in its header, when `with_entry`;
// null for no result record at all when `no_record`. False when none is
// open. The UI task's.
bool msave_dlg_standin_finish(std::uint32_t code, std::uint8_t field_index, std::uint8_t status, bool with_entry,
                              std::uint8_t memory, std::uint16_t location, bool no_record = false);
