// One fuzz input: a reading or browsing request of arbitrary bytes (the
// first byte chooses which of the eight) answered on a small fixed calendar.
#pragma once

#include <cstddef>
#include <cstdint>

int cldr_req_read_fuzz_one(const std::uint8_t* data, std::size_t size);
