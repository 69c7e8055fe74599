// One input for the panel server's readers of key indications, which other
// devices may send: the first byte chooses the keyboard's (0x0C00) or the
// accessory's (0x1C15) indication, the rest is its payload. The records
// they post go to a sink in the root panel's place.
#pragma once

#include <cstddef>
#include <cstdint>

void panel_key_fuzz_one(const std::uint8_t* data, std::size_t size);
