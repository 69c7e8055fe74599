// Stand-in for the tone browser (tonebrApplication): a caller creates it
// with tonebrApplication_Create, starts it with 0x9AD0 and its parameter
// record and gets 0x9AD1 with a result record it owns (free it with
// tonebr_result_free), after which the browser has gone. Here a test sets
// the answer beforehand (tonebr_standin_set, run in the UI task); without
// one the browse ends with result byte 2 (back).
#pragma once

#include <cstdint>
#include <string>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t TONEBR_START = 0x9AD0;
constexpr std::uint16_t TONEBR_RESULT = 0x9AD1;

// The parameter record, the caller's until the result.
struct TonebrParams {
    const ucs2_char* title;
    const ucs2_char* softkey_1;
    const ucs2_char* softkey_2;
    std::int32_t current_id;  // the current built-in tone, -1 none
    std::uint16_t value_16;
    std::uint8_t value_8;
};
// The result record (a memory block of the receiver's, with its name).
struct TonebrResult {
    ucs2_char* name;  // owned, or null
    std::uint32_t tone_id;
    std::uint32_t tone_kind;
    std::uint8_t result;  // 2 back, 3 exit, others a tone chosen
};
void tonebr_result_free(TonebrResult* r);

void* tonebrApplication_Create(OocWord object, void* caller);

// Test control.
void tonebr_standin_set(const std::u16string& name, std::uint32_t id, std::uint32_t kind, std::uint8_t result);
// The last start's parameters (copied) and the number of starts.
TonebrParams tonebr_standin_last_params();
unsigned tonebr_standin_starts();
void tonebr_standin_reset();
