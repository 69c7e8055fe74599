// The erase menu's reader of the memory-availability reply (0x02) over
// arbitrary bytes: the input is the reply's payload.
#pragma once

#include <cstddef>
#include <cstdint>

int merase_fuzz_one(const std::uint8_t* data, std::size_t size);
