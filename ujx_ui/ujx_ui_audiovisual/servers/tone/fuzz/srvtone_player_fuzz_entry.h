// One input for the tune player's readers: byte 0 selects, the rest is the
// data. Selector 0 checks the data as a note sequence (srvtone_seq_duration
// with both flags); selector 1 plays it: the next 16 bytes are the play
// request's fields (volumes, note value, transposition, scale row, repeat,
// introduction, vibra, routing, option, tone type), then a 16-bit length
// that may differ from what follows, then the sequence.
// Returns 0; a broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int srvtone_player_fuzz_one(const std::uint8_t* data, std::size_t size);
constexpr unsigned SRVTONE_PLAYER_FUZZ_SELECTORS = 2;
