// One input of the screen saver's decoder fuzzing (screen_saver_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the decoder the rest is given to: 0 the stored
// settings record (decoded, encoded and decoded again: the same fields,
// and a user-defined code's seconds taken from the code), 1 the time
// server's clock settings answer (a format of 0 to 255 without reading
// past the bytes), 2 the panel server's display context (a kind of 0 to
// 3). Aborts on a broken result; returns 0.
int scrsaver_fuzz_one(const std::uint8_t* data, std::size_t size);
