// The SIM card of the phonebook's tests on the real memories, as the
// physical memory's card information asks it: ten records, names of 14
// bytes, numbers of 20 digits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pb_physmem.h"

namespace pb_sim_card {

inline int DialInfo(std::uint8_t out[4]) {
    const std::uint8_t d[4] = {10, 14, 20, 0};
    std::copy(d, d + 4, out);
    return 1;
}
inline int SdnInfo(std::uint8_t out[4]) {
    const std::uint16_t count = 10;
    std::memcpy(out, &count, 2);
    out[2] = 14;
    out[3] = 20;
    return 1;
}
inline int OwnInfo(std::uint8_t out[20]) {
    std::fill(out, out + 20, 0);
    out[3] = 2;
    out[4] = 14;
    return 1;
}
inline const PbPhysSimInfo kCardInfo = {DialInfo, DialInfo, SdnInfo, OwnInfo};

}  // namespace pb_sim_card
