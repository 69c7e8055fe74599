// One input of the DTMF sender's fuzzing (call_dtmf_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a script of DTMF requests with arbitrary payloads from two
// requesters, network tone events, pause expiries, stops and resets, run on
// the sender and the call server's checks through fake network tones,
// timers and sends. Aborts when a state is impossible, a reference is
// released twice or kept after the end, or memory is left; returns 0.
int call_dtmf_fuzz_one(const std::uint8_t* data, std::size_t size);
