// The copy menu's reading of the phonebook's replies (memory status, entry
// read, property get): the input is the reply's payload.
#pragma once

#include <cstddef>
#include <cstdint>

int mcopy_fuzz_one(const std::uint8_t* data, std::size_t size);
