// uddApplication (use details): picks the phone numbers, e-mail addresses
// or web addresses out of a message's text and lets the user act on one:
// call, save, add to a contact, write a message, open or bookmark.
//
// The owner creates it, sends 0x6124 (null: the user chooses the kind;
// else a record whose first byte chooses it: 1 numbers, 2 e-mail
// addresses, 4 web addresses, other numbers). When asked for the text
// (0x6125) the owner sends each part as 0x6122 (UCS-2 pointer, read while
// the event runs) followed by 0x6121, then one more 0x6121 and 0x6120. The
// end is 0x6126 (backed out without using a detail) or 0x6127 (finished
// otherwise); neither has arguments, and the instance then deletes itself.
// In Starting the owner may cancel with 0x6123 (answered 0x6127). One
// instance lives at a time: uddApplication_create gives null while one
// lives.
#pragma once

#include <cstdint>

#include "ooc.h"

// ---- Events ----
constexpr std::uint16_t UDD_TEXT_END = 0x6120;      // owner: end of the text
constexpr std::uint16_t UDD_PART_END = 0x6121;      // owner: end of a text part
constexpr std::uint16_t UDD_TEXT_PART = 0x6122;     // owner: a text part (const ucs2_char*)
constexpr std::uint16_t UDD_CANCEL = 0x6123;        // owner, in Starting
constexpr std::uint16_t UDD_START = 0x6124;         // owner: start (null or UddStart*)
constexpr std::uint16_t UDD_WANT_TEXT = 0x6125;     // to the owner: send the texts
constexpr std::uint16_t UDD_ENDED_BACK = 0x6126;    // to the owner: backed out
constexpr std::uint16_t UDD_ENDED = 0x6127;         // to the owner: finished otherwise

// The start record of 0x6124 (the owner's; read while the start runs).
struct UddStart {
    std::uint8_t kind;  // 1 numbers, 2 e-mail addresses, 4 web addresses
};
enum : std::uint8_t { UDD_START_NUMBERS = 1, UDD_START_EMAILS = 2, UDD_START_WEB = 4 };

extern const OocClass uddApplication_Class;

// Use details for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* uddApplication_create(OocWord object, void* owner);
