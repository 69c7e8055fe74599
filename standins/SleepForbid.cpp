#include "SleepForbid.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> forbid_bits{0};
}

void hw_sleep_forbid_set(std::uint32_t bits) { forbid_bits.fetch_or(bits); }
void hw_sleep_forbid_clear(std::uint32_t bits) { forbid_bits.fetch_and(~bits); }
int hw_sleep_allowed() { return forbid_bits.load() == 0 ? 1 : 0; }
std::uint32_t hw_sleep_forbid_bits_get() { return forbid_bits.load(); }
