// The phonebook replies the erase delegates and the memory status read,
// over arbitrary bytes: byte 0 chooses the reply (even: the memory status
// 0x04, odd: the availability 0x02), the rest is its payload, in a message
// of exactly those bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int erase_replies_fuzz_one(const std::uint8_t* data, std::size_t size);
