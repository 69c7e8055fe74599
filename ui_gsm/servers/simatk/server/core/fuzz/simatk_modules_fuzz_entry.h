// One input of the toolkit modules' fuzzing (simatk_modules_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input drives both modules outside any task: messages of every key
// they take (set-ups, the SET UP CALL data, SS and USSD requests, the bypass
// ids from this and other devices, the SIM server's states, the toolkit's
// status) with arbitrary bytes, and answers to their pending call-control
// requests, packed from arbitrary records or raw; and the dial-string
// parser and the SS string builder on arbitrary strings. Aborts when a slot
// outlives its answer, a table is overrun or a memory block is left over;
// returns 0.
int simatk_modules_fuzz_one(const std::uint8_t* data, std::size_t size);
