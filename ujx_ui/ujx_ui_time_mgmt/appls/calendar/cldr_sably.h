// The calendar (cldr_sablyApplication): the month view, the note list of a
// day, the note viewer, the day and month options, the calendar settings
// and the operations on a note (new, edit, move, copy, delete, repeat,
// send), as the user meets them. It opens no panel of its own: every
// screen is another application or common dialog that it creates, starts
// with a parameter block and awaits.
//
// Created on demand (start id 0x99) by the calendar launcher, one at a
// time. The owner sends CLDR_SABLY_START with a CldrSablyStart; when the
// user leaves, the calendar sends CLDR_SABLY_EXIT with a pointer to its
// 32-bit exit code to the owner once and ends itself. A calendar created
// without an owner runs and ends without a report.
//
// It talks to the calendar server (resource 0x13), keeps the time server's
// (resource 0x19) classes 2 and 4 registered while it runs and tells the
// menu server (resource 0x18) when the user leaves with the exit key.
#pragma once

#include <cstdint>

#include "ooc.h"

// ---- Events ----

constexpr std::uint16_t CLDR_SABLY_START = 0x89C1;      // from the owner: (const CldrSablyStart*)
constexpr std::uint16_t CLDR_SABLY_EXIT = 0x89CA;       // to the owner: (const std::uint32_t* exit code)
constexpr std::uint16_t CLDR_SABLY_TERMINATE = 0x8460;  // to itself

constexpr std::uint16_t CLDR_SABLY_START_ID = 0x99;

// The start block (8 bytes, copied).
struct CldrSablyStart {
    std::uint32_t shortcut;  // not 0: started from the launcher's shortcut
    std::uint32_t spare;
};
static_assert(sizeof(CldrSablyStart) == 8);

// Exit codes.
constexpr std::uint32_t CLDR_SABLY_EXIT_BACK = 0;  // back from the month view or the start-up date question
constexpr std::uint32_t CLDR_SABLY_EXIT_END = 1;   // the exit key anywhere, or a step failed
constexpr std::uint32_t CLDR_SABLY_EXIT_TODO = 2;  // the to-do list was chosen

// Creates the calendar with the object number (0: its start-table number
// CLDR_SABLY_START_ID) and the owner (null: none); null, and nothing done,
// while one exists.
void* cldr_sablyApplication_create(unsigned long object, void* owner);
extern const OocClass cldr_sablyApplication_Class;

struct cldr_sablyApplication;
// The living instance, or null (tests).
cldr_sablyApplication* cldr_sably_current();
