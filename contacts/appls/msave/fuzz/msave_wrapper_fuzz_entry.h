// One input into MemSaveApplication's translation of a save parameter
// record: bytes 0 to 7 the record's kind, sub type, field index, memory,
// header byte, location (2) and which texts it has (bits 0 to 2: other
// text, name, number); the rest split in three by bytes 8 and 9 into the
// texts (UCS-2, each in a block of exactly its units and a terminator).
// Run in the UI task (or a bare framework) with the memory ready.
#pragma once

#include <cstddef>
#include <cstdint>

int msave_wrapper_fuzz_one(const std::uint8_t* data, std::size_t size);
