/*
 * Holds two independent atomic bytes, one that gathers bits and one that is overwritten.
 */
#include "MtcStartFlags.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> start_flags{0};
std::atomic<std::uint8_t> id_mismatch{0};
}  // namespace

// Bits add up: 0x01 and then 0x04 reads 0x05 until the reset.
void mtc_start_flags_set(std::uint8_t flags) { start_flags.fetch_or(flags); }
void mtc_id_mismatch_set(std::uint8_t flag) { id_mismatch.store(flag == 1 ? 1 : 0); }
std::uint8_t mtc_start_flags_get() { return start_flags.load(); }
std::uint8_t mtc_id_mismatch_get() { return id_mismatch.load(); }
void mtc_start_standin_reset() {
    start_flags.store(0);
    id_mismatch.store(0);
}
