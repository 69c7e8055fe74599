// The servers' answers the information numbers read, over arbitrary bytes:
// each of the readers (the CPHS information, the customer service profile,
// the network's filter, the entry answer) takes exactly those bytes, in a
// buffer of their size.
#pragma once

#include <cstddef>
#include <cstdint>

int infonum_replies_fuzz_one(const std::uint8_t* data, std::size_t size);
