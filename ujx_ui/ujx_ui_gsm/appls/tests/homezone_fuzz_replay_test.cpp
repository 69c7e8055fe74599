// The home zone fuzz entry on the inputs the phone meets: a cell broadcast
// page record and the SIM's zone parameters as the SMS server and the SIM
// server lay them out, cut short at every length and with single bytes
// changed, and pseudo-random inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gsm_lib.h"
#include "homezone_app.h"
#include "homezone_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Page(const char* text) {
    Bytes b(1 + HZ_PAGE_SIZE, 0);
    b[0] = 0;  // a page record
    std::uint8_t* r = b.data() + 1;
    r[0] = 0x0E, r[1] = HZ_PAGE_SIZE, r[4] = 0, r[5] = 221, r[6] = 1, r[7] = 0x11;
    Bytes codes(text, text + std::strlen(text));
    gsm_pack_7bit(r + HZ_PAGE_TEXT, codes.data(), static_cast<std::uint16_t>(codes.size()));
    return b;
}
Bytes Params() {
    Bytes b(1 + HZ_PARAMS_SIZE, 0);
    b[0] = 1;  // zone parameters
    std::uint8_t* p = b.data() + 1;
    p[1] = 0x63, p[2] = 0x4C, p[3] = 1;
    const std::uint32_t zone[2][3] = {{500000, 500000, 100000000}, {123456, 654321, 0}};
    for (int z = 0; z < 2; ++z) {
        std::uint8_t* q = p + HZ_PARAMS_ZONES + HZ_PARAMS_ZONE_SIZE * z;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i) q[4 * k + i] = static_cast<std::uint8_t>(zone[z][k] >> (24 - 8 * i));
        q[13] = z ? 3 : 1;
        q[15] = 'Z';
    }
    return b;
}

TEST(HomeZoneFuzzReplay, PagesAndZoneParametersCutShortChangedAndRandom) {
    Bytes both = Params();
    const Bytes page = Page("500100500000");
    both.insert(both.end(), page.begin() + 1, page.end());
    for (const Bytes& base : {Page("500000500000"), Page("12:456654321"), Params(), both}) {
        for (std::size_t n = 0; n <= base.size(); ++n) EXPECT_EQ(homezone_fuzz_one(base.data(), n), 0);
        for (std::size_t i = 1; i < base.size(); ++i)
            for (int v : {0x00, 0x01, 0x03, 0x3A, 0x7F, 0xFF}) {
                Bytes b = base;
                b[i] = static_cast<std::uint8_t>(v);
                EXPECT_EQ(homezone_fuzz_one(b.data(), b.size()), 0);
            }
    }
    std::mt19937 random(126);
    for (int run = 0; run < 3000; ++run) {
        Bytes b(random() % 400);
        for (auto& x : b) x = static_cast<std::uint8_t>(random() % 3 == 0 ? 0x30 + random() % 10 : random());
        EXPECT_EQ(homezone_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace
