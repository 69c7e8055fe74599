// The fuzz entry of the voice mailbox number delegate's answer readers,
// shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the reader (modulo 5): 0 the phonebook's read
// answer, 1 its write answer, 2 the settings store's read answer, 3 the
// SIM information, 4 the call server's check; the rest is the answer's
// payload, given as a received message of exactly those bytes. Aborts when
// a number read is longer than 21 characters or not terminated, when a
// found number is empty, or when blocks are left behind. Returns 0.
int sms_vmbx_number_fuzz_one(const std::uint8_t* data, std::size_t size);
