// The fuzz entry of the SIM read-record answer, shared by the libFuzzer
// target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a read-record answer (0x10) of that many payload bytes.
// Unpacks it into buffers of exactly the phonebook's sizes and puts it into
// the record cache; aborts when the unpacking and the cache disagree on
// whether the answer is whole, when an unpacked text is longer than its
// length byte allows or its buffer holds, when the answer is changed, or
// when the cache keeps other bytes than the answer's. Returns 0.
int simpb_fuzz_one(const std::uint8_t* data, std::size_t size);
