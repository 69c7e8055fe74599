// YBUS frames on the line, as the tests write them: a frame's bytes, the pad
// byte when its length is odd, and the checksum word (the exclusive or of
// the 16-bit words before it, first byte high).
#pragma once

#include <cstdint>
#include <vector>

namespace ybt {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Wire(Bytes frame) {
    if (frame.size() & 1) frame.push_back(0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < frame.size(); i += 2) sum ^= static_cast<std::uint16_t>(frame[i] << 8 | frame[i + 1]);
    frame.push_back(static_cast<std::uint8_t>(sum >> 8));
    frame.push_back(static_cast<std::uint8_t>(sum));
    return frame;
}

}  // namespace ybt
