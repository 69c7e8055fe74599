// Stand-in for the phone's options list (the common dialogs come later):
// object 84 of the UI task, which takes the event 0x4291 with a list of
// UCS-2 strings, their count and a flag, and records them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The create function of its start-table entry.
void options_list_create(std::uint16_t object);

struct OptionsListShown {
    std::vector<std::u16string> strings;
    std::uint32_t count;
    std::uint32_t flag;
};
std::vector<OptionsListShown> options_list_shown();

// ---- The options-list dialog (opt_delegApplication) ----
// A caller creates the dialog for itself, starts the list with 0x9050 and
// a pointer to its options record (the dialog copies it) and may close it
// with 0x9051. The dialog answers the caller with 0x9054 (item chosen,
// first argument the item), 0x9052 (closed) or 0x9053 (cancelled); here a
// test says which with opt_deleg_answer.

#include "ooc.h"

// The options record callers fill (zeroed first).
struct OptListDelegStart {
    const void* items[30];  // each points to a text id or to a UCS-2 text
    const void* title;
    const void* texts[2];   // soft-key texts (pointers to text ids)
    std::uint32_t flags;    // callers set 0xA400
    std::uint8_t selected;
    std::uint8_t count;
    std::uint8_t reserved[158];
};
constexpr std::uint32_t OPT_LIST_FLAGS = 0xA400;

constexpr std::uint16_t OPT_DELEG_START = 0x9050;
constexpr std::uint16_t OPT_DELEG_CLOSE = 0x9051;
constexpr std::uint16_t OPT_DELEG_CLOSED = 0x9052;
constexpr std::uint16_t OPT_DELEG_CANCELLED = 0x9053;
constexpr std::uint16_t OPT_DELEG_CHOSEN = 0x9054;

void* opt_delegApplication_create(OocWord unused, void* caller);

// What the dialogs saw: the records they were started with, and whether the
// last one was closed by its caller.
struct OptDelegSeen {
    OptListDelegStart record;
    bool closed;
};
std::vector<OptDelegSeen> opt_deleg_seen();
void opt_deleg_reset();
// Answers the caller of the open dialog with the event (0x9052, 0x9053 or
// 0x9054 with the item) and ends the dialog; false when none is open.
bool opt_deleg_answer(std::uint16_t event, OocWord item = 0);
