// Stand-in for the calendar's copy application (cldr_copy_standin_create):
// one at a time (creation gives null while one lives or while a test holds
// it busy). Started with 0x96E0, the owner's 68-byte calendar note and a
// reference to the owner's result word; it keeps a copy of the note,
// answers 0x96E2 with a 4-byte result record (first word the result a test
// set: 1 exit, 2 back; the record the owner's, copied during the call) and
// then 0x96E3 (closed), and is gone by then. 0x8460 ends it without an
// answer. Deleted by the issue that builds the calendar applications.
// Its entry points and records carry names of their own, so the callers not
// switched yet and those already on the real dialog (msg/apps/sms) share
// one program.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t CLDR_COPY_START = 0x96E0;
constexpr std::uint16_t CLDR_COPY_RESULT = 0x96E2;
constexpr std::uint16_t CLDR_COPY_CLOSED = 0x96E3;
constexpr std::uint16_t CLDR_COPY_END = 0x8460;
constexpr std::size_t CLDR_NOTE_BYTES = 68;

void* cldr_copy_standin_create(OocWord object, void* owner);

// ---- Test script ----
void cldr_copy_standin_reset();
void cldr_copy_standin_busy(bool busy);
void cldr_copy_standin_result(std::uint32_t result);  // answered at each start (default 2)
std::vector<std::array<std::uint8_t, CLDR_NOTE_BYTES>> cldr_copy_standin_notes();
