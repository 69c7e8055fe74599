// MM_opt_list_DelegApplication: an options list for a piece of media. The
// owner's option texts, with one empty place where the media object's verbs
// go, are merged with the verbs the media object offers (MO_GET_VERBS) and
// shown through the options list dialog. A chosen verb runs on the media
// object itself; a chosen owner option is reported with its index in the
// owner's own list.
//
// The owner creates it with MM_opt_list_DelegApplication_create(owner) and
// sends it MMOPT_REQUEST with an MMOptListRequest it allocated in phone
// memory (the delegate takes it and frees it at its end). Every result goes
// to the owner as MMOPT_RESULT (a1 a code, a2 for codes 1 and 2 an
// MMOptListResult allocated in phone memory that the owner frees). After
// MMOPT_ENDED the delegate deletes itself.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr unsigned MMOPT_ITEMS_MAX = 30;

// Events.
constexpr std::uint16_t MMOPT_REQUEST = 0x8060;
constexpr std::uint16_t MMOPT_RESULT = 0x8061;
constexpr std::uint16_t MMOPT_TERMINATE = 0x8460;

// Result codes (MMOPT_RESULT's a1).
constexpr OocWord MMOPT_OWNER_OPTION = 1;  // index in the owner's list, the list's value
constexpr OocWord MMOPT_VERB_RESULT = 2;   // word: the media object's value
constexpr OocWord MMOPT_ENDED = 3;
constexpr OocWord MMOPT_BACK = 4;
constexpr OocWord MMOPT_EXIT = 5;

// The owner's request. Text references are text ids (TEXT_ID) or UCS-2
// strings; a null item marks where the verbs go. Zero it before filling it.
struct MMOptListRequest {
    const ucs2_char* items[MMOPT_ITEMS_MAX];
    const ucs2_char* title;
    const ucs2_char* soft_key_1;
    const ucs2_char* soft_key_2;
    std::uint16_t flags;                        // bits 2 and 9 are cleared
    std::uint8_t item_flags[MMOPT_ITEMS_MAX];
    std::uint8_t focus;                         // owner index to focus; 0xFF none
    std::uint8_t count;                         // entries in items
    void* media_object;                         // null: no verbs
    std::uint8_t verb_mode;                     // MO_GET_VERBS' mode
    std::uint8_t skip_first_verb;               // 1: leave out the first verb
};

// Codes 1 and 2 carry this record.
struct MMOptListResult {
    std::uint8_t index;
    std::uint8_t value;
    std::uint8_t reserved[2];
    std::uint32_t word;
};
static_assert(sizeof(MMOptListResult) == 8);

// Creates the delegate for owner (event 0xC003 to its class); returns it.
void* MM_opt_list_DelegApplication_create(void* owner);
