// Stand-in for the query dialog of the message applications (the real one
// comes with them): a caller creates it for itself, starts it with 0x9091
// and its parameter block (kept, not copied) and may close it with 0x9090.
// It answers the caller with 0x9093 (reason 4) after writing a text into
// the block's buffer, or 0x9092 with reason 1 or 2, as a test says; a close
// answers 0x9092 with reason 3.
#pragma once

#include <cstdint>
#include <string>

#include "ooc.h"
#include "ucs2.h"

// The parameter block of a query (zeroed by the caller).
struct QueryParams {
    std::uint32_t soft_keys[2];  // text ids of the two soft keys
    char16_t* buffer;            // the text: its start value, then the answer
    std::uint16_t max_length;    // characters the answer may have
    std::uint8_t editor_kind;
    std::uint8_t flags;
    std::uint8_t case_byte;      // 2: initial capital
    std::uint8_t reserved[3];
    std::uint32_t prompt;        // text id
    std::uint32_t more[5];
    const ucs2_char* prompt_text;  // a prompt given as a string (prompt 0), or null
    void* extra;                 // a block for the editor (an e-mail address's phonebook fetch), or null
};

constexpr std::uint16_t QUERY_DELEG_CLOSE = 0x9090;
constexpr std::uint16_t QUERY_DELEG_START = 0x9091;
constexpr std::uint16_t QUERY_DELEG_NO_WORD = 0x9092;
constexpr std::uint16_t QUERY_DELEG_WORD = 0x9093;

void* query_delegApplication_create(OocWord unused, void* caller);

// The block of the open query (null when none is open), as started.
const QueryParams* query_deleg_open();
// The text the open query was started with.
std::u16string query_deleg_start_text();
// Answers the open query with a text (cut to the block's maximum) and ends
// it; false when none is open.
bool query_deleg_answer(const std::u16string& text);
// Ends the open query without a word (reason 1 or 2); false when none.
bool query_deleg_cancel(OocWord reason);
// How many queries were started since the last reset.
int query_deleg_started();
void query_deleg_reset();
