// One input for the catalogue requests and the profile's settings: the
// input is a run of messages, each a length byte and that many payload bytes
// (cut at the input's end); byte 1 of each picks the request (taken modulo
// the table of catalogue requests and the profile's answer and indication).
// Each goes to the handler on a permanent memory and a pack of our tones in
// a scratch folder of this process; each answer must be one the client's
// unpack routines read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

void srvtone_catalogue_fuzz_one(const std::uint8_t* data, std::size_t size);

// The input that makes the given payloads (each at most 255 bytes).
std::vector<std::uint8_t> srvtone_catalogue_fuzz_input(const std::vector<std::vector<std::uint8_t>>& messages);

// Test view: the answers caught so far, and the stored tunes there are now.
unsigned long srvtone_catalogue_fuzz_answers();
unsigned srvtone_catalogue_fuzz_stored();
