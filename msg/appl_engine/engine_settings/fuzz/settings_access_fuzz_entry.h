// The fuzz entry of the MMS settings record set's access handler, shared
// by the libFuzzer target and the replay test. It needs the permanent
// memory manager running on a scratch data folder.
//
// Input: records, each
//   operation, record selector, offset (2 bytes, low first; 0xFFFF: -1),
//   n, n data bytes
// each one request of the non-volatile data server to the handler (the
// selector's low bits choose record id 0xE40000, 0xE40001 or another), its
// data in a block of exactly n bytes. After every request record 0 must
// read as 8 bytes whose settings are in their ranges, and a refused write
// must leave it as it was; anything else aborts. Group 0xE4 is cleared at
// the start.
#pragma once

#include <cstddef>
#include <cstdint>

int settings_access_fuzz_one(const std::uint8_t* data, std::size_t size);
