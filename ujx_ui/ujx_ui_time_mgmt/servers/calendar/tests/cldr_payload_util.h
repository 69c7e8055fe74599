// KMF payloads in the calendar's tests: a payload's bytes taken (and the
// message freed), and a received payload made of given bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "kmf_msg.h"

namespace cldr_test {

using Bytes = std::vector<std::uint8_t>;

// The payload's bytes; frees it. Nothing for null.
inline Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// A received payload of exactly these bytes (the caller frees it).
inline std::uint8_t* Payload(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (m && !b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

}  // namespace cldr_test
