// One input for the start-up presentation: a sequence of steps {selector,
// length, payload}. The selector's low three bits choose what comes in:
// 0 to 5 a message of key 0x0810, 0x0812, 0x1B08, 0x1C11, 0x3501 or 0x7A03
// with the payload, 6 the timer's expiry, 7 a panel event (the payload's
// first byte: 0 opened, 1 closed, else a notification with that code + 142: 2 is 144, 5 is 147).
// The application runs on sinks from its start on; bit 3 of the first
// selector starts it in the quiet start-up mode.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many operations reached the sinks.
unsigned startup_fuzz_one(const std::uint8_t* data, std::size_t size);
