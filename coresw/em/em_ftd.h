// The energy management's 89 field-test items: the table the monitor's
// field-test library reads through, and the texts of the log lines.
#pragma once

#include <cstdint>

#include "mon_ftd.h"

// An item: id, type (0 byte, 1 16-bit, 2 32-bit, 3 text), 1, the refresh
// period and its reader. A reader returns the value's size; it writes the
// value (big-endian), a text reader also its size into the byte before the
// buffer.
struct EmFtdItem {
    std::uint16_t id;
    std::uint8_t type;
    std::uint8_t one;
    std::uint16_t refresh;
    std::uint8_t (*reader)(std::uint8_t* buffer);
};

const EmFtdItem* em_ftd_items();
std::uint16_t em_ftd_item_count();
// The item with the id, or null.
const EmFtdItem* em_ftd_item(std::uint16_t id);
// The items as the monitor's field-test engine reads them.
const MonFtdItem* em_ftd_engine_items();
// Reads an item into `out` (room for 256 bytes): its size (0 for an unknown
// id). Integers big-endian; texts with their terminating zero.
std::uint8_t em_ftd_read(std::uint16_t id, std::uint8_t* out);
