// Stand-in for the contacts applications' save-to-phonebook dialog
// (msave_dlgApplication): 0x97E0 with a save block records the kind and the
// texts it would offer; the dialog stays until a test ends it, then answers
// its owner 0x97E1 with the result the test gives and goes. It stores
// nothing. Deleted by the issue that builds the contacts applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

// (save block): the block stays the owner's until the answer.
constexpr std::uint16_t MSAVE_DLG_START = 0x97E0;
// (result) to the owner; the dialog is gone afterwards.
constexpr std::uint16_t MSAVE_DLG_RESULT = 0x97E1;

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

void* msave_dlgApplication_create(OocWord memory, void* owner);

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
