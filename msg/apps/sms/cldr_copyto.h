// Copy to calendar: stores a caller's prepared calendar note. It asks the
// user for the date with the date picker, lets the user adjust it in the
// date editor (unless the caller's date query mode is 1), obtains a new
// note id from the calendar server (resource 0x13), writes the note, shows
// the outcome as a note and reports a result code to its owner. It opens no
// panel of its own. One instance at a time.
//
// The owner starts it with 0x96E0 (CldrNote*, const uint32_t* date query
// mode), a save request (0x65) whose subject is the text to copy. The note
// stays the owner's: the dialog changes it in place (type, icon, id, dates,
// category 0 and the reserved fields cleared; a subject of at most 160
// units while it runs, the owner's length given back before the result) and
// the owner frees it after the result. 0x96E2 (const uint32_t* result, valid during
// the call) then 0x96E3 (gone). 0x8460 from the owner dismisses it without
// a result (0x96E3 still comes).
#pragma once

#include <cstdint>

#include "cldr_msg.h"
#include "ooc.h"

constexpr std::uint16_t CLDR_COPY_START = 0x96E0;
constexpr std::uint16_t CLDR_COPY_RESULT = 0x96E2;
constexpr std::uint16_t CLDR_COPY_CLOSED = 0x96E3;
constexpr std::uint16_t CLDR_COPY_END = 0x8460;

// Results.
constexpr std::uint32_t CLDR_COPY_DONE = 0;       // a write outcome note ran to its end
constexpr std::uint32_t CLDR_COPY_FAILED = 1;
constexpr std::uint32_t CLDR_COPY_CANCELLED = 2;  // or the memory-full note after the id request

constexpr std::uint32_t CLDR_COPY_NO_DATE_EDITOR = 1;  // date query mode
constexpr std::uint16_t CLDR_COPY_TEXT_MAX = 160;

// Null while an instance exists.
void* cldr_copytoApplication_create(unsigned long object, void* owner);
void* cldr_copytoApplication(unsigned long object, void* owner);
extern const OocClass cldr_copytoApplication_Class;

// Instances alive (tests).
unsigned cldr_copyto_live();
