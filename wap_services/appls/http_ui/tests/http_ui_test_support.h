// Prompt requests as the HTTP server packs them, and the application's
// answers as the server reads them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace http_ui_test {

// A request of `type` (5 and 7: two strings, 6: one) with the body length
// rounded up to a multiple of 4, as the server sends it.
inline std::vector<std::uint8_t> RequestBytes(std::uint8_t type, std::uint32_t ctx, std::uint32_t tid,
                                              const std::string& first, const std::string& second) {
    const std::size_t raw = type == 6 ? first.size() + 5 : first.size() + second.size() + 6;
    const std::size_t len = (raw + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> m(16 + len, 0);
    m[1] = 0x1B;
    for (int i = 0; i < 4; ++i) {
        m[4 + i] = static_cast<std::uint8_t>(ctx >> (24 - 8 * i));
        m[8 + i] = static_cast<std::uint8_t>(tid >> (24 - 8 * i));
    }
    m[15] = 1;
    m[17] = type;
    m[18] = static_cast<std::uint8_t>(len >> 8);
    m[19] = static_cast<std::uint8_t>(len);
    m[20] = static_cast<std::uint8_t>(first.size());
    if (type == 6) {
        std::copy(first.begin(), first.end(), m.begin() + 21);
    } else {
        m[21] = static_cast<std::uint8_t>(second.size());
        std::copy(first.begin(), first.end(), m.begin() + 22);
        std::copy(second.begin(), second.end(), m.begin() + 22 + first.size());
    }
    return m;
}

// An answer: the request's ids, the sub-block, its length and result, and
// the credentials it carries.
struct Answer {
    std::uint32_t ctx, tid;
    std::uint8_t subBlock;
    std::uint16_t length;
    std::uint8_t result;
    std::string user, password;
    bool operator==(const Answer& o) const {
        return std::tie(ctx, tid, subBlock, length, result, user, password) ==
               std::tie(o.ctx, o.tid, o.subBlock, o.length, o.result, o.user, o.password);
    }
};
inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << "{ctx " << a.ctx << ", tid " << a.tid << ", sub-block " << +a.subBlock << ", length " << a.length
              << ", result " << +a.result << ", \"" << a.user << "\", \"" << a.password << "\"}";
}

inline std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Reads an answer payload; a payload that is not the sub-block's length
// plus 16 bytes long, or whose message id or byte 15 is wrong, reads as
// sub-block 0.
inline Answer ReadAnswer(const std::vector<std::uint8_t>& p) {
    Answer a{0, 0, 0, 0, 0, "", ""};
    if (p.size() < 21 || p[1] != 0x1C || p[15] != 1 || p[16] != 0) return a;
    a.ctx = Be32(p.data() + 4);
    a.tid = Be32(p.data() + 8);
    a.length = static_cast<std::uint16_t>(p[18] << 8 | p[19]);
    if (p.size() != 16u + a.length) return a;
    a.subBlock = p[17];
    a.result = p[20];
    if (a.subBlock == 8 && a.result == 0 && p.size() >= 23u + p[21] + p[22]) {
        a.user.assign(reinterpret_cast<const char*>(p.data() + 23), p[21]);
        a.password.assign(reinterpret_cast<const char*>(p.data() + 23 + p[21]), p[22]);
    }
    return a;
}

}  // namespace http_ui_test
