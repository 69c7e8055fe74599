// The fuzz entry of the new-message notifier's reply readers: the input's
// first byte chooses the reply (0 the memory status 0x09, 1 the count 0x21,
// others the read reply 0x23), the rest is the reply, read from a block of
// exactly its size. Aborts when a result breaks its rules; 0 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

int smssn_fuzz_one(const std::uint8_t* data, std::size_t size);
