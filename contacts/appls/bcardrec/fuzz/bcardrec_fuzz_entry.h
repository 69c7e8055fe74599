// The number cleaning of received cards over any UCS-2 text: the input's
// bytes in pairs are the units (host order), cleaned in a buffer of exactly
// that many units. What stays is only the kept characters, in order,
// terminated inside the buffer, and cleaning it again changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

int bcardrec_fuzz_one(const std::uint8_t* data, std::size_t size);
