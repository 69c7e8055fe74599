// The fuzz entry of the SMS folder and message list's line preparation:
// the first byte picks the reply (0x0F header, 0x13 folder table, 0x21
// message numbers, 0x34 SIM string, 0x23 message text), the rest is the
// reply's bytes; the list's readers and line rules run on it. Returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

int sms_fcd_fuzz_one(const std::uint8_t* data, std::size_t size);
