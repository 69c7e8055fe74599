// One input for the contrast object's readers of the messages other tasks
// send it: a sequence of messages, each {key selector, length, payload}:
// selector bit 0 and 1 choose a client request (0x0E05), a read answer
// (0x4306) or a write answer (0x4308) of the non-volatile data server. The
// client is a proxy of the target's own that takes the answers; the
// object's requests to the data server are dropped (it has no sender).
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many answers reached the client.
unsigned contrast_fuzz_one(const std::uint8_t* data, std::size_t size);
