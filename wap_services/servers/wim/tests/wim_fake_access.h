// A test access layer in place of wim_access for the server's own sources:
// the status each operation returns as a test sets, the calls recorded; the
// card delegate is an object that counts 0x8460; the handlers of the PIN,
// WIM and certificate requests answer service-not-identified. Shared by the
// server's unit tests and its fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wst {

using Bytes = std::vector<std::uint8_t>;

// The test access layer: the status each operation returns and what it was
// called with.
struct Core {
    std::vector<std::string> calls;  // operation names in call order
    std::uint8_t status = 0;         // of the operations without their own below
    std::uint8_t clientKeyExchStatus = 1;
    std::uint8_t finishedStatus = 1;
    std::uint8_t keysStatus = 1;
    std::uint8_t contextId = 2;
    std::uint32_t session = 0x01020304;
    std::vector<std::uint8_t> lastHandles;
    Bytes clientRandom, serverRandom;
    std::uint8_t releasedContext = 0, releasedFlag = 0;
    // Capability rows {suite hi, suite lo, protocol}.
    std::vector<std::array<std::uint8_t, 3>> rows;
    int deleg8460 = 0;
};
Core& core();

// Back to the defaults, the handle counter at 0.
void core_reset();

}  // namespace wst
