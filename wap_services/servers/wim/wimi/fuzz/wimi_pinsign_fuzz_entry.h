// One input of the PIN and signing operations' fuzzing
// (wimi_pinsign_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 chooses the operation (low three bits modulo 6: verify, change,
// unblock, disable, enable, sign; bit 3: a second context queues a
// signature behind it; bit 4: the channel is closed), byte 1 the channel,
// byte 2 the PIN entry's stored length (modulo 16), bytes 3 and 4 the
// lengths of the two PIN values (modulo 12), byte 5 the PIN flags, byte 6
// the key's modulus (times 16 bits), byte 7 the data length (times 2),
// byte 8 the output size (times 2), byte 9 the security environment chosen
// and the one restored on the card. The rest are the card's answers, each
// a 16-bit length (modulo 300) and that many bytes (response data and
// status word; a length below 2 stands for a transport error of the next
// byte's value), handed to the head of the queue until no operation runs.
// Every command is well formed and within the command buffer, no answer
// is written past a buffer, PIN values are wiped once a command carries
// them, everything is freed; aborts on a broken rule; returns 0.
int wimi_pinsign_fuzz_one(const std::uint8_t* data, std::size_t size);

// Commands the last input's operations sent.
std::size_t wimi_pinsign_fuzz_commands();
