// One input of the fuzzing of the action commands' readers
// (simatk_act_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the reader, the rest is its input: 0 the card's TPDU for the
// SMS server's send request (byte 1 the packing flag, then the TPDU); 1 the
// SMS server's answer 0x03; 2 the call server's CALL_STATUS_RESP; 3 its
// CALL_TERMINATED_RESP. Each reads only inside its input, which lies in a
// block of exactly its size. Aborts on a wrong result; returns 0.
int simatk_act_fuzz_one(const std::uint8_t* data, std::size_t size);
