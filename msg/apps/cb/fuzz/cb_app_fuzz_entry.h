// The fuzz entry of the cell broadcast application's readers: the first
// byte chooses the input, the rest is its bytes: 0 a SIM reply to the read
// of the topic ids (with the capacity from the second byte), 1 a network
// reply or indication (its cell and status records), 2 a page indication
// (its page and text). Returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

int cb_app_fuzz_one(const std::uint8_t* data, std::size_t size);
