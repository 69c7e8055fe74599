// One input for the tone objects' readers. Byte 0 selects: 0 walks the rest
// as a note sequence for request 8 (on a block of exactly its size); 1 and 2
// drive a note sequence or a MIDI object (without partners: what it sends
// is dropped) with a series of requests and partner messages of arbitrary
// keys and payloads taken from the rest.
// Returns 0; a crash or a sanitizer report is the failure.
#pragma once

#include <cstddef>
#include <cstdint>

int srvtone_objects_fuzz_one(const std::uint8_t* data, std::size_t size);
