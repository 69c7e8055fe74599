// The crypto layer's DER key reader on arbitrary bytes: a key it takes
// exports, encodes again and reads again into the same key, and the public
// operations on it refuse what they cannot do without harm.
#pragma once

#include <cstddef>
#include <cstdint>

// 0, or abort() on a broken invariant.
int cryptolib_key_fuzz_one(const std::uint8_t* data, std::size_t size);
