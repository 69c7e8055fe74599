// One input of the versit decoders' fuzz target: byte 0 picks the decoder,
// byte 1 the chunk size (0: one chunk), the rest are the bytes, decoded
// chunk by chunk. Each chunk lies in a block of exactly its length (plus the
// terminator where the decoder reads a terminated text), so that a read past
// it is seen. 0 when every check held; a broken check aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int versit_decode_fuzz_one(const std::uint8_t* data, std::size_t size);
