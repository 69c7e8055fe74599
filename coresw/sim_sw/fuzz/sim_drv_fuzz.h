// The card's bytes into the SIM character driver and the link layer's
// answer building, one input at a time, in this process: the driver's
// events go straight to the ATR evaluation or the answer building, the
// answers are freed. The checks of the driver's bounds end the process when
// one fails.
#pragma once

#include <cstddef>
#include <cstdint>

// The input: a mode byte (bit 0: an answer to reset, else a T=0 command;
// bit 1: the raw APDU path; bits 2 to 4: the class of the last command),
// INS, P1, P2, P3, a data length byte (its data follow), then the card's
// bytes in blocks: a length byte, that many bytes (cut at the end).
int sim_drv_fuzz_one(const std::uint8_t* data, std::size_t size);
