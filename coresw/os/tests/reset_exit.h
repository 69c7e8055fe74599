// A test's child process that the phone resets ends with an exit code that
// names the reason: the board's reset observer tells standard error
// "reset: reason N" and exits with reset_exit_code(N).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "hw_board.h"

constexpr int reset_exit_code(std::uint8_t reason) { return 64 + (reason & 63); }

inline void reset_exit_install() {
    hw_reset_observer_set([](std::uint8_t reason) {
        std::fprintf(stderr, "reset: reason %u\n", static_cast<unsigned>(reason));
        std::fflush(stderr);
        std::fflush(stdout);
        _exit(reset_exit_code(reason));
    });
}
