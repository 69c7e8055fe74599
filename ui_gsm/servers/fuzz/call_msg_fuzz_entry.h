// One input of the call message codec's fuzzing (call_msg_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Every CALL message id the codec may receive, handled or not.
extern const std::uint8_t call_msg_fuzz_ids[];
extern const std::size_t call_msg_fuzz_id_count;

// The first byte picks the message id and the raw length, the rest is the
// received payload (its byte 1 replaced by the picked id). Aborts on a
// wrong result; returns 0.
int call_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
