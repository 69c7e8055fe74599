// The SMS services' fuzz entry: the SMS server's download request (message
// 0x08) read into the upper layer's download record, and the card's result
// turned into the acknowledgement, as the fuzz target and the replay test
// feed them.
#pragma once

#include <cstddef>
#include <cstdint>

// Input byte 0: bit 0 the card's services 26 and 29, bit 1 a result record
// from the rest instead of a request. Every buffer has exactly its size.
// Aborts when a result breaks its bounds; returns 0.
int srv_sms_fuzz_one(const std::uint8_t* data, std::size_t size);
