// The fuzz entry of the phonebook answer reader of use details
// (udd_memory_in_use), shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are the payload of a received message (byte 0 the transaction,
// byte 1 the message id), in a message of exactly that size. Reads the
// memory in use from it and aborts when an answer that is not message 0x22
// gives one. Returns 0.
int udd_answer_fuzz_one(const std::uint8_t* data, std::size_t size);
