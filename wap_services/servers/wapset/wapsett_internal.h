// Shared between the settings store's sources (not for its users).
#pragma once

#include <cstdint>

#include "wapsett_store.h"

// A row of the settings types' table.
struct WapSettTypeRow {
    std::uint32_t type;  // 2 ends the table
    std::uint8_t setCount;
    const WapFullSet* const* defaults;  // null-terminated, one per leading set index
    const WapFullSet* fallback;
};

// The row of a type (null when unknown), its row number (its record in
// group 34) and the global set number of its set 0.
const WapSettTypeRow* WapSett_TypeRow(std::uint8_t type, std::uint8_t* row, std::uint8_t* firstGlobal);
