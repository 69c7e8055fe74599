// Stand-in for the packed UCS-2 string lists of the WTA and download
// services (they come later): a 16-bit count, then each string with its
// terminator, every 16-bit value most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes the strings take packed.
std::size_t ucs2_list_packed_size(const std::uint16_t* const* strings, unsigned count);
// Packs them at `out` (ucs2_list_packed_size bytes); returns the bytes written.
std::size_t ucs2_list_pack(std::uint8_t* out, const std::uint16_t* const* strings, unsigned count);
