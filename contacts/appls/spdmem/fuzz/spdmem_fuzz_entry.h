// One input of the speed dials' fuzz target: a message of the input's bytes
// given to the emergency-call text function and read as the speed dials
// read the phonebook's read, write, erase and empty-location replies. Used
// by the target and replayed by the tests.
#pragma once

#include <cstddef>
#include <cstdint>

int spdmem_fuzz_one(const std::uint8_t* data, std::size_t size);
