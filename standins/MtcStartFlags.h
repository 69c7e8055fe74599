// Stand-in for the state-control task's start-up inputs: the start flags
// from permanent memory and the flash identification mismatch flag.
#pragma once

#include <cstdint>

// Ors the byte into the start flags.
void mtc_start_flags_set(std::uint8_t flags);
// 1 when the argument is 1, else 0.
void mtc_id_mismatch_set(std::uint8_t flag);

// ---- Test hooks ----
std::uint8_t mtc_start_flags_get();
std::uint8_t mtc_id_mismatch_get();
void mtc_start_standin_reset();
