// One input of the fuzzing of the upper layer's EF parser
// (upl_files_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input: a byte picking the file (upl_files_fuzz_files, by index), a
// byte of conditions (bit 0: the current DF is 0x7F20, bit 1: the
// proprietary DF is present, bits 2 and 3: the card's phase, bit 4: the
// IMSI is held), then the file's contents. Aborts when a bound of the
// parsed data does not hold; returns 0.
int upl_files_fuzz_one(const std::uint8_t* data, std::size_t size);
// The files the parser knows, and their count.
extern const std::uint16_t upl_files_fuzz_files[];
extern const std::size_t upl_files_fuzz_file_count;
