// The inbox's fuzz inputs, shared by the libFuzzer targets and the replay of
// their seeds in the tests.
//
// Documents: the bytes as an SI and as an SL document. Records: the bytes as
// a stored SI and a stored SL, decoded directly and then stored in the
// inbox's groups (an SI the only one of the list) and read, walked, listed
// and added to through the store. Each call checks what a valid result
// promises (actions, string limits, nothing left allocated on failure) and
// aborts when a promise is broken.
#pragma once

#include <cstddef>
#include <cstdint>

// The phone memory once per process.
void inbox_fuzz_memory_start();
// Also a permanent memory (on the data folder named already, else on a new
// one in the temporary folder) with an empty inbox store.
void inbox_fuzz_store_start();

// Whether the bytes were a valid SI (bit 0) and a valid SL (bit 1).
unsigned inbox_fuzz_document(const std::uint8_t* data, std::size_t size);
// Whether the bytes were a readable SI record (bit 0) and SL record (bit 1).
unsigned inbox_fuzz_record(const std::uint8_t* data, std::size_t size);

// The phone memory blocks in use.
std::uint32_t inbox_fuzz_live_blocks();
