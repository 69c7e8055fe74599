// The energy management's 89 field-test items: the table the monitor's
// field-test library reads through, and the texts of the log lines.
#pragma once

#include <cstdint>

#include "MonitorFieldTest.h"

const MonFtdItem* em_ftd_items();
std::uint16_t em_ftd_item_count();
// The item with the id, or null.
const MonFtdItem* em_ftd_item(std::uint16_t id);
// Reads an item into `out` (room for 256 bytes): its size (0 for an unknown
// id). Integers big-endian; texts with their terminating zero.
std::uint8_t em_ftd_read(std::uint16_t id, std::uint8_t* out);
