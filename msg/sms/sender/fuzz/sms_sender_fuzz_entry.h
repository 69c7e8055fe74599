// One input of the sender's intake of requests (sms_sender_fuzz.cpp and
// the replay of its seeds in the sender's tests).
#pragma once

#include <cstddef>
#include <cstdint>

int sms_sender_fuzz_one(const std::uint8_t* data, std::size_t size);
