/*
 * The display port write only leaves a trace, and the light value is one atomic byte.
 */
#include "DisplayPort.h"

#include <atomic>
#include <cstring>

#include "SimTrace.h"

namespace {
std::atomic<std::uint8_t> g_light{0};
}

void SimDisplayPortWrite(SimHandle port, std::uint32_t length, const void* data) {
    std::uint32_t code = 0;
    // Null or short data (under 4 bytes) is traced as code 0.
    if (data && length >= sizeof code) std::memcpy(&code, data, sizeof code);
    SimTrace("-> Display port %d: message code %u (%u bytes)", port, code, length);
}

void SimLightIndicatorSet(std::uint8_t value) { g_light.store(value); }
std::uint8_t SimLightIndicatorGet() { return g_light.load(); }
