// Stand-in for the phonebook save application of the contacts applications
// ("MemSaveApplication", a static object): it takes the save request 0x8560
// with its record, records it, frees the name and number it is handed and
// answers the requester 0x8561 (outcome, result record) as a test set: at
// once (outcome 0, stored, by default) or when the test answers a held
// request. It stores nothing. Deleted by the issue that builds the contacts
// applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

// (save request record): takes the name, the number and the third string
// (os_block_alloc strings), which it frees; the record stays the
// requester's until the answer.
constexpr std::uint16_t MEMSAVE_SAVE = 0x8560;
// (outcome, result record) to the requester: 0 stored, 1 or 2 not stored.
// The result record (MEMSAVE_RESULT, os_block_alloc) passes to the receiver.
constexpr std::uint16_t MEMSAVE_ANSWER = 0x8561;
constexpr std::size_t MEMSAVE_NAME_MAX = 50;
constexpr std::size_t MEMSAVE_NUMBER_MAX = 48;

struct MEMSAVE_REQUEST {
    void* requester;
    ucs2_char* name;
    ucs2_char* number;
    ucs2_char* third;       // an e-mail address, or null
    std::int16_t location;  // -1: a new entry
    std::uint8_t memory;    // 255
    std::uint8_t place;     // 254
    std::uint8_t numberType;  // 10
    std::uint8_t unset[4];
    std::uint8_t flags;     // 128
    std::uint8_t kind;      // mode: 0, 1, 3, 4 or 11
    std::uint8_t last;      // 0
};

struct MEMSAVE_RESULT {
    std::uint8_t bytes[8];  // byte 5: the status
};

void* mem_save_application_object();

// ---- Test view (the UI task's) ----
struct MemSaveSeen {
    void* requester;
    std::u16string name, number;  // as copied (cut at 50 and 48)
    bool third;
    std::int16_t location;
    std::uint8_t memory, place, numberType, flags, kind, last;
    std::u16string third_text;  // as copied (cut at 48)
    MEMSAVE_REQUEST* request;   // the record as sent
};
std::vector<MemSaveSeen> mem_save_standin_requests();
// With `hold` the answer waits for mem_save_standin_answer; without, it
// goes back at once with the outcome and status byte.
void mem_save_standin_script(bool hold, OocWord outcome = 0, std::uint8_t status = 1);
// Answers the held request; false when none waits.
bool mem_save_standin_answer(OocWord outcome, std::uint8_t status);
void mem_save_standin_reset();
