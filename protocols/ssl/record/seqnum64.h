// The 64-bit sequence number of the record layer, kept as the record MAC
// takes it: 8 bytes, big-endian (byte 0 most significant).
#pragma once

#include <cstdint>

// Sets all 8 bytes to 0; returns the counter.
std::uint8_t* SeqNum64_Clear(std::uint8_t* counter);
// Adds 1 in place; a carry out of byte 0 is dropped (the counter wraps to 0).
void SeqNum64_Increment(std::uint8_t* counter);
