// One input for the ringing-tone decoder: the whole input is the bit stream.
// The result always holds a sequence that starts with the fixed head, ends
// with code 11 inside its 400 bytes and walks cleanly, the block's last byte
// 0, the error flag 0 and a terminated title. Returns 0; a broken property
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int ringtone_fuzz_one(const std::uint8_t* data, std::size_t size);
