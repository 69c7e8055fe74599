// The replies the memory settings read, over arbitrary bytes: byte 0
// chooses the reader (0 the phonebook's property-get reply 0x22, 1 its
// property-set reply 0x20, 2 the settings store's read reply 0x03), the
// rest is the reply's payload.
#pragma once

#include <cstddef>
#include <cstdint>

int mselect_fuzz_one(const std::uint8_t* data, std::size_t size);
