// The name comparisons over arbitrary names, collation tables and Chinese
// databases.
#pragma once

#include <cstddef>
#include <cstdint>

// Input: byte 0 the selector (bits 0-1: 0 ordinary, 1 strict, 2 pinyin, 3
// strokes; bit 2 the Chinese comparison's strict flag; bit 3 the second
// table given as the Chinese database as well), bytes 1-2 and 3-4 the
// little-endian sizes of two tables (the language and Chinese table, then
// the default table), the tables' bytes, then two UCS-2 names (low byte
// first) parted by a zero unit. Answers 0.
int pb_collate_fuzz_one(const std::uint8_t* data, std::size_t size);
