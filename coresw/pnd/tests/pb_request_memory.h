// Record-keeping memories for the request handlers' tests: the fixture's
// test memories (pb_server_double.h) switched to a class that also keeps
// records and answers the record, field, status and administration events
// of a persistent memory as the real memories do for what the handlers
// use: writes pick the first free location for 0xFFFF and answer 0x2F when
// full, 0x33 for a free location and 0x34 for one outside 1..capacity, an
// erase of everything in an empty memory answers 0x30 unless forced, a read
// walks an order (1 by location, 2 by name, 3 by number: one entry per
// number field) with the iterator's walk modes and wraps round at its end.
// The compare managers are the real ones (the fixed dialling numbers' for
// memory 7).
//
// Runs in the server's task (pbt::in_server or the fixture's `prepare`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pb_record.h"
#include "pb_server_double.h"

namespace pbr {

// Switches every memory of the standard table to the record-keeping class
// with an empty store, the real compare managers and the default field
// tables; call after pbd::reset_and_register.
void install();

// The stored records (the store owns them).
void put(std::uint8_t memory, std::uint16_t location, const std::u16string& name,
         const std::vector<std::u16string>& numbers = {});
Record* get(std::uint8_t memory, std::uint16_t location);
unsigned used(std::uint8_t memory);
std::u16string name_of(const Record* record);
// The orders a memory has (default {1, 2, 3}).
void orders(std::uint8_t memory, const std::vector<std::uint8_t>& kinds);
// The status the next call of `event` on the memory answers (once), in
// place of its normal work.
void fail_next(std::uint8_t memory, std::uint16_t event, std::uint8_t status);
// The arguments of the last calls.
std::uint8_t last_reset_which(std::uint8_t memory);
std::uint8_t last_resort_only_if_needed(std::uint8_t memory);
unsigned default_field_calls(std::uint8_t memory);
unsigned preserve_calls(std::uint8_t memory);

}  // namespace pbr
