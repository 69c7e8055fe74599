// The call-control response parser's fuzz entry: the card's answer to the
// call-control envelope, as the fuzz target and the replay test feed it.
#pragma once

#include <cstddef>
#include <cstdint>

// Input byte 0 picks the requested kind and whether SS strings the card
// gives back count as supplementary services; the rest is the response.
// Aborts when the result record breaks its bounds; returns 0.
int upl_atk_cc_fuzz_one(const std::uint8_t* data, std::size_t size);
