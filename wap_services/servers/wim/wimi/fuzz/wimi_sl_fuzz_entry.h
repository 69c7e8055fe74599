// One input of the card command layer's fuzzing (wimi_sl_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 chooses the operations (low two bits: open the application, select
// a path, read or write; bit 2: a second context queues a read behind it),
// byte 1 the channel and byte 2 the buffer size; a path of bytes 3 and 4's
// length follows. The rest are the card's answers, each a 16-bit length (modulo
// 300) and that many bytes (response data and status word; a length below 2 stands
// for a transport error of the next byte's value), handed to whichever
// context is at the head of the queue until no operation runs. Every
// command stays within the command buffer, no answer is written past a
// buffer, everything is freed; aborts on a broken rule; returns 0.
int wimi_sl_fuzz_one(const std::uint8_t* data, std::size_t size);

// Commands the last input's operations sent.
std::size_t wimi_sl_fuzz_commands();
