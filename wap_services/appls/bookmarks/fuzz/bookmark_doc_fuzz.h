// One input of the bookmark document fuzz target: the bytes as a received
// WBXML bookmark document through the reader. The entry it fills is checked
// and freed.
#pragma once

#include <cstddef>
#include <cstdint>

// The reader's result; aborts when it breaks a rule of the reader (a result
// other than 0 or 1, strings left after a refusal, a found bookmark without
// both strings).
int bookmark_doc_fuzz_one(const std::uint8_t* data, std::size_t size);
