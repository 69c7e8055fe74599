// The phone message memory PMMMessageMemory: short messages in the phone's
// permanent memory (memory id 2, 150 places), one record each in group
// 0x8C (its phone image) with a status record {status, folder} in group
// 0x8F, an optional name in group 0x8D, and user folders with names in
// group 0x8E (folder f is record f - 6). Location n is record n - 1. A RAM
// index of one entry per place, built from the records at start, answers
// searches, counts and the oldest-message search. Every operation completes
// within the call.
//
// The templates memory (sms_template_memory.h) is a subclass with its own
// groups.
#pragma once

#include <cstdint>

#include "sms_memories.h"

constexpr std::uint8_t SMS_PMM_MESSAGES = 0x8C;
constexpr std::uint8_t SMS_PMM_NAMES = 0x8D;
constexpr std::uint8_t SMS_PMM_FOLDERS = 0x8E;
constexpr std::uint8_t SMS_PMM_STATUS = 0x8F;
constexpr std::uint8_t SMS_PMM_SIM_TEXTS = 0x96;  // the SIM memory's text cache
constexpr std::uint16_t SMS_PHONE_CAPACITY = 150;

// Private events of the permanent-memory memories.
constexpr std::uint16_t PMM_MM_LOAD_MESSAGE = 0x31A1;   // (location, out PMM status byte): stored message or 0
constexpr std::uint16_t PMM_MM_READ_STATUS = 0x31A2;    // (location, out status, out folder): PMM status
constexpr std::uint16_t PMM_MM_DROP_STATUS = 0x31A3;    // (location): PMM status
constexpr std::uint16_t PMM_MM_NEXT_RECORD = 0x31A4;    // (cursor in and out): PMM status
constexpr std::uint16_t PMM_MM_FREE_PLACES = 0x31A6;
constexpr std::uint16_t PMM_MM_INDEX_IF_USED = 0x31A9;  // (stored message)
constexpr std::uint16_t PMM_MM_INDEX_HEADER = 0x31AA;   // (header with location)
constexpr std::uint16_t PMM_MM_SEARCH_HEADER = 0x31AD;  // (header with location): the header a search tests

// One entry per place, filled from the message's header.
struct SmsPhoneIndexEntry {
    std::uint8_t status;  // SMS_STATUS_UNREADABLE until loaded; 0 erased
    std::uint8_t mr;
    std::uint8_t pid;
    std::uint8_t type;
    std::uint8_t folder;
    std::uint8_t centre[SMS_HEADER_ADDRESS_BYTES];
    std::uint8_t party[SMS_HEADER_ADDRESS_BYTES];
    std::uint8_t time_stamp[7];
    std::uint8_t parts;
    std::uint8_t sequence;
    std::uint16_t reference;
};

struct PMMMessageMemory {
    MessageMemory mm;
    std::uint8_t message_group;
    std::uint8_t name_group;
    SmsPhoneIndexEntry* index;  // the phone memory's; null in the templates memory
    std::uint8_t replacement;   // the templates memory's replacement flag
};

extern const OocClass PMMMessageMemory_Class;

// The phone memory's search from the selection's location (folder 5 not
// refused), walking the records with PMM_MM_NEXT_RECORD and testing the
// headers of PMM_MM_SEARCH_HEADER: 1 found (the selection's location set,
// `header` filled when given), else 0. For the templates memory's own.
OocWord pmm_mm_search(void* memory, SmsSelection* selection, SmsMessageHeader* header);
