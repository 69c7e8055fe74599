// The fuzz entry of the charset conversions, shared by the libFuzzer target
// and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the charset name: below 0x80 one of the known
// names (in either case), none or an unknown one; from 0x80 its low four
// bits are the length of a name taken from the bytes that follow. The rest
// are the text, in a block of exactly its bytes: it is converted with the
// name, and as UTF-8 and as UCS-2 units, each size function checked
// against what the library's codec writes for the same input and the
// conversions' results against both. A violation aborts; the engine heap
// blocks taken are all given back. Returns 0.
int mms_charset_fuzz_one(const std::uint8_t* data, std::size_t size);
