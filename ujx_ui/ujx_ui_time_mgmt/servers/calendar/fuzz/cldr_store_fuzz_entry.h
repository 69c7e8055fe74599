// One fuzz input: the bytes of a note record, read through a store whose
// permanent memory is those bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int cldr_store_fuzz_one(const std::uint8_t* data, std::size_t size);
