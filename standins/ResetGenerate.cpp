/*
 * Stores the reason, logs it and ends the process with a code made from it.
 */
#include "ResetGenerate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<std::uint8_t> stored_reason{0};
}

void hw_reset_generate(std::uint8_t reason) {
    stored_reason.store(reason);
    std::fprintf(stderr, "hw_reset_generate: reason %u\n", static_cast<unsigned>(reason));
    // Flushed by hand, since _Exit may drop buffered output.
    std::fflush(stderr);
    std::fflush(stdout);
    // Reason 5 exits with 69.
    std::_Exit(hw_reset_exit_code(reason));
}

std::uint8_t hw_reset_reason_get() { return stored_reason.load(); }
void hw_reset_reason_set_for_test(std::uint8_t reason) { stored_reason.store(reason); }
