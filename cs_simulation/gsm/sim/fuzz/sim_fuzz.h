// The SIM card's readers of outside input under a fuzzer, one input at a
// time: sim_file.txt, sim_data.txt (over a small card of its own), a
// toolkit test script, and a sequence of link frames into the card. Each
// returns 1 when the input was taken whole. The card's answers are checked
// against the longest a T=0 answer can be (procedure byte, 256 data bytes,
// status word); a longer one ends the process.
#pragma once

#include <cstddef>
#include <cstdint>

int sim_file_fuzz_one(const std::uint8_t* data, std::size_t size);
int sim_data_fuzz_one(const std::uint8_t* data, std::size_t size);
int sim_script_fuzz_one(const std::uint8_t* data, std::size_t size);
// The input is frames: a type byte, a length byte, that many bytes (cut at
// the end of the input); type-4 frames (the save request) are left out.
int sim_card_fuzz_one(const std::uint8_t* data, std::size_t size);
