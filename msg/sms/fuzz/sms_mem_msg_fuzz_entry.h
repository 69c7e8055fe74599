// The fuzz entry of the SMS memory server's request unpacking, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 of `data` picks the request id, the rest is the received request
// (its byte 1 set to that id). Checks what the unpacking promises and aborts
// when it breaks; returns 0.
int sms_mem_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
