// The copy to calendar's reading of the calendar server's answers (0x96,
// 0x66) and of note writes (0x65) over arbitrary bytes: data[0] picks the
// reader, the rest is the message.
#pragma once

#include <cstddef>
#include <cstdint>

int cldr_copyto_fuzz_one(const std::uint8_t* data, std::size_t size);
