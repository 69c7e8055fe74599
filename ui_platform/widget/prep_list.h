// Prep lists (growable lists in one memory block, handled through a
// pointer to their count byte) and the input pattern checker of the idle
// editor's key sequences. Both classes have no instances: events go to the
// class descriptors.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// PrepListManager events.
constexpr std::uint16_t PREP_LIST_TAKE = 0x3760;
constexpr std::uint16_t PREP_LIST_NEW = 0x3761;
constexpr std::uint16_t PREP_LIST_APPEND = 0x3762;
constexpr std::uint16_t PREP_LIST_REMOVE = 0x3763;
constexpr std::uint16_t PREP_LIST_FREE = 0x3764;
constexpr std::uint16_t PREP_LIST_CLOSE = 0x3765;
// PrepChecker events.
constexpr std::uint16_t PREP_CHECK_TAKE = 0x8750;
constexpr std::uint16_t PREP_CHECK_EQUAL = 0x8751;
constexpr std::uint16_t PREP_CHECK_MATCH = 0x8752;
constexpr std::uint16_t PREP_CHECK_CLOSE = 0x8753;

extern const OocClass PrepListManager_Class;
extern const OocClass PrepChecker_Class;

// The record of the pattern matcher: flag arrays indexed 1..count.
struct PREP_MATCH {
    std::uint8_t* full;
    std::uint8_t* prefix;
    std::uint8_t length;  // of the input
    std::uint8_t count;   // patterns, written by the matcher
};

// A list: the pointer to its count byte. Element sizes 1, 2, 4 and 8 (a
// list of pointers).
using PrepList = std::uint8_t*;
constexpr unsigned PREP_LIST_HEADER = 4;  // bytes before the count byte
constexpr unsigned PREP_LIST_MAX = 255;

// The operations behind the events; false when memory, the size or the
// index refuses them.
bool prep_list_new(PrepList* list, std::uint16_t element_size);
bool prep_list_append(PrepList* list, const void* element);
bool prep_list_remove(PrepList* list, unsigned index);
void prep_list_free(PrepList list);
unsigned prep_list_count(const std::uint8_t* list);
std::uint16_t prep_list_element_size(const std::uint8_t* list);
// Element i (1-based), unaligned in general: read it with memcpy.
std::uint8_t* prep_list_at(std::uint8_t* list, unsigned i);
const ucs2_char* prep_list_pointer_at(const std::uint8_t* list, unsigned i);

// flags[i] := the i-th string of the list equals s.
void prep_check_equal(std::uint8_t* flags, const std::uint8_t* list, const ucs2_char* s);
// The pattern matcher over a list of pattern pointers.
void prep_check_match(PREP_MATCH* result, const std::uint8_t* patterns, const ucs2_char* input);
